// The console of a Ruby component: appending with CR LF line ends and cutting to the last lines.
#include "ruby/RubyConsole.h"

namespace wb {

void CRubyConsole::TrimToLines(CString& text, int maxLines) {
  if (maxLines <= 0) {
    text.Empty();
    return;
  }
  const std::string& s = text.str();
  int feeds = 0;
  // With maxLines 2, "a\r\nb\r\nc\r\n" has its third feed from the end after "a", so "b\r\nc\r\n"
  // stays. An unfinished last line comes on top of the maximum.
  for (size_t i = s.size(); i-- > 0;) {
    if (s[i] != '\n') continue;
    if (++feeds == maxLines + 1) {
      // s refers to the text's own string, so the tail is copied out before the assignment
      // replaces it.
      text = CString(s.substr(i + 1));
      return;
    }
  }
}

void CRubyConsole::Write(const CString& text) {
  if (text.IsEmpty()) return;
  std::string lines;
  lines.reserve(static_cast<size_t>(text.GetLength()) + 16);
  for (char ch : text.view()) {
    if (ch == '\r') continue;
    if (ch == '\n') lines += '\r';
    lines += ch;
  }
  // The line ends are converted before locking to keep the lock short. TrimToLines takes no lock
  // itself, since m_lock cannot be taken twice.
  std::lock_guard lock(m_lock);
  m_text += CString(std::move(lines));
  TrimToLines(m_text, m_maxLines);
  m_changed = true;
}

void CRubyConsole::Clear() {
  std::lock_guard lock(m_lock);
  m_text.Empty();
  m_changed = true;
}

void CRubyConsole::SetMaxLines(int maxLines) {
  if (maxLines < 1) maxLines = 0;
  std::lock_guard lock(m_lock);
  // A larger maximum cannot bring back lines already cut.
  if (maxLines < m_maxLines) TrimToLines(m_text, maxLines);
  m_maxLines = maxLines;
  m_changed = true;
}

int CRubyConsole::GetMaxLines() const {
  std::lock_guard lock(m_lock);
  return m_maxLines;
}

CString CRubyConsole::GetText() const {
  std::lock_guard lock(m_lock);
  return m_text;
}

bool CRubyConsole::TakeChanged() {
  std::lock_guard lock(m_lock);
  bool changed = m_changed;
  m_changed = false;
  return changed;
}

}  // namespace wb
