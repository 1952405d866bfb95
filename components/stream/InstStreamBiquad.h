// The biquad section and its low-pass coefficients.
//
// CInstStreamBiquad (TypeIds::StreamBiquad), CInstStreamBiquadDouble: a direct form II section,
//   inputs signal x and the coefficients b0, b1, b2, a1, a2 (a0 is 1) as streams, output y:
//   w = (x - a1 d1) - a2 d2; y = (b0 w + b1 d1) + b2 d2; d2 = d1, d1 = w. The float form flushes
//   the old d1 through (d1 + 1e-18) - 1e-18 on its way into d2. d1, d2 are per process.
// CInstStreamBiquadCoefs (TypeIds::StreamBiquadCoefs), CInstStreamBiquadCoefsDouble: from cutoff
//   (1.0 is half the sample rate, held within 0.01..0.997) and Q, every 4th sample: K = tan of a
//   quarter turn times the cutoff from the sine and cosine tables, n = 1 / (K^2 + 1 + K/Q) (the
//   float form by the approximate reciprocal), b0 = b2 = K^2 n, b1 = 2 b0, a1 = b1 - 2n,
//   a2 = (K^2 + 1 - K/Q) n; outputs b0, b1, b2, a1, a2 for the biquad's inputs 1 to 5.
#pragma once

#include "components/stream/InstStreamKind.h"

WB_STREAM_FIXED_KIND(CInstStreamBiquad)
WB_STREAM_FIXED_KIND(CInstStreamBiquadDouble)
WB_STREAM_FIXED_KIND(CInstStreamBiquadCoefs)
WB_STREAM_FIXED_KIND(CInstStreamBiquadCoefsDouble)
