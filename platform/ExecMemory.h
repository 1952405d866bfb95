// Executable buffers for generated machine code.
//
// A buffer is a private anonymous mapping of whole pages. Its pages are never writable and
// executable at once: writing opens them read+write (not executable), sealing switches them to
// read+execute. Nobody may call into a buffer while it is open for writing; the engine does
// both under its global mutex.
//
// x64 code of the assembler follows the Windows x64 calling convention, so it is called through
// function pointers declared WB_CODE_CALL: ms_abi on x86-64 (first argument in ecx/rcx, second
// in edx/rdx), fastcall on 32-bit x86 (ecx, edx). Generated 32-bit code keeps the stack 4-byte
// aligned, as Windows' x86 convention does, not 16 as gcc's i386 code expects: a function that
// it calls back (declared WB_CODE_CALL too) aligns its own frame first, so that the SSE data gcc
// keeps there (movaps) does not fault.
#pragma once

#include <cstddef>

#include "platform/WinTypes.h"

#if defined(__x86_64__)
#define WB_CODE_CALL __attribute__((ms_abi))
#elif defined(__i386__)
#define WB_CODE_CALL __attribute__((fastcall, force_align_arg_pointer))
#else
#define WB_CODE_CALL
#endif

namespace wb {

// The entry of a per-sample or initialisation buffer: (sample counter, data block).
using CodeEntry = void(WB_CODE_CALL*)(int sampleCounter, void* dataBlock);

class ExecBuffer {
 public:
  ExecBuffer() = default;
  // A buffer of at least capacity bytes (rounded up to whole pages), sealed and holding one
  // 0xC3 (ret) byte; an empty buffer when the mapping fails.
  explicit ExecBuffer(size_t capacity);
  ~ExecBuffer();
  ExecBuffer(ExecBuffer&& other) noexcept;
  ExecBuffer& operator=(ExecBuffer&& other) noexcept;
  ExecBuffer(const ExecBuffer&) = delete;
  ExecBuffer& operator=(const ExecBuffer&) = delete;

  // Replaces the mapping by one of at least capacity bytes (sealed, holding one ret); false
  // when the mapping fails (the buffer is then empty).
  bool Allocate(size_t capacity);
  void Release();

  // Opens the pages for writing (read+write, not executable) and returns the first byte; null
  // for an empty buffer or when the protection cannot be changed.
  BYTE* BeginWrite();
  // Seals the pages read+execute with size bytes of code in them; false when it fails (the
  // pages then stay inaccessible to execution).
  bool Seal(size_t size);
  // BeginWrite, copy, Seal. False when the code does not fit or the protection fails.
  bool Assign(const void* code, size_t size);

  const BYTE* Data() const { return m_data; }
  size_t Capacity() const { return m_capacity; }
  size_t Size() const { return m_size; }
  bool IsSealed() const { return m_sealed; }
  bool IsEmpty() const { return m_data == nullptr; }

  // The buffer's first byte as a function pointer of the given type (null when not sealed).
  template <typename Fn>
  Fn Entry() const {
    return m_sealed ? reinterpret_cast<Fn>(const_cast<BYTE*>(m_data)) : nullptr;
  }

 private:
  BYTE* m_data = nullptr;
  size_t m_capacity = 0;
  size_t m_size = 0;
  bool m_sealed = false;
};

// The size of a memory page.
size_t PageSize();

}  // namespace wb
