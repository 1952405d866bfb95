/*
 * Loads an ELF shared object from bytes in memory and looks up its exports. A load checks the
 * headers, copies the image to a memory file, has the dynamic loader open it and then records the
 * export names from the caller's buffer. A lookup asks the loader for the exact name first and
 * turns to the recorded names only when that fails. Failures set the thread's last error; a failed
 * load also leaves a text for its thread, which the next load clears and a lookup does not touch.
 */
#include "platform/MemoryLibrary.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/Debug.h"
#include "platform/File.h"
#include "platform/LastError.h"
#include "platform/WinError.h"

struct MemoryDll {
  void* handle = nullptr;
  std::vector<std::string> exports;  // defined dynamic symbols, for lookups that ignore case
};

namespace {

#if defined(__x86_64__)
using Ehdr = Elf64_Ehdr;
using Shdr = Elf64_Shdr;
using Sym = Elf64_Sym;
constexpr unsigned char kClass = ELFCLASS64;
constexpr Elf64_Half kMachine = EM_X86_64;
#define WB_ST_BIND ELF64_ST_BIND
#define WB_ST_TYPE ELF64_ST_TYPE
#else
using Ehdr = Elf32_Ehdr;
using Shdr = Elf32_Shdr;
using Sym = Elf32_Sym;
constexpr unsigned char kClass = ELFCLASS32;
constexpr Elf32_Half kMachine = EM_386;
#define WB_ST_BIND ELF32_ST_BIND
#define WB_ST_TYPE ELF32_ST_TYPE
#endif

thread_local std::string t_lastLoaderError;

bool Fail(DWORD error, std::string text) {
  SetLastError(error);
  t_lastLoaderError = std::move(text);
  OutputDebugString(("LoadDllFromMemory: " + t_lastLoaderError).c_str());
  return false;
}

// Subtracts rather than adding offset and length, whose sum could wrap around. With size 100,
// offset 90 and length 20, the test is 20 <= 10, which fails.
bool InBounds(size_t offset, size_t length, size_t size) { return offset <= size && length <= size - offset; }

// The header checks of an ELF shared object for this processor.
bool IsLoadableImage(const BYTE* image, size_t size) {
  if (size < sizeof(Ehdr) || std::memcmp(image, ELFMAG, SELFMAG) != 0) return false;
  Ehdr header;
  // Copied out because the caller's buffer need not be aligned for the header type.
  std::memcpy(&header, image, sizeof header);
  if (header.e_ident[EI_CLASS] != kClass || header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_type != ET_DYN ||
      header.e_machine != kMachine)
    return false;
  // The program headers, and the section headers when it has them, lie inside the image.
  return InBounds(header.e_phoff, size_t{header.e_phnum} * header.e_phentsize, size) &&
         (header.e_shoff == 0 || InBounds(header.e_shoff, size_t{header.e_shnum} * header.e_shentsize, size));
}

// The names of the defined global and weak symbols of the dynamic symbol table, read from the
// file image (every offset checked against its size). An image without one lists nothing.
std::vector<std::string> ListExports(const BYTE* image, size_t size) {
  std::vector<std::string> names;
  Ehdr header;
  std::memcpy(&header, image, sizeof header);
  if (header.e_shentsize != sizeof(Shdr) || !InBounds(header.e_shoff, size_t{header.e_shnum} * sizeof(Shdr), size))
    return names;
  std::vector<Shdr> sections(header.e_shnum);
  std::memcpy(sections.data(), image + header.e_shoff, sections.size() * sizeof(Shdr));
  for (const Shdr& section : sections) {
    // For a symbol table, sh_link is the index of the section that holds its names, so it is
    // checked before it is used as an index.
    if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size()) continue;
    const Shdr& strings = sections[section.sh_link];
    if (!InBounds(section.sh_offset, section.sh_size, size) || !InBounds(strings.sh_offset, strings.sh_size, size))
      continue;
    const char* text = reinterpret_cast<const char*>(image + strings.sh_offset);
    // A trailing piece shorter than an entry is left out: with 24-byte entries, a section of 50
    // bytes gives two.
    for (size_t at = 0; at + sizeof(Sym) <= section.sh_size; at += sizeof(Sym)) {
      Sym symbol;
      std::memcpy(&symbol, image + section.sh_offset + at, sizeof symbol);
      const int bind = WB_ST_BIND(symbol.st_info);
      if (symbol.st_shndx == SHN_UNDEF || symbol.st_name >= strings.sh_size) continue;
      if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
      const char* name = text + symbol.st_name;
      const size_t length = strnlen(name, strings.sh_size - symbol.st_name);
      // A length equal to the bytes left means that no terminator was found inside the string
      // table, so such a name is dropped, as is an empty one.
      if (length > 0 && length < strings.sh_size - symbol.st_name) names.emplace_back(name, length);
    }
  }
  return names;
}

