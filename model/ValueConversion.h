// The text and number readings that outputs use when they convert between connector types:
// the words that count as true, the C library's decimal readings (locale-free), and float to
// integer truncation that stays defined for NaN and out-of-range values.
#pragma once

#include "platform/CString.h"

namespace wb {
// True for "TRUE", "YES", "T", "Y", "ON" in any case.
bool IsTrueWord(const CString& text);
// atoi: optional blanks and sign, leading digits, 0 when none; clamped to the int range.
int DecimalToInt(const char* text);
// atof in the "C" locale whatever the process locale is.
double DecimalToDouble(const char* text);
// Truncation toward zero, as the x86 conversion does it: NaN and values outside the int range
// give INT_MIN (0x80000000) instead of undefined behaviour.
int TruncateToInt(float value);
}  // namespace wb
