// Millisecond clocks on CLOCK_MONOTONIC (and its coarse form).
#include "platform/Time.h"

#include <ctime>

namespace wb {

std::uint64_t MonotonicNanoseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The seconds are widened first, so the product is worked out in unsigned 64-bit arithmetic.
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint64_t MonotonicMilliseconds() { return MonotonicNanoseconds() / 1000000u; }

DWORD CoarseMilliseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<DWORD>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

}  // namespace wb

// The cast keeps the low 32 bits, so 4294967296 ms reads as 0; an unsigned difference of two
// readings stays right across one wrap.
DWORD timeGetTime() { return static_cast<DWORD>(wb::MonotonicMilliseconds()); }
DWORD GetTickCount() { return static_cast<DWORD>(wb::MonotonicMilliseconds()); }
