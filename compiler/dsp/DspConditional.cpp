// The conditional operator c ? a : b, lane by lane without a branch: the mask m = not (c == 0)
// blends the two values as (a and m) or (b and not m). A lane of c is false when it compares
// equal to zero (so -0 is false too) and true otherwise (all-ones bool lanes, NaN patterns).
#include "compiler/dsp/DspTranslator.h"

void CDspTranslator::EmitConditional() {
  // From the top: b (where false), a (where true), c (the condition).
  Emit("\r\n// Conditional");
  if (Operand(2).kind == SI_CONST) {
    Emit(" -> optimized out");
    EraseOperand(Operand(2).GetConstant() == 0 ? 1 : 0);
    EraseOperand(1);
    return;
  }
  if (Operand(0).kind == SI_CONST && Operand(1).kind == SI_CONST) MaterializeConstant(0, GetValueTypeOfName(m_targetName));
  BalanceOperandTypes(0, 1, false);
  const int type = Operand(1).valueType;
  CastOperand(2, type, true);

  static const struct {
    const char* move;
    const char* compareEqual;
    const char* exclusiveOr;
    const char* conjunction;
    const char* disjunction;
  } kByType[] = {
      /* float  */ {"movaps", "cmpeqps", "xorps", "andps", "orps"},
      /* double */ {"movapd", "cmpeqpd", "xorpd", "andpd", "orpd"},
      /* bool   */ {"movaps", "pcmpeqd", "pxor", "pand", "por"},
      /* int    */ {"movaps", "pcmpeqd", "pxor", "pand", "por"},
  };
  if (type < DSP_FLOAT || type > DSP_INT) wb::ThrowDspError("Unsupported Value Type");
  const auto& m = kByType[type];
  const StackItem ones = StackItem::Var(type, GetConstantVariable(type == DSP_DOUBLE ? "0xffffffffffffffff" : "0xffffffff", type));
  const StackItem zero = type == DSP_DOUBLE ? StackItem::Var(DSP_DOUBLE, "_DZERO") : StackItem::Var(type, "_ZERO");
  Emit("\r\n");
  const StackItem w = AllocXmm(type);

  // Where c and b are decides the registers (the allocation above may have spilled one).
  if (Operand(2).kind == SI_XMM) {
    EmitInstruction(m.compareEqual, Operand(2), zero);
    EmitInstruction(m.move, w, ones);
    EmitInstruction(m.exclusiveOr, w, Operand(2));
    EmitInstruction(m.conjunction, w, Operand(1));
    EmitInstruction(m.conjunction, Operand(2), Operand(0));
    EmitInstruction(m.disjunction, Operand(2), w);
    EraseOperand(0);
    EraseOperand(0);
  } else if (Operand(0).kind != SI_XMM) {
    const StackItem v = AllocXmm(type);
    EmitInstruction(m.move, w, Operand(2));
    EmitInstruction(m.compareEqual, w, zero);
    EmitInstruction(m.move, v, w);
    EmitInstruction(m.exclusiveOr, w, ones);
    EmitInstruction(m.conjunction, w, Operand(1));
    EmitInstruction(m.conjunction, v, Operand(0));
    EmitInstruction(m.disjunction, v, w);
    EraseOperand(0);
    EraseOperand(0);
    ReplaceOperand(0, v);
  } else {
    EmitInstruction(m.move, w, Operand(2));
    EmitInstruction(m.compareEqual, w, zero);
    EmitInstruction(m.conjunction, Operand(0), w);
    EmitInstruction(m.exclusiveOr, w, ones);
    EmitInstruction(m.conjunction, w, Operand(1));
    EmitInstruction(m.disjunction, Operand(0), w);
    EraseOperand(1);
    EraseOperand(1);
  }
  w.FreeXmm(m_xmm);
}
