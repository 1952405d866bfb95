// Shared libraries loaded from a byte buffer, never written to disk: the bytes go into an
// anonymous memory file (memfd_create) that the dynamic loader opens through /proc/self/fd, so
// the loader maps, relocates and binds the library and runs its constructors as for any other.
// The library must be an ELF shared object for this build's processor (x86-64, or i386 in the
// 32-bit build); anything else, a Windows PE image included, is refused with
// ERROR_BAD_EXE_FORMAT.
//
// Every failure answers null and sets the thread's last error (GetLastError):
//   ERROR_BAD_EXE_FORMAT   not an ELF shared object of this processor, or one the loader rejects
//   ERROR_OUTOFMEMORY      the memory file cannot be made or filled
//   ERROR_MOD_NOT_FOUND    a library it needs is missing
//   ERROR_PROC_NOT_FOUND   a symbol it needs is missing (and for a failed export lookup)
//   ERROR_DLL_INIT_FAILED  the loader failed otherwise (its constructors, its TLS)
// The loader's own text of the last failure is kept for the debug output.
#pragma once

#include <cstddef>
#include <string>

struct MemoryDll;

// Loads the library held in `image` (`size` bytes). The buffer is only read; the caller may
// free it afterwards.
MemoryDll* LoadDllFromMemory(const void* image, size_t size);
// The address of an exported function or object. Names match without regard to case (an exact
// match wins over one that differs in case); null with ERROR_PROC_NOT_FOUND when there is none.
void* GetProcAddressFromMemoryDll(MemoryDll* module, const char* name);
// Unloads the library (its destructors run); null is ignored.
void FreeDllFromMemory(MemoryDll* module);

namespace wb {
// The dynamic loader's text of the calling thread's last failed load (empty after a success).
std::string LastMemoryDllError();
}  // namespace wb
