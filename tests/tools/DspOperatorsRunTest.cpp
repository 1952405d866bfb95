// The operators and functions of the DSP language run with `wirebench dsp run`, for each value
// type they accept, and compared lane by lane with numpy: float lanes as float32, double lanes
// as float64, int lanes through their exact python values (the x87 paths within a relative
// tolerance). Int results reach the float outputs through the int-to-float conversion, which
// the oracle applies too (fl).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

#include "tests/support/DspNumpy.h"
#include "tests/support/RunShell.h"

namespace {

using wb::test::DspNumpyCase;

// Helpers of the expected codes: i32 wraps to 32 bits; toint is the processor's truncating
// conversion (the most negative int for NaN and values out of range); fl the int-to-float
// conversion; one a comparison's lanes as 1.0 and 0.0; shl, shr and sar the 32-bit shifts by
// counts 0 to 255 (32 or more empty the lane, or fill it with the sign).
const char* const kPrelude = R"(
def i32(v): return ((np.asarray(v, dtype=np.int64) + 2**31) % 2**32) - 2**31
def toint(f):
    f = np.asarray(f, dtype=np.float64)
    ok = (f > -2147483649.0) & (f < 2147483648.0)
    return np.where(ok, np.trunc(np.where(ok, f, 0)), -2**31).astype(np.int64)
def fl(v): return np.asarray(v).astype(np.float32)
def one(c): return np.where(c, np.float32(1), np.float32(0))
def u32(v): return (np.asarray(v, dtype=np.int64) & 0xffffffff).astype(np.uint64)
def count(n): return np.minimum(np.asarray(n), 31).astype(np.uint64)
def shl(v, n): return np.where(np.asarray(n) < 32, i32(((u32(v) << count(n)) & 0xffffffff).astype(np.int64)), 0)
def shr(v, n): return np.where(np.asarray(n) < 32, i32((u32(v) >> count(n)).astype(np.int64)), 0)
def sar(v, n): return np.asarray(v, dtype=np.int64) >> np.minimum(np.asarray(n), 31)
def lane(v, i): return np.repeat(np.asarray(v)[:, i:i + 1], 4, axis=1)
def keep(lanes, v, old): return np.where(np.array(lanes, dtype=bool), v, old)
def smax(d, s): return np.where(d > s, d, s)
def smin(d, s): return np.where(d < s, d, s)
from fractions import Fraction
def dadd(a, b): return np.float64(float(Fraction(float(a)) + Fraction(float(b))))
def dmul(a, b): return np.float64(float(Fraction(float(a)) * Fraction(float(b))))
)";

// Lane pairs of min and max: ordered values, NaN on either side and on both, zeros of both signs
// in each order, equal values. smax and smin above are the packed instructions with d as the
// destination and s as the source operand.
const char* const kMinMaxLanes = "a=1|nan|0|-0,-1|5|nan|nan,-0|2|-3|0 b=2|3|-0|0,nan|-nan|-3|nan,-0|2|-4|0";

