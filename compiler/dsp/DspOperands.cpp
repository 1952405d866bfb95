// Operand reads: literals, variables with their channel selections, array elements.
//
// Literals and plain variables cost nothing: they become SI_CONST and SI_VAR operands, and code
// is written only when a channel selection has to be applied.
//
// A constant keeps its value as a double until it meets the type it takes (another operand or
// the target): a float then gets the float that the assembler reads from the same text, a double
// the exact double, and the declared constant carries every digit of that value. A decimal
// literal is read as the double nearest to it (the grammar hands it to OnDoubleLiteral), so
// double code loses nothing to a float on the way; only the "0x" form of eight digits or fewer is
// a float's bit pattern.
#include <cmath>

#include "compiler/asm/Literals.h"
#include "compiler/dsp/DspTranslator.h"

void CDspTranslator::OnFloatLiteral(Iter first, Iter last) {
  const float value = ParseFloatLiteral(CString(first, static_cast<int>(last - first)));
  PushOperand(StackItem::Const(DSP_DOUBLE, static_cast<double>(value)));
}

void CDspTranslator::OnDoubleLiteral(Iter first, Iter last) {
  PushOperand(StackItem::Const(DSP_DOUBLE, ParseDoubleLiteral(CString(first, static_cast<int>(last - first)))));
}

void CDspTranslator::OnOperandName(Iter first, Iter last) {
  m_operandName = CString(first, static_cast<int>(last - first));
  m_operand.Clear();
}

void CDspTranslator::OnOperandChannel(char digit) { m_operand.AddChannel(digit - '0'); }

void CDspTranslator::OnOperandLane(char digit) { m_operand.lane = digit - '0'; }

void CDspTranslator::OnOperandRead(Iter, Iter) {
  const CString& name = m_operandName;
  const int type = GetValueTypeOfName(name);
  // The read consumes the selection, so that an array index read leaves none to its array.
  const DspChannelSelection sel = m_operand;
  m_operand.Clear();

  if (!sel.restricted && sel.lane < 0) {
    if (CompatibilityMode() != 1) {
      if (name == "PI" || name == "DPI") return PushOperand(StackItem::Const(DSP_DOUBLE, 3.141592653589793));
      if (name == "E" || name == "DE") return PushOperand(StackItem::Const(DSP_DOUBLE, 2.718281828459045));
      if (name == "SQRT2" || name == "DSQRT2") return PushOperand(StackItem::Const(DSP_DOUBLE, 1.4142135623730951));
    }
    return PushOperand(StackItem::Var(type, name));
  }

  if (type == DSP_DOUBLE) {
    Emit("\r\n// Deal with channel selection/broadcast of double operand '" + name + "'\r\n");
    const StackItem r = AllocXmm(DSP_DOUBLE);
    const CString a = FormatString("xmm%d", r.xmm[0]);
    const CString b = FormatString("xmm%d", r.xmm[1]);
    auto k = [&sel](int j) { return sel.lane >= 0 ? sel.lane : j; };
    auto load = [&](const CString& reg, int j0) {
      const int j1 = j0 + 1;
      if (sel.restricted && (!sel.mask[j0] || !sel.mask[j1])) Emit("xorps " + reg + "," + reg + ";\r\n");
      if (!sel.restricted || sel.mask[j0]) Emit(FormatString("movlpd %s,%s[%d];\r\n", reg.GetString(), name.GetString(), k(j0)));
      if (!sel.restricted || sel.mask[j1]) Emit(FormatString("movhpd %s,%s[%d];\r\n", reg.GetString(), name.GetString(), k(j1)));
    };
    load(a, 0);
    load(b, 2);
    return PushOperand(r);
  }

  Emit("\r\n// Deal with channel selection/broadcast of float/int operand '" + name + "'\r\n");
  const StackItem r = AllocXmm(type);
  const CString reg = r.GetName(0);
  Emit("movaps " + reg + "," + name + ";\r\n");
  if (sel.lane >= 0) Emit(FormatString("shufps %s,%s,%d; \r\n", reg.GetString(), reg.GetString(), sel.lane * 85));
  if (sel.restricted) {
    const CString mask = GetChannelMaskVariable(sel.mask[0], sel.mask[1], sel.mask[2], sel.mask[3]);
    Emit("andps " + reg + "," + mask + "; \r\n");
  }
  PushOperand(r);
}
