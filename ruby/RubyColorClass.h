// The script class Color: one 32-bit ARGB word (opaque black until set), made from any colour
// form a script gives (a Color, an ARGB Integer, [a,] r, g, b, a colour name) and marshalled as
// "alpha:red:green:blue". Ruby thread only.
#pragma once

#include "platform/WinTypes.h"
#include "ruby/RubyValue.h"

namespace wb {
RubyValue DefineColorClass();
// A new Color holding the word.
RubyValue NewRubyColor(DWORD argb);
}  // namespace wb