TEST(DspOperatorsRun, ComparisonsGiveLaneMasks) {
  const char* floats = "a=1|2|nan|-0,3|-1|inf|5 b=2|2|1|0,3|-2|inf|nan";
  const char* floatMasks =
      "A, B = x['a'], x['b']\n"
      "want = [one(A < B), one(A <= B), one(A > B), one(A >= B), one(A == B), one(A != B)]";
  const std::vector<DspNumpyCase> cases = {
      {"float variables",
       "streamin a, b; streamout lt, le, gt, ge, eq, ne; float k; k = 1;"
       "lt = (a < b) & k; le = (a <= b) & k; gt = (a > b) & k; ge = (a >= b) & k; eq = (a == b) & k; ne = (a != b) & k;",
       floats, floatMasks},
      {"float, left in a register",
       "streamin a, b; streamout lt, le, gt, ge, eq, ne; float k; k = 1;"
       "lt = (a * k < b) & k; le = (a * k <= b) & k; gt = (a * k > b) & k; ge = (a * k >= b) & k;"
       "eq = (a * k == b) & k; ne = (a * k != b) & k;",
       floats, floatMasks},
      {"float, right in a register (swapped predicates)",
       "streamin a, b; streamout lt, le, gt, ge, eq, ne; float k; k = 1;"
       "lt = (a < b * k) & k; le = (a <= b * k) & k; gt = (a > b * k) & k; ge = (a >= b * k) & k;"
       "eq = (a == b * k) & k; ne = (a != b * k) & k;",
       floats, floatMasks},
      {"int, lane by lane",
       "streamin a, b; streamout lt, le, gt, ge, eq, ne; int i, j; i = a; j = b;"
       "lt = (i < j) & 1; le = ((i + 0) <= j) & 1; gt = (i > (j + 0)) & 1; ge = ((i + 0) >= (j + 0)) & 1;"
       "eq = (i == j) & 1; ne = (i != j) & 1;",
       "a=1|2|-2147483648|2147483520,-5|0|7|-1 b=2|2|1|-2147483648,-5|-0|6|1",
       "I, J = toint(x['a']), toint(x['b'])\n"
       "want = [one(I < J), one(I <= J), one(I > J), one(I >= J), one(I == J), one(I != J)]"},
      {"double, bool and mixed",
       "streamin a, b; streamout dlt, dge, beq, blt, mix; double d, e; bool p, q; int i; d = a; e = b; p = a; q = b; i = a;"
       "dlt = (d < e) & 1; dge = (d >= e * 1) & 1; beq = (p == q) & 1; blt = (p < q) & 1; mix = (i < b) & 1;",
       "a=1|2|nan|-0,0.1|-1|0|5 b=2|2|1|0,0.1|-2|nan|0",
       "A, B = x['a'], x['b']\nP, Q = fl(A != 0), fl(B != 0)\n"
       "want = [one(xd['a'] < xd['b']), one(A.astype(np.float64) >= B.astype(np.float64)), one(P == Q), one(P < Q),"
       " one(fl(toint(A)) < B)]"},
      {"int lanes of the selection only",
       "streamin a, b; streamout o, s; int i, j; i = a; j = b; o = 5; o{0,2} = (i < j) & 1; s(1) = (i >= j) & 1;",
       "a=1|2|3|4,-5|0|7|-1 b=2|1|3|5,-5|-0|6|1",
       "I, J = toint(x['a']), toint(x['b'])\nwant = [keep([1, 0, 1, 0], one(I < J), np.float32(5)), lane(one(I >= J), 1)]"},
  };
  EXPECT_EQ(wb::test::CheckDspWithNumpy(cases, kPrelude), "");
}

TEST(DspOperatorsRun, Shifts) {
  const std::vector<DspNumpyCase> cases = {
      {"by constants, the whole register",
       "streamin a; streamout o1, o2, o3, o4, o5, o6, o7, o8; int i; i = a;"
       "o1 = i << 3; o2 = i >> 2.9; o3 = i >>> 2; o4 = (i + 0) << 32; o5 = i >> 40; o6 = i >>> 40;"
       "o7 = (i + 0) >>> -1; o8 = i << -1;",
       "a=1|-1|-2147483648|123456,7|-8|2147483520|0",
       "I = toint(x['a'])\n"
       "want = [fl(shl(I, 3)), fl(shr(I, 2)), fl(sar(I, 2)), fl(shl(I, 32)), fl(shr(I, 40)), fl(sar(I, 40)),"
       " fl(sar(I, 255)), fl(shl(I, 255))]"},
      {"by variables, lane by lane by the low 5 bits",
       "streamin a, b; streamout o1, o2, o3, o4, o5; int i, j; i = a; j = b;"
       "o1 = i << j; o2 = i >> j; o3 = i >>> j; o4 = (i + 0) >>> (j + 0); o5 = 5 << j;",
       "a=1|-1|-2147483648|123456,7|-8|2147483520|-3 b=0|1|31|32,33|-1|5|-32",
       "I, J = toint(x['a']), toint(x['b'])\nN = J & 31\n"
       "want = [fl(shl(I, N)), fl(shr(I, N)), fl(sar(I, N)), fl(sar(I, N)), fl(shl(5, N))]"},
      {"float operands truncated first",
       "streamin a, b; streamout o1, o2; o1 = a << 1; o2 = a >>> b;",
       "a=2.7|-2.7|1e10|nan b=1|2.9|3|0",
       "A, B = x['a'], x['b']\nwant = [fl(shl(toint(A), 1)), fl(sar(toint(A), toint(B) & 31))]"},
  };
  EXPECT_EQ(wb::test::CheckDspWithNumpy(cases, kPrelude), "");
}

