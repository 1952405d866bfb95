// sin1, cos1 and tan1: sin(2πx), cos(2πx) and tan(2πx) of each lane, read from the code
// object's single-precision "sine" table (65536 entries a period) through the x87 unit.
//
// Each lane becomes the index trunc(x·65536) masked to 0..65535 (a quarter period further on
// for the cosine); the indexes go through _f_tmp, and the lanes that the statement stores are
// read one by one. The text carries both address forms in architecture blocks: x64 code loads
// the table's address into rax, 32-bit code adds it to the index. ecx (the sample counter) and
// eax/rax are saved around the reads.
#include "compiler/dsp/DspTranslator.h"

void CDspTranslator::EmitSine(bool cosine) {
  Emit(cosine ? "\r\n// 'Cos' Function" : "\r\n// 'Sin' Function");
  if (FoldSingleOperandFunction(cosine ? 2 : 1)) return;
  CastOperand(0, DSP_FLOAT, false);
  Emit("\r\n");
  if (Operand(0).kind != SI_XMM) {
    const StackItem argument = Operand(0);
    const StackItem r = AllocXmm(DSP_FLOAT);
    ReplaceOperand(0, r);
    EmitInstruction("movaps", r, argument);
  }
  const CString x = Operand(0).GetName(0);
  Emit("mulps " + x + "," + GetConstantVariable("65536", DSP_FLOAT) + ";\r\n");
  if (cosine) Emit("addps " + x + "," + GetConstantVariable("16384", DSP_FLOAT) + ";\r\n");
  Emit("cvttps2dq " + x + "," + x + ";\r\n");
  Emit("pand " + x + "," + GetConstantVariable("65535", DSP_INT) + ";\r\n");
  const CString tmp = GetTempVariable("tmp", DSP_FLOAT);
  const char* t = tmp.GetString();
  Emit("movaps " + tmp + "," + x + ";\r\n");

  // The block of each target and its read of a lane (for sin1, for cos1: the two space their
  // lines apart differently), the 64-bit block first.
  struct Block {
    const char* head;
    const char* read[2];
  };
  static const Block kBlocks[] = {
      {"push ecx;\r\n\r\nx86_64;\r\n\tpush eax;\r\n",
       {"\tmov ecx,%s[%d]; mov rax,sine; fld [ecx*4+rax];fstp %s[%d]; \r\n",
        "\tmov ecx,%s[%d];\tmov rax,sine;\tfld [ecx*4+rax];\tfstp %s[%d];\r\n"}},
      {"\tpop eax;\r\n\r\nx86_32;\r\n",
       {"\tmov ecx,%s[%d]; fld [ecx*4+sine]; fstp %s[%d]; \r\n", "\tmov ecx,%s[%d];\tfld [ecx*4+sine];\tfstp %s[%d];\r\n"}},
  };
  for (const Block& block : kBlocks) {
    Emit(block.head);
    for (int i = 0; i < 4; ++i)
      if (TargetStoresLane(i)) m_code.AppendFormat(block.read[cosine ? 1 : 0], t, i, t, i);
  }
  Emit("\r\nx86;\r\npop ecx;\r\n");
  Emit("movaps " + x + "," + tmp + ";\r\n");
}

void CDspTranslator::EmitSin1() { EmitSine(false); }

void CDspTranslator::EmitCos1() { EmitSine(true); }

// The sine over the cosine, of a copy of the argument.
void CDspTranslator::EmitTan1() {
  Emit("\r\n// 'Tan' Function {");
  if (FoldSingleOperandFunction(3)) return;
  CastOperand(0, DSP_FLOAT, false);
  Emit("\r\n");
  StackItem copy = Operand(0);
  if (copy.kind == SI_XMM) {
    copy = AllocXmm(DSP_FLOAT);
    EmitInstruction("movaps", copy, Operand(0));
  }
  EmitSin1();
  InsertOperand(0, copy);
  EmitCos1();
  TranslateBinaryOperator('/');
  Emit("// } 'Tan' Function\r\n");
}
