// Millisecond clocks on CLOCK_MONOTONIC.
#include "platform/Time.h"

#include <ctime>

namespace wb {

std::uint64_t MonotonicNanoseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint64_t MonotonicMilliseconds() { return MonotonicNanoseconds() / 1000000u; }

}  // namespace wb

DWORD timeGetTime() { return static_cast<DWORD>(wb::MonotonicMilliseconds()); }
DWORD GetTickCount() { return static_cast<DWORD>(wb::MonotonicMilliseconds()); }