TEST(DspOperatorsRun, RemainderAndDivision) {
  const std::vector<DspNumpyCase> cases = {
      {"int, truncated quotient; the most negative value by -1",
       "streamin a, b; streamout q, r, q2, r2; int i, j; i = a; j = b;"
       "q = i / j; r = i % j; q2 = (i + 0) / (j + 0); r2 = i % (j + 0);",
       "a=-7|7|-2147483648|-2147483648,7|-7|5|0 b=3|-3|-1|1,-1|2|-7|5",
       "I, J = toint(x['a']), toint(x['b'])\nQ = np.sign(I) * np.sign(J) * (np.abs(I) // np.abs(J))\nR = I - Q * J\n"
       "want = [fl(i32(Q)), fl(i32(R)), fl(i32(Q)), fl(i32(R))]"},
      {"float, through a 32-bit quotient",
       "streamin a, b; streamout r, r2; r = a % b; r2 = (a * 1) % b;",
       "a=-7|5.5|-5.5|7,1000|0.3|-0.7|100 b=3|2|2|-3,7|0.1|0.2|0.01",
       "A, B = x['a'], x['b']\nR = A - fl(toint(A / B)) * B\nwant = [R, R]"},
      {"float, as fmod where the quotient is exact",
       "streamin a, b; streamout r; r = a % b;",
       "a=-7|5.5|-5.5|7,-0.75|9|-9|1e6 b=3|2|2|-3,0.5|-4|4|7",
       "want = [np.fmod(x['a'], x['b'])]"},
      {"double",
       "streamin a, b; streamdoubleout r; double d, e; d = a; e = b; r = d % e;",
       "a=-7|5.5|-5.5|7,1000|0.3|-0.7|100 b=3|2|2|-3,7|0.1|0.2|0.01",
       "D, E = x['a'].astype(np.float64), x['b'].astype(np.float64)\nwant = [D - toint(D / E).astype(np.float64) * E]"},
  };
  EXPECT_EQ(wb::test::CheckDspWithNumpy(cases, kPrelude), "");

  // A zero divisor faults like any other fault in compiled code, and the fault is caught.
  const std::string path = testing::TempDir() + "/wb_dspzero_" + std::to_string(getpid()) + ".dsp";
  std::ofstream(path) << "streamin a, b; streamout q; int i, j; i = a; j = b; q = i / j;";
  const wb::test::ShellResult run =
      wb::test::RunShell(std::string(WB_BINARY_DIR) + "/bin/wirebench dsp run " + path + " --in a=1 --in 'b=1|1|0|1'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.rfind("code fault", 0), 0u) << run.out;
}

TEST(DspOperatorsRun, Powers) {
  const std::vector<DspNumpyCase> cases = {
      {"int, square and multiply; negative exponents give the truncated power",
       "streamin a, b; streamout p, p10, s; int i, j; i = a; j = b; p = i ^ j; p10 = i ^ 10; s(2) = pow(i, j);",
       "a=2|-3|2|7,0|1|-1|-1,5|-2|3|0,-1|1|2|-2 b=10|3|31|0,0|-5|-4|-3,-1|-2|-1|-1,-2147483648|2147483647|32|-1",
       "def ip(b, e):\n"
       "    if e < 0: return 1 if b == 1 else ((-1) ** (-e) if b == -1 else 0)\n"
       "    return int(i32(pow(int(b), int(e), 2**32)))\n"
       "I, J = toint(x['a']), toint(x['b'])\nP = np.vectorize(ip)(I, J)\n"
       "want = [fl(P), fl(np.vectorize(ip)(I, 10)), lane(fl(P), 2)]"},
      {"float on the x87 unit",
       "streamin a, b; streamout p, q, c, n; p = a ^ b; q = pow(a * 1, b * 1); c = a; c ^= b; n = (a - 200) ^ b;",
       "a=2|10|0.5|3,1.5|100|7|0.01 b=10|-2|0.5|3.3,2|0.5|-1|2",
       "P = fl(np.power(x['a'].astype(np.float64), x['b'].astype(np.float64)))\n"
       "want = [P, P, P, np.full((n, 4), np.nan, dtype=np.float32)]",
       3e-7},
      {"double on the x87 unit",
       "streamin a, b; streamdoubleout p; double d, e; d = a; e = b; p = d ^ e;",
       "a=2|10|0.5|3,1.5|100|7|0.01 b=10|-2|0.5|3.3,2|0.5|-1|2",
       "want = [np.power(x['a'].astype(np.float64), x['b'].astype(np.float64))]", 1e-14},
  };
  EXPECT_EQ(wb::test::CheckDspWithNumpy(cases, kPrelude), "");
}

TEST(DspOperatorsRun, ArithmeticAndBitwiseOperators) {
  const std::vector<DspNumpyCase> cases = {
      {"float",
       "streamin a, b; streamout s, d, m, q, an, o, xo; s = a + b; d = a - b; m = a * b; q = a / b;"
       "an = a & b; o = a | b; xo = a ~ b;",
       "a=1.5|-2|0.75|3,1e30|-0|7|1 b=1.25|2|-0.5|-3,1e10|0|3|0",
       "A, B = x['a'], x['b']\nu = lambda v: v.view(np.uint32)\n"
       "want = [A + B, A - B, A * B, A / B, (u(A) & u(B)).view(np.float32), (u(A) | u(B)).view(np.float32),"
       " (u(A) ^ u(B)).view(np.float32)]"},
      {"int, wrapping",
       "streamin a, b; streamout s, d, m, an, o, xo; int i, j; i = a; j = b;"
       "s = i + j; d = i - j; m = i * j; an = i & j; o = i | j; xo = i ~ j;",
       "a=65536|46341|-7|2147483520,100|-1|0|12345 b=65536|46341|3|256,-100|-2147483648|-1|-54321",
       "I, J = toint(x['a']), toint(x['b'])\n"
       "want = [fl(i32(I + J)), fl(i32(I - J)), fl(i32(I * J)), fl(I & J), fl(I | J), fl(I ^ J)]"},
      {"double",
       "streamin a, b; streamdoubleout s, d, m, q, an, o, xo; double e, f; e = a; f = b * 3;"
       "s = e + f; d = e - f; m = e * f; q = e / f; an = e & f; o = e | f; xo = e ~ f;",
       "a=1.5|-2|0.75|3,1e30|-0|7|1 b=1.25|2|-0.5|-3,1e10|0|3|0",
       "E, F = x['a'].astype(np.float64), (x['b'] * np.float32(3)).astype(np.float64)\nu = lambda v: v.view(np.uint64)\n"
       "want = [E + F, E - F, E * F, E / F, (u(E) & u(F)).view(np.float64), (u(E) | u(F)).view(np.float64),"
       " (u(E) ^ u(F)).view(np.float64)]"},
      {"bool operands and mixed types",
       "streamin a, b; streamout s, an, mi, md, sh, mx, r; bool p, q; int i; double d; p = a; q = b; i = a; d = b;"
       "s = p + q; an = (p & q) & 1; mi = i * b; md = d * a + i; sh = p << 1; mx = max(p, q); r = (p + 2) % q;",
       "a=1|0|-3.5|nan,2|0|7|-0 b=0|2|-0.5|1,2.5|-0|nan|3",
       "A, B = x['a'], x['b']\nI = toint(A)\nP, Q = fl(A != 0), fl(B != 0)\n"
       "want = [P + Q, one((A != 0) & (B != 0)), fl(I) * B, fl(B.astype(np.float64) * A.astype(np.float64) + I),"
       " fl(2 * (A != 0)), np.maximum(P, Q), (P + 2) - fl(toint((P + 2) / Q)) * Q]"},
  };
  EXPECT_EQ(wb::test::CheckDspWithNumpy(cases, kPrelude), "");
}

// Statements that keep more values pending than the eight xmm registers hold (a double takes
// two): the translator moves the oldest into variables of the data block and the values come out
// as numpy computes the same expression, written the same way.
TEST(DspOperatorsRun, DeepExpressionsSpillToTheDataBlock) {
  // Nine values pending at the innermost operation, each a double (or a float) in registers.
  const std::string deep = "(p+q)*((p-q)+((p*q)-((p+q)*((p-q)+((p*q)-((p+q)*((p-q)+((p*q)-((p+q)*(p-q))))))))))";
  auto with = [&](const char* p, const char* q) {
    std::string text = deep;
    for (size_t at = 0; (at = text.find_first_of("pq", at)) != std::string::npos;) text.replace(at, 1, text[at] == 'p' ? p : q);
    return text;
  };
  const std::string dsp = "streamin a, b; streamdoubleout r; streamout f; double d, e, t; d = a; e = b; t = " +
                          with("d", "e") + "; r = t + (" + with("d", "e") + ") * (" + with("e", "d") + "); f = " +
                          with("a", "b") + ";";
  const std::string expected = "d, e = x['a'].astype(np.float64), x['b'].astype(np.float64)\na, b = x['a'], x['b']\nt = " +
                               with("d", "e") + "\nwant = [t + (" + with("d", "e") + ") * (" + with("e", "d") + "), " +
                               with("a", "b") + "]";
  const std::vector<DspNumpyCase> cases = {
      {"nine pending doubles and floats", dsp.c_str(), "a=1.5|-2|0.75|3,0.1|-0|7|1 b=1.25|2|-0.5|-3,10|0|3|0.5",
       expected.c_str()},
  };
  EXPECT_EQ(wb::test::CheckDspWithNumpy(cases, kPrelude), "");
}

TEST(DspOperatorsRun, CastsAndAssignments) {
  const std::vector<DspNumpyCase> cases = {
      {"casts between the four types",
       "streamin a; streamout fi, fd, bf, bi, db, di, kb; int i, k; double d; bool p, q;"
       "i = a; d = a; fi = i; fd = d; p = a; bf = p + 0; q = i; bi = q & 1; p = d; db = p & 1; i = d; di = i;"
       "k = p; kb = k;",
       "a=2.7|-2.7|-2147483648|3e9,nan|-0|1|-1",
       "A = x['a']\nI = toint(A)\n"
       "want = [fl(I), A, one(A != 0), one(I != 0), one(A != 0), fl(toint(A.astype(np.float64))), one(A != 0)]"},
      {"compound assignments",
       "streamin a, b; streamout o1, o2, o3, o4, o5, o7, o8, o9; int i, j, k1, k2, k3; i = a; j = b;"
       "o1 = a; o1 += b; o2 = a; o2 -= b; o3 = a; o3 *= b; o4 = a; o4 /= b; o5 = a; o5 %= b;"
       "k1 = i; k1 &= j; k2 = i; k2 |= j; k3 = i; k3 ~= j; o7 = k1; o8 = k2; o9 = k3;",
       "a=7|-7|2.5|100,1|8|0.5|3 b=3|3|2|-7,2|0.5|4|1",
       "A, B = x['a'], x['b']\nI, J = toint(A), toint(B)\n"
       "want = [A + B, A - B, A * B, A / B, A - fl(toint(A / B)) * B, fl(I & J), fl(I | J), fl(I ^ J)]"},
      {"broadcast and selective assignments",
       "streamin a; streamout o1, o2, o3, o4; streamdoubleout d1, d2; int i;"
       "o1 = 9; o1{1,3} = a; o2 = 9; o2{0,2,3} = a * 2; o3(3) = a; i = 9; i{0,1} = a; o4 = i;"
       "d1 = 9; d1{0,3} = a; d2(2) = a * 2;",
       "a=1|2|3|4,-5|6.5|-7.5|8",
       "A = x['a']\nnine = np.float32(9)\n"
       "want = [keep([0, 1, 0, 1], A, nine), keep([1, 0, 1, 1], A * 2, nine), lane(A, 3),"
       " fl(keep([1, 1, 0, 0], toint(A), 9)), keep([1, 0, 0, 1], A.astype(np.float64), np.float64(9)),"
       " lane((A * 2).astype(np.float64), 2)]"},
  };
  EXPECT_EQ(wb::test::CheckDspWithNumpy(cases, kPrelude), "");
}

TEST(DspOperatorsRun, RoundingLogarithmsMinimumAndMaximum) {
  const std::vector<DspNumpyCase> cases = {
      {"floor and ceil as numpy rounds",
       "streamin a; streamout f, c, fd, cd, fr, cr; double d; d = a;"
       "f = floor(a); c = ceil(a); fd = floor(d); cd = ceil(d); fr = floor(a * 1); cr = ceil(d * 1);",
       "a=-1.5|1.5|2|-0,0.5|-0.5|-2.5|1e6,0.999|-0.001|8388607.5|-8388607.5",
       "A = x['a']\nF, C = fl(np.floor(A) + 0), fl(np.ceil(A) + 0)\nwant = [F, C, F, C, F, C]"},
      {"floor and ceil of NaN (a lane that floor corrects too), of lanes out of range, of int and bool",
       "streamin a; streamout f, c, fi, cb; int i; bool p; i = a; p = a;"
       "f = floor(a); c = ceil(a); fi = floor(i) + ceil(i); cb = ceil(p) + floor(p);",
       "a=nan|3e9|-3e9|inf,-inf|2.5|-2.5|0",
       "A = x['a']\nt = toint(A)\nb = fl(t)\n"
       "want = [fl(i32(t - ~(b <= A))), fl(i32(t + (b < A))), fl(i32(2 * toint(A))), fl(2 * (A != 0))]"},
      {"logarithms on the x87 unit",
       "streamin a; streamout l, l2, l10, s, li; int i; double d; i = a; d = a;"
       "l = ln(a); l2 = log2(a * 1); l10 = log10(d); s(1) = log10(a); li = ln(i);",
       "a=1|2.718281828|1000|0.001,0|-1|nan|inf,8|1e-30|3|1e30",
       "A = x['a']\n"
       "want = [np.log(A), np.log2(A), np.log10(A), lane(np.log10(A), 1), np.log(fl(toint(A)))]",
       3e-7},
      // The packed instructions give their second operand where a lane holds a NaN or both
      // are zeros: b when a sits in a register (a * 1), a when neither does or only b does.
      {"float min and max with NaN and signed zeros, by where the arguments sit",
       "streamin a, b; streamout mx, mn, mxl, mnl, mxr, mnr;"
       "mx = max(a, b); mn = min(a, b); mxl = max(a * 1, b); mnl = min(a * 1, b); mxr = max(a, b * 1); mnr = min(a, b * 1);",
       kMinMaxLanes,
       "A, B = x['a'], x['b']\nwant = [smax(B, A), smin(B, A), smax(A, B), smin(A, B), smax(B, A), smin(B, A)]", 0, 3},
      {"double min and max with NaN and signed zeros, by where the arguments sit",
       "streamin a, b; streamdoubleout mx, mn, mxl, mnl, mxr, mnr; double d, e; d = a; e = b;"
       "mx = max(d, e); mn = min(d, e); mxl = max(d * 1, e); mnl = min(d * 1, e); mxr = max(d, e * 1); mnr = min(d, e * 1);",
       kMinMaxLanes,
       "D, E = x['a'].astype(np.float64), x['b'].astype(np.float64)\nwant = [smax(E, D), smin(E, D), smax(D, E), smin(D, E), smax(E, D), smin(E, D)]", 0, 3},
      {"int min and max, and a float argument beside an int one",
       "streamin a, b; streamout mx, mn, big, fm; int i, j, k; i = a; j = b; k = -1 >> 1;"
       "mx = max(i, j); mn = min(i + 0, j); big = max(k, j); fm = min(i, b);",
       "a=7|-2|-2147483648|0,5|5|-0|nan b=-2|7|2147483520|-1,5|6|0|1.5",
       "A, B = x['a'], x['b']\nI, J = toint(A), toint(B)\n"
       "want = [fl(np.maximum(I, J)), fl(np.minimum(I, J)), fl(np.maximum(2147483647, J)), smin(fl(I), B)]"},
  };
  EXPECT_EQ(wb::test::CheckDspWithNumpy(cases, kPrelude), "");
}

// A literal is the float nearest to it in float code and the double nearest to it in double
// code, and a declared constant keeps every digit of that value: a double sum of 0.1s runs as IEEE
// double arithmetic rounds each step, a float one as float32, a folded product in double, and an
// integer beyond a float's 24 bits stays whole. The double steps are computed exactly and rounded
// once (dadd, dmul): the i386 system's python computes float64 on the x87 unit, which rounds to 64
// bits of mantissa first and then to 53, so that 0.9999999999999999 * 16777217 comes out as
// 16777217 there where SSE2 (both builds' code and any 64-bit python) gives 16777216.999999996.
TEST(DspOperatorsRun, ConstantsKeepThePrecisionOfTheirType) {
  const std::vector<DspNumpyCase> cases = {
      {"double d = 0.1 and d = d + 0.1",
       "streamdoubleout o, s, f, w, p, q; double d = 0.1; o = d; d = d + 0.1; s = d; f = 0.1 * 3 + d; w = d * 16777217;"
       "p = d * 3.14159265; q = d * 1.234565;",
       "",
       "d, o, s, f, w, p, q = np.float64(0.1), [], [], [], [], [], []\n"
       "for k in range(n):\n"
       "    o.append(d); d = dadd(d, 0.1); s.append(d); f.append(dadd(dmul(0.1, 3), d)); w.append(dmul(d, 16777217))\n"
       "    p.append(dmul(d, 3.14159265)); q.append(dmul(d, 1.234565))\n"
       "want = [np.array(v)[:, None] for v in (o, s, f, w, p, q)]",
       0, 12},
      {"float x = 0.1 and x = x + 0.1, and a float sum widened to double",
       "streamout g, r; streamdoubleout m; float x = 0.1; x = x + 0.1; g = x; m = x + 0.1; r = x * 1.234565;", "",
       "x, g, m, r = np.float32(0.1), [], [], []\n"
       "for k in range(n):\n"
       "    x = x + np.float32(0.1); g.append(x); m.append(np.float64(x + np.float32(0.1)))\n"
       "    r.append(x * np.float32(1.234565))\n"
       "want = [np.array(g, dtype=np.float32)[:, None], np.array(r, dtype=np.float32)[:, None], np.array(m)[:, None]]",
       0, 12},
      // Constants with more than six digits, literal and folded, as float code computes with them
      // (two that agree in six digits stay apart); a folded shift is whole in double code.
      {"constants of seven to ten digits",
       "streamin x; streamout a, b, c, e, g, h, i, j, k; streamdoubleout l; float d, PI; double s; d = 1.0000001;"
       "a = x * 1234567; b = x * 3.14159265; c = x * (d - 1) * 1e9; e = x * 0.333333333; g = x * 16777216;"
       "h = x * sin1(0.1); i = x * PI; j = x * 3.1415927 - x * 3.1415926; k = x * 16777217; s = -8 >> 1; l = s;",
       "x=1|-1|0.5|3",
       "X = x['x']\nf = np.float32\n"
       "want = [X * f(1234567), X * f(3.14159265), X * (f(1.0000001) - f(1)) * f(1e9), X * f(0.333333333),"
       " X * f(16777216), X * f(np.sin(2 * np.pi * 0.1)), X * f(np.pi), X * f(3.1415927) - X * f(3.1415926),"
       " X * f(16777217), np.float64(2147483644)]"},
  };
  EXPECT_EQ(wb::test::CheckDspWithNumpy(cases, kPrelude), "");
}

TEST(DspOperatorsRun, ArrayIndexesAreClampedIntoTheArray) {
  const std::vector<DspNumpyCase> cases = {
      {"element reads and writes at indexes out of range, NaN and infinite",
       "streamin a, v; streamout o, p; float t[4]; int k[3];"
       "stage(0) { t[0] = 10; t[1] = 11; t[2] = 12; t[3] = 13; }"
       "o = t[a]; k[a] = v; p = k[0] * 100 + k[1] * 10 + k[2];",
       "a=-5|nan|1.7|99,2.9|-0.5|inf|-inf,3|2.999|-0|1e30 v=1|2|3|4,5|6|7|8",
       "A, V = x['a'], x['v']\n"
       "def clamp(a, last): return np.trunc(np.clip(np.where(np.isnan(a), 0, a), 0, last)).astype(np.int64)\n"
       "o = np.array([10, 11, 12, 13], dtype=np.float32)[clamp(A, 3)]\n"
       "k = np.zeros((3, 4), dtype=np.int64)\np = []\n"
       "for s in range(n):\n"
       "    idx = clamp(A[s], 2)\n"
       "    for l in range(4): k[idx[l], l] = toint(V[s, l])\n"
       "    p.append(k[0] * 100 + k[1] * 10 + k[2])\n"
       "want = [o, fl(np.array(p))]"},
  };
  EXPECT_EQ(wb::test::CheckDspWithNumpy(cases, kPrelude), "");
}

}  // namespace
