// The functions max(a, b) and min(a, b).
//
// Float and double lanes take the packed maximum or minimum in place, in the register of a when
// a sits in one, else in the register of b, else in a new register loaded with b; so no
// argument is copied that need not be. The packed instructions give their second operand where
// a lane is unordered (a NaN) or the two are equal (+0 and -0): b when a is in a register, a
// otherwise. Int lanes select through the mask of a signed compare.
#include "compiler/dsp/DspTranslator.h"

void CDspTranslator::TranslateMinMax(int function) {
  const bool max = function == 18;
  Emit(max ? "\r\n// 'Max' Function" : "\r\n// 'Min' Function");
  if (FoldTwoOperandFunction(function)) return;
  BalanceOperandTypes(0, 1, false);
  Emit("\r\n");

  const int type = Operand(1).valueType;
  if (type == DSP_INT) {
    // S := a < b lane by lane (signed, so no difference can overflow), N := not S.
    const StackItem s = AllocXmm(DSP_INT);
    const StackItem n = AllocXmm(DSP_INT);
    const StackItem ones = StackItem::Var(DSP_INT, GetConstantVariable("-1", DSP_INT));
    EmitInstruction("movaps", s, Operand(0));
    EmitInstruction("pcmpgtd", s, Operand(1));
    EmitInstruction("movaps", n, ones);
    EmitInstruction("pxor", n, s);
    EmitInstruction("pand", s, max ? Operand(0) : Operand(1));
    EmitInstruction("pand", n, max ? Operand(1) : Operand(0));
    EmitInstruction("por", s, n);
    EraseOperand(1);
    ReplaceOperand(0, s);
    n.FreeXmm(m_xmm);
    return;
  }
  if (type != DSP_FLOAT && type != DSP_DOUBLE) wb::ThrowDspError("Unsupported Value Type");

  const char* op = type == DSP_DOUBLE ? (max ? "maxpd" : "minpd") : (max ? "maxps" : "minps");
  CombineInPlace(op, true, 0);
}

void CDspTranslator::EmitMax() { TranslateMinMax(18); }
void CDspTranslator::EmitMin() { TranslateMinMax(19); }
