/*
 * Holds the process-wide code buffer size and fills executable buffers. The size is taken from the
 * setting on first use unless one was stored before. Resizing goes through AssignCodeBuffer, which
 * builds the new pages before it replaces the old.
 */
#include "engine/CodeBuffer.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "util/BoundSetting.h"

namespace {
std::atomic<int> g_codeBufferSize{-1};
wb::BoundSetting<int> g_lastMaxCodeSize{500000};  // the setting "Last max code size"
}  // namespace

int GetCodeBufferSize() {
  int size = g_codeBufferSize.load(std::memory_order_relaxed);
  if (size < 0) {
    size = g_lastMaxCodeSize.Get();
    int expected = -1;
    // If another thread stored a size meanwhile, the exchange fails and puts that size in
    // expected, so the stored one wins over the setting.
    if (!g_codeBufferSize.compare_exchange_strong(expected, size)) size = expected;
  }
  return size;
}

void SetCodeBufferSize(int size) { g_codeBufferSize.store(size, std::memory_order_relaxed); }

namespace wb {

void BindLastMaxCodeSizeSetting(int* member) { g_lastMaxCodeSize.Bind(member); }

bool ResizeCodeBuffer(CodeBuffer& buffer, int newSize) {
  newSize = std::max(newSize, 0);
  // Growing from 100 to 150 bytes leaves the last 50 zero; shrinking to 60 keeps the first 60.
  std::vector<BYTE> bytes(static_cast<size_t>(newSize), 0);
  if (!buffer.IsEmpty())
    std::copy_n(buffer.Data(), std::min(buffer.size, newSize), bytes.begin());
  return AssignCodeBuffer(buffer, bytes.data(), newSize);
}

bool AssignCodeBuffer(CodeBuffer& buffer, const BYTE* code, int size) {
  ExecBuffer pages(static_cast<size_t>(std::max(size, 1)));
  if (pages.IsEmpty() || !pages.Assign(code, static_cast<size_t>(std::max(size, 0)))) {
    // On failure the old code is dropped as well, so callers must check the result before using
    // the entry.
    buffer.pages.Release();
    buffer.size = 0;
    return false;
  }
  buffer.pages = std::move(pages);
  buffer.size = size;
  return true;
}

}  // namespace wb
