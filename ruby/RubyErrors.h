// The texts of script errors: the pending Ruby exception as "Line N: message" and the cut of
// long message texts.
#pragma once

#include "platform/CString.h"

namespace wb {

// The pending exception of the Ruby thread as the system shows it; the empty text when none is
// pending. `lineOffset` is the number of the evaluated text's line that holds the script's
// first line, plus one (2 for EvalString's text, whose first line is the encoding line; 3 for a
// compiled script). The message is cut at its first line break and stripped of the
// "for #<RubyEdit ...>" part; with a line it starts "Line N: " (N counted from 1); with a method
// name it ends " (in method 'name')". `line` (may be null) receives the zero-based script line,
// or -1.
CString FormatRubyError(int lineOffset, const CString& methodName, int* line);

// Forgets the pending exception.
void ClearRubyError();

// Cuts a text to its first 20000 characters with "\r\n..." appended when it is longer.
CString LimitMessageText(const CString& text);

}  // namespace wb
