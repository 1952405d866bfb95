// Stateless per-sample stream operations: their texts.
#include "components/stream/InstStreamMath.h"

#include <string_view>

#include "code/CompiledCode.h"

using wb::streamtext::EachLane;
using wb::streamtext::TableLoad;

// Builds the assembler texts for arithmetic, comparison, rounding, selection, table trigonometry,
// lane packing and precision changes. For kinds with variants, this constructor resolves the type
// id to a variant word and calls the text function only when the cache has no code for it; the
// other kinds go through the fixed-kind constructor. Each text depends only on its variant and
// target, which is what lets instances share cached code. A double stream spans two registers,
// lanes 0 and 1 at [0] and lanes 2 and 3 at [2], so most double texts do their work twice.
CInstStreamVariantKind::CInstStreamVariantKind(int typeId, CInstCustom* parent, Gdiplus::PointF position,
                                               const char* className,
                                               CString (*text)(const CString& variant, int target))
    : CInstStreamKind(typeId, parent, position), m_variant(VariantOf(KindTypeId(typeId))) {
  // The variant is part of the key, for example "CInstStreamMath:add"; with the class name alone,
  // every operation of the class would get whichever text was cached first.
  const CString key = CString(className) + ":" + m_variant;
  if (m_synth && !UseCachedCode(key)) CompileCode(key, text(m_variant, wb::kBuildCodeTarget));
}

namespace {

bool Is(const CString& variant, const char* word) { return variant.view() == std::string_view(word); }

// The SSE instruction of a two-operand float kind ("addps" ...); the double forms swap the
// suffix.
const char* BinaryOp(const CString& v) {
  // Returns the mnemonic without its suffix, as callers append "ps" or "pd". Null marks a
  // one-operand kind, which must not read in1.
  if (Is(v, "add")) return "add";
  if (Is(v, "sub")) return "sub";
  if (Is(v, "mul")) return "mul";
  if (Is(v, "div")) return "div";
  if (Is(v, "min")) return "min";
  if (Is(v, "max")) return "max";
  return nullptr;
}

// The predicate of a comparison kind ("lt" -> "cmpltps").
const char* ComparePredicate(const CString& v) {
  if (Is(v, "lt")) return "lt";
  if (Is(v, "lte")) return "le";
  // The negated predicates give "greater" without swapping the operands, so in0 can stay the
  // register operand and in1 the memory operand.
  if (Is(v, "gt")) return "nle";
  if (Is(v, "gte")) return "nlt";
  // Any other word, including an empty variant, compares for equality.
  return "eq";
}

}  // namespace

// Each list ends with null, so a loop over it needs no count.
const char* const CInstStreamMath::kVariants[] = {"add", "sub", "mul", "div", "min", "max", "rcp", "abs", "inv", "sqrt", nullptr};
const char* const CInstStreamMathDouble::kVariants[] = {"add", "sub", "mul", "div", "min", "max", "rcp", "abs", "inv", "sqrt", nullptr};
const char* const CInstStreamCompare::kVariants[] = {"lt", "lte", "gt", "gte", "eq", nullptr};
const char* const CInstStreamCompareDouble::kVariants[] = {"lt", "lte", "gt", "gte", "eq", nullptr};
const char* const CInstStreamRound::kVariants[] = {"trunc", "floor", "ceil", "nearest", nullptr};
const char* const CInstStreamRoundDouble::kVariants[] = {"trunc", "floor", "ceil", "nearest", nullptr};

CString CInstStreamMath::CodeText(const CString& v, int) {
  if (const char* op = BinaryOp(v)) return FormatString("movaps xmm0,in0;%sps xmm0,in1;movaps out0,xmm0;", op);
  if (Is(v, "rcp")) return "rcpps xmm0,in0;movaps out0,xmm0;";
  // The mask clears only bit 31, the sign, so -2.0 becomes 2.0 and the magnitude bits stay as they
  // are.
  if (Is(v, "abs")) return "float mask=0x7fffffff;movaps xmm0,in0;andps xmm0,mask;movaps out0,xmm0;";
  // Subtracting from zero, unlike flipping the sign bit, gives +0 for an input of 0.
  if (Is(v, "inv")) return "xorps xmm0,xmm0;subps xmm0,in0;movaps out0,xmm0;";
  // Reached for "sqrt" and for any word not matched above; a negative input gives not-a-number.
  return "sqrtps xmm0,in0;movaps out0,xmm0;";
}

