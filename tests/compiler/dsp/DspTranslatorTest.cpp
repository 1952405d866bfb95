// DSP text to assembler text: declaration lines, stage lines, assignments, the binary operators
// of the core, casts, constants and spills, each against the exact text; every text that
// translates must also assemble. Internal errors are reported, never emitted as text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "compiler/dsp/DspTranslator.h"
#include "tests/support/DspText.h"

namespace {

using wb::test::AssemblerError;
using wb::test::Translate;
using DspTranslatorGolden = wb::test::DspGolden;

TEST(DspTranslator, GoldenTexts) {
  const DspTranslatorGolden cases[] = {
      // the gain of the main job
      {"streamin in; streamout out; out = in * 0.5;",
       "streamin in;\nstreamout out;\nfloat _F_0P5=0.5;\n"
       "\n// '*' Operator\nmovaps xmm0,in;\nmulps xmm0,_F_0P5;\n"
       "\n// Assignment to 'out'\nmovaps out,xmm0;\n"},
      // at most five names a line, a new line whenever the type word changes
      {"float a, b, c, d, e, f;", "float a, b, c, d, e;\nfloat f;\n"},
      {"float a; int b; float c;", "float a;\nint b;\nfloat c;\n"},
      {"float a, b = 1, c[4];", "float a, b= 1, c[4];\n"},
      {"float a = {1, 2, 3, 4}; double d[2] = rand(0, 1);", "float a= {1, 2, 3, 4};\ndouble d[2]= rand(0, 1);\n"},
      // stage lines only where a statement starts in another stage
      {"float a, b; a = b; stage(0) { a = b; a = b; } stage(3) { } a = b;",
       "float a, b;\n"
       "\n// Assignment to 'a'\nmovaps xmm0,b;\nmovaps a,xmm0;\n"
       "stage0;\n"
       "\n// Assignment to 'a'\nmovaps xmm0,b;\nmovaps a,xmm0;\n"
       "\n// Assignment to 'a'\nmovaps xmm0,b;\nmovaps a,xmm0;\n"
       "stage2;\n"
       "\n// Assignment to 'a'\nmovaps xmm0,b;\nmovaps a,xmm0;\n"},
      // a compound operator puts the target below the value
      {"float x, y; y += x;",
       "float x, y;\n\n// '+' Operator\nmovaps xmm0,y;\naddps xmm0,x;\n\n// Assignment to 'y'\nmovaps y,xmm0;\n"},
      {"float y; y + = 2;",
       "float y, _F_2=2;\n\n// '+' Operator\nmovaps xmm0,y;\naddps xmm0,_F_2;\n\n// Assignment to 'y'\nmovaps y,xmm0;\n"},
      // the left operand's register is the destination; "-" and "/" never swap
      {"float a, b, c; c = (a + b) - (a * b);",
       "float a, b, c;\n"
       "\n// '+' Operator\nmovaps xmm0,a;\naddps xmm0,b;\n"
       "\n// '*' Operator\nmovaps xmm1,a;\nmulps xmm1,b;\n"
       "\n// '-' Operator\nsubps xmm0,xmm1;\n"
       "\n// Assignment to 'c'\nmovaps c,xmm0;\n"},
      {"float a, b, c; c = a - (a * b);",
       "float a, b, c;\n"
       "\n// '*' Operator\nmovaps xmm0,a;\nmulps xmm0,b;\n"
       "\n// '-' Operator\nmovaps xmm1,a;\nsubps xmm1,xmm0;\n"
       "\n// Assignment to 'c'\nmovaps c,xmm1;\n"},
      {"float a, b, c; c = a + (a * b);",
       "float a, b, c;\n"
       "\n// '*' Operator\nmovaps xmm0,a;\nmulps xmm0,b;\n"
       "\n// '+' Operator\naddps xmm0,a;\n"
       "\n// Assignment to 'c'\nmovaps c,xmm0;\n"},
      // constants fold; a folded value becomes one shared constant
      {"float x; x = 2 * 3 + 0.5 + 0.5 * x;",
       "float x, _F_0P5=0.5, _F_6P5=6.5;\n"
       "\n// '*' Operator -> optimized out"
       "\n// '+' Operator -> optimized out"
       "\n// '*' Operator\nmovaps xmm0,_F_0P5;\nmulps xmm0,x;\n"
       "\n// '+' Operator\naddps xmm0,_F_6P5;\n"
       "\n// Assignment to 'x'\nmovaps x,xmm0;\n"},
      // constants keep the precision of their type with the digits they need: 0.1 as a float
      // is the float nearest to 0.1, as a double the double nearest to it, which is also the
      // "0x" pattern, so both share one constant
      {"float x; double d; x = x * 0.1; d = d * 0.1 + 0x3fb999999999999a;",
       "float x;\ndouble d;\nfloat _F_0P1=0.1;\ndouble _D_0P1=0.1;\n"
       "\n// '*' Operator\nmovaps xmm0,x;\nmulps xmm0,_F_0P1;\n\n// Assignment to 'x'\nmovaps x,xmm0;\n"
       "\n// '*' Operator\nmovaps xmm0,d;\nmovaps xmm1,d[2];\nmulpd xmm0,_D_0P1;\nmulpd xmm1,_D_0P1[2];\n"
       "\n// '+' Operator\naddpd xmm0,_D_0P1;\naddpd xmm1,_D_0P1[2];\n"
       "\n// Assignment to 'd'\nmovaps d,xmm0;\nmovaps d[2],xmm1;\n"},
      // every digit: 3.14159265 as a float is 3.1415927, pi in double code 3.141592653589793; a
      // decimal is the double nearest to it, so 1.234565 keeps its text in double code and, as
      // the float 1.2345650196..., in float code, under two names by type; a literal wider than
      // a float's 24 bits stays exact in double and int code
      {"streamin a; streamout b; streamdoubleout c, e; double d, PI; int i; float f;\n"
       "b = a*3.14159265; c = d * PI; e = d * 1.234565; f = f * 1.234565; d = 16777217; i = 16777217;",
       "streamin a;\nstreamout b;\nstreamdoubleout c, e;\ndouble d, PI;\nint i;\nfloat f, _F_3P1415927=3.1415927;\n"
       "double _D_3P141592653589793=3.141592653589793, _D_1P234565=1.234565;\nfloat _F_1P234565=1.234565;\n"
       "double _D_16777217=16777217;\nint _I_16777217=16777217;\n"
       "\n// '*' Operator\nmovaps xmm0,a;\nmulps xmm0,_F_3P1415927;\n\n// Assignment to 'b'\nmovaps b,xmm0;\n"
       "\n// '*' Operator\nmovaps xmm0,d;\nmovaps xmm1,d[2];\nmulpd xmm0,_D_3P141592653589793;\nmulpd xmm1,_D_3P141592653589793[2];\n"
       "\n// Assignment to 'c'\nmovaps c,xmm0;\nmovaps c[2],xmm1;\n"
       "\n// '*' Operator\nmovaps xmm0,d;\nmovaps xmm1,d[2];\nmulpd xmm0,_D_1P234565;\nmulpd xmm1,_D_1P234565[2];\n"
       "\n// Assignment to 'e'\nmovaps e,xmm0;\nmovaps e[2],xmm1;\n"
       "\n// '*' Operator\nmovaps xmm0,f;\nmulps xmm0,_F_1P234565;\n\n// Assignment to 'f'\nmovaps f,xmm0;\n"
       "\n// Assignment to 'd'\nmovaps xmm0,_D_16777217;\nmovaps xmm1,_D_16777217[2];\nmovaps d,xmm0;\n"
       "movaps d[2],xmm1;\n"
       "\n// Assignment to 'i'\nmovaps xmm0,_I_16777217;\nmovaps i,xmm0;\n"},
      // int and float meet as float; an int target takes a truncating cast
      {"float f; int i; f = i + f; i = f;",
       "float f;\nint i;\n"
       "\n// '+' Operator\n"
       "\n// -> Cast operand to float \ncvtdq2ps xmm0,i;\naddps xmm0,f;\n"
       "\n// Assignment to 'f'\nmovaps f,xmm0;\n"
       "\n// -> Cast operand to int \ncvttps2dq xmm0,f;\n"
       "\n// Assignment to 'i'\nmovaps i,xmm0;\n"},
      {"int i; i = 3;", "int i, _I_3=3;\n\n// Assignment to 'i'\nmovaps xmm0,_I_3;\nmovaps i,xmm0;\n"},
      // float into double and back
      {"float f; double d; d = f; f = d;",
       "float f;\ndouble d;\n"
       "\n// -> Cast operand to double \ncvtps2pd xmm0,f;\ncvtps2pd xmm1,f[2];\n"
       "\n// Assignment to 'd'\nmovaps d,xmm0;\nmovaps d[2],xmm1;\n"
       "\n// -> Cast operand to float \ncvtpd2ps xmm0,d;\ncvtpd2ps xmm1,d[2];\nshufps xmm0,xmm1,68;\n"
       "\n// Assignment to 'f'\nmovaps f,xmm0;\n"},
      // int multiplication lane by lane through eax
      {"int p, q; p = p * q;",
       "int p, q, __i_st1;\n"
       "\n// '*' Operator\npush eax;\n"
       "mov eax,p[0]; imul eax,q[0]; mov __i_st1[0],eax; \n"
       "mov eax,p[1]; imul eax,q[1]; mov __i_st1[1],eax; \n"
       "mov eax,p[2]; imul eax,q[2]; mov __i_st1[2],eax; \n"
       "mov eax,p[3]; imul eax,q[3]; mov __i_st1[3],eax; \n"
       "pop eax;\n"
       "\n// Assignment to 'p'\nmovaps xmm0,__i_st1;\nmovaps p,xmm0;\n"},
      // two bool operands of "&" are only relabelled
      {"bool a, b; float f; f = a & b;",
       "bool a, b;\nfloat f;\n\n// '&' Operator\nmovaps xmm0,a;\nandps xmm0,b;\n\n// Assignment to 'f'\nmovaps f,xmm0;\n"},
      // selections of the target
      {"float x, y; y(3) = x;",
       "float x, y;\n\n// Broadcast assignment to float/int 'y'\nmovaps xmm0,x;\nshufps xmm0,xmm0,255; \nmovaps y,xmm0;\n"},
      {"int x, y; y{0,2} = x + x;",
       "int x, y, _i_tmp;\n\n// '+' Operator\nmovaps xmm0,x;\npaddd xmm0,x;\n"
       "\n// Broadcast/Selective assignment to float/int 'y'\nmovaps _i_tmp,xmm0;\npush eax;\n"
       "mov eax,_i_tmp[0]; mov y[0],eax;\nmov eax,_i_tmp[2]; mov y[2],eax;\npop eax;\n"},
      {"double x, y; y(1) = x;",
       "double x, y;\n\n// Broadcast/Selective assignment to double 'y'\n"
       "dfld x[1]; dfstp y[0];\ndfld x[1]; dfstp y[1];\ndfld x[1]; dfstp y[2];\ndfld x[1]; dfstp y[3];\n"},
      // a selected operand
      {"float x, y; y = x(2) + x{0,1};",
       "float x, y, _m_1100={0xffffffff,0xffffffff,0,0};\n"
       "\n// Deal with channel selection/broadcast of float/int operand 'x'\nmovaps xmm0,x;\nshufps xmm0,xmm0,170; \n"
       "\n// Deal with channel selection/broadcast of float/int operand 'x'\nmovaps xmm1,x;\nandps xmm1,_m_1100; \n"
       "\n// '+' Operator\naddps xmm0,xmm1;\n"
       "\n// Assignment to 'y'\nmovaps y,xmm0;\n"},
      // a double operand: one lane into all four halves without clearing; channels 0 and 3 into
      // cleared registers
      {"double d, e; e = d(1); e = d{0,3};",
       "double d, e;\n"
       "\n// Deal with channel selection/broadcast of double operand 'd'\n"
       "movlpd xmm0,d[1];\nmovhpd xmm0,d[1];\nmovlpd xmm1,d[1];\nmovhpd xmm1,d[1];\n"
       "\n// Assignment to 'e'\nmovaps e,xmm0;\nmovaps e[2],xmm1;\n"
       "\n// Deal with channel selection/broadcast of double operand 'd'\n"
       "xorps xmm0,xmm0;\nmovlpd xmm0,d[0];\nxorps xmm1,xmm1;\nmovhpd xmm1,d[3];\n"
       "\n// Assignment to 'e'\nmovaps e,xmm0;\nmovaps e[2],xmm1;\n"},
      // a variable named PI reads as the constant; built-in names read with their types
      {"float x, PI; x = PI * 2 + _PI;",
       "float x, PI, _F_6P2831855=6.2831855;\n"
       "\n// '*' Operator -> optimized out"
       "\n// '+' Operator\nmovaps xmm0,_F_6P2831855;\naddps xmm0,_PI;\n"
       "\n// Assignment to 'x'\nmovaps x,xmm0;\n"},
      // the compatibility directive is copied in front
      {"#COMPATIBILITY_3_0_8\nfloat x, PI; x = PI;",
       "#COMPATIBILITY_3_0_8\nfloat x, PI;\n\n// Assignment to 'x'\nmovaps xmm0,PI;\nmovaps x,xmm0;\n"},
      // a text that does not parse gives the head text alone
      {"float x; x = 1 +;", ""},
      {"#COMPATIBILITY_3_0_8 float x; x = ;", "#COMPATIBILITY_3_0_8\n"},
      {"", ""},
      {"/* nothing */", ""},
  };
  for (const DspTranslatorGolden& g : cases) {
    const std::string out = Translate(g.dsp);
    EXPECT_EQ(out, g.assembler) << g.dsp;
    if (out.find("PI;") == std::string::npos) {
      EXPECT_EQ(AssemblerError(TranslateDspCode(CString(g.dsp)).str()), "") << g.dsp;
    }
  }
}

// The same lane selection in two statements shares its mask constant, so the text assembles.
TEST(DspTranslator, RepeatedLaneSelectionsAssemble) {
  const std::string asm_text = TranslateDspCode(CString("int i; double d; d = i{0,2,3} / 3; d = i{0,2,3} / 3;")).str();
  EXPECT_EQ(AssemblerError(asm_text), "");
  const size_t first = asm_text.find("_m_1011={");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(asm_text.find("_m_1011={", first + 1), std::string::npos);
}

TEST(DspTranslator, RepeatedTranslationsAreIdentical) {
  const char* text = "streamin in; streamout out; float a[2]; int i; stage(0) { a = 1; } i = i * i; out = in * 0.25 + i;";
  const std::string first = Translate(text);
  EXPECT_EQ(Translate("float other; other = 7;").find("__i_st1"), std::string::npos);
  EXPECT_EQ(Translate(text), first);
}

// Nine live operands: the ninth register spills the deepest one into __f_st1; a double victim
// writes two lines; a second spill alive at once takes __f_st2.
TEST(DspTranslator, SpillsTheDeepestRegister) {
  std::string sum = "(a + b)";
  for (int i = 0; i < 8; ++i) sum = "(a + b) + (" + sum + ")";
  const std::string out = Translate("float a, b, y; y = " + sum + ";");
  EXPECT_NE(out.find("float a, b, y, __f_st1;\n"), std::string::npos) << out;
  EXPECT_NE(out.find("movaps xmm7,a;\naddps xmm7,b;\n\n// '+' Operator\nmovaps __f_st1,xmm0;\nmovaps xmm0,a;\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("__f_st2"), std::string::npos);
  EXPECT_EQ(AssemblerError(TranslateDspCode(CString("float a, b, y; y = " + sum + ";")).str()), "");

  std::string dsum = "(a + b)";
  for (int i = 0; i < 4; ++i) dsum = "(a + b) + (" + dsum + ")";
  // A double victim frees both its registers: the new double takes them, and nothing else spills.
  const std::string dout = Translate("double a, b, y; y = " + dsum + ";");
  EXPECT_NE(dout.find("movaps __d_st1,xmm0;\nmovaps __d_st1[2],xmm1;\nmovaps xmm0,a;\nmovaps xmm1,a[2];\n"),
            std::string::npos)
      << dout;
  EXPECT_EQ(dout.find("__d_st2"), std::string::npos) << dout;
  EXPECT_EQ(AssemblerError(TranslateDspCode(CString("double a, b, y; y = " + dsum + ";")).str()), "");
}

TEST(DspTranslator, OperandStackRules) {
  CDspTranslator t;
  // registers from xmm0 up; an erased register is the next one handed out
  t.PushOperand(t.AllocXmm(DSP_FLOAT));
  t.PushOperand(t.AllocXmm(DSP_DOUBLE));
  EXPECT_EQ(t.Operand(1).GetName(0), "xmm0");
  EXPECT_EQ(t.Operand(0).GetName(0), "xmm1");
  EXPECT_EQ(t.Operand(0).GetName(2), "xmm2");
  t.EraseOperand(1);
  EXPECT_EQ(t.AllocXmm(DSP_INT).GetName(0), "xmm0");

  // operand texts and their errors
  const StackItem x = StackItem::Var(DSP_FLOAT, "x");
  EXPECT_EQ(x.GetName(1), "x[1]");
  const struct {
    std::function<void()> call;
    const char* text;
  } errors[] = {
      {[&] { (void)x.GetName(-1); }, "GetName called with negative index for SI_VAR"},
      {[] { (void)StackItem::Const(DSP_FLOAT, 1).GetName(0); }, "GetName called for SI_CONST"},
      {[] { (void)StackItem::Xmm(DSP_FLOAT, 1, 1).GetXmm(2); }, "GetXmm called with invalid index?"},
      {[&] { (void)x.GetXmm(0); }, "GetXmm called on non XMM"},
      {[] { (void)wb::DspTypeWord(7); }, "Unsupported Value Type"},
  };
  for (const auto& e : errors) {
    try {
      e.call();
      ADD_FAILURE() << e.text;
    } catch (const wb::DspTranslationError& error) {
      EXPECT_STREQ(error.what(), e.text);
    }
  }
  try {
    (void)x.GetConstant();
    ADD_FAILURE();
  } catch (const wb::DspTranslationError& error) {
    EXPECT_EQ(error.Number(), 42);
  }

  // With every register held outside the stack there is nothing to spill: an internal error,
  // never a register 999.
  CDspTranslator full;
  for (int i = 0; i < 8; ++i) (void)full.AllocXmm(DSP_FLOAT);
  EXPECT_THROW((void)full.AllocXmm(DSP_FLOAT), wb::DspTranslationError);
}

TEST(DspTranslator, GeneratedNames) {
  CDspTranslator t;
  EXPECT_EQ(t.GetConstantVariable("0.5", DSP_FLOAT), "_F_0P5");
  EXPECT_EQ(t.GetConstantVariable("0.5", DSP_FLOAT), "_F_0P5");
  EXPECT_EQ(t.GetConstantVariable("0.5", DSP_DOUBLE), "_D_0P5");
  EXPECT_EQ(t.GetConstantVariable("-1", DSP_INT), "_I_M1");
  EXPECT_EQ(t.GetConstantVariable("1e-05", DSP_FLOAT), "_F_1EM05");
  EXPECT_EQ(t.GetConstantVariable("1e+05", DSP_FLOAT), "_F_1E05");
  EXPECT_EQ(t.GetConstantVariable("true", DSP_BOOL), "_B_TRUE");
  EXPECT_EQ(t.GetChannelMaskVariable(true, false, true, false), "_m_1010");
  EXPECT_EQ(t.GetChannelMaskVariable(true, false, true, false), "_m_1010");  // declared once
  EXPECT_EQ(t.GetTempVariable("tmp", DSP_INT), "_i_tmp");
  EXPECT_EQ(t.NewSpillVariable(DSP_DOUBLE), "__d_st1");
  EXPECT_EQ(t.NewSpillVariable(DSP_DOUBLE), "__d_st1");  // reused while no operand names it
  ASSERT_EQ(t.Declarations().size(), 9u);
  EXPECT_EQ(t.Declarations()[6].initialiser, "={0xffffffff,0,0xffffffff,0}");

  for (auto [word, type] : {std::pair{"polyintout", 3}, {"streamboolin", 2}, {"monodoublein", 1}, {"memin", 0},
                            {"floatarrayin", 0}, {"polyin", 0}})
    EXPECT_EQ(ParseDspValueType(word), type) << word;
}

// An internal error ends the translation (no text the grammar accepts raises one any more, so a
// generator is called out of turn); the translator is whole again for the next text.
// TranslateDspText reports failures instead of throwing.
TEST(DspTranslator, InternalErrorsAreReported) {
  CDspTranslator t;
  t.PushOperand(StackItem::Const(DSP_FLOAT, 1));
  EXPECT_THROW(t.AddArrayIndexLimiting(0, "undeclared"), wb::DspTranslationError);
  EXPECT_EQ(t.TranslateDspCode("float a; a = 1;").Find("float a, _F_1=1;"), 0);
  EXPECT_EQ(t.Stack().size(), 0u);

  const wb::DspTranslation next = wb::TranslateDspText("float a; a = 1;");
  EXPECT_TRUE(next.ok) << next.error.GetString();
  EXPECT_EQ(next.assembler.Find("float a, _F_1=1;"), 0);

  const wb::DspTranslation syntax = wb::TranslateDspText("float a; a = - 5;");
  EXPECT_FALSE(syntax.ok);
  EXPECT_GT(syntax.errorOffset, 0);
}

}  // namespace
