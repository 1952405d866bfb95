// The band-limited tables of the wave-table builder against a direct Fourier sum (no FFT): for
// each table the kept bins of the period's spectrum summed back at every sample; and the cases of
// the rule itself (lengths, counts, silent and full tables).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <set>
#include <vector>

#include "components/signal/BandLimitedTables.h"

namespace {

// The table of the bins in `kept` by direct sums: X[k] = (1/d) sum x[j] e^(-2 pi i jk/d), then
// sum over kept k of X[k] e^(+2 pi i jk/d), real part.
std::vector<double> DirectTable(const std::vector<float>& x, int d, const std::set<int>& kept) {
  std::vector<std::complex<double>> spectrum(static_cast<size_t>(d));
  for (int k : kept) {
    std::complex<double> sum = 0;
    for (int j = 0; j < d; ++j) sum += static_cast<double>(x[static_cast<size_t>(j)]) * std::polar(1.0, -2 * M_PI * j * k / d);
    spectrum[static_cast<size_t>(k)] = sum / static_cast<double>(d);
  }
  std::vector<double> table(static_cast<size_t>(d));
  for (int j = 0; j < d; ++j) {
    std::complex<double> sum = 0;
    for (int k : kept) sum += spectrum[static_cast<size_t>(k)] * std::polar(1.0, 2 * M_PI * j * k / d);
    table[static_cast<size_t>(j)] = sum.real();
  }
  return table;
}

std::set<int> Kept(int d, int h, bool keepConstant) {
  std::set<int> kept;
  for (int k = keepConstant ? 0 : 1; k <= h; ++k) kept.insert(k);
  if (h > 0)
    for (int k = d - h; k < d; ++k) kept.insert(k);
  return kept;
}

TEST(BandLimitedTables, MatchTheDirectFourierSum) {
  std::mt19937 random(31);
  std::normal_distribution<float> normal;
  std::vector<float> period(1000);
  for (float& v : period) v = normal(random) + 0.3f;
  const wb::IntArray limits{0, 1, 5, -3, 1000, 100};
  for (bool keep : {false, true}) {
    const wb::BandLimitedTables t = wb::BuildBandLimitedTables(period, keep, &limits);
    ASSERT_EQ(t.tableLength, 512);
    ASSERT_EQ(t.Count(), 6);
    for (int k = 0; k < 6; ++k) {
      const int h = std::min(256, std::max(limits[static_cast<size_t>(k)], 0));
      const std::vector<double> want = DirectTable(period, 512, Kept(512, h, keep));
      for (int j = 0; j < 512; ++j)
        ASSERT_NEAR(t.samples[static_cast<size_t>(k * 512 + j)], want[static_cast<size_t>(j)], 2e-5)
            << "table " << k << " sample " << j << " keep " << keep;
    }
  }
}

TEST(BandLimitedTables, TheRulesCases) {
  // A sine of one cycle in 64 samples with limits 0, 1, 5: silent, then the sine twice.
  std::vector<float> sine(64);
  for (int j = 0; j < 64; ++j) sine[static_cast<size_t>(j)] = static_cast<float>(std::sin(2 * M_PI * j / 64));
  const wb::IntArray limits{0, 1, 5};
  const wb::BandLimitedTables t = wb::BuildBandLimitedTables(sine, false, &limits);
  ASSERT_EQ(t.Count(), 3);
  for (int j = 0; j < 64; ++j) {
    EXPECT_NEAR(t.samples[static_cast<size_t>(j)], 0, 1e-6);
    EXPECT_NEAR(t.samples[static_cast<size_t>(64 + j)], sine[static_cast<size_t>(j)], 1e-6);
    EXPECT_NEAR(t.samples[static_cast<size_t>(128 + j)], sine[static_cast<size_t>(j)], 1e-6);
  }
  // Default tables: d/2 of them, table k with the harmonics up to k; the last of a square wave
  // holds only odd harmonics, so tables 2k-1 and 2k are equal.
  std::vector<float> square(32);
  for (int j = 0; j < 32; ++j) square[static_cast<size_t>(j)] = j < 16 ? 1.0f : -1.0f;
  const wb::BandLimitedTables sq = wb::BuildBandLimitedTables(square, true, nullptr);
  ASSERT_EQ(sq.Count(), 16);
  for (int k = 1; k + 1 < 16; k += 2)
    for (int j = 0; j < 32; ++j)
      EXPECT_NEAR(sq.samples[static_cast<size_t>(k * 32 + j)], sq.samples[static_cast<size_t>((k + 1) * 32 + j)], 1e-6);
  // Lengths: 20000 samples use 16384 (one table asked for: the default 8192 would take long);
  // 1000 give 512 with 256 default tables; fewer than 2 give no tables.
  const wb::IntArray one{1};
  EXPECT_EQ(wb::BuildBandLimitedTables(std::vector<float>(20000, 0.5f), true, &one).tableLength, 16384);
  EXPECT_EQ(wb::BuildBandLimitedTables(std::vector<float>(1000, 0.5f), true, nullptr).Count(), 256);
  EXPECT_EQ(wb::BuildBandLimitedTables(std::vector<float>(1, 0.5f), true, nullptr).tableLength, 0);
  EXPECT_EQ(wb::BuildBandLimitedTables({}, true, nullptr).Count(), 0);
  // Every harmonic kept with the constant part: the period itself.
  const wb::IntArray all{32};
  const wb::BandLimitedTables full = wb::BuildBandLimitedTables(square, true, &all);
  for (int j = 0; j < 32; ++j) EXPECT_NEAR(full.samples[static_cast<size_t>(j)], square[static_cast<size_t>(j)], 1e-6);
}

}  // namespace
