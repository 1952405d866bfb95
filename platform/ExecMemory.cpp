// Executable buffers on mmap and mprotect: pages are read+write while code is written into them
// and read+execute after, never both.
#include "platform/ExecMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace wb {

size_t PageSize() {
  static const size_t size = [] {
    long n = sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<size_t>(n) : size_t(4096);
  }();
  return size;
}

ExecBuffer::ExecBuffer(size_t capacity) { Allocate(capacity); }

ExecBuffer::~ExecBuffer() { Release(); }

// Takes over the mapping and leaves the other buffer empty, so its destructor unmaps nothing. The
// address does not change, so entry pointers taken earlier stay valid.
ExecBuffer::ExecBuffer(ExecBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_capacity(std::exchange(other.m_capacity, 0)),
      m_size(std::exchange(other.m_size, 0)),
      m_sealed(std::exchange(other.m_sealed, false)) {}

ExecBuffer& ExecBuffer::operator=(ExecBuffer&& other) noexcept {
  // Without this test a self-assignment would unmap its own pages.
  if (this != &other) {
    Release();
    m_data = std::exchange(other.m_data, nullptr);
    m_capacity = std::exchange(other.m_capacity, 0);
    m_size = std::exchange(other.m_size, 0);
    m_sealed = std::exchange(other.m_sealed, false);
  }
  return *this;
}

bool ExecBuffer::Allocate(size_t capacity) {
  Release();
  const size_t page = PageSize();
  // Rounds up to whole pages: with 4096-byte pages, 5000 gives 9095 / 4096 = 2 pages, 8192 bytes.
  size_t bytes = capacity == 0 ? page : (capacity + page - 1) / page * page;
  if (bytes < capacity) return false;  // the rounding overflowed
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  m_data = static_cast<BYTE*>(p);
  m_capacity = bytes;
  m_data[0] = 0xC3;  // ret: an empty buffer returns at once
  if (!Seal(1)) {
    Release();
    return false;
  }
  return true;
}

void ExecBuffer::Release() {
  if (m_data) munmap(m_data, m_capacity);
  m_data = nullptr;
  m_capacity = 0;
  m_size = 0;
  m_sealed = false;
}

BYTE* ExecBuffer::BeginWrite() {
  if (!m_data) return nullptr;
  // Pages already open need no system call. Once m_sealed is false, Entry answers null until the
  // next Seal.
  if (m_sealed) {
    if (mprotect(m_data, m_capacity, PROT_READ | PROT_WRITE) != 0) return nullptr;
    m_sealed = false;
  }
  return m_data;
}

bool ExecBuffer::Seal(size_t size) {
  if (!m_data || size > m_capacity) return false;
  if (mprotect(m_data, m_capacity, PROT_READ | PROT_EXEC) != 0) return false;
  // Where instruction and data caches are separate, the processor could otherwise run stale bytes
  // from before the write.
  __builtin___clear_cache(reinterpret_cast<char*>(m_data), reinterpret_cast<char*>(m_data + size));
  m_size = size;
  m_sealed = true;
  return true;
}

bool ExecBuffer::Assign(const void* code, size_t size) {
  // Checked before the pages are opened, so code that is too big leaves the former code sealed and
  // callable.
  if (!m_data || size > m_capacity) return false;
  BYTE* p = BeginWrite();
  if (!p) return false;
  if (size) std::memcpy(p, code, size);
  return Seal(size);
}

}  // namespace wb
