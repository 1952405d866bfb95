// Number literals: conversion between texts and bit patterns, independent of the process locale.
#include "compiler/asm/Literals.h"

#include <locale.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

locale_t ClassicLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

bool IsSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// strtoul / strtoull with base 16 for an unsigned type as wide as the Windows one (unsigned long
// is 32-bit there): leading white space, an optional sign (a minus negates modulo the width), an
// optional "0x", then hexadecimal digits up to the first other character. A value that does not
// fit saturates at all ones.
template <typename U>
U ParseHexBits(const char* p) {
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(p[2]) >= 0) p += 2;
  U value = 0;
  bool overflow = false;
  for (int d; (d = HexDigit(*p)) >= 0; ++p) {
    if (value > (static_cast<U>(~U(0)) - static_cast<U>(d)) / 16) overflow = true;
    value = static_cast<U>(value * 16 + static_cast<U>(d));
  }
  if (overflow) return static_cast<U>(~U(0));
  return negative ? static_cast<U>(U(0) - value) : value;
}

// The "0x" form: at least 3 characters, the second one 'x' (the first is not looked at).
bool IsHexForm(const CString& text) { return text.GetLength() >= 3 && text[1] == 'x'; }

// atof in the "C" locale.
double ReadDecimal(const CString& text) { return strtod_l(text.GetString(), nullptr, ClassicLocale()); }

// "%g" output without trailing zeros of a fraction (and without a bare trailing point).
CString TrimFraction(CString text) {
  if (text.Find('e') < 0 && text.Find('.') >= 0) {
    text.TrimRight('0');
    text.TrimRight('.');
  }
  return text;
}

CString FormatFloatDigits(float value, int significantDigits) {
  uint32_t bits = std::bit_cast<uint32_t>(value);
  if (bits == 0x80000000u || !std::isfinite(value))
    return FormatString("0x%lx", static_cast<unsigned long>(bits));
  return TrimFraction(FormatString("%.*g", significantDigits, static_cast<double>(value)));
}

CString FormatDoubleDigits(double value, int significantDigits) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  if (bits == 0x8000000000000000ull || !std::isfinite(value))
    return FormatString("0x%llx", static_cast<unsigned long long>(bits));
  return TrimFraction(FormatString("%.*g", significantDigits, value));
}

// The fewest digits from six on whose text reads back to the same bits: nine always do for a
// float, seventeen for a double.
template <typename Bits, typename T>
CString FormatExact(T value, int maxDigits, CString (*format)(T, int), T (*parse)(const CString&)) {
  CString text;
  for (int digits = 6; digits <= maxDigits; ++digits) {
    text = format(value, digits);
    if (std::bit_cast<Bits>(parse(text)) == std::bit_cast<Bits>(value)) break;
  }
  return text;
}

}  // namespace

int32_t ParseIntLiteral(const CString& text) {
  if (text == "true") return -1;
  if (text == "false") return 0;
  if (IsHexForm(text)) return static_cast<int32_t>(ParseHexBits<uint32_t>(text.GetString() + 2));
  // atoi as the Windows runtime has it: out-of-range values clamp to the int range.
  long long v = strtoll_l(text.GetString(), nullptr, 10, ClassicLocale());
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int32_t>(v);
}

uint32_t ParseFloatLiteralBits(const CString& text) {
  if (text == "true") return 0xFFFFFFFFu;
  if (text == "false") return 0;
  if (IsHexForm(text)) return ParseHexBits<uint32_t>(text.GetString() + 2);
  return std::bit_cast<uint32_t>(static_cast<float>(ReadDecimal(text)));
}

uint64_t ParseDoubleLiteralBits(const CString& text) {
  if (text == "true") return ~uint64_t(0);
  if (text == "false") return 0;
  if (IsHexForm(text)) return ParseHexBits<uint64_t>(text.GetString() + 2);
  return std::bit_cast<uint64_t>(ReadDecimal(text));
}

float ParseFloatLiteral(const CString& text) { return std::bit_cast<float>(ParseFloatLiteralBits(text)); }

double ParseDoubleLiteral(const CString& text) { return std::bit_cast<double>(ParseDoubleLiteralBits(text)); }

CString FormatIntLiteral(int32_t value) { return FormatString("%d", value); }

CString FormatFloatLiteral(float value) { return FormatFloatDigits(value, 6); }

CString FormatDoubleLiteral(double value) { return FormatDoubleDigits(value, 6); }

CString FormatExactFloatLiteral(float value) {
  return FormatExact<uint32_t>(value, 9, FormatFloatDigits, ParseFloatLiteral);
}

CString FormatExactDoubleLiteral(double value) {
  return FormatExact<uint64_t>(value, 17, FormatDoubleDigits, ParseDoubleLiteral);
}
