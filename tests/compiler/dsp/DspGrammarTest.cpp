// The DSP language as the grammar accepts it: ordered alternatives, look-aheads, keywords as
// name prefixes, literal bounds, reserved names and where reading stops. The grammar runs here
// without translation (CDspSyntaxCheck), so only the language decides.
#include <gtest/gtest.h>

#include "compiler/dsp/DspSyntax.h"

namespace {

struct DspGrammarCase {
  const char* text;
  bool accepted;
};

// Declarations that the cases share.
const std::string kDspGrammarHead =
    "streamin in; streamout out; float a, b, c, d, x, y, n; int i; double dd; float arr[4]; ";

TEST(DspGrammar, AcceptsAndRejectsTheLanguage) {
  const DspGrammarCase cases[] = {
      // a literal's sign touches its digits; a separated sign is neither
      {"x = -1.5;", true},
      {"x = -y;", true},
      {"x = - 5;", false},
      {"x = - y;", true},
      {"x = +.5;", true},
      // comparisons bind tighter than "+"; ">>" gives way to ">>>"
      {"a = b + c > d;", true},
      {"a = b >> c;", true},
      {"a = b >>> c;", true},
      {"a = b <= c;", true},
      {"a = b << c;", true},
      {"a = b != c;", true},
      {"a = ~b;", true},
      {"a = !b;", true},
      {"a = b ? c : d ? x : y;", true},
      // keywords are whole words: "intx" is a name and must be declared
      {"intx = 1;", false},
      {"int intx; intx = 1;", true},
      // hop sizes are a fixed list of words
      {"hop(16) { out = 1; }", true},
      {"hop(12) { out = 1; }", false},
      {"hop(16x) { out = 1; }", false},
      {"hop(1) { out = 1; }", false},
      {"hop(3) { out = 1; }", false},
      {"hop(8192) { hop(2) { out = 1; } }", true},
      // loop counts: a literal in bounds, else an expression
      {"loop(4) { x = x + 1; }", true},
      {"loop(n) { x = x + 1; }", true},
      {"loop(0) { x = 1; }", true},
      {"loop(40000) { x = 1; }", true},
      {"loop(0x8000) { x = 1; }", true},
      // stages
      {"stage(0) { x = 1; } stage(0x3) { y = 2; } out = x;", true},
      {"stage(4) { x = 1; }", false},
      {"stage(1) { stage(2) { x = 1; } }", false},
      // channel selections
      {"out(1) = x;", true},
      {"out{0,2} = x;", true},
      {"out{4} = x;", false},
      {"out = x{0,1,3} + y(2);", true},
      // compound operators are two tokens
      {"y += 2;", true},
      {"y + = 2;", true},
      {"y ^= 2;", true},
      {"y ~= 2;", true},
      {"y == 2;", false},
      // literals
      {"x = 0x3f800000;", true},
      {"x = 0x3ff0000000000000;", true},
      {"x = 1e-5 * 2.;", true},
      {"x = true;", false},
      // function calls need "(" and their arguments
      {"x = max(a, b) + min(a, b) + pow(a, 2) + sqrt(abs(a));", true},
      {"x = rndint(a) + round(a) + floor(a) + ceil(a) + log10(a) + log2(a) + ln(a) + exp(a);", true},
      {"x = sin1(a) + cos1(a) + tan1(a) + denorm(a) + sign(a) + trunc(a);", true},
      {"x = float(i) + int(a) + double(a) + bool(a);", true},
      {"x = max(a);", false},
      {"x = sqrt;", false},
      // arrays
      {"x = arr[2] + arr[i]{0,1};", true},
      {"arr[1] = x;", true},
      {"arr[i](2) += x;", true},
      {"x = arr;", false},
      // names must be declared and declarations come first
      {"z = 1;", false},
      {"x = 1; float z;", false},
      // built-in names are known unless in the compatibility mode
      {"x = _PI + _DPI + _CHANNEL_GATE_OFFSET;", true},
  };
  for (const DspGrammarCase& c : cases) {
    const std::string text = kDspGrammarHead + c.text;
    EXPECT_EQ(wb::CheckDspSyntax(CString(text)).ok, c.accepted) << c.text;
  }
}

TEST(DspGrammar, DeclarationsAndNames) {
  const DspGrammarCase cases[] = {
      {"", true},
      {"  // only a comment", true},
      {"/* a block */ \r\n", true},
      {"float x; /* never closed", false},
      {"float a[0];", false},
      {"float a[0x10];", true},
      {"float a[2147483647];", true},
      {"float a[2147483648];", false},
      {"float a = 1, b = {1, 2, 3, 4}, c[3] = rand(0, 1), d[2] = rand();", true},
      {"int i = 0xffffffff, j = -2147483648;", true},
      {"int i = 2147483648;", false},
      {"bool t = true, f = {true, false, true, false};", true},
      {"bool t[2] = rand();", false},
      {"double d = 0x3ff0000000000000;", true},
      {"polyintin p; polyboolout q; monodoublein m; streamdoubleout s; floatarrayin f[8]; memin w[2];", true},
      {"float x; float x;", false},
      {"float x; float x[2];", false},
      {"float loop; loop(4) { loop = 1; }", true},
      {"float sqrt; sqrt = sqrt(2) + sqrt;", true},
      {"float sine;", false},
      {"#COMPATIBILITY_3_0_8\r\nfloat sine;", true},
      {"# COMPATIBILITY_3_0_8 float _PI; _PI = 1;", true},
      {"float _PI;", false},
  };
  for (const DspGrammarCase& c : cases) EXPECT_EQ(wb::CheckDspSyntax(CString(c.text)).ok, c.accepted) << c.text;
}

// Names the assembler would refuse or that would collide with generated ones are refused where
// they are declared, with a reason.
TEST(DspGrammar, ReservedNamesAreRefusedWithAReason) {
  const char* reserved[] = {"eax", "esp", "rsp", "rcx", "al", "cl", "xmm0", "xmm7", "_F_0P5", "_I_M1", "_m_1010",
                            "__f_st1", "__d_st12", "_f_tmp", "_i_idx", "hop40", "loop120", "_pow3", "sine"};
  for (const char* name : reserved) {
    const std::string text = std::string("float ") + name + ";";
    const wb::DspSyntaxResult r = wb::CheckDspSyntax(CString(text));
    EXPECT_FALSE(r.ok) << name;
    EXPECT_EQ(r.errorOffset, 6) << name;
    EXPECT_NE(r.reason.Find(name), -1) << name << ": " << r.reason.GetString();
  }
  // Near misses stay free.
  for (const char* name : {"xmm8", "hop", "loop", "hopper", "_f", "__f_stx", "_pow", "sines", "_Fx"})
    EXPECT_TRUE(wb::CheckDspSyntax(CString(std::string("float ") + name + ";")).ok) << name;
}

TEST(DspGrammar, ErrorOffsetPointsAtTheFirstUnreadToken) {
  struct Where {
    const char* text;
    int offset;
  };
  const Where cases[] = {
      {"streamout out; out = - 5;", 23},  // the sign was read; its literal was not
      {"streamout out; hop(12) { out = 1; }", 19},
      {"float a[0];", 8},
      {"streamout out;\r\nout = zz;", 22},
  };
  for (const Where& w : cases) {
    const wb::DspSyntaxResult r = wb::CheckDspSyntax(CString(w.text));
    EXPECT_FALSE(r.ok) << w.text;
    EXPECT_EQ(r.errorOffset, w.offset) << w.text;
  }
}

}  // namespace

namespace {

// Nesting is bounded, so that no text can run the parse out of stack.
TEST(DspGrammar, DeepNestingIsRefusedNotOverflowed) {
  auto parens = [](int n) { return "float x; x = " + std::string(n, '(') + "x" + std::string(n, ')') + ";"; };
  EXPECT_TRUE(wb::CheckDspSyntax(CString(parens(150))).ok);
  for (const std::string& text : {parens(100000), "float x; x = " + std::string(100000, '-') + "x;",
                                  "float x; x = " + std::string(100000, '~') + "x;"}) {
    const wb::DspSyntaxResult r = wb::CheckDspSyntax(CString(text));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.Find("nested more than"), -1) << r.reason.GetString();
  }
  std::string hops;
  for (int i = 0; i < 100000; ++i) hops += "hop(2){";
  EXPECT_FALSE(wb::CheckDspSyntax(CString("float x; " + hops)).ok);
}

}  // namespace
