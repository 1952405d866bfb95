// Number literals as the assembler and the DSP translator read and write them.
//
// Reading: "true" is all bits set and "false" zero; a text of at least 3 characters whose second
// character is 'x' is hexadecimal and gives the bits directly ("0x3f800000" is 1.0f); anything
// else is decimal, read like the C runtime reads it (atoi, atof), always in the "C" locale.
//
// Writing: integers as "%d"; floats and doubles as "%g" (six significant digits) with trailing
// zeros and a trailing point removed, except -0.0, infinities and NaNs, which keep their raw
// bits as "0x..." so that reading them back gives the same bits. The exact forms take as many
// digits as the value needs to read back to the same bits (at least the six of "%g", so that a
// value with six digits or fewer reads the same in both forms).
#pragma once

#include <cstdint>

#include "platform/CString.h"

int32_t ParseIntLiteral(const CString& text);
float ParseFloatLiteral(const CString& text);
double ParseDoubleLiteral(const CString& text);
// The same as bits. A float or double that a call returns on 32-bit x86 passes through the x87
// stack, whose load turns a signalling NaN quiet: what must keep a literal's bits (the assembler's
// variables) reads them so.
uint32_t ParseFloatLiteralBits(const CString& text);
uint64_t ParseDoubleLiteralBits(const CString& text);

CString FormatIntLiteral(int32_t value);
CString FormatFloatLiteral(float value);
CString FormatDoubleLiteral(double value);
CString FormatExactFloatLiteral(float value);    // 6 to 9 significant digits
CString FormatExactDoubleLiteral(double value);  // 6 to 17 significant digits
