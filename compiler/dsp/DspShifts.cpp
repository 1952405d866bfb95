// The shift operators "<<", ">>" (logical) and ">>>" (arithmetic) on 32-bit int lanes.
//
// A constant amount shifts the whole register by an immediate (the amount's low byte: 32 or
// more empties the lanes, or fills them with the sign for ">>>"); any other amount shifts lane
// by lane by cl, which uses the amount's low 5 bits, in a temporary variable.
#include <cstdint>

#include "compiler/dsp/DspTranslator.h"

namespace {

struct ShiftRow {
  char op;
  const char* packed;   // by an immediate, the whole register
  const char* general;  // by cl, one lane
};

constexpr ShiftRow kShifts[] = {{'<', "pslld", "shl"}, {'>', "psrld", "shr"}, {'}', "psrad", "sar"}};

}  // namespace

void CDspTranslator::TranslateShift(char op) {
  const ShiftRow* row = nullptr;
  for (const ShiftRow& r : kShifts)
    if (r.op == op) row = &r;
  if (row == nullptr) wb::ThrowDspError("Unsupported shift operation");

  CastOperand(0, DSP_INT, false);
  CastOperand(1, DSP_INT, false);
  Emit("\r\n");

  if (Operand(0).kind == SI_CONST) {
    const unsigned amount = static_cast<uint32_t>(wb::TruncateToInt32(Operand(0).GetConstant())) & 0xffu;
    if (Operand(1).kind == SI_XMM) {
      Emit(FormatString("%s %s,%u;\r\n", row->packed, Operand(1).GetName(0).GetString(), amount));
      EraseOperand(0);
      return;
    }
    const StackItem s = AllocXmm(DSP_INT);
    EmitInstruction("movaps", s, Operand(1));
    Emit(FormatString("%s %s,%u;\r\n", row->packed, s.GetName(0).GetString(), amount));
    EraseOperand(1);
    ReplaceOperand(0, s);
    return;
  }

  // Lane by lane by cl, on a temporary that receives the value.
  if (Operand(1).kind == SI_CONST) MaterializeConstant(1, DSP_INT);
  const CString t = NewSpillVariable(DSP_INT);
  const StackItem result = StackItem::Var(DSP_INT, t);
  if (Operand(1).kind == SI_XMM) {
    EmitInstruction("movaps", result, Operand(1));
  } else {
    const StackItem r = AllocXmm(DSP_INT);
    EmitInstruction("movaps", r, Operand(1));
    EmitInstruction("movaps", result, r);
    r.FreeXmm(m_xmm);
  }
  CString amount = Operand(0).name;
  if (Operand(0).kind == SI_XMM) {
    amount = GetTempVariable("tmp", DSP_INT);
    EmitInstruction("movaps", StackItem::Var(DSP_INT, amount), Operand(0));
  }
  Emit("push ecx;\r\n");
  for (int i = 0; i < 4; ++i)
    Emit(FormatString("mov cl,%s[%d]; %s %s[%d],cl;\r\n", amount.GetString(), i, row->general, t.GetString(), i));
  Emit("pop ecx;\r\n");
  EraseOperand(1);
  ReplaceOperand(0, result);
}
