// CRubyConsole: the console of a Ruby component, where everything its script writes to
// `$stdout` lands (the ConsoleOut object of the prelude). It keeps the text with CR LF line ends,
// at most its maximum number of lines (10 unless the script says otherwise), and a changed flag
// that tells the editor to show it again. The Ruby thread writes, the UI thread reads: every
// operation takes the console's own lock.
#pragma once

#include <mutex>

#include "platform/CString.h"

namespace wb {

class CRubyConsole {
 public:
  static constexpr int kDefaultMaxLines = 10;

  // Appends the text: carriage returns are dropped and every line feed becomes CR LF; then the
  // text is cut to the maximum number of lines. An empty text changes nothing.
  void Write(const CString& text);
  void Clear();
  // Values below 1 become 0 (a console that keeps nothing); a smaller maximum cuts at once.
  void SetMaxLines(int maxLines);
  int GetMaxLines() const;
  CString GetText() const;
  // Answers whether the console changed since the last call, and clears the flag.
  bool TakeChanged();

  // Cuts the text to its last `maxLines` lines: counting line feeds from the end, everything up
  // to and including line feed number maxLines + 1 goes; with fewer nothing goes; a maximum of
  // 0 or less empties the text.
  static void TrimToLines(CString& text, int maxLines);

 private:
  mutable std::mutex m_lock;
  CString m_text;
  int m_maxLines = kDefaultMaxLines;
  bool m_changed = false;
};

}  // namespace wb
