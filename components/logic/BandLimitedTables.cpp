// The band-limited tables.
#include "components/logic/BandLimitedTables.h"

#include <algorithm>

#include "components/generic/Fft.h"

namespace wb {

// Takes the spectrum of one period and, for each table, copies the bins up to a limit and
// transforms them back. Without a list of limits, table k holds the harmonics up to k.
BandLimitedTables BuildBandLimitedTables(const FloatArray& period, bool keepConstant, const IntArray* limits) {
  BandLimitedTables tables;
  if (period.size() < 2) return tables;
  // The transform length is a power of two, so a period of 1000 samples uses its first 512 if the
  // length cap allows that many.
  const int d = static_cast<int>(
      FloorPowerOfTwo(static_cast<uint32_t>(std::min<size_t>(period.size(), kMaxWaveTableLength))));
  const int e = d / 2;
  std::vector<double> specRe(period.begin(), period.begin() + d), specIm(static_cast<size_t>(d), 0.0);
  FFT(1, d, specRe.data(), specIm.data());
  const bool listed = limits && !limits->empty();
  const int most = static_cast<int>(kMaxWaveTableSamples / static_cast<size_t>(d));
  const int count = listed ? static_cast<int>(std::min(limits->size(), static_cast<size_t>(most))) : e;
  tables.tableLength = d;
  tables.samples.assign(static_cast<size_t>(d) * static_cast<size_t>(count), 0.0f);
  std::vector<double> re(static_cast<size_t>(d)), im(static_cast<size_t>(d));
  const int first = keepConstant ? 0 : 1;
  for (int k = 0; k < count; ++k) {
    // A listed limit is brought into 0 to e, as bins above half the length are mirrors of lower
    // ones.
    const int h = listed ? std::min(e, std::max((*limits)[static_cast<size_t>(k)], 0)) : k;
    std::fill(re.begin(), re.end(), 0.0);
    std::fill(im.begin(), im.end(), 0.0);
    for (int bin = first; bin <= h; ++bin) {
      re[static_cast<size_t>(bin)] = specRe[static_cast<size_t>(bin)];
      im[static_cast<size_t>(bin)] = specIm[static_cast<size_t>(bin)];
    }
    if (h > 0) {
      // A real signal needs the mirror bins too. With d = 8 and h = 2, bins 1 and 2 go with 6 and
      // 7. At h = e the middle bin is copied twice, which changes nothing because it is assigned,
      // not added.
      for (int bin = d - h; bin < d; ++bin) {
        re[static_cast<size_t>(bin)] = specRe[static_cast<size_t>(bin)];
        im[static_cast<size_t>(bin)] = specIm[static_cast<size_t>(bin)];
      }
    }
    FFT(-1, d, re.data(), im.data());
    float* table = tables.samples.data() + static_cast<size_t>(k) * static_cast<size_t>(d);
    for (int j = 0; j < d; ++j) table[j] = static_cast<float>(re[static_cast<size_t>(j)]);
  }
  return tables;
}

}  // namespace wb
