// Operand-stack entries: their operand texts and their registers.
#include "compiler/dsp/StackItem.h"

#include <cmath>

StackItem StackItem::Var(int valueType, const CString& name) {
  StackItem item;
  item.kind = SI_VAR;
  item.valueType = valueType;
  item.name = name;
  return item;
}

StackItem StackItem::Const(int valueType, double value) {
  StackItem item;
  item.kind = SI_CONST;
  item.valueType = valueType;
  item.constant = value;
  return item;
}

// The second number counts only for a double. kNoXmm (999) fits in 16 bits and lies outside the
// map of eight registers.
StackItem StackItem::Xmm(int valueType, int first, int second) {
  StackItem item;
  item.kind = SI_XMM;
  item.valueType = valueType;
  item.xmm[0] = static_cast<uint16_t>(first);
  item.xmm[1] = static_cast<uint16_t>(second);
  return item;
}

CString StackItem::GetName(int index) const {
  switch (kind) {
    case SI_XMM:
      return FormatString("xmm%d", GetXmm(index));
    case SI_VAR:
      if (index < 0) wb::ThrowDspError("GetName called with negative index for SI_VAR");
      // A double's second half is asked for with index 2: a variable v gives "v[2]". Index 0 gives
      // the bare name.
      return index == 0 ? name : FormatString("%s[%d]", name.GetString(), index);
    default:
      wb::ThrowDspError("GetName called for SI_CONST");
  }
}

int StackItem::GetXmm(int index) const {
  if (kind != SI_XMM) wb::ThrowDspError("GetXmm called on non XMM");
  if (index == 0) return xmm[0];
  // Index 2 of a float, int or bool throws, as do 1 and 3 of any type, so callers check for a
  // double before asking for the second half.
  if (index == 2 && valueType == DSP_DOUBLE) return xmm[1];
  wb::ThrowDspError("GetXmm called with invalid index?");
}

double StackItem::GetConstant() const {
  if (kind != SI_CONST) throw wb::DspTranslationError("internal error 42: the constant of an operand that is not constant", 42);
  return constant;
}

void StackItem::FreeXmm(XmmFreeMap& map) const {
  if (kind != SI_XMM) return;
  // The bound keeps kNoXmm from being written outside the map.
  if (xmm[0] < 8) map.free[xmm[0]] = true;
  if (valueType == DSP_DOUBLE && xmm[1] < 8) map.free[xmm[1]] = true;
}

void StackItem::ClaimXmm(XmmFreeMap& map) const {
  if (kind != SI_XMM) return;
  if (xmm[0] < 8) map.free[xmm[0]] = false;
  if (valueType == DSP_DOUBLE && xmm[1] < 8) map.free[xmm[1]] = false;
}

namespace wb {

void ThrowDspError(const char* text) { throw DspTranslationError(text); }

const char* DspTypeWord(int valueType) {
  switch (valueType) {
    case DSP_FLOAT: return "float";
    case DSP_DOUBLE: return "double";
    case DSP_BOOL: return "bool";
    case DSP_INT: return "int";
    default: ThrowDspError("Unsupported Value Type");
  }
}

int32_t TruncateToInt32(double value) {
  // Truncation makes -2147483648.9 a valid -2147483648, hence the open lower bound one further
  // down. The negated test also catches NaN, which fails both comparisons; the cast is undefined
  // for whatever is turned away here.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace wb