CString CInstStreamMathDouble::CodeText(const CString& v, int) {
  const char* op = BinaryOp(v);
  CString text = op ? "streamdoublein in0,in1;streamdoubleout out0;" : "streamdoublein in0;streamdoubleout out0;";
  if (Is(v, "rcp")) text += "double dONE=1;";
  // A double's sign is in the top bit of its upper 32-bit half, which comes second in memory, so
  // the mask alternates full and sign-cleared words.
  if (Is(v, "abs")) text += "int mask={0xffffffff,0x7fffffff,0xffffffff,0x7fffffff};";
  for (int h = 0; h <= 2; h += 2) {
    if (op)
      text += FormatString("movapd xmm0,in0[%d];%spd xmm0,in1[%d];", h, op, h);
    else if (Is(v, "rcp"))
      text += FormatString("movapd xmm0,dONE;divpd xmm0,in0[%d];", h);
    else if (Is(v, "abs"))
      text += FormatString("movapd xmm0,in0[%d];andpd xmm0,mask;", h);
    else if (Is(v, "inv"))
      text += FormatString("xorpd xmm0,xmm0;subpd xmm0,in0[%d];", h);
    else
      text += FormatString("sqrtpd xmm0,in0[%d];", h);
    text += FormatString("movapd out0[%d],xmm0;", h);
  }
  return text;
}

// The result is a bit mask per lane, all ones for true and all zeros for false, not 1.0 and 0.0.
CString CInstStreamCompare::CodeText(const CString& v, int) {
  return FormatString("streamboolout out0;movaps xmm0,in0;cmp%sps xmm0,in1;movaps out0,xmm0;", ComparePredicate(v));
}

// Each pair's 64-bit masks keep their low halves: four ordinary lane masks.
CString CInstStreamCompareDouble::CodeText(const CString& v, int) {
  const char* p = ComparePredicate(v);
  // 136 is binary 10 00 10 00: shufps takes 32-bit words 0 and 2 of xmm0, then words 0 and 2 of
  // xmm1, which puts the four results in lane order.
  return FormatString(
      "streamdoublein in0,in1;streamboolout out0;"
      "movapd xmm0,in0[0];cmp%spd xmm0,in1[0];movapd xmm1,in0[2];cmp%spd xmm1,in1[2];"
      "shufps xmm0,xmm1,136;movaps out0,xmm0;",
      p, p);
}

CString CInstStreamRound::CodeText(const CString& v, int) {
  // cvtps2dq follows the processor's current rounding mode; in the default mode ties go to the
  // even number, so 2.5 gives 2 and 3.5 gives 4.
  if (Is(v, "nearest")) return "cvtps2dq xmm0,in0;cvtdq2ps xmm0,xmm0;movaps out0,xmm0;";
  CString text = "cvttps2dq xmm0,in0;cvtdq2ps xmm0,xmm0;";
  // Truncation moves negative fractions up: -1.5 becomes -1, which is above the input, so the mask
  // lets _MONE through and the result is -2. For whole numbers the comparison is false and nothing
  // is added.
  if (Is(v, "floor")) text += "movaps xmm1,in0;cmpltps xmm1,xmm0;andps xmm1,_MONE;addps xmm0,xmm1;";
  // The mirror case: 1.2 truncates to 1, which is below the input, so _ONE is added and gives 2;
  // -1.5 truncates to -1, already the ceiling.
  if (Is(v, "ceil")) text += "movaps xmm1,xmm0;cmpltps xmm1,in0;andps xmm1,_ONE;addps xmm0,xmm1;";
  return text + "movaps out0,xmm0;";
}

