// The Ruby host's settings, process-wide.
#include "ruby/RubySettings.h"

#include <atomic>

namespace wb {
namespace {
std::atomic<bool> g_interpreterOn{true};
std::atomic<int> g_timeout{8000};
}  // namespace

bool RubyInterpreterOn() { return g_interpreterOn.load(std::memory_order_relaxed); }
void SetRubyInterpreterOn(bool on) { g_interpreterOn.store(on, std::memory_order_relaxed); }
int RubyTimeout() { return g_timeout.load(std::memory_order_relaxed); }
void SetRubyTimeout(int milliseconds) { g_timeout.store(milliseconds, std::memory_order_relaxed); }
}  // namespace wb
