/*
 * Keeps the run mode and the focus flag in atomics that any thread may access; relaxed order
 * publishes no other data with them.
 */
#include "platform/RunMode.h"

#include <atomic>

namespace {
std::atomic<int> g_runMode{0};
std::atomic<bool> g_focusMode{false};
}

int RunMode() { return g_runMode.load(std::memory_order_relaxed); }
void SetRunMode(int mode) { g_runMode.store(mode, std::memory_order_relaxed); }
bool FocusMode() { return g_focusMode.load(std::memory_order_relaxed); }
void SetFocusMode(bool on) { g_focusMode.store(on, std::memory_order_relaxed); }
