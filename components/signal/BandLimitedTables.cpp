// The band-limited tables.
#include "components/signal/BandLimitedTables.h"

#include <algorithm>

#include "components/generic/Fft.h"

namespace wb {

// Cuts the spectrum of one waveform period at a series of harmonic limits and turns each cut
// spectrum back into a table. BuildBandLimitedTables gets the shape from PlanBandLimitedTables,
// allocates for it and lets FillBandLimitedTables write; a caller with its own memory can run the
// two steps itself. Both steps need the same period length and limits, because the fill takes from
// the shape how many samples to read and how many limits to index.
WaveTableShape PlanBandLimitedTables(size_t periodLength, const IntArray* limits) {
  WaveTableShape shape;
  if (periodLength < 2) return shape;
  const int d = static_cast<int>(
      FloorPowerOfTwo(static_cast<uint32_t>(std::min<size_t>(periodLength, kMaxWaveTableLength))));
  const bool listed = limits && !limits->empty();
  // Keeps d * count within the sample cap: at d = 16384 it is 8192, so a list of 10000 limits
  // makes 8192 tables.
  const size_t most = kMaxWaveTableSamples / static_cast<size_t>(d);
  shape.tableLength = d;
  shape.count = listed ? static_cast<int>(std::min(limits->size(), most)) : d / 2;
  return shape;
}

void FillBandLimitedTables(const float* period, WaveTableShape shape, bool keepConstant, const IntArray* limits,
                           float* out) {
  const int d = shape.tableLength;
  if (d < 2) return;
  const int e = d / 2;
  const size_t n = static_cast<size_t>(d);
  std::vector<double> specRe(period, period + d), specIm(n, 0.0);
  FFT(1, d, specRe.data(), specIm.data());
  const bool listed = limits && !limits->empty();
  std::vector<double> re(n), im(n);
  // With first = 1 and h = 0 the range first to h + 1 is empty, so that table is all zeros.
  const int first = keepConstant ? 0 : 1;
  for (int k = 0; k < shape.count; ++k) {
    // For d = 8 a limit of 9 becomes h = 4, which copies bins up to 4 and mirrors 4 to 7.
    const int h = listed ? std::min(e, std::max((*limits)[static_cast<size_t>(k)], 0)) : k;
    std::fill(re.begin(), re.end(), 0.0);
    std::fill(im.begin(), im.end(), 0.0);
    // The kept bins and, for a table with harmonics, their mirrors (bin e is its own mirror).
    std::copy(specRe.begin() + first, specRe.begin() + h + 1, re.begin() + first);
    std::copy(specIm.begin() + first, specIm.begin() + h + 1, im.begin() + first);
    if (h > 0) {
      std::copy(specRe.begin() + (d - h), specRe.end(), re.begin() + (d - h));
      std::copy(specIm.begin() + (d - h), specIm.end(), im.begin() + (d - h));
    }
    // Keeping each bin together with its mirror makes the result real, so only re is stored.
    FFT(-1, d, re.data(), im.data());
    float* table = out + static_cast<size_t>(k) * n;
    for (size_t j = 0; j < n; ++j) table[j] = static_cast<float>(re[j]);
  }
}

BandLimitedTables BuildBandLimitedTables(const FloatArray& period, bool keepConstant, const IntArray* limits) {
  BandLimitedTables tables;
  const WaveTableShape shape = PlanBandLimitedTables(period.size(), limits);
  if (!shape.tableLength) return tables;
  tables.tableLength = shape.tableLength;
  tables.samples.resize(shape.Samples());
  FillBandLimitedTables(period.data(), shape, keepConstant, limits, tables.samples.data());
  return tables;
}

}  // namespace wb
