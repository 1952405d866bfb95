// The radix-2 FFT: bit-reversal reordering, then butterflies whose twiddle factor advances by a
// half-angle recurrence, so that no tables are needed.
#include "components/generic/Fft.h"

#include <cmath>
#include <utility>

namespace wb {

void FFT(int16_t direction, int32_t n, double* re, double* im) {
  if (n < 1) return;
  int m = 0;
  for (int64_t p = 1; p * 2 <= n; p *= 2) ++m;

  for (int32_t i = 0, j = 0; i < n - 1; ++i) {
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
    int32_t k = n / 2;
    while (k <= j && k > 0) {
      j -= k;
      k /= 2;
    }
    j += k;
  }

  double c1 = -1.0, c2 = 0.0;
  int32_t l2 = 1;
  for (int stage = 0; stage < m; ++stage) {
    const int32_t l1 = l2;
    l2 *= 2;
    double u1 = 1.0, u2 = 0.0;
    for (int32_t j = 0; j < l1; ++j) {
      for (int32_t i = j; i < n; i += l2) {
        const int32_t i1 = i + l1;
        const double t1 = u1 * re[i1] - u2 * im[i1];
        const double t2 = u1 * im[i1] + u2 * re[i1];
        re[i1] = re[i] - t1;
        im[i1] = im[i] - t2;
        re[i] += t1;
        im[i] += t2;
      }
      const double z = u1 * c1 - u2 * c2;
      u2 = u1 * c2 + u2 * c1;
      u1 = z;
    }
    c2 = std::sqrt((1.0 - c1) / 2.0);
    if (direction == 1) c2 = -c2;
    c1 = std::sqrt((1.0 + c1) / 2.0);
  }

  if (direction == 1) {
    for (int32_t k = 0; k < n; ++k) {
      re[k] /= n;
      im[k] /= n;
    }
  }
}

uint32_t FloorPowerOfTwo(uint32_t n) {
  if (n < 2) return n;
  uint32_t p = 1;
  while (p <= n / 2) p *= 2;
  return p;
}

}  // namespace wb
