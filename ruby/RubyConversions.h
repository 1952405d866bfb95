// Conversions between the system's values (numbers, ANSI texts, ARGB colours, points,
// rectangles, byte blocks) and Ruby values, both ways, on the Ruby thread only.
//
// They are lenient: a value of the wrong type gives a neutral result (0, false, the empty text,
// opaque black) and never raises. The exceptions are the interpreter's own integer conversions
// used for big integers and for the elements of colour arrays: they raise RangeError or
// TypeError, which the protection around the script call that asked for the conversion catches.
// nil, false and the interpreter's undefined value count as *nothing*.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "ruby/RubyValue.h"

class CFontInfo;

bool RubyValueToBool(RubyValue value);
// Integers count with their low 32 bits; Floats are truncated toward zero (saturated at the
// 32-bit range; NaN gives 0); a String gives its leading decimal integer.
int RubyValueToInt(RubyValue value);
float RubyValueToFloat(RubyValue value);
double RubyValueToDouble(RubyValue value);
// nothing: the empty text; true: "True"; Symbols and Strings their text; anything else its
// `to_s` (an exception there gives the empty text). The text is Windows-1252 when the String
// converts to it, else its bytes unchanged; it ends at the first NUL.
CString RubyValueToString(RubyValue value);
// A Color object's word; an Array of 0 to 4 numbers ([v], [a, v], [r, g, b], [a, r, g, b]); a
// number (above 255 the ARGB word itself, else a grey); a colour name; else opaque black.
DWORD RubyValueToColor(RubyValue value);
// The font of a script's Font object; null for anything else. The Font class lives with the
// component's drawing classes, which set the reader when they define it.
using RubyFontReader = const CFontInfo* (*)(RubyValue value);
void SetRubyFontReader(RubyFontReader reader);
const CFontInfo* RubyValueToFontInfo(RubyValue value);
// An Array of at least 2 numbers, times the scale, each clamped to -1e8..1e8 (NaN: -1e8).
bool RubyValueToPointF(Gdiplus::PointF& out, RubyValue value, float scale);
// An Array of at least 4 numbers, times the scale, not clamped.
bool RubyValueToRectF(Gdiplus::RectF& out, RubyValue value, float scale);

// Append every element of a non-empty Array; false for anything else.
bool RubyArrayToFloatVector(std::vector<float>& out, RubyValue value);
bool RubyArrayToIntVector(std::vector<int>& out, RubyValue value);
bool RubyArrayToStringVector(std::vector<CString>& out, RubyValue value);
// An Array whose first element is a point Array; elements that are not points give (0, 0).
bool RubyArrayToPointVector(std::vector<Gdiplus::PointF>& out, RubyValue value, float scale);
// The same into a new array (freed by the caller with delete[]); answers the count, 0 and null
// for anything else.
int RubyArrayToPointArray(Gdiplus::PointF*& out, RubyValue value, float scale);
// A copy of a String's bytes (freed by the caller with delete[]); 0 and null for anything else.
int RubyStringToBytes(BYTE*& out, RubyValue value);

// A new UTF-8 String of the ANSI text.
RubyValue CStringToRubyString(const CString& text);
// A new binary String of the bytes.
RubyValue BytesToRubyString(const void* bytes, int length);

namespace wb {
// The colour of a name in capitals without separators ("LIGHTGRAY"); false when there is none.
bool LookupColourName(const CString& upperName, DWORD& argb);
}  // namespace wb
