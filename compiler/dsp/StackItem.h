// One operand of the DSP translator's operand stack, and the value types of DSP code.
//
// Every value has four lanes. A float, int or bool value fills one xmm register or one 16-byte
// variable; a double fills two registers (lanes 0 and 1 in the first, lanes 2 and 3 in the
// second) or one 32-byte variable whose second half is the element [2]. A bool lane is a mask:
// all bits set for true. An operand is in registers (SI_XMM), in a named variable (SI_VAR) or
// known now (SI_CONST, kept as a double; truth values as bit patterns).
#pragma once

#include <cstdint>
#include <stdexcept>

#include "platform/CString.h"

enum DspValueType : int {
  DSP_FLOAT = 0,
  DSP_DOUBLE = 1,
  DSP_BOOL = 2,
  DSP_INT = 3,
};

enum StackItemKind : int {
  SI_XMM = 0,
  SI_VAR = 1,
  SI_CONST = 2,
};

// The register number of "no register".
constexpr uint16_t kNoXmm = 999;

// The eight registers xmm0 to xmm7: true while free.
struct XmmFreeMap {
  bool free[8] = {true, true, true, true, true, true, true, true};
  void FreeAll() {
    for (bool& f : free) f = true;
  }
};

struct StackItem {
  int kind = SI_CONST;
  int valueType = DSP_FLOAT;
  CString name;          // SI_VAR
  double constant = 0;   // SI_CONST
  uint16_t xmm[2] = {kNoXmm, kNoXmm};  // SI_XMM: first, second (the second only for a double)

  static StackItem Var(int valueType, const CString& name);
  static StackItem Const(int valueType, double value);
  static StackItem Xmm(int valueType, int first, int second);

  // The operand as assembler text: "xmm%d" of GetXmm(index) for registers; the name, or
  // name[index] for a positive index, for a variable. A constant has no text.
  CString GetName(int index) const;
  // Index 0 the first register, index 2 of a double the second.
  int GetXmm(int index) const;
  // The value of a constant; any other kind is an internal error (the number 42).
  double GetConstant() const;
  void FreeXmm(XmmFreeMap& map) const;
  void ClaimXmm(XmmFreeMap& map) const;

  bool IsDouble() const { return valueType == DSP_DOUBLE; }
};

namespace wb {

// An internal error of code generation: a text of the translator, or the number 42 (the
// constant of an operand that is not constant). It ends the translation.
class DspTranslationError : public std::runtime_error {
 public:
  explicit DspTranslationError(const char* text, int number = 0) : std::runtime_error(text), m_number(number) {}
  // 42 for the constant of a non-constant operand, else 0.
  int Number() const { return m_number; }

 private:
  int m_number;
};

[[noreturn]] void ThrowDspError(const char* text);

// "float", "double", "bool", "int"; throws "Unsupported Value Type" for anything else.
const char* DspTypeWord(int valueType);

// A double truncated toward zero to 32 bits; NaN and values out of range give INT32_MIN, as the
// processor's conversion does.
int32_t TruncateToInt32(double value);

}  // namespace wb