CString CInstStreamRoundDouble::CodeText(const CString& v, int) {
  CString text = "streamdoublein in0;streamdoubleout out0;";
  for (int h = 0; h <= 2; h += 2) {
    // The conversion leaves its two integers in the low half of xmm0, which is the half cvtdq2pd
    // reads back.
    text += FormatString("%s xmm0,in0[%d];cvtdq2pd xmm0,xmm0;", Is(v, "nearest") ? "cvtpd2dq" : "cvttpd2dq", h);
    if (Is(v, "floor")) text += FormatString("movapd xmm1,in0[%d];cmpltpd xmm1,xmm0;andpd xmm1,_DMONE;addpd xmm0,xmm1;", h);
    if (Is(v, "ceil")) text += FormatString("movapd xmm1,xmm0;cmpltpd xmm1,in0[%d];andpd xmm1,_DONE;addpd xmm0,xmm1;", h);
    text += FormatString("movapd out0[%d],xmm0;", h);
  }
  return text;
}

// The comparison with zero turns in2 into a full mask, so both 1.0 and an all-ones boolean select
// in1. The all-ones pattern is not a number as a float, and cmpneqps counts that as unequal. The
// mask then keeps in1, its complement keeps in0, and orps joins them.
CString CInstStreamSelect::CodeText(int) {
  return "streamboolin in2;"
         "movaps xmm2,in2;xorps xmm3,xmm3;cmpneqps xmm2,xmm3;"
         "movaps xmm0,xmm2;andps xmm0,in1;andnps xmm2,in0;orps xmm0,xmm2;movaps out0,xmm0;";
}

CString CInstStreamSelectDouble::CodeText(int) {
  CString text = "streamdoublein in0,in1;streamboolin in2;streamdoubleout out0;";
  // The condition has 32-bit lanes but must mask 64-bit values, so two lanes at a time are widened
  // before the comparison; for the second pair movhlps first brings lanes 2 and 3 down.
  for (int h = 0; h <= 2; h += 2)
    text += FormatString(
        "movaps xmm2,in2;%scvtps2pd xmm2,xmm2;xorpd xmm3,xmm3;cmpneqpd xmm2,xmm3;"
        "movapd xmm0,xmm2;andpd xmm0,in1[%d];andnpd xmm2,in0[%d];orpd xmm0,xmm2;movapd out0[%d],xmm0;",
        h ? "movhlps xmm2,xmm2;" : "", h, h, h);
  return text;
}

namespace {

enum class Trig { Sin, Cos, Tan };

// The table index of each lane (double: a byte offset) in "tmp", then each lane read.
CString TrigText(Trig kind, bool isDouble, int target) {
  CString text;
  if (!isDouble) {
    // One unit of input is one turn of the table: 0.25 gives index 16384, 1.25 gives 81920, which
    // the mask wraps to 16384, and -0.25 wraps to 49152.
    text = "float fTABLESIZE=65536;int iTABLEMASK=65535;int tmp=0;"
           "movaps xmm0,in0;mulps xmm0,fTABLESIZE;cvtps2dq xmm0,xmm0;pand xmm0,iTABLEMASK;movaps tmp,xmm0;";
  } else {
    // The shift by 3 turns each index into an offset for 8-byte entries, so 16384 becomes 131072.
    // It follows the mask, which would otherwise cut the offset.
    text = "streamdoublein in0;streamdoubleout out0;double dTABLESIZE=65536;int iTABLEMASK=65535;int tmp=0;"
           "movapd xmm0,in0[0];mulpd xmm0,dTABLESIZE;cvtpd2dq xmm0,xmm0;"
           "movapd xmm1,in0[2];mulpd xmm1,dTABLESIZE;cvtpd2dq xmm1,xmm1;"
           "movlhps xmm0,xmm1;pand xmm0,iTABLEMASK;pslld xmm0,3;movaps tmp,xmm0;";
  }
  const char* load = isDouble ? "dfld" : "fld";
  const char* index = isDouble ? "rax" : "rax*4";
  const char* sine = isDouble ? "dsine" : "sine";
  const char* cosine = isDouble ? "dcosine" : "cosine";
  // rcx holds the sample counter at entry and the x64 table loads overwrite it, so it is saved
  // around all four lanes.
  text += "push rcx;";
  for (int lane = 0; lane < 4; ++lane) {
    // On x64, writing eax clears the upper half of rax, so rax can serve directly as the index.
    text += FormatString("mov eax,tmp[%d];", lane);
    text += TableLoad(target, load, "rcx", kind == Trig::Cos ? cosine : sine, index);
    if (kind == Trig::Tan) {
      // The sine is still on the x87 stack and is divided in place by the cosine entry at the same
      // index; the single store below then pops it, leaving the stack balanced.
      const CString divide = TableLoad(target, isDouble ? "dfdiv" : "fdiv", "rcx", cosine, index);
      text += divide;
    }
    text += FormatString("%s out0[%d];", isDouble ? "dfstp" : "fstp", lane);
  }
  return text + "pop rcx;";
}

}  // namespace

