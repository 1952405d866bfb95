// Time for the system's own clocks: timeGetTime and GetTickCount count milliseconds on the
// monotonic clock (they never jump with the wall clock, and wrap after 49.7 days as on
// Windows); MonotonicMilliseconds is the same count without the wrap.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

DWORD timeGetTime();
DWORD GetTickCount();

namespace wb {
std::uint64_t MonotonicMilliseconds();
std::uint64_t MonotonicNanoseconds();
}  // namespace wb
