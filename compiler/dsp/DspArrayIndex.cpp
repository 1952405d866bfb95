// The range check of array indexes: an index (already float) is clamped into 0 .. count - 1 of
// its array and truncated to int lanes, so that generated code never addresses memory outside
// the array. A NaN index reads element 0.
#include <cmath>

#include "compiler/dsp/DspTranslator.h"

void CDspTranslator::AddArrayIndexLimiting(int position, const CString& arrayName) {
  int count = 0;
  for (const DspDeclaration& d : m_declarations)
    if (d.name == arrayName && d.arraySize > 0) count = d.arraySize;
  if (count <= 0) throw wb::DspTranslationError(("Array index range check of an undeclared array '" + arrayName + "'").GetString());
  const int last = count - 1;
  Emit("\r\n// Array index range check");

  if (Operand(position).kind == SI_CONST) {
    Emit("->optimized out\r\n");
    double v = Operand(position).GetConstant();
    if (!(v >= 0)) v = 0;  // below 0, or NaN
    if (v > last) v = last;
    ReplaceOperand(position, StackItem::Const(DSP_INT, v));
    return;
  }

  Emit("\r\n");
  StackItem x = Operand(position);
  if (x.kind != SI_XMM) {
    x = AllocXmm(DSP_FLOAT);
    Emit("movaps " + x.GetName(0) + "," + Operand(position).GetName(0) + ";\r\n");
  }
  // The largest float that is not above the last index (counts above 2^24 are not all floats).
  float top = static_cast<float>(last);
  if (static_cast<double>(top) > last) top = std::nextafter(top, 0.0f);
  const CString topText = static_cast<double>(top) == last ? FormatString("%d", last) : FormatString("%.9g", static_cast<double>(top));
  const CString reg = x.GetName(0);
  Emit("maxps " + reg + "," + GetConstantVariable("0", DSP_FLOAT) + ";\r\n");
  Emit("minps " + reg + "," + GetConstantVariable(topText, DSP_FLOAT) + ";\r\n");
  Emit("cvttps2dq " + reg + "," + reg + ";\r\n");
  x.valueType = DSP_INT;
  ReplaceOperand(position, x);
}
