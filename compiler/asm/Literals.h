// Number literals as the assembler and the DSP translator read and write them.
//
// Reading: "true" is all bits set and "false" zero; a text of at least 3 characters whose second
// character is 'x' is hexadecimal and gives the bits directly ("0x3f800000" is 1.0f); anything
// else is decimal, read like the C runtime reads it (atoi, atof), always in the "C" locale.
//
// Writing: integers as "%d"; floats and doubles as "%g" (six significant digits) with trailing
// zeros and a trailing point removed, except -0.0, infinities and NaNs, which keep their raw
// bits as "0x..." so that reading them back gives the same bits.
#pragma once

#include <cstdint>

#include "platform/CString.h"

int32_t ParseIntLiteral(const CString& text);
float ParseFloatLiteral(const CString& text);
double ParseDoubleLiteral(const CString& text);

CString FormatIntLiteral(int32_t value);
// significantDigits is the precision of "%g" (6 unless a caller needs the value back exactly:
// 9 digits for a float and 17 for a double read back to the same bits).
CString FormatFloatLiteral(float value, int significantDigits = 6);
CString FormatDoubleLiteral(double value, int significantDigits = 6);
