// The radix-2 FFT: bit-reversal reordering, then butterflies stage by stage. For a power of two
// from 4 to 65536 the twiddle factors come from a table of that length's exact factors (and its
// bit-reversal pairs), made once and kept, laid out stage after stage so that two butterflies at
// a time take theirs with one SSE2 load, two stages to a pass over the values (one for the
// stages whose rows lie far apart), the first two in one pass with each complex value in one
// register, and the forward transform's 1/n in the last pass; other lengths keep
// the half-angle recurrence, which needs no table (a table of a longer length would hold more
// than a megabyte for the process's life).
#include "components/generic/Fft.h"

#include <emmintrin.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace wb {

namespace {

constexpr int kLongestTable = 16;  // 2^16 values

// The twiddle factors of one length n: for each stage's half size h = 1, 2, 4 .. n/2, the h
// factors e^(-2 pi i j / 2h), j < h, starting at index h - 1 (n - 1 in all), real and imaginary
// parts apart.
struct Twiddles {
  std::vector<double> re, im;
  std::vector<int32_t> swaps;  // the bit-reversal's pairs (i, j), i < j, one after the other
};

// The bit-reversal reordering of n values: the pairs it swaps, in order.
template <typename Swap>
void ForEachReversal(int32_t n, Swap swap) {
  for (int32_t i = 0, j = 0; i < n - 1; ++i) {
    if (i < j) swap(i, j);
    int32_t k = n / 2;
    while (k <= j && k > 0) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
}

const Twiddles& TwiddlesOf(int log2n) {
  static std::atomic<const Twiddles*> made[kLongestTable + 1];
  static std::mutex making;
  if (const Twiddles* t = made[log2n].load(std::memory_order_acquire)) return *t;
  std::lock_guard lock(making);
  if (const Twiddles* t = made[log2n].load(std::memory_order_relaxed)) return *t;
  auto* t = new Twiddles;  // kept for the process: a length once transformed is likely again
  const int64_t n = int64_t{1} << log2n;
  t->re.resize(static_cast<size_t>(n));
  t->im.resize(static_cast<size_t>(n));
  for (int64_t h = 1; h < n; h *= 2)
    for (int64_t j = 0; j < h; ++j) {
      const double angle = -M_PI * static_cast<double>(j) / static_cast<double>(h);
      t->re[static_cast<size_t>(h - 1 + j)] = std::cos(angle);
      t->im[static_cast<size_t>(h - 1 + j)] = std::sin(angle);
    }
  ForEachReversal(static_cast<int32_t>(n), [&](int32_t i, int32_t j) {
    t->swaps.push_back(i);
    t->swaps.push_back(j);
  });
  made[log2n].store(t, std::memory_order_release);
  return *t;
}

void BitReverse(int32_t n, double* re, double* im) {
  ForEachReversal(n, [&](int32_t i, int32_t j) {
    std::swap(re[i], re[j]);
    std::swap(im[i], im[j]);
  });
}

// Complex values of two neighbouring butterflies, real and imaginary parts apart.
struct Pair {
  __m128d r, i;
};
inline Pair Load(const double* r, const double* i) { return {_mm_loadu_pd(r), _mm_loadu_pd(i)}; }
inline void FftStore(double* r, double* i, Pair v) {
  _mm_storeu_pd(r, v.r);
  _mm_storeu_pd(i, v.i);
}
// y, z = y + c z, y - c z.
inline void Butterfly(Pair& y, Pair& z, Pair c) {
  const __m128d tr = _mm_sub_pd(_mm_mul_pd(c.r, z.r), _mm_mul_pd(c.i, z.i));
  const __m128d ti = _mm_add_pd(_mm_mul_pd(c.r, z.i), _mm_mul_pd(c.i, z.r));
  z = {_mm_sub_pd(y.r, tr), _mm_sub_pd(y.i, ti)};
  y = {_mm_add_pd(y.r, tr), _mm_add_pd(y.i, ti)};
}

// The butterflies of a power of two n >= 4 from its table; the inverse takes the conjugate
// factors. Two stages at a time where two remain (half sizes h and 2h in one pass over each block
// of 4h: the same operations on the same values as the two stages one after the other). The
// forward transform's last pass after the first stores its values times 1/n (exact: a power of
// two), so that no pass of its own is needed; true when it did (n > 4).
bool TableButterflies(int16_t direction, int32_t n, const Twiddles& t, double* __restrict re, double* __restrict im) {
  // Half sizes 1 and 2 in one pass: the factors are 1 and -i (i for the inverse). Each complex
  // value in one register (real, imaginary): -i d is d's halves swapped, the new imaginary half
  // negated (the real half for the inverse).
  const __m128d turn = direction == 1 ? _mm_set_pd(-0.0, 0.0) : _mm_set_pd(0.0, -0.0);
  for (int32_t k = 0; k < n; k += 4) {
    double* r = re + k;
    double* i = im + k;
    const __m128d r01 = _mm_loadu_pd(r), r23 = _mm_loadu_pd(r + 2), i01 = _mm_loadu_pd(i), i23 = _mm_loadu_pd(i + 2);
    const __m128d z0 = _mm_unpacklo_pd(r01, i01), z1 = _mm_unpackhi_pd(r01, i01);
    const __m128d z2 = _mm_unpacklo_pd(r23, i23), z3 = _mm_unpackhi_pd(r23, i23);
    const __m128d a = _mm_add_pd(z0, z1), b = _mm_sub_pd(z0, z1), c = _mm_add_pd(z2, z3), d = _mm_sub_pd(z2, z3);
    const __m128d t = _mm_xor_pd(_mm_shuffle_pd(d, d, 1), turn);
    const __m128d y0 = _mm_add_pd(a, c), y1 = _mm_add_pd(b, t), y2 = _mm_sub_pd(a, c), y3 = _mm_sub_pd(b, t);
    _mm_storeu_pd(r, _mm_unpacklo_pd(y0, y1));
    _mm_storeu_pd(i, _mm_unpackhi_pd(y0, y1));
    _mm_storeu_pd(r + 2, _mm_unpacklo_pd(y2, y3));
    _mm_storeu_pd(i + 2, _mm_unpackhi_pd(y2, y3));
  }
  const __m128d flip = direction == 1 ? _mm_setzero_pd() : _mm_set1_pd(-0.0);
  // The factors' arrays apart from the values (which the stores would otherwise make the compiler
  // read the vectors' pointers again for).
  const double* __restrict factorRe = t.re.data();
  const double* __restrict factorIm = t.im.data();
  auto factor = [&](int32_t at) {
    return Pair{_mm_loadu_pd(factorRe + at), _mm_xor_pd(_mm_loadu_pd(factorIm + at), flip)};
  };
  const __m128d scale = _mm_set1_pd(1.0 / n);
  auto store = [&](double* r, double* i, Pair v, bool last) {
    if (last && direction == 1) v = {_mm_mul_pd(v.r, scale), _mm_mul_pd(v.i, scale)};
    FftStore(r, i, v);
  };
  int32_t h = 4;
  // Two stages to a pass while a block's four rows lie less than 8 KB apart; rows further apart
  // fall on the same sets of the first-level cache (every 4 KB) and evict one another with the
  // factors, which one stage to a pass avoids.
  for (; 4 * h <= n && h * sizeof(double) < 8192; h *= 4) {
    const bool last = 4 * h == n;
    const int32_t first = h - 1, second = 2 * h - 1;  // the two stages' factors
    for (int32_t block = 0; block < n; block += 4 * h) {
      double* r = re + block;
      double* i = im + block;
      for (int32_t j = 0; j < h; j += 2) {
        Pair a = Load(r + j, i + j), b = Load(r + h + j, i + h + j);
        Pair c = Load(r + 2 * h + j, i + 2 * h + j), d = Load(r + 3 * h + j, i + 3 * h + j);
        const Pair f = factor(first + j);
        Butterfly(a, b, f);
        Butterfly(c, d, f);
        Butterfly(a, c, factor(second + j));
        Butterfly(b, d, factor(second + h + j));
        store(r + j, i + j, a, last);
        store(r + h + j, i + h + j, b, last);
        store(r + 2 * h + j, i + 2 * h + j, c, last);
        store(r + 3 * h + j, i + 3 * h + j, d, last);
      }
    }
  }
  for (; h < n; h *= 2) {
    const bool last = 2 * h == n;
    for (int32_t block = 0; block < n; block += 2 * h)
      for (int32_t j = 0; j < h; j += 2) {
        double* r = re + block + j;
        double* i = im + block + j;
        Pair a = Load(r, i), b = Load(r + h, i + h);
        Butterfly(a, b, factor(h - 1 + j));
        store(r, i, a, last);
        store(r + h, i + h, b, last);
      }
  }
  return n > 4;
}

// The butterflies of any n with the factor advanced by a half-angle recurrence.
void RecurrenceButterflies(int16_t direction, int32_t n, int m, double* re, double* im) {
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
}

}  // namespace

void FFT(int16_t direction, int32_t n, double* re, double* im) {
  if (n < 1) return;
  int m = 0;
  for (int64_t p = 1; p * 2 <= n; p *= 2) ++m;
  if ((n & (n - 1)) == 0 && m >= 2 && m <= kLongestTable) {
    const Twiddles& t = TwiddlesOf(m);
    for (size_t k = 0; k < t.swaps.size(); k += 2) {
      std::swap(re[t.swaps[k]], re[t.swaps[k + 1]]);
      std::swap(im[t.swaps[k]], im[t.swaps[k + 1]]);
    }
    if (TableButterflies(direction, n, t, re, im)) return;
  } else {
    BitReverse(n, re, im);
    RecurrenceButterflies(direction, n, m, re, im);
  }
  if (direction == 1) {
    // 1/n of a power of two is exact, so the product is the quotient.
    const bool exact = (n & (n - 1)) == 0;
    const double scale = 1.0 / n;
    for (int32_t k = 0; k < n; ++k) {
      re[k] = exact ? re[k] * scale : re[k] / n;
      im[k] = exact ? im[k] * scale : im[k] / n;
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
