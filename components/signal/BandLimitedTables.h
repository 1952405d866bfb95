// The band-limited tables of the wave-table builder: one period of a waveform turned into one
// table per harmonic limit, laid out one after another. The period's first d samples are used,
// d the largest power of two not above min(length, 16384) (nothing is resampled); the spectrum
// of those d samples (forward FFT, scaled by 1/d) keeps bins s..h and their mirrors d-h..d-1 for
// table k, s = 0 with the constant part kept and 1 without, h = min(d/2, limits[k]) (a negative
// limit counts as 0) when limits are given and hold an element, else h = k for k = 0 .. d/2 - 1;
// the unscaled inverse FFT of that spectrum gives the table. A table that keeps every harmonic
// reproduces the period. At most 2^27 samples in all (the default tables of the longest period):
// a longer list of limits makes only as many tables as fit.
#pragma once

#include <vector>

#include "model/values/InstTypes.h"

namespace wb {

// The longest period used, and the most samples of all tables together.
constexpr int kMaxWaveTableLength = 16384;
constexpr size_t kMaxWaveTableSamples = size_t{1} << 27;

// The size of the tables of a period: d samples each, count of them (both 0 for a period shorter
// than 2 samples).
struct WaveTableShape {
  int tableLength = 0;
  int count = 0;
  size_t Samples() const { return static_cast<size_t>(tableLength) * static_cast<size_t>(count); }
};
WaveTableShape PlanBandLimitedTables(size_t periodLength, const IntArray* limits);

// Writes the tables of the shape (from PlanBandLimitedTables for the same period and limits)
// into out, shape.Samples() floats; every sample is written.
void FillBandLimitedTables(const float* period, WaveTableShape shape, bool keepConstant, const IntArray* limits,
                           float* out);

struct BandLimitedTables {
  int tableLength = 0;        // d; 0 when the period is shorter than 2 samples
  std::vector<float> samples;  // count tables of d samples, table k from sample k * d
  int Count() const { return tableLength ? static_cast<int>(samples.size()) / tableLength : 0; }
};

BandLimitedTables BuildBandLimitedTables(const FloatArray& period, bool keepConstant, const IntArray* limits);

}  // namespace wb
