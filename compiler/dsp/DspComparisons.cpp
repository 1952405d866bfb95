// The comparison operators "==", "<", "<=", "!=", ">=", ">".
//
// A comparison leaves lane masks of its operands' value type: all bits set where it holds.
// Float and double operands take one packed compare per register, whose predicate immediate is
// the comparison code ("less" or "less or equal" with the operands exchanged for ">" and ">=");
// int operands are compared lane by lane in general registers with a conditional move, into a
// temporary variable.
#include "compiler/dsp/DspTranslator.h"

namespace {

struct ComparisonRow {
  int code;
  int swapped;             // the code with the operands exchanged
  const char* conditional; // the signed conditional move of the int path
};

constexpr ComparisonRow kComparisons[] = {
    {0, 0, "cmove"}, {1, 6, "cmovl"}, {2, 5, "cmovle"}, {4, 4, "cmovne"}, {5, 2, "cmovge"}, {6, 1, "cmovg"},
};

const ComparisonRow* FindComparison(int code) {
  for (const ComparisonRow& row : kComparisons)
    if (row.code == code) return &row;
  return nullptr;
}

}  // namespace

void CDspTranslator::GenerateComparison(int code) {
  Emit("\r\n// Comparison");
  if (FoldComparison(code)) return;
  BalanceOperandTypes(0, 1, false);
  Emit("\r\n");

  const int type = Operand(1).valueType;
  if (type == DSP_INT) {
    // Lane by lane: ecx becomes edx's all-ones where the signed comparison holds.
    const LaneOperands lanes = PrepareLaneOperands(DSP_INT);
    const CString& result = lanes.result;
    const CString& left = lanes.left;
    const CString& right = lanes.right;
    const StackItem resultItem = StackItem::Var(DSP_INT, result);
    Emit("\r\npush eax;\r\npush ecx;\r\npush edx;\r\nmov edx,0xffffffff;\r\n");
    const ComparisonRow* row = FindComparison(code);
    if (row == nullptr) wb::ThrowDspError("Unsupported Comparison type");
    for (int i = 0; i < 4; ++i) {
      if (!TargetStoresLane(i)) continue;
      Emit(FormatString("\r\n\t// SSE Channel %d\r\n", i + 1));
      Emit(FormatString("\tmov eax,%s[%d];\r\n", left.GetString(), i));
      Emit("\tmov ecx,0;\r\n");
      Emit(FormatString("\tcmp eax,%s[%d];\r\n", right.GetString(), i));
      Emit(FormatString("\t%s ecx,edx; \r\n", row->conditional));
      Emit(FormatString("\tmov %s[%d],ecx;\r\n", result.GetString(), i));
    }
    Emit("\r\npop edx;\r\npop ecx;\r\npop eax;\r\n");
    EraseOperand(1);
    ReplaceOperand(0, resultItem);
    return;
  }

  // Float and double: one packed compare per register. The predicates "not less" (5) and "not
  // less or equal" (6) hold for unordered lanes, so ">" and ">=" compare the other way round with
  // "less" and "less or equal", and "<" and "<=" never swap their operands: a NaN lane is false
  // for every comparison but "!=", wherever the operands sit, as the constant fold gives it.
  const bool isDouble = type == DSP_DOUBLE;
  const char* compare = isDouble ? "cmppd" : "cmpps";
  const char* move = isDouble ? "movapd" : "movaps";
  const ComparisonRow* row = FindComparison(code);
  const bool symmetric = code == 0 || code == 4;
  const bool reversed = code == 5 || code == 6;
  const CString codeText = FormatString("%d", code);
  const CString swappedText = FormatString("%d", row ? row->swapped : code);
  if (!reversed && Operand(1).kind == SI_XMM) {
    EmitInstruction(compare, Operand(1), Operand(0), codeText.GetString());
    EraseOperand(0);
  } else if ((symmetric || reversed) && Operand(0).kind == SI_XMM) {
    EmitInstruction(compare, Operand(0), Operand(1), (symmetric ? codeText : swappedText).GetString());
    EraseOperand(1);
  } else if (reversed) {
    const StackItem s = AllocXmm(type);
    EmitInstruction(move, s, Operand(0));
    EmitInstruction(compare, s, Operand(1), swappedText.GetString());
    EraseOperand(1);
    ReplaceOperand(0, s);
  } else {
    const StackItem s = AllocXmm(type);
    EmitInstruction(move, s, Operand(1));
    EmitInstruction(compare, s, Operand(0), codeText.GetString());
    EraseOperand(1);
    ReplaceOperand(0, s);
  }
}