// Sorts failures by phrases in the loader's text, the first match winning: "cannot open shared
// object file" gives ERROR_MOD_NOT_FOUND. Text that fits no phrase ends as ERROR_DLL_INIT_FAILED,
// so the result depends on the loader's wording.
DWORD ErrorOfLoaderText(const std::string& text) {
  if (text.find("undefined symbol") != std::string::npos) return ERROR_PROC_NOT_FOUND;
  if (text.find("cannot open shared object file") != std::string::npos) return ERROR_MOD_NOT_FOUND;
  if (text.find("ELF") != std::string::npos || text.find("file data") != std::string::npos ||
      text.find("too short") != std::string::npos)
    return ERROR_BAD_EXE_FORMAT;
  return ERROR_DLL_INIT_FAILED;
}

// A symbol of the library itself: dlsym also searches the libraries it depends on, and those
// are not its exports.
void* OwnSymbol(MemoryDll* module, const char* name) {
  void* address = ::dlsym(module->handle, name);
  if (!address) return nullptr;
  link_map* map = nullptr;
  Dl_info info{};
  if (::dlinfo(module->handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
  // dladdr tells which file holds the address, and that must be the file of this handle. If the
  // library uses cos from libm without defining it, dlsym finds cos, but the file reported is
  // libm's and the answer is null.
  if (!::dladdr(address, &info) || !info.dli_fname || std::strcmp(info.dli_fname, map->l_name) != 0) return nullptr;
  return address;
}

}  // namespace

MemoryDll* LoadDllFromMemory(const void* image, size_t size) {
  t_lastLoaderError.clear();
  const BYTE* bytes = static_cast<const BYTE*>(image);
  if (!bytes || !IsLoadableImage(bytes, size)) {
    // Only the message depends on this; the error code is the same for both.
    const bool pe = bytes && size >= 2 && bytes[0] == 'M' && bytes[1] == 'Z';
    Fail(ERROR_BAD_EXE_FORMAT, pe ? "a Windows image cannot be loaded here" : "not an ELF shared object of this processor");
    return nullptr;
  }
  const int fd = ::memfd_create("wirebench-library", MFD_CLOEXEC);
  if (fd < 0) {
    Fail(ERROR_OUTOFMEMORY, std::string("memfd_create: ") + std::strerror(errno));
    return nullptr;
  }
  if (!wb::WriteFully(fd, bytes, size)) {
    // Saved first, since close may change errno.
    const int error = errno;
    ::close(fd);
    Fail(ERROR_OUTOFMEMORY, std::string("filling the memory file: ") + std::strerror(error));
    return nullptr;
  }
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  // RTLD_NOW binds every function at once, so a missing one fails the load here and not at its
  // first call. RTLD_LOCAL keeps the library's symbols from resolving references in libraries
  // loaded later.
  void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
  ::close(fd);  // the loader keeps its own mapping
  if (!handle) {
    const char* text = ::dlerror();
    const std::string message = text ? text : "the loader refused the library";
    Fail(ErrorOfLoaderText(message), message);
    return nullptr;
  }
  auto* module = new MemoryDll;
  module->handle = handle;
  // The names are copied into strings, so the later lookups do not need the caller's buffer.
  module->exports = ListExports(bytes, size);
  SetLastError(ERROR_SUCCESS);
  return module;
}

void* GetProcAddressFromMemoryDll(MemoryDll* module, const char* name) {
  if (!module || !name || !*name) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (void* address = OwnSymbol(module, name)) return address;
  // When several exports differ from the name only in case, the first in symbol table order that
  // resolves is taken.
  for (const std::string& exported : module->exports) {
    if (strcasecmp(exported.c_str(), name) != 0) continue;
    if (void* address = OwnSymbol(module, exported.c_str())) return address;
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

// Addresses obtained from the lookup must not be used after this call, nor the module pointer
// itself.
void FreeDllFromMemory(MemoryDll* module) {
  if (!module) return;
  ::dlclose(module->handle);
  delete module;
}

namespace wb {
std::string LastMemoryDllError() { return t_lastLoaderError; }
}  // namespace wb