CString CInstStreamSin1::CodeText(int target) { return TrigText(Trig::Sin, false, target); }
CString CInstStreamSin1Double::CodeText(int target) { return TrigText(Trig::Sin, true, target); }
CString CInstStreamCos1::CodeText(int target) { return TrigText(Trig::Cos, false, target); }
CString CInstStreamCos1Double::CodeText(int target) { return TrigText(Trig::Cos, true, target); }
CString CInstStreamTan1::CodeText(int target) { return TrigText(Trig::Tan, false, target); }
CString CInstStreamTan1Double::CodeText(int target) { return TrigText(Trig::Tan, true, target); }

// The unpacks give in0, in1 and in2, in3 in the low halves, taken from lane 0 of each input;
// movlhps joins these halves in input order.
CString CInstStreamPack::CodeText(int) {
  return "movaps xmm0,in0;unpcklps xmm0,in1;movaps xmm1,in2;unpcklps xmm1,in3;movlhps xmm0,xmm1;movaps out0,xmm0;";
}

CString CInstStreamPackDouble::CodeText(int) {
  return "streamdoublein in0,in1,in2,in3;streamdoubleout out0;"
         "movapd xmm0,in0[0];shufpd xmm0,in1[0],0;movapd out0[0],xmm0;"
         "movapd xmm0,in2[0];shufpd xmm0,in3[0],0;movapd out0[2],xmm0;";
}

// movss from memory clears the upper three lanes, so each output holds its value in lane 0 and
// zeros elsewhere.
CString CInstStreamUnpack::CodeText(int) { return EachLane("movss xmm0,in0[%d];movaps out%d,xmm0;"); }

// shufpd with 1 swaps the pair, bringing the odd lane to lane 0 for out1 and out3.
CString CInstStreamUnpackDouble::CodeText(int) {
  return "streamdoublein in0;streamdoubleout out0,out1,out2,out3;"
         "movapd xmm0,in0[0];movapd out0[0],xmm0;shufpd xmm0,xmm0,1;movapd out1[0],xmm0;"
         "movapd xmm0,in0[2];movapd out2[0],xmm0;shufpd xmm0,xmm0,1;movapd out3[0],xmm0;";
}

// cvtps2pd converts only the two low floats, so movhlps brings the upper two down for the second
// half.
CString CInstStreamToDouble::CodeText(int) {
  return "streamdoubleout out0;cvtps2pd xmm0,in0;movapd out0[0],xmm0;"
         "movaps xmm1,in0;movhlps xmm1,xmm1;cvtps2pd xmm1,xmm1;movapd out0[2],xmm1;";
}

// The x87 unit does the narrowing: dfld reads a double and fstp rounds it to a float as it stores
// and pops it.
CString CInstStreamDoubleToStream::CodeText(int) {
  return "streamdoublein in0;" + EachLane("dfld in0[%d];fstp out0[%d];");
}
