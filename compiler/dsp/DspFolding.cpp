// Folding of constant operands (binary operators, comparisons, one- and two-operand functions,
// unary operators) and the unary operators "-" and "~".
//
// A fold replaces its operands by one constant of the left (or only) operand's value type and
// appends " -> optimized out" to the comment line that its emitter has just written; no
// instruction is written. Truth values are bit patterns: all 64 bits set for true, 0 for false.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "compiler/dsp/DspTranslator.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr uint64_t kSignBit = 0x8000000000000000ULL;

uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }
double FromBits(uint64_t b) { return std::bit_cast<double>(b); }
double Truth(bool b) { return b ? FromBits(~0ULL) : 0.0; }

// Floor (up = false) and ceiling (up = true) through a truncation to 64 bits: a value that was
// not whole moves one down when negative (floor) or one up when not negative (ceiling). Values
// outside the 64-bit range (and NaN) are kept.
double RoundThroughTruncation(double x, bool up) {
  if (!(x > -9.2233720368547758e18 && x < 9.2233720368547758e18)) return x;
  const double t = static_cast<double>(static_cast<int64_t>(x));
  if (t == x) return t;
  if (!up && x < 0) return t - 1;
  if (up && x >= 0) return t + 1;
  return t;
}

}  // namespace

void CDspTranslator::ReplaceByConstant(int operands, double value) {
  Emit(" -> optimized out");
  const int type = Operand(operands - 1).valueType;
  for (int i = 1; i < operands; ++i) EraseOperand(0);
  ReplaceOperand(0, StackItem::Const(type, value));
}

bool CDspTranslator::FoldBinaryOperation(char op) {
  if (Operand(0).kind != SI_CONST || Operand(1).kind != SI_CONST) return false;
  const double a = Operand(1).GetConstant();
  const double b = Operand(0).GetConstant();
  const int32_t ia = wb::TruncateToInt32(a);
  const int count = wb::TruncateToInt32(b) & 31;
  double r = 0;
  switch (op) {
    case '%': r = std::fmod(a, b); break;
    case '&': r = FromBits(Bits(a) & Bits(b)); break;
    case '|': r = FromBits(Bits(a) | Bits(b)); break;
    // The exclusive or of the bit patterns, as "&" and "|" fold.
    case '~': r = FromBits(Bits(a) ^ Bits(b)); break;
    case '*': r = a * b; break;
    case '+': r = a + b; break;
    case '-': r = a - b; break;
    case '/': r = a / b; break;
    case '^': r = std::pow(a, b); break;
    case '<': r = static_cast<int32_t>(static_cast<uint32_t>(ia) << count); break;
    case '>': r = static_cast<int32_t>(static_cast<uint32_t>(ia) >> count); break;
    case '}': r = ia >> count; break;
    default: wb::ThrowDspError("Unsupported Simple Operation type");
  }
  ReplaceByConstant(2, r);
  return true;
}

bool CDspTranslator::FoldComparison(int predicate) {
  if (Operand(0).kind != SI_CONST || Operand(1).kind != SI_CONST) return false;
  const double a = Operand(1).GetConstant();
  const double b = Operand(0).GetConstant();
  bool r = false;
  switch (predicate) {
    case 0: r = a == b; break;
    case 1: r = a < b; break;
    case 2: r = a <= b; break;
    case 4: r = a != b; break;  // true when either is NaN
    case 5: r = a >= b; break;
    case 6: r = a > b; break;
    default: wb::ThrowDspError("Unsupported Comparison Type");
  }
  ReplaceByConstant(2, Truth(r));
  return true;
}

