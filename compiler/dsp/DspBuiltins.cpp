// The one-argument built-in functions of the DSP language: abs, bool, float, double, int,
// trunc, round (rndint), denorm, sign, sqrt and exp.
//
// Each writes its comment line, then either folds a constant argument (" -> optimized out", the
// constant keeps its value type) or writes its instructions, which overwrite the argument's
// registers; the result replaces the argument on top of the operand stack.
#include <cmath>

#include "compiler/dsp/DspTranslator.h"

namespace {

StackItem Named(int valueType, const CString& name) { return StackItem::Var(valueType, name); }

// The rest of a cast function: an argument of the value type already is the result.
void CastArgument(CDspTranslator& t, int valueType) {
  if (t.Operand(0).valueType == valueType) return t.Emit(" -> optimized out");
  t.CastOperand(0, valueType, false);
}

}  // namespace

void CDspTranslator::LoadTop() {
  if (Operand(0).kind == SI_XMM) return;
  const StackItem r = AllocXmm(Operand(0).valueType);
  EmitInstruction("movaps", r, Operand(0));
  ReplaceOperand(0, r);
}

bool CDspTranslator::TargetStoresLane(int lane) const {
  if (m_target.lane >= 0) return lane == m_target.lane;
  return !m_target.restricted || m_target.mask[lane];
}

// The common head: the comment, and the fold of a constant argument by the function's code
// (FoldSingleOperandFunction).
#define WB_FUNCTION_HEAD(comment, function) \
  Emit("\r\n// '" comment "' Function");    \
  if (FoldSingleOperandFunction(function)) return;

void CDspTranslator::EmitAbs() {
  WB_FUNCTION_HEAD("Abs", 0);
  Emit("\r\n");
  const int type = Operand(0).valueType;
  LoadTop();
  const StackItem x = Operand(0);
  if (type == DSP_INT) {
    // (x xor s) - s with s the lane's sign spread over all its bits
    const StackItem t = AllocXmm(DSP_INT);
    EmitInstruction("movaps", t, x);
    Emit("psrad " + t.GetName(0) + ",32;\r\n");
    EmitInstruction("pxor", x, t);
    EmitInstruction("psubd", x, t);
    t.FreeXmm(m_xmm);
  } else if (type == DSP_DOUBLE) {
    EmitInstruction("andpd", x, Named(DSP_DOUBLE, "_DABS"));
  } else {
    EmitInstruction("andps", x, Named(DSP_FLOAT, "_ABS"));
  }
}

void CDspTranslator::EmitBool() {
  WB_FUNCTION_HEAD("Bool", 11);
  CastArgument(*this, DSP_BOOL);
}

void CDspTranslator::EmitFloat() {
  WB_FUNCTION_HEAD("Float", 9);
  CastArgument(*this, DSP_FLOAT);
}

void CDspTranslator::EmitDouble() {
  WB_FUNCTION_HEAD("Double", 10);
  CastArgument(*this, DSP_DOUBLE);
}

void CDspTranslator::EmitInt() {
  WB_FUNCTION_HEAD("Int", 5);
  CastArgument(*this, DSP_INT);
}

void CDspTranslator::EmitTrunc() {
  WB_FUNCTION_HEAD("Trunc", 6);
  CastArgument(*this, DSP_INT);
}

// The SSE conversions round by the processor's rounding mode (to nearest, halves to even);
// only a constant folds with halves away from zero.
void CDspTranslator::EmitRound() {
  WB_FUNCTION_HEAD("RndInt", 15);
  const int type = Operand(0).valueType;
  if (type == DSP_INT) return Emit(" -> optimized out");
  if (type == DSP_BOOL) return CastOperand(0, DSP_INT, false);
  Emit("\r\n");
  if (type == DSP_FLOAT) {
    const StackItem r = AllocXmm(DSP_INT);
    EmitInstruction("cvtps2dq", r, Operand(0));
    ReplaceOperand(0, r);
    return;
  }
  const StackItem r = AllocXmm(DSP_INT);
  const StackItem t = AllocXmm(DSP_INT);
  EmitInstruction("cvtpd2dq", r, Operand(0), "", 0, 0);
  EmitInstruction("cvtpd2dq", t, Operand(0), "", 0, 2);
  EmitInstruction("shufps", r, t, "68");  // t's two lanes above r's
  ReplaceOperand(0, r);
  t.FreeXmm(m_xmm);
}

// Adding and subtracting a tiny constant flushes values far below it (denormals) to zero.
void CDspTranslator::EmitDenorm() {
  WB_FUNCTION_HEAD("Denorm", 20);
  Emit("\r\n");
  const int type = Operand(0).valueType;
  if (type == DSP_BOOL || type == DSP_INT) return;
  LoadTop();
  if (type == DSP_DOUBLE) {
    EmitInstruction("addpd", Operand(0), Named(DSP_DOUBLE, "_DDENORM"));
    EmitInstruction("subpd", Operand(0), Named(DSP_DOUBLE, "_DDENORM"));
  } else {
    EmitInstruction("addps", Operand(0), Named(DSP_FLOAT, "_DENORM"));
    EmitInstruction("subps", Operand(0), Named(DSP_FLOAT, "_DENORM"));
  }
}

