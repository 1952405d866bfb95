// Readings of texts and floats for connector conversions.
#include "model/ValueConversion.h"

#include <clocale>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace wb {

bool IsTrueWord(const CString& text) {
  CString upper = text;
  upper.MakeUpper();
  return upper == "TRUE" || upper == "YES" || upper == "T" || upper == "Y" || upper == "ON";
}

int DecimalToInt(const char* text) {
  // Parsed in 64 bits, where strtoll itself saturates, so the clamps below see any excess:
  // "3000000000" gives INT_MAX instead of a wrapped number.
  const long long v = std::strtoll(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

double DecimalToDouble(const char* text) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(text, nullptr, cLocale);
}

int TruncateToInt(float value) {
  // Written negated so that NaN, which fails both comparisons, also returns here. -2147483904 is
  // the next float below -2^31, so -2^31 itself still converts.
  if (!(value > -2147483904.0f && value < 2147483648.0f)) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace wb