bool CDspTranslator::FoldSingleOperandFunction(int function) {
  if (Operand(0).kind != SI_CONST) return false;
  const double x = Operand(0).GetConstant();
  double r = 0;
  switch (function) {
    case 0: r = std::fabs(x); break;
    case 1: r = std::sin(x * kTwoPi); break;
    case 2: r = std::cos(x * kTwoPi); break;
    case 3: r = std::tan(x * kTwoPi); break;
    case 4: r = std::exp(x); break;
    case 5:
    case 6: r = std::trunc(x); break;
    case 7: r = RoundThroughTruncation(x, false); break;
    case 8: r = RoundThroughTruncation(x, true); break;
    case 9:
    case 10:
    case 20: r = x; break;
    case 11: r = Truth(x != 0); break;  // a NaN counts as not 0
    case 12: r = std::log10(x); break;
    case 13: r = std::log2(x); break;
    case 14: r = std::log(x); break;
    case 15: r = std::round(x); break;  // halves away from zero
    case 16: r = FromBits(Bits(x) & kSignBit); break;
    case 17: r = std::sqrt(x); break;
    default: wb::ThrowDspError("Unsupported Single Operand function type");
  }
  ReplaceByConstant(1, r);
  return true;
}

bool CDspTranslator::FoldTwoOperandFunction(int function) {
  if (Operand(0).kind != SI_CONST || Operand(1).kind != SI_CONST) return false;
  const double a = Operand(1).GetConstant();
  const double b = Operand(0).GetConstant();
  double r = 0;
  switch (function) {
    case 18: r = b > a ? b : a; break;
    case 19: r = b < a ? b : a; break;
    default: wb::ThrowDspError("Unsupported Two Operand function type");
  }
  ReplaceByConstant(2, r);
  return true;
}

bool CDspTranslator::FoldUnaryOperation(char op) {
  if (Operand(0).kind != SI_CONST) return false;
  const uint64_t bits = Bits(Operand(0).GetConstant());
  uint64_t r = 0;
  switch (op) {
    case '!':
    case '~': r = ~bits; break;
    case '-': r = bits ^ kSignBit; break;
    default: wb::ThrowDspError("Unsupported Unary Operation type");
  }
  ReplaceByConstant(1, FromBits(r));
  return true;
}

// ===========================================================================================
// Unary operators
// ===========================================================================================

void CDspTranslator::EmitUnaryOperator(char op) {
  Emit(FormatString("\r\n// '%c' Unary Operator", op));
  if (FoldUnaryOperation(op)) return;
  Emit("\r\n");
  const int type = Operand(0).valueType;
  if (type < DSP_FLOAT || type > DSP_INT) wb::ThrowDspError("Unsupported Value type");

  // Every operator on a bool is a logical not: lanes equal to zero become all ones.
  if (type == DSP_BOOL) {
    const StackItem p = AllocXmm(DSP_BOOL);
    EmitInstruction("xorps", p, p);
    EmitInstruction("cmpps", p, Operand(0), "0");
    ReplaceOperand(0, p);
    return;
  }

  const bool complement = op == '~' || op == '!';
  if (!complement && op != '-') return;

  static const struct {
    const char* maskText;  // complement
    const char* move;
    const char* exclusiveOr;
    const char* signText;  // negation in place
    const char* subtract;
  } kByType[] = {
      /* float  */ {"0xffffffff", "movaps", "xorps", "0x80000000", "subps"},
      /* double */ {"0xffffffffffffffff", "movapd", "xorpd", "0x8000000000000000", "subpd"},
      /* bool   */ {nullptr, nullptr, nullptr, nullptr, nullptr},
      /* int    */ {"0xffffffff", "movaps", "pxor", nullptr, "psubd"},
  };
  const auto& row = kByType[type];

  if (complement) {
    const StackItem mask = StackItem::Var(type, GetConstantVariable(row.maskText, type));
    if (Operand(0).kind == SI_XMM) {
      EmitInstruction(row.exclusiveOr, Operand(0), mask);
    } else {
      const StackItem r = AllocXmm(type);
      EmitInstruction(row.move, r, mask);
      EmitInstruction(row.exclusiveOr, r, Operand(0));
      ReplaceOperand(0, r);
    }
    return;
  }

  // Negation: a float or double in a register flips its sign bits in place; anything else is
  // subtracted from zero in a new register.
  if (Operand(0).kind == SI_XMM && row.signText != nullptr) {
    EmitInstruction(row.exclusiveOr, Operand(0), StackItem::Var(type, GetConstantVariable(row.signText, type)));
    return;
  }
  const StackItem r = AllocXmm(type);
  EmitInstruction(row.exclusiveOr, r, r);
  EmitInstruction(row.subtract, r, Operand(0));
  ReplaceOperand(0, r);
}
