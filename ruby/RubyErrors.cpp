// Script error texts.
#include "ruby/RubyErrors.h"

#include <cstdlib>

#include "util/StringUtils.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyApi.h"

namespace wb {

namespace {

constexpr int kMessageLimit = 20000;

// Removes the "eval:" prefix and answers the line number at the start of what follows, less the
// offset.
int TakeEvalLine(CString& text, int lineOffset) {
  // The 5 is the length of "eval:"; both calls below test for that prefix first.
  text = text.Mid(5);
  // strtol stops at the colon after the number: with offset 2, "4:in ..." gives 2, the zero-based
  // script line.
  return static_cast<int>(std::strtol(text.GetString(), nullptr, 10)) - lineOffset;
}

}  // namespace

// Only reads the pending exception, which stays pending until ClearRubyError is called.
CString FormatRubyError(int lineOffset, const CString& methodName, int* line) {
  if (line) *line = -1;
  VALUE error = rb_errinfo();
  if (NIL_P(error)) return CString();
  CString message = RubyValueToString(error);
  VALUE backtrace = rb_funcall(error, rb_intern("backtrace"), 0);
  VALUE where = (RB_TYPE_P(backtrace, T_ARRAY) && RARRAY_LEN(backtrace) > 0) ? rb_ary_entry(backtrace, 0) : backtrace;
  CString location = RubyValueToString(where);

  int errorLine = -1;
  if (StartsWith(location, "eval:")) errorLine = TakeEvalLine(location, lineOffset);
  if (StartsWith(message, "eval:")) {
    CString rest = message;
    const int messageLine = TakeEvalLine(rest, lineOffset);
    // The backtrace's line wins; the number in the message serves only when the backtrace gave
    // none.
    if (errorLine < 0) errorLine = messageLine;
    const int colon = rest.Find(':');
    // Skips the colon and the space after it: "7: unexpected end" becomes "unexpected end".
    message = colon >= 0 ? rest.Mid(colon + 2) : CString();
  }
  const int lineBreak = message.FindOneOf("\r\n");
  if (lineBreak >= 0) message.Truncate(lineBreak);
  const int object = message.Find("for #<RubyEdit");
  if (object >= 0) {
    const int end = message.Find('>', object);
    // Without a closing '>' everything from "for" onwards goes.
    message.Delete(object, (end >= 0 ? end + 1 : message.GetLength()) - object);
  }
  message.TrimRight(">^");
  message.Trim();
  if (errorLine >= 0) {
    CString numbered;
    numbered.Format("Line %d: ", errorLine + 1);
    message = numbered + message;
  }
  if (!methodName.IsEmpty()) message.AppendFormat(" (in method '%s')", methodName.GetString());
  if (line) *line = errorLine;
  return message;
}

void ClearRubyError() { rb_set_errinfo(Qnil); }

CString LimitMessageText(const CString& text) {
  if (text.GetLength() <= kMessageLimit) return text;
  // The mark comes on top of the limit, so a cut text has 20005 characters.
  return text.Left(kMessageLimit) + "\r\n...";
}

}  // namespace wb
