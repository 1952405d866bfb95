// The DSP language's unary operators, built-in functions, wave-table functions, conditional
// operator, channel selections, and hop and loop blocks, run with `wirebench dsp run` and
// compared lane by lane with numpy: float32 where the lanes are floats, the x87 exponential
// within a few float steps, the table functions against the sine table's own entries.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/DspNumpy.h"

namespace {

using wb::test::CheckDspWithNumpy;
using Case = wb::test::DspNumpyCase;

// Python helpers shared by the cases: float32 bit patterns, truncation to int32 as the
// processor converts (NaN and values out of range give the most negative int), the sine table's
// entry i (sin(2πi/65536) as a float), the table index of a lane, and int64 values wrapped to 32
// bits.
const char* const kHelpers =
    "f32 = np.float32\n"
    "def bits(v): return np.asarray(v, dtype=np.float32).view(np.uint32)\n"
    "def frombits(u): return np.asarray(u, dtype=np.uint32).view(np.float32)\n"
    "def i32(v):\n"
    "    v = np.asarray(v, dtype=np.float64)\n"
    "    ok = np.isfinite(v) & (v >= -2.0**31) & (v < 2.0**31)\n"
    "    return np.where(ok, np.trunc(np.where(ok, v, 0)), -2.0**31).astype(np.int64).astype(np.int32)\n"
    "def sine(i): return np.sin(2.0 * np.pi * np.asarray(i, dtype=np.float64) / 65536.0).astype(np.float32)\n"
    "def index(v, quarter=0): return (i32((np.asarray(v, dtype=np.float32) * f32(65536)) + f32(quarter)) & 65535)\n"
    "def wrap(v): return (np.asarray(v, dtype=np.int64) + 2**31) % 2**32 - 2**31\n";

TEST(DspFunctions, RunAsNumpyComputesThem) {
  const char* const unary =
      "a = x['a']\ni = i32(a)\n"
      "want = [f32(0) - a, frombits(~bits(a)), (~i).astype(np.float32), (a == 0).astype(np.float32),\n"
      "        np.negative(a + a)]";
  const char* const functions =
      "a = x['a']\ni = i32(a)\n"
      "want = [np.abs(a), np.abs(i).astype(np.float32), np.copysign(f32(1), a), np.where(i < 0, -1, 1).astype(np.float32),\n"
      "        np.sqrt(np.abs(a)), i32(np.rint(a)).astype(np.float32), i32(a).astype(np.float32),\n"
      "        (a != 0).astype(np.float32), (a + f32(1e-18)) - f32(1e-18)]";
  const char* const doubles =
      "a = x['a'].astype(np.float64)\n"
      "want = [np.abs(a), np.copysign(1.0, a), np.sqrt(np.abs(a)), (a + 1e-200) - 1e-200,\n"
      "        i32(np.rint(a + a)).astype(np.float32)]";
  // The exponential goes through the float constant e (2.7182817), as the generated code does.
  const char* const exponential =
      "want = [np.exp2(x['a'].astype(np.float64) * np.log2(np.float64(np.float32(np.e))))]";
  const char* const tables =
      "a = x['a']\ns = sine(index(a))\nc = sine(index(a, 16384))\n"
      "want = [s, c, s / c, np.broadcast_to(sine(index(a[:, 1:2])), (n, 4))]";
  const char* const conditional =
      "a, b, c = x['a'], x['b'], x['c']\n"
      "want = [np.where(a != 0, b, c), np.where(i32(a) != 0, i32(b), i32(c)).astype(np.float32),\n"
      "        np.where(a != 0, f32(2), f32(0.5)), np.where(a != 0, b.astype(np.float64), c.astype(np.float64))]";
  const char* const selections =
      "a = x['a']\nm = np.array([1, 0, 1, 1], dtype=bool)\n"
      "want = [np.where(m, a, 0).astype(np.float32), np.where(m, a, f32(7)), np.broadcast_to(a[:, 2:3], (n, 4))]";
  const std::vector<Case> cases = {
      {"unary",
       "streamin a; streamout n, f, c, nb, ns; int i; i = a; n = -a; f = ~a; c = ~i; nb = ~bool(a); ns = -(a + a);",
       "a=1.5|-2.25|0|-0,3e9|-1e-3|7|nan", unary},
      {"functions",
       "streamin a; streamout fa, ia, fs, is, sq, ro, tr, bo, de; int i; i = a;"
       "fa = abs(a); ia = abs(i); fs = sign(a); is = sign(i); sq = sqrt(abs(a)); ro = round(a); tr = trunc(a);"
       "bo = bool(a); de = denorm(a);",
       "a=-2.5|2.5|0|-0,1.5|-1.5|1e-40|-7.75,nan|3|-3|0.5", functions},
      {"doubles",
       "streamin a; streamdoubleout da, ds, dq, dd; streamout ro; double d; d = a; da = abs(d); ds = sign(d);"
       "dq = sqrt(abs(d)); dd = denorm(d); ro = rndint(d + d);",
       "a=-2.5|2.5|0|-0,0.25|-0.75|1e-30|-7,nan|1.25|-1.25|3e9", doubles},
      {"exp", "streamin a; streamout e; e = exp(a);", "a=0|1|-1|0.5,10|-10|20|-0.125,88|-87|3.25|-3.25",
       exponential, 2e-7},
      {"tables",
       "streamin a; streamout s, c, t, b; s = sin1(a); c = cos1(a); t = tan1(a); b(1) = sin1(a);",
       "a=0.25|-0.25|0.125|0.3,1e10|-1e10|0.7|-0.9,123.456|-0.0001|0.5|0.75", tables},
      {"conditional",
       "streamin a, b, c; streamout f, i, h; streamdoubleout d; int p, q, r; double u, v; p = a; q = b; r = c; u = b; v = c;"
       "f = a ? b : c; i = p ? q : r; d = a ? u : v; h = a ? 2 : 0.5;",
       "a=1|0|-0|nan,0.5|-1|0|2 b=3|4|5|6 c=-7|-8|-9|-10", conditional},
      {"selections", "streamin a; streamout r, w, l; r = a{0,2,3}; w = 7; w{0,2,3} = a; l = a(2);",
       "a=1|2|3|4,-5|6|-7|8", selections},
  };
  EXPECT_EQ(CheckDspWithNumpy(cases, kHelpers), "");
}

// Hop and loop blocks: a hop(4) block runs on every fourth sample; loop counts repeat a body,
// nest, and an expression count is lane 0 of its value, at most 32768, at least one run; the
// count expression computes its own lanes even after a statement that stored one channel.
TEST(DspFunctions, HopAndLoopBlocksCountAsNumpyDoes) {
  const std::vector<Case> cases = {
      {"hop",
       "streamout h, g; float c, d; hop(4) { c = c + 1; hop(8) { d = d + 1; } } h = c; g = d;", "",
       "k = np.arange(n)[:, None] * np.ones(4)\n"
       "want = [(k // 4 + 1).astype(np.float32), (k // 8 + 1).astype(np.float32)]",
       0, 10},
      {"loops",
       "streamin a; streamout l, m, z; float c, d, e; c = 0; d = 0; e = 0;"
       "loop(3) { c = c + 1; loop(0x10) { d = d + 1; } } loop(1) { e = e + 1; } l = c; m = d; z = e;",
       "", "want = [np.full((n, 4), 3, np.float32), np.full((n, 4), 48, np.float32), np.ones((n, 4), np.float32)]"},
      {"counts",
       "streamin a; streamout k; float y, c; c = 0; y{1} = a; loop(a * 1) { c = c + 1; } k = c;",
       "a=7|1|1|1,100000|1|1|1,0|9|9|9,-5|9|9|9,2.5|9|9|9,nan|0|0|0",
       "v = x['a'][:, 0].astype(np.float64)\n"
       "count = np.where(np.isnan(v), 32768, np.minimum(v, 32768))\n"
       "count = np.maximum(np.rint(count), 1)\n"
       "want = [np.repeat(count[:, None], 4, axis=1).astype(np.float32)]",
       0, 6},
      {"stale",
       "streamin a; streamout k; float y, c; c = 0; y{1} = a; loop(exp(a)) { c = c + 1; } k = c;",
       "a=1.6094379|0|0|0,2.0794415|0|0|0", "want = [np.repeat(np.array([[5], [8]], np.float32), 4, axis=1)]",
       0, 2},
  };
  EXPECT_EQ(CheckDspWithNumpy(cases, kHelpers), "");
}

// Array elements: constant-index stores fill the elements, a computed index (clamped into the
// array, NaN to 0) reads and stores channel by channel, a compound store adds into the element,
// a selection of channels 0, 2 and 3 reads 0 in channel 1.
TEST(DspFunctions, ArrayElementsReadAndStoreAsNumpyDoes) {
  const std::vector<Case> cases = {
      {"arrays",
       "streamin a, i; streamout r, s, u; streamdoubleout t; float buf[4]; double dbuf[3];"
       "buf[0] = a; buf[1] = a + 1; buf[2] = a + 2; buf[3] = a + 3;"
       "r = buf[i]; buf[i] = 100 + a; s = buf[1]; dbuf[i] += a; t = dbuf[2]; u = buf[i]{0,2,3};",
       "a=1|2|3|4,10|20|30|40,-1,0.5|0.25|-0.25|8 i=0|1|2|3,3.9|-5|nan|1e9,2.5|1|0|7,1|1|2|2",
       "lanes = np.arange(4)\n"
       "def element(v, last): return np.trunc(np.clip(np.nan_to_num(v, nan=0.0), 0, last)).astype(int)\n"
       "buf = np.zeros((4, 4), np.float32)\ndbuf = np.zeros((3, 4))\nout = [[], [], [], []]\n"
       "for k in range(n):\n"
       "    a, i = x['a'][k], x['i'][k]\n"
       "    for e in range(4): buf[e] = a + f32(e)\n"
       "    j = element(i, 3)\n"
       "    out[0].append(buf[j, lanes].copy())\n"
       "    buf[j, lanes] = f32(100) + a\n"
       "    out[1].append(buf[1].copy())\n"
       "    d = element(i, 2)\n"
       "    dbuf[d, lanes] += a.astype(np.float64)\n"
       "    out[3].append(dbuf[2].copy())\n"
       "    out[2].append(np.where([True, False, True, True], buf[j, lanes], f32(0)))\n"
       "want = [np.array(out[0]), np.array(out[1]), np.array(out[2]), np.array(out[3])]",
       0, 4},
  };
  EXPECT_EQ(CheckDspWithNumpy(cases, kHelpers), "");
}

// The value types that the tests above leave out: the type functions between the four types,
// int, double and bool arguments of sqrt, exp, the logarithms and the wave-table functions, a
// float power by a constant, negation and complement of int and double lanes, shifts of double
// lanes, channel selections of int and double reads, the conditional between bools and beside
// constants, and compound stores into elements at constant indexes.
TEST(DspFunctions, EveryValueTypeRunsAsNumpyComputes) {
  const std::vector<Case> cases = {
      {"type functions",
       "streamin a; streamout fi, ti, ib, tb, fb; streamdoubleout di, df, db; int i; double d; bool p; i = a; d = a; p = a;"
       "fi = float(i); ti = trunc(d); ib = int(p); tb = trunc(p); fb = float(p); di = double(i); df = double(a);"
       "db = double(p);",
       "a=2.7|-2.7|-0|3e9,nan|0.5|-1e10|-1.5",
       "a = x['a']\ni = i32(a)\nt = a != 0\n"
       "want = [i.astype(np.float32), i.astype(np.float32), t.astype(np.float32), t.astype(np.float32),\n"
       "        t.astype(np.float32), i.astype(np.float64), a.astype(np.float64), t.astype(np.float64)]"},
      // The x87 power has no special case for a base of 0 or below: the sequence gives NaN.
      {"int, double and bool arguments",
       "streamin a; streamout sq, ei, ed, eb, li, lb, s, c, t, pw; int i; double d; bool p; i = a; d = a; p = a;"
       "sq = sqrt(i); ei = exp(i); ed = exp(d); eb = exp(p); li = log2(i); lb = log2(p);"
       "s = sin1(i); c = cos1(d); t = tan1(d * 1); pw = a ^ 10;",
       "a=2|-3|0|7.9,0.25|-0.125|1|-2.5",
       "a = x['a']\ni = i32(a).astype(np.float32)\np = (a != 0).astype(np.float32)\n"
       "e = lambda v: np.exp2(np.asarray(v, np.float64) * np.log2(np.float64(np.float32(np.e))))\n"
       "s, c = sine(index(a)), sine(index(a, 16384))\n"
       "want = [np.sqrt(i), e(i), e(a), e(p), np.log2(i), np.log2(p), sine(index(i)), c, s / c,\n"
       "        np.where(a > 0, np.power(a.astype(np.float64), 10), np.nan).astype(np.float32)]",
       2e-7},
      // Negating a double held in a variable subtracts it from 0, so -0 and 0 both give +0.
      {"negation and complement of int and double lanes, shifts of doubles",
       "streamin a, b; streamout ni, ci, sl, sr; streamdoubleout nd, cd; int i, j; double d; i = a; j = b; d = a;"
       "ni = -i; ci = ~i; nd = -d; cd = ~d; sl = d << 2; sr = d >>> j;",
       "a=2.5|-7|-2147483648|0,1e10|-0|3|-1 b=1|2|33|-1",
       "a = x['a']\ni = i32(a)\nd = a.astype(np.float64)\nw = i.astype(np.int64)\n"
       "want = [wrap(-w).astype(np.float32), (~i).astype(np.float32), wrap(w << 2).astype(np.float32),\n"
       "        (w >> (i32(x['b']) & 31)).astype(np.float32), np.float64(0) - d, (~d.view(np.uint64)).view(np.float64)]"},
      {"channel selections of int and double reads",
       "streamin a; streamout k, l; streamdoubleout m, o; int i; double d; i = a; d = a;"
       "k = i{1,2}; l = i(3); m = d(1); o = d{0,3};",
       "a=1|2|3|4,-5.5|6|-7|8.25",
       "a = x['a']\ni = i32(a).astype(np.float32)\nd = a.astype(np.float64)\n"
       "want = [np.where([False, True, True, False], i, f32(0)), np.broadcast_to(i[:, 3:4], (n, 4)),\n"
       "        np.broadcast_to(d[:, 1:2], (n, 4)), np.where([True, False, False, True], d, 0.0)]"},
      {"the conditional between bools and beside constants",
       "streamin a, b, c; streamout f, g, h; bool p, q, r; p = a; q = b; r = c;"
       "f = p ? q : r; g = a ? 1 : b; h = p ? c : 0;",
       "a=1|0|nan|-0 b=0|2|-0|3 c=5|0|-1|nan",
       "a, b, c = x['a'], x['b'], x['c']\n"
       "want = [np.where(a != 0, b != 0, c != 0).astype(np.float32), np.where(a != 0, f32(1), b),\n"
       "        np.where(a != 0, c, f32(0))]"},
      {"compound stores into elements at constant indexes",
       "streamin a; streamout e0, e1; streamdoubleout e2; float t[2]; double u[3];"
       "t[1] += a; t[0] -= a * 2; u[2] *= a; u[2] += 1; e0 = t[0]; e1 = t[1]; e2 = u[2];",
       "a=1|2|-3|0.5,4|-1|2|8",
       "t = np.zeros((2, 4), np.float32)\nu = np.zeros(4)\nout = [[], [], []]\n"
       "for k in range(n):\n"
       "    a = x['a'][k]\n"
       "    t[1] = t[1] + a\n"
       "    t[0] = t[0] - a * f32(2)\n"
       "    u = u * a.astype(np.float64) + 1\n"
       "    out[0].append(t[0].copy()); out[1].append(t[1].copy()); out[2].append(u.copy())\n"
       "want = [np.array(out[0]), np.array(out[1]), np.array(out[2])]"},
  };
  EXPECT_EQ(CheckDspWithNumpy(cases, kHelpers), "");
}

}  // namespace
