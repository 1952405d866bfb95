// The assembler text of the operators and functions: comparisons, shifts, "%", "^", floor, ceil,
// the logarithms, min and max, casts and the array index range check, each against the exact
// lines it must write; every text that translates must also assemble for both targets. (The
// folds of constants are checked against python with the other generators' folds.)
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <set>
#include <string>

#include "compiler/dsp/DspTranslator.h"
#include "tests/support/DspText.h"

namespace {

using wb::test::Translate;

// Drives the translator in two ways and compares what it writes. Operators, functions, casts and
// assignments go in as whole DSP texts: a table supplies expected fragments, and the same source
// is then translated a second time and handed to the assembler. The index clamp is reached by
// calling a CDspTranslator directly: an array is declared through the parser callbacks, operands
// are pushed, the limiter runs, and the operand stack and code body are inspected. That order
// matters, since the limiter looks the array up by name and the operand up by its depth on the
// stack. Expected texts use bare line feeds, so code bodies read straight from a translator are
// stripped of carriage returns first.
std::string WithoutCr(const std::string& s) {
  std::string result;
  // Drops each carriage return wherever it stands, not just one before a line feed, so a stray one
  // in the output does not show up as a difference.
  for (char c : s)
    if (c != '\r') result += c;
  return result;
}

// The assembler's complaint about the translation of a DSP text, empty when it assembles for both
// targets.
std::string DspAssemblerError(const std::string& dsp) {
  // Translates the source again and passes on the raw text, not the line-feed version the
  // fragments are compared with, so the assembler sees what the translator really wrote.
  return wb::test::AssemblerError(TranslateDspCode(CString(dsp)).str());
}

// One row of the table. A row holds a single wanted and a single unwanted fragment, so a construct
// that needs more checks repeats its DSP text in several rows, as ceil(x * x) does: once for its
// constant, once for its instructions.
struct Fragment {
  const char* dsp;
  // Matched as a plain substring at any position. A leading "\n" pins the fragment to the start of
  // a line, and stopping before the final assignment keeps a row independent of what follows.
  const char* lines;             // must appear in the translation ("\r\n" written "\n")
  // Null means no such check, which lets most rows leave it out. It proves that unselected
  // channels or needless instructions are not written, as with "SSE Channel 1" when only channel
  // index 2 is assigned.
  const char* absent = nullptr;  // must not appear
};

// The int division rows pin an instruction order that must hold. After "cmp ebx,-1" both cmove
// instructions rely on the same flags, which works because the mov between them leaves flags
// alone, while the sub that negates the dividend has to come before the cmp. With 7 and -1, eax
// becomes -7 and ebx 1, giving quotient -7 and remainder 0. The smallest int negates to itself and
// is divided by 1, whereas idiv by -1 would overflow and raise a processor exception.
TEST(DspOperatorText, WritesTheLinesOfEachConstruct) {
  // Shuffle immediates hold four two-bit lane numbers, lowest first: 68 joins lanes 0 and 1 of
  // both registers, 136 lanes 0 and 2, and 170 copies lane 2 everywhere. Channels count from 0 in
  // DSP text but from 1 in the written "SSE Channel" lines, so y(2) gives Channel 3. Constant
  // shift counts are truncated and cut to a byte: 2.9 becomes 2 and -1 becomes 255. For
  // floor(-0.5) the instructions would truncate to 0, find 0 > -0.5, and add the masked -1 to
  // reach -1, the same value the folded row expects.
  const Fragment cases[] = {
      // comparisons: "<" and "<=" compare the left operand (in its register, or loaded into
      // one), ">" and ">=" the right operand with "less" and "less or equal", "==" and "!="
      // whichever operand is in a register: the predicates that hold for NaN lanes (5 and 6)
      // are never written
      {"float a, b, y; y = a < b;", "\n// Comparison\nmovaps xmm0,a;\ncmpps xmm0,b,1;\n\n// Assignment"},
      {"float a, b, y; y = (a * a) <= b;", "\n// Comparison\ncmpps xmm0,b,2;\n"},
      {"float a, b, y; y = a < (b * b);", "\n// Comparison\nmovaps xmm1,a;\ncmpps xmm1,xmm0,1;\n"},
      {"float a, b, y; y = a > b;", "\n// Comparison\nmovaps xmm0,b;\ncmpps xmm0,a,1;\n"},
      {"float a, b, y; y = a >= (b * b);", "\n// Comparison\ncmpps xmm0,a,2;\n"},
      {"float a, b, y; y = (a * a) > b;", "\n// Comparison\nmovaps xmm1,b;\ncmpps xmm1,xmm0,1;\n"},
      {"float a, b, y; y = a != (b * b);", "\n// Comparison\ncmpps xmm0,a,4;\n"},
      {"float a, b, y; y = (a * a) == b;", "\n// Comparison\ncmpps xmm0,b,0;\n"},
      {"double d, e; bool y; y = d > e;", "\n// Comparison\nmovapd xmm0,e;\nmovapd xmm1,e[2];\ncmppd xmm0,d,1;\ncmppd xmm1,d[2],1;\n"},
      {"float y; y = 1 < 2;", "float y, _F_0XFFFFFFFF=0xffffffff;\n\n// Comparison -> optimized out\n// Assignment to 'y'\n"},
      {"float y; y = 1 > 2;", "float y, _F_0=0;\n\n// Comparison -> optimized out\n// Assignment"},
      // int comparisons lane by lane, only for the selected channel
      {"int i, j, y; y(2) = i < j;",
       "int i, j, y, __i_st1;\n\n// Comparison\n\npush eax;\npush ecx;\npush edx;\nmov edx,0xffffffff;\n"
       "\n\t// SSE Channel 3\n\tmov eax,i[2];\n\tmov ecx,0;\n\tcmp eax,j[2];\n\tcmovl ecx,edx; \n\tmov __i_st1[2],ecx;\n"
       "\npop edx;\npop ecx;\npop eax;\n",
       "SSE Channel 1"},
      {"int i, j, y; y = (i + i) >= (j + j);",
       "movaps __i_st1,xmm0;\nmovaps _i_tmp,xmm1;\n\npush eax;\npush ecx;\npush edx;\nmov edx,0xffffffff;\n"
       "\n\t// SSE Channel 1\n\tmov eax,__i_st1[0];\n\tmov ecx,0;\n\tcmp eax,_i_tmp[0];\n\tcmovge ecx,edx; \n"},
      // shifts: by a constant the whole register, by anything else lane by lane by cl
      {"int x, y; y = (x + x) << 3;", "\n// '<<' Operator\n\npslld xmm0,3;\n"},
      {"int x, y; y = x >> 2.9;", "\n// '>>' Operator\n\nmovaps xmm0,x;\npsrld xmm0,2;\n"},
      {"int x, y; y = (x + x) >>> -1;", "\n// '>>>' Operator\n\npsrad xmm0,255;\n"},
      {"int x, y, z; z = x << (y + y);",
       "\n// '<<' Operator\n\nmovaps xmm1,x;\nmovaps __i_st1,xmm1;\nmovaps _i_tmp,xmm0;\npush ecx;\n"
       "mov cl,_i_tmp[0]; shl __i_st1[0],cl;\nmov cl,_i_tmp[1]; shl __i_st1[1],cl;\n"
       "mov cl,_i_tmp[2]; shl __i_st1[2],cl;\nmov cl,_i_tmp[3]; shl __i_st1[3],cl;\npop ecx;\n"},
      {"int y, z; z = 5 >>> y;",
       "int y, z, _I_5=5, __i_st1;\n\n// '>>>' Operator\n\nmovaps xmm0,_I_5;\nmovaps __i_st1,xmm0;\npush ecx;\n"
       "mov cl,y[0]; sar __i_st1[0],cl;\n"},
      {"float f; int y; y = f << 1;", "\n// '<<' Operator\n\n// -> Cast operand to int \ncvttps2dq xmm0,f;\n\npslld xmm0,1;\n"},
      // remainders: float ones on whole registers, int ones lane by lane (a divisor of -1
      // divides the negated dividend by 1)
      {"float a, b, y; y = (a * a) % b;",
       "\n// '%' Operator\nmovaps xmm1,xmm0;\ndivps xmm1,b;\ncvttps2dq xmm1,xmm1;\ncvtdq2ps xmm1,xmm1;\nmulps xmm1,b;\n"
       "subps xmm0,xmm1;\n\n// Assignment"},
      {"float a, b, y; y = a % b;",
       "\n// '%' Operator\nmovaps xmm1,a;\nmovaps xmm0,xmm1;\ndivps xmm1,b;\ncvttps2dq xmm1,xmm1;\ncvtdq2ps xmm1,xmm1;\n"
       "mulps xmm1,b;\nsubps xmm0,xmm1;\n"},
      {"double a, b, y; y = a % b;",
       "movapd xmm2,a;\nmovapd xmm3,a[2];\nmovapd xmm0,xmm2;\nmovapd xmm1,xmm3;\ndivpd xmm2,b;\ndivpd xmm3,b[2];\n"
       "cvttpd2dq xmm2,xmm2;\ncvttpd2dq xmm3,xmm3;\ncvtdq2pd xmm2,xmm2;\ncvtdq2pd xmm3,xmm3;\nmulpd xmm2,b;\nmulpd xmm3,b[2];\n"
       "subpd xmm0,xmm2;\nsubpd xmm1,xmm3;\n"},
      {"int p, q, y; y = (p + p) % (q + q);",
       "\n// '%' Operator\nmovaps __i_st1,xmm0;\nmovaps _i_tmp,xmm1;\npush eax;\npush ebx;\npush edx;\n"
       "mov eax,__i_st1[0]; mov ebx,_i_tmp[0]; mov edx,0; sub edx,eax; cmp ebx,-1; cmove eax,edx; mov edx,1; "
       "cmove ebx,edx; cdq; idiv ebx; mov __i_st1[0],edx; \n"},
      {"int p, q, y; y = p / (q + q);",
       "\n// '/' Operator\nmovaps __i_st1,xmm0;\npush eax;\npush ebx;\npush edx;\n"
       "mov eax,p[0]; mov ebx,__i_st1[0]; mov edx,0; sub edx,eax; cmp ebx,-1; cmove eax,edx; mov edx,1; "
       "cmove ebx,edx; cdq; idiv ebx; mov __i_st1[0],eax; \n"},
      // powers channel by channel
      {"int x, y; y = x ^ 10;",
       "int x, y, _I_10=10, __i_st1;\n\n// '^' Operator\n\npush eax;\npush ebx;\npush ecx;\npush edx;\n\n"
       "\t// SSE Channel 1\n\tmov eax,1;\n\tmov edx,x[0];\n\tmov ecx,_I_10[0];\n"},
      {"float a, b, y; y(2) = a ^ b;",
       "float a, b, y, __f_st1, _F_0P5=0.5;\n\n// '^' Operator\n\n\t// SSE Channel 3\n\tfld b[2];\n\tfld a[2]; \n"
       "\tfyl2x;\n\tfld st(0);\n\tfld _F_0P5[2];\n\tfsub;\n\tfrndint;\n\tfxch;\n\tfld st(1);\n\tfsub;\n\tf2xm1;\n"
       "\tfld1;\n\tfadd;\n\tfxch;\n\tfld1;\n\tfscale;\n\tfstp st(1);\n\tfmul;\n\tfstp __f_st1[2];\n\n\n"
       "// Broadcast assignment to float/int 'y'\nmovaps xmm0,__f_st1;\nshufps xmm0,xmm0,170; \n",
       "SSE Channel 1"},
      {"double a, b, y; y = (a * a) ^ b;",
       "double a, b, y, __d_st1, _D_0P5=0.5;\n", "\tfld b["},
      {"double a, b, y; y = (a * a) ^ b;",
       "movaps __d_st1,xmm0;\nmovaps __d_st1[2],xmm1;\n\n\t// SSE Channel 1\n\tdfld b[0];\n\tdfld __d_st1[0]; \n"},
      {"double a, b, y; y = a ^ b;", "\tdfld _D_0P5[3];\n"},
      // floor and ceil
      {"float x; int i; i = floor(x);",
       "int i, _I_M1=-1;\n\n// 'Floor' Function\ncvttps2dq xmm0,x;\ncvtdq2ps xmm1,xmm0;\ncmpgtps xmm1,x;\npand xmm1,_I_M1;\n"
       "paddd xmm0,xmm1;\n\n// Assignment to 'i'\nmovaps i,xmm0;\n"},
      {"float x; int i; i = ceil(x * x);", "_I_1=1;\n", "cmpgtps"},
      {"float x; int i; i = ceil(x * x);", "cvttps2dq xmm1,xmm0;\ncvtdq2ps xmm2,xmm1;\ncmpltps xmm2,xmm0;\npand xmm2,_I_1;\n"},
      {"double d; int y; y = floor(d);",
       "\n// 'Floor' Function\ncvttpd2dq xmm0,d;\ncvttpd2dq xmm1,d[2];\nshufps xmm0,xmm1,68;\ncvtdq2pd xmm1,xmm0;\n"
       "movhlps xmm2,xmm0;\ncvtdq2pd xmm2,xmm2;\ncmpgtpd xmm1,d;\ncmpgtpd xmm2,d[2];\nshufps xmm1,xmm2,136;\n"
       "pand xmm1,_I_M1;\npaddd xmm0,xmm1;\n"},
      {"int i; i = floor(i);", "\n// 'Floor' Function -> optimized out\n// Assignment to 'i'\nmovaps xmm0,i;\n"},
      {"bool b; int i; i = ceil(b);", "\n// 'Ceil' Function\n// -> Cast operand to int \nxorps xmm0,xmm0;\ncmpps xmm0,b,4;\n"
       "pand xmm0,_I_1;\n\n// Assignment", "paddd"},
      {"float y, z; y = floor(-0.5); z = ceil(-0.5);", "float y, z, _F_M1=-1, _F_0=0;\n\n// 'Floor' Function -> optimized out\n"},
      // logarithms lane by lane on the x87 unit
      {"float x, y; y(1) = log10(x);",
       "float x, y, _f_tmp;\n\n// 'Log10' Function\nfldlg2; fld x[1]; fyl2x; fstp _f_tmp[1];\nmovaps xmm0,_f_tmp;\n", "x[0]"},
      {"float x, y; y = ln(x * x);",
       "\n// 'Ln' Function\nmovaps _f_tmp,xmm0;\nfldln2; fld _f_tmp[0]; fyl2x; fstp _f_tmp[0];\n"
       "fldln2; fld _f_tmp[1]; fyl2x; fstp _f_tmp[1];\nfldln2; fld _f_tmp[2]; fyl2x; fstp _f_tmp[2];\n"
       "fldln2; fld _f_tmp[3]; fyl2x; fstp _f_tmp[3];\nmovaps xmm0,_f_tmp;\n"},
      {"double d; float y; y = log2(d);",
       "\n// 'Log2' Function\n// -> Cast operand to float \ncvtpd2ps xmm0,d;\ncvtpd2ps xmm1,d[2];\nshufps xmm0,xmm1,68;\n\n"
       "movaps _f_tmp,xmm0;\nfld1; fld _f_tmp[0]; fyl2x;"},
      {"float y; y = log2(8);", "\n// 'Log2' Function -> optimized out\n// Assignment to 'y'\nmovaps xmm0,_F_3;\n"},
      // min and max in place: in the first argument's register, else in the second's, else in a
      // new register loaded with the second
      {"float y; y = max(3, 5);", "\n// 'Max' Function -> optimized out\n// Assignment to 'y'\nmovaps xmm0,_F_5;\n"},
      {"float a, b, y; y = max(a, b);", "\n// 'Max' Function\nmovaps xmm0,b;\nmaxps xmm0,a;\n"},
      {"float a, b, y; y = min(a * a, b);", "\n// 'Min' Function\nminps xmm0,b;\n\n// Assignment to 'y'\nmovaps y,xmm0;\n"},
      {"float a, b, c, y; y = c * c + (c * c + (c * c + min(a * a, b)));", "\n// 'Min' Function\nminps xmm3,b;\n\n// '+'"},
      {"double a, b, y; y = min(a * a, b);", "\n// 'Min' Function\nminpd xmm0,b;\nminpd xmm1,b[2];\n\n// Assignment"},
      {"double a, b, y; y = max(a, b * b);", "\n// 'Max' Function\nmaxpd xmm0,a;\nmaxpd xmm1,a[2];\n"},
      {"int a, b, y; y = max(a, b);",
       "\n// 'Max' Function\nmovaps xmm0,b;\npcmpgtd xmm0,a;\nmovaps xmm1,_I_M1;\npxor xmm1,xmm0;\npand xmm0,b;\n"
       "pand xmm1,a;\npor xmm0,xmm1;\n"},
      {"int a, y; y = min(a, -1) + max(-1, a);",
       "int a, y, _I_M1=-1;\n\n// 'Min' Function\nmovaps xmm0,_I_M1;\npcmpgtd xmm0,a;\nmovaps xmm1,_I_M1;\npxor xmm1,xmm0;\n"
       "pand xmm0,a;\npand xmm1,_I_M1;\npor xmm0,xmm1;\n"},
      // casts
      {"int n; double d; d = n;", "\n// -> Cast operand to double \ncvtdq2pd xmm0,n;\ncvtdq2pd xmm1,n[2];\n"},
      {"float f; double d; d = f * f;", "cvtps2pd xmm1,xmm0;\nmovhlps xmm2,xmm0;\ncvtps2pd xmm2,xmm2;\n"},
      {"double d; int i; i = d;", "\n// -> Cast operand to int \ncvttpd2dq xmm0,d;\ncvttpd2dq xmm1,d[2];\nshufps xmm0,xmm1,68;\n"},
      {"bool p; double d; d = p + d;",
       "\n// '+' Operator\n\n// -> Cast operand to float \nxorps xmm0,xmm0;\ncmpps xmm0,p,4;\nandps xmm0,_F_1;\n"
       "\n// -> Cast operand to double \ncvtps2pd xmm1,xmm0;\nmovhlps xmm2,xmm0;\ncvtps2pd xmm2,xmm2;\naddpd xmm1,d;\n"},
      {"int i; bool p; p = i;", "\n// -> Cast operand to bool \nxorps xmm0,xmm0;\npcmpeqd xmm0,i;\npxor xmm0,_I_M1;\n"},
      {"float f; bool p; p = f;", "\n// -> Cast operand to bool \nxorps xmm0,xmm0;\ncmpps xmm0,f,4;\n"},
      {"double d; bool p; p = d;",
       "\n// -> Cast operand to float \ncvtpd2ps xmm0,d;\ncvtpd2ps xmm1,d[2];\nshufps xmm0,xmm1,68;\n"
       "\n// -> Cast operand to bool \nxorps xmm1,xmm1;\ncmpps xmm1,xmm0,4;\n"},
      {"bool p; int i; i = p;", "\n// -> Cast operand to int \nxorps xmm0,xmm0;\ncmpps xmm0,p,4;\npand xmm0,_I_1;\n"},
      {"int i; i = 2.5;", "int i, _I_2=2;\n\n// Assignment to 'i'\nmovaps xmm0,_I_2;\n", "Cast"},
      // assignments
      {"int x, y; y{0,2} = x + x;",
       "movaps _i_tmp,xmm0;\npush eax;\nmov eax,_i_tmp[0]; mov y[0],eax;\nmov eax,_i_tmp[2]; mov y[2],eax;\npop eax;\n"},
      {"float x, y; y{0,2,3} = x;", "mov eax,x[0]; mov y[0],eax;\nmov eax,x[2]; mov y[2],eax;\nmov eax,x[3]; mov y[3],eax;\n",
       "y[1]"},
      {"float x, y; y{3,2,1,0} = x;", "\n// Assignment to 'y'\nmovaps xmm0,x;\nmovaps y,xmm0;\n"},
      {"double x, y; y{1,2} = x * x;",
       "\n// Broadcast/Selective assignment to double 'y'\nmovaps _d_tmp,xmm0;\nmovaps _d_tmp[2],xmm1;\n"
       "dfld _d_tmp[1]; dfstp y[1];\ndfld _d_tmp[2]; dfstp y[2];\n"},
      {"float x, y; y ^= x;", "\n// '^' Operator\n\n\t// SSE Channel 1\n\tfld x[0];\n\tfld y[0]; \n"},
      {"int x, y; y %= x;", "\n// '%' Operator\npush eax;\npush ebx;\npush edx;\nmov eax,y[0]; mov ebx,x[0];"},
      {"float x, y; y ~= x;", "\n// '~' Operator\nmovaps xmm0,y;\nxorps xmm0,x;\n"},
  };
  for (const Fragment& c : cases) {
    const std::string out = Translate(c.dsp);
    // Expectations here do not abort, so one run reports each failing row, with the DSP text and
    // both outputs printed to identify it.
    EXPECT_NE(out.find(c.lines), std::string::npos) << c.dsp << "\n--- got:\n" << out << "--- want:\n" << c.lines;
    // The guard is needed because searching for a null pointer is undefined behaviour.
    if (c.absent) {
      EXPECT_EQ(out.find(c.absent), std::string::npos) << c.dsp << "\n" << out;
    }
    // Covers what a fragment cannot: a row may match and still leave a name undeclared or an
    // operand malformed elsewhere in the text.
    EXPECT_EQ(DspAssemblerError(c.dsp), "") << c.dsp;
  }
}

// Compares complete translations, so pow may not even add a heading comment of its own, and then
// counts labels to show that repeated powers do not collide.
TEST(DspOperatorText, PowIsThePowerOperatorAndLabelsAreOwnedByTheirChannel) {
  EXPECT_EQ(Translate("float a, b, y; y = pow(a, b);"), Translate("float a, b, y; y = a ^ b;"));
  // Mixes a variable and a constant exponent, and needs "^" to bind tighter than "+" for the two
  // texts to agree.
  EXPECT_EQ(Translate("int a, b, y; y = pow(a, b) + pow(b, 2);"), Translate("int a, b, y; y = a ^ b + b ^ 2;"));

  // Two int powers: eight channel blocks, eight labels of their own.
  const std::string out = Translate("int a, b, y; y = a ^ b + b ^ 2;");
  // A set, so that a label name shared by two blocks is counted once and the total falls short.
  std::set<std::string> labels;
  // Matches only names that directly follow a tab. Restarting at "at + 1" moves past the current
  // hit; restarting at "at" would find it forever.
  for (size_t at = out.find("\t_pow"); at != std::string::npos; at = out.find("\t_pow", at + 1)) {
    // Takes the text between the tab and the next colon. With the tab at 10 and the colon at 20,
    // it copies 9 characters from position 11.
    const std::string label = out.substr(at + 1, out.find(':', at) - at - 1);
    // Keeps one label per channel block; the block's other labels would inflate the count.
    if (label.ends_with("_begin")) labels.insert(label);
  }
  // Two powers times four channels.
  EXPECT_EQ(labels.size(), 8u) << out;
  EXPECT_EQ(DspAssemblerError("int a, b, y; y = a ^ b + b ^ 2;"), "");
}

// The index operand clamped into the array: a constant now, anything else in a register.
TEST(DspOperatorText, ArrayIndexRangeCheck) {
  // Plays the parser's part by firing the declaration callbacks in source order: type, name, array
  // size, end. Skipping it leaves the limiter without a known array, which is the error case at
  // the end of this test.
  auto declare = [](CDspTranslator& t, const char* type, const char* name, const char* count) {
    // Local copies give the callbacks begin and end pointers into one buffer. The buffers die when
    // the lambda returns, so they serve only during these calls.
    const std::string n(name), c(count), ty(type);
    t.OnDeclType(ty.data(), ty.data() + ty.size());
    t.OnDeclName(n.data(), n.data() + n.size());
    t.OnDeclArraySize(c.data(), c.data() + c.size());
    t.OnDeclEnd(nullptr, nullptr);
  };
  // Indices into an array of 4, where the last valid index is 3. Both ends are covered, along with
  // a value far beyond int range and a NaN, which has to land on 0 even though ordinary
  // comparisons with it are false.
  const struct {
    double index;
    // Compared exactly. The 2.9 row shows that an index within range keeps its fraction: the fold
    // clamps but does not round.
    double clamped;
  } constants[] = {{5.7, 3}, {-2, 0}, {2.9, 2.9}, {1e30, 3}, {std::bit_cast<double>(0x7ff8000000000000ull), 0}};
  for (const auto& c : constants) {
    // A fresh translator for each value, because the whole code body is compared and would
    // otherwise still hold the previous heading.
    CDspTranslator t;
    declare(t, "float", "a", "4");
    t.PushOperand(StackItem::Const(DSP_FLOAT, c.index));
    // The first argument is the operand's depth, 0 being the top of the stack.
    t.AddArrayIndexLimiting(0, "a");
    EXPECT_EQ(t.Operand(0).kind, SI_CONST);
    // The operand is relabelled from float to int although its stored value may still carry a
    // fraction.
    EXPECT_EQ(t.Operand(0).valueType, DSP_INT);
    EXPECT_EQ(t.Operand(0).constant, c.clamped) << c.index;
    // Only the heading is written: a constant index costs no instructions at run time.
    EXPECT_EQ(WithoutCr(t.CodeBody().str()), "\n// Array index range check->optimized out\n");
  }

  CDspTranslator t;
  declare(t, "float", "big", "1024");
  t.PushOperand(StackItem::Var(DSP_FLOAT, "x"));
  t.PushOperand(StackItem::Const(DSP_FLOAT, 1));  // the value of an assignment above the index
  // Depth 1 reaches x beneath the constant, as when an array element is the target of an
  // assignment.
  t.AddArrayIndexLimiting(1, "big");
  // The order of the three steps matters. maxps returns its second operand when the first is NaN,
  // so a NaN index becomes 0 before minps sees it. Truncation comes last because cvttps2dq turns a
  // value outside int range into the smallest int, so 1e30 would lose its sign and size if
  // converted before clamping.
  EXPECT_EQ(WithoutCr(t.CodeBody().str()),
            "\n// Array index range check\nmovaps xmm0,x;\nmaxps xmm0,_F_0;\nminps xmm0,_F_1023;\ncvttps2dq xmm0,xmm0;\n");
  // The limited operand is replaced at its own depth by the register holding the result, while the
  // constant above it stays a constant.
  EXPECT_EQ(t.Operand(1).kind, SI_XMM);
  EXPECT_EQ(t.Operand(1).valueType, DSP_INT);
  EXPECT_EQ(t.Operand(0).kind, SI_CONST);

  // An index already in a register is clamped in place; a count above 2^24 clamps to the
  // largest float below it, never to one past the last element.
  CDspTranslator huge;
  // The last index is 16777219, which no float can hold, since floats above 2^24 are 2 apart.
  // Rounding to nearest would pick 16777220, one past the end, so the expected limit is the next
  // float down, 16777218.
  declare(huge, "int", "h", "16777220");
  // The index already occupies a register, so the expected text has no movaps load, unlike the
  // variable case above.
  huge.PushOperand(huge.AllocXmm(DSP_FLOAT));
  huge.AddArrayIndexLimiting(0, "h");
  EXPECT_EQ(WithoutCr(huge.CodeBody().str()),
            "\n// Array index range check\nmaxps xmm0,_F_0;\nminps xmm0,_F_16777218;\ncvttps2dq xmm0,xmm0;\n");

  CDspTranslator none;
  // An operand is supplied so that the undeclared array is the only thing wrong with the call.
  none.PushOperand(StackItem::Const(DSP_FLOAT, 1));
  EXPECT_THROW(none.AddArrayIndexLimiting(0, "nothing"), wb::DspTranslationError);
}

}  // namespace
