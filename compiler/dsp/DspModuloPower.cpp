// The remainder "%" and the power "^" (and the function pow, which is the same operator).
//
// Float and double remainders are L - trunc(L / R) * R on whole registers, the quotient
// truncated through 32-bit integers (so the result has the sign of L); int remainders divide
// lane by lane. Powers run channel by channel for the lanes the statement writes: int ones by
// square and multiply in general registers, float and double ones on the x87 unit as
// 2 to the power R * log2 L.
#include "compiler/dsp/DspTranslator.h"

void CDspTranslator::TranslateModulo() {
  BalanceOperandTypes(0, 1, false);
  const int type = Operand(1).valueType;
  if (type == DSP_INT) return EmitIntegerLanes('%');
  if (type != DSP_FLOAT && type != DSP_DOUBLE) wb::ThrowDspError("Unsupported Value Type");

  const bool isDouble = type == DSP_DOUBLE;
  const char* move = isDouble ? "movapd" : "movaps";
  const char* divide = isDouble ? "divpd" : "divps";
  const char* truncate = isDouble ? "cvttpd2dq" : "cvttps2dq";
  const char* back = isDouble ? "cvtdq2pd" : "cvtdq2ps";
  const char* multiply = isDouble ? "mulpd" : "mulps";
  const char* subtract = isDouble ? "subpd" : "subps";

  if (Operand(1).kind == SI_XMM) {
    const StackItem q = AllocXmm(type);
    EmitInstruction(move, q, Operand(1));
    EmitInstruction(divide, q, Operand(0));
    EmitInstruction(truncate, q, q);
    EmitInstruction(back, q, q);
    EmitInstruction(multiply, q, Operand(0));
    EmitInstruction(subtract, Operand(1), q);
    q.FreeXmm(m_xmm);
    EraseOperand(0);
    return;
  }
  const StackItem p = AllocXmm(type);
  const StackItem q = AllocXmm(type);
  EmitInstruction(move, q, Operand(1));
  EmitInstruction(move, p, q);
  EmitInstruction(divide, q, Operand(0));
  EmitInstruction(truncate, q, q);
  EmitInstruction(back, q, q);
  EmitInstruction(multiply, q, Operand(0));
  EmitInstruction(subtract, p, q);
  q.FreeXmm(m_xmm);
  EraseOperand(1);
  ReplaceOperand(0, p);
}

void CDspTranslator::TranslatePower() {
  BalanceOperandTypes(0, 1, false);
  const int type = Operand(1).valueType;
  if (type != DSP_FLOAT && type != DSP_DOUBLE && type != DSP_INT) wb::ThrowDspError("Unsupported Value Type");

  // The result's lanes go to T; operands in registers are read back from variables.
  const LaneOperands lanes = PrepareLaneOperands(type);
  const StackItem result = StackItem::Var(type, lanes.result);
  Emit("\r\n");
  const char* lt = lanes.left.GetString();
  const char* rt = lanes.right.GetString();
  const char* tt = lanes.result.GetString();

  if (type == DSP_INT) {
    Emit("push eax;\r\npush ebx;\r\npush ecx;\r\npush edx;\r\n\r\n");
    for (int i = 0; i < 4; ++i) {
      if (!TargetStoresLane(i)) continue;
      const CString label = FormatString("_pow%d", m_code.GetLength());
      const char* b = label.GetString();
      Emit(FormatString("\t// SSE Channel %d\r\n", i + 1));
      Emit(FormatString("\tmov eax,1;\r\n\tmov edx,%s[%d];\r\n\tmov ecx,%s[%d];\r\n", lt, i, rt, i));
      // A negative exponent n: |n| is used, and a base other than -1, 0 or 1 becomes 0, so the
      // lane gets the power truncated to an integer (1, -1 or 0) and the loop always ends.
      Emit("\tmov ebx,ecx;\r\n\tsar ebx,31;\r\n\txor ecx,ebx;\r\n\tsub ecx,ebx;\r\n");
      Emit("\tmov eax,edx;\r\n\tadd eax,1;\r\n\tcmp eax,2;\r\n\tmov eax,0;\r\n\tcmova eax,ebx;\r\n");
      Emit("\txor eax,-1;\r\n\tand edx,eax;\r\n\tmov eax,1;\r\n");
      // eax the result, edx the running square of the base, ecx the exponent's remaining bits.
      Emit(FormatString("\t%s_begin:\r\n\ttest ecx,ecx;\r\n\tje %s_end;\r\n", b, b));
      Emit("\tmov ebx,eax;\r\n\timul ebx,edx;\r\n\ttest ecx,1;\r\n\tcmovne eax,ebx;\r\n\tshr ecx,1;\r\n");
      Emit(FormatString("\timul edx,edx;\r\n\tjmp %s_begin;\r\n\t%s_end:\r\n", b, b));
      Emit(FormatString("\tmov %s[%d],eax;\r\n\r\n", tt, i));
    }
    Emit("pop edx;\r\npop ecx;\r\npop ebx;\r\npop eax;\r\n");
  } else {
    const char* p = type == DSP_DOUBLE ? "d" : "";
    const CString half = GetConstantVariable("0.5", type);
    for (int i = 0; i < 4; ++i) {
      if (!TargetStoresLane(i)) continue;
      Emit(FormatString("\t// SSE Channel %d\r\n", i + 1));
      Emit(FormatString("\t%sfld %s[%d];\r\n\t%sfld %s[%d]; \r\n", p, rt, i, p, lt, i));
      Emit(FormatString("\tfyl2x;\r\n\tfld st(0);\r\n\t%sfld %s[%d];\r\n", p, half.GetString(), i));
      Emit("\tfsub;\r\n\tfrndint;\r\n\tfxch;\r\n\tfld st(1);\r\n\tfsub;\r\n\tf2xm1;\r\n\tfld1;\r\n\tfadd;\r\n");
      Emit("\tfxch;\r\n\tfld1;\r\n\tfscale;\r\n\tfstp st(1);\r\n\tfmul;\r\n");
      Emit(FormatString("\t%sfstp %s[%d];\r\n\r\n", p, tt, i));
    }
  }
  EraseOperand(1);
  ReplaceOperand(0, result);
}

// The function pow(a, b): the same generator as the operator "^".
void CDspTranslator::EmitPow() { TranslateBinaryOperator('^'); }
