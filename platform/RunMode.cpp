#include "platform/RunMode.h"

#include <atomic>

namespace {
std::atomic<int> g_runMode{0};
}

int RunMode() { return g_runMode.load(std::memory_order_relaxed); }
void SetRunMode(int mode) { g_runMode.store(mode, std::memory_order_relaxed); }
