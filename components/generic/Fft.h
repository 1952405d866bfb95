// The in-place radix-2 complex FFT on double arrays, and the transform length that fits.
//
// Direction 1 is the forward transform, scaled by 1/n:   X[k] = (1/n) sum x[j] e^(-2 pi i jk/n)
// any other direction (callers pass -1) the unscaled inverse: X[k] = sum x[j] e^(+2 pi i jk/n)
// so a forward transform followed by an inverse one gives the input back. Lengths 4 to 65536
// take their factors from a table made on first use (exact to the last bit or two: within 1e-15
// of the largest value), longer ones advance them by a half-angle recurrence.
#pragma once

#include <cstdint>

namespace wb {

// Transforms the n complex values (re[k], im[k]) in place; n is a power of two (1 leaves them).
void FFT(int16_t direction, int32_t n, double* re, double* im);

// n for n < 2, else the largest power of two not above n (1000 gives 512).
uint32_t FloorPowerOfTwo(uint32_t n);

}  // namespace wb