// 1 with the argument's sign bit: +0 gives 1, -0 gives -1. A constant folds to that too, not to
// the sign bit alone that the fold table's code 16 gives.
void CDspTranslator::EmitSign() {
  Emit("\r\n// 'Sign' Function");
  if (Operand(0).kind == SI_CONST) return ReplaceByConstant(1, std::copysign(1.0, Operand(0).GetConstant()));
  Emit("\r\n");
  const int type = Operand(0).valueType;
  LoadTop();
  const StackItem x = Operand(0);
  if (type == DSP_INT) {
    Emit("psrad " + x.GetName(0) + ",31;\r\n");
    EmitInstruction("por", x, Named(DSP_INT, GetConstantVariable("1", DSP_INT)));
  } else if (type == DSP_DOUBLE) {
    EmitInstruction("andpd", x, Named(DSP_DOUBLE, GetConstantVariable("0x8000000000000000", DSP_DOUBLE)));
    EmitInstruction("orpd", x, Named(DSP_DOUBLE, GetConstantVariable("1", DSP_DOUBLE)));
  } else {
    EmitInstruction("andps", x, Named(DSP_FLOAT, GetConstantVariable("0x80000000", DSP_FLOAT)));
    EmitInstruction("orps", x, Named(DSP_FLOAT, GetConstantVariable("1", DSP_FLOAT)));
  }
}

void CDspTranslator::EmitSqrt() {
  WB_FUNCTION_HEAD("Sqrt", 17);
  if (Operand(0).valueType == DSP_INT) CastOperand(0, DSP_FLOAT, false);
  Emit("\r\n");
  const StackItem x = Operand(0);
  StackItem r = x;
  if (x.kind != SI_XMM) {
    r = AllocXmm(x.valueType);
    ReplaceOperand(0, r);
  }
  EmitInstruction(x.valueType == DSP_DOUBLE ? "sqrtpd" : "sqrtps", r, x);
}

// e to the power x per lane on the x87 unit: y = x·log2(e) splits into n = round(y - 0.5) and
// f = y - n, and 2^f · 2^n is stored. Only the lanes that the statement stores are computed.
void CDspTranslator::EmitExp() {
  WB_FUNCTION_HEAD("Exp", 4);
  CastOperand(0, DSP_FLOAT, false);
  Emit("\r\n");
  const CString tmp = GetTempVariable("tmp", DSP_FLOAT);
  const CString tmp2 = GetTempVariable("tmp2", DSP_FLOAT);
  const CString tmp3 = GetTempVariable("tmp3", DSP_FLOAT);

  const bool inRegister = Operand(0).kind == SI_XMM;
  const CString x = Operand(0).GetName(0);
  CString r = x;
  StackItem allocated;
  if (inRegister) {
    Emit("movaps " + tmp2 + "," + x + ";\r\n");
    Emit("movaps " + x + ",_E;\r\n");
    Emit("movaps " + tmp + "," + x + ";\r\n\r\n");
  } else {
    allocated = AllocXmm(DSP_FLOAT);
    r = allocated.GetName(0);
    Emit("movaps " + r + ",_E;\r\n");
    Emit("movaps " + tmp + "," + r + ";\r\n");
    Emit("movaps " + r + "," + x + ";\r\n");
    Emit("movaps " + tmp2 + "," + r + ";\r\n\r\n");
  }

  const CString half = GetConstantVariable("0.5", DSP_FLOAT);
  for (int i = 0; i < 4; ++i) {
    if (!TargetStoresLane(i)) continue;
    const char* t = tmp.GetString();
    const char* t2 = tmp2.GetString();
    const char* t3 = tmp3.GetString();
    m_code.AppendFormat("\t// SSE Channel %d\r\n", i + 1);
    m_code.AppendFormat("\tfld %s[%d];\r\n", t2, i);
    m_code.AppendFormat("\tfld %s[%d];\r\n", t, i);
    Emit("\tfyl2x;\r\n\tfld st(0);\r\n");
    m_code.AppendFormat("\tfld %s[%d];\r\n", half.GetString(), i);
    Emit("\tfsub;\r\n\tfrndint;\r\n\tfxch;\r\n\tfld st(1);\r\n\tfsub;\r\n\tf2xm1;\r\n\tfld1;\r\n\tfadd;\r\n"
         "\tfxch;\r\n\tfld1;\r\n\tfscale;\r\n\tfstp st(1);\r\n\tfmul;\r\n");
    m_code.AppendFormat("\tfstp %s[%d];\r\n\r\n", t3, i);
  }

  Emit("movaps " + r + "," + tmp3 + ";\r\n");
  if (!inRegister) ReplaceOperand(0, allocated);
}

#undef WB_FUNCTION_HEAD
