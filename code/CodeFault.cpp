// The process-wide code-fault record and the guarded call of compiled code.
#include "code/CodeFault.h"

#include <atomic>

#include "platform/CString.h"
#include "platform/Debug.h"
#include "platform/RunMode.h"

namespace {

// The fault address is the flag the render loops read without a lock; the other two fields are
// written before it (release) and read after it (acquire).
std::atomic<const void*> g_codeBase{nullptr};
std::atomic<int> g_codeSize{0};
std::atomic<const void*> g_faultAddress{nullptr};

}  // namespace

int ReportCodeException(const void* codeBase, int codeSize, const wb::GuardedFault& fault) {
  g_codeBase.store(codeBase, std::memory_order_relaxed);
  g_codeSize.store(codeSize, std::memory_order_relaxed);
  g_faultAddress.store(fault.address, std::memory_order_release);
  OutputDebugString(FormatString("Assembler Exception at 0x%p\r\n", fault.address).GetString());
  return 1;
}

CodeFaultRecord GetCodeFaultRecord() {
  CodeFaultRecord record;
  record.faultAddress = g_faultAddress.load(std::memory_order_acquire);
  record.codeBase = g_codeBase.load(std::memory_order_relaxed);
  record.codeSize = g_codeSize.load(std::memory_order_relaxed);
  return record;
}

void ClearCodeFault() {
  g_faultAddress.store(nullptr, std::memory_order_release);
  g_codeBase.store(nullptr, std::memory_order_relaxed);
  g_codeSize.store(0, std::memory_order_relaxed);
}

namespace wb {

bool HasCodeFault() { return g_faultAddress.load(std::memory_order_relaxed) != nullptr; }

bool CodeMayRun() { return RunMode() != 0 || !HasCodeFault(); }

bool CallCodeGuarded(CodeEntry entry, int counter, void* dataBlock, const void* codeBase, int codeSize) {
  if (!entry) return true;
  struct Call {
    CodeEntry entry;
    int counter;
    void* block;
  } call{entry, counter, dataBlock};
  GuardedFault fault;
  if (RunGuarded([](void* p) {
        auto* c = static_cast<Call*>(p);
        c->entry(c->counter, c->block);
      },
                 &call, &fault))
    return true;
  ReportCodeException(codeBase, codeSize, fault);
  return false;
}

}  // namespace wb
