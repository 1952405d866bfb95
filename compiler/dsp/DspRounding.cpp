// floor and ceil (whole registers, into int lanes) and the logarithms ln, log2 and log10 (lane
// by lane on the x87 unit, into float lanes).
//
// Rounding truncates, converts back, compares with the operand and corrects by one in the lanes
// where truncation went the wrong way: floor adds -1 where the truncated value is greater,
// ceil adds 1 where it is smaller. A lane outside the int range gives the int-indefinite value
// as a cast to int does.
#include "compiler/dsp/DspTranslator.h"

void CDspTranslator::GenerateRounding(int selector) {
  const bool ceil = selector == 1;
  Emit(ceil ? "\r\n// 'Ceil' Function" : "\r\n// 'Floor' Function");
  if (FoldSingleOperandFunction(ceil ? 8 : 7)) return;

  switch (Operand(0).valueType) {
    case DSP_INT:
      Emit(" -> optimized out");
      return;
    case DSP_BOOL:
      CastOperand(0, DSP_INT, false);  // 1 or 0, already whole
      return;
    case DSP_FLOAT: {
      Emit("\r\n");
      const CString c = GetConstantVariable(ceil ? "1" : "-1", DSP_INT);
      const StackItem a = AllocXmm(DSP_INT);
      const StackItem b = AllocXmm(DSP_FLOAT);
      const CString an = a.GetName(0);
      const CString bn = b.GetName(0);
      const CString x0 = Operand(0).GetName(0);
      EmitLine("cvttps2dq", an, x0);
      EmitLine("cvtdq2ps", bn, an);
      EmitLine(ceil ? "cmpltps" : "cmpgtps", bn, x0);
      EmitLine("pand", bn, c);
      EmitLine("paddd", an, bn);
      ReplaceOperand(0, a);
      b.FreeXmm(m_xmm);
      return;
    }
    case DSP_DOUBLE: {
      Emit("\r\n");
      const CString c = GetConstantVariable(ceil ? "1" : "-1", DSP_INT);
      const StackItem a = AllocXmm(DSP_INT);
      StackItem b = AllocXmm(DSP_INT);
      const CString an = a.GetName(0);
      const CString x0 = Operand(0).GetName(0);
      const CString x1 = Operand(0).GetName(2);
      EmitLine("cvttpd2dq", an, x0);
      EmitLine("cvttpd2dq", b.GetName(0), x1);
      EmitLine("shufps", an, b.GetName(0), 68);  // the four truncated lanes
      b.FreeXmm(m_xmm);
      b = AllocXmm(DSP_DOUBLE);
      const CString b0 = b.GetName(0);
      const CString b1 = b.GetName(2);
      const char* compare = ceil ? "cmpltpd" : "cmpgtpd";
      EmitLine("cvtdq2pd", b0, an);
      EmitLine("movhlps", b1, an);
      EmitLine("cvtdq2pd", b1, b1);
      EmitLine(compare, b0, x0);
      EmitLine(compare, b1, x1);
      EmitLine("shufps", b0, b1, 136);  // the low half of each 64-bit mask, in lane order
      EmitLine("pand", b0, c);
      EmitLine("paddd", an, b0);
      ReplaceOperand(0, a);
      b.FreeXmm(m_xmm);
      return;
    }
    default:
      wb::ThrowDspError("Unsupported Value Type");
  }
}

void CDspTranslator::GenerateLogarithm(const char* scale) {
  const CString t = GetTempVariable("tmp", DSP_FLOAT);
  const CString s(scale);
  const int function = s == "fldln2" ? 14 : s == "fld1" ? 13 : 12;
  if (FoldSingleOperandFunction(function)) return;
  CastOperand(0, DSP_FLOAT, false);
  Emit("\r\n");

  // The lanes are read from a variable: the operand's own, or _f_tmp holding its register.
  CString source;
  StackItem d = Operand(0);
  if (d.kind == SI_XMM) {
    EmitLine("movaps", t, d.GetName(0));
    source = t;
  } else {
    source = d.name;
    d = AllocXmm(DSP_FLOAT);
    ReplaceOperand(0, d);
  }
  for (int i = 0; i < 4; ++i)
    if (TargetStoresLane(i))
      Emit(FormatString("%s; fld %s[%d]; fyl2x; fstp %s[%d];\r\n", scale, source.GetString(), i, t.GetString(), i));
  EmitLine("movaps", d.GetName(0), t);
}

void CDspTranslator::EmitFloor() { GenerateRounding(0); }
void CDspTranslator::EmitCeil() { GenerateRounding(1); }

void CDspTranslator::EmitLn() {
  Emit("\r\n// 'Ln' Function");
  GenerateLogarithm("fldln2");
}

void CDspTranslator::EmitLog2() {
  Emit("\r\n// 'Log2' Function");
  GenerateLogarithm("fld1");
}

void CDspTranslator::EmitLog10() {
  Emit("\r\n// 'Log10' Function");
  GenerateLogarithm("fldlg2");
}
