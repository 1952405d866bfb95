/*
 * Edits a byte string with a caret and an anchor, and turns keys and characters into those edits.
 * After SetText the text changes in two places: Replace, which first has Remember keep the old
 * state, and Undo, which swaps that state back. Replace checks neither read-only mode nor its
 * range, so its callers must do both first. m_typing links the steps: it stays set from one typed
 * character to the next, and moves, other edits and Undo clear it.
 */
#include "editor/controls/TextEditModel.h"

#include <algorithm>
#include <cctype>

#include "platform/Clipboard.h"
#include "platform/Window.h"

namespace wb {

namespace {
// Without the cast a byte from 0x80 up could reach isspace as a negative number, which it does not
// accept. Line feeds count as blank too, so word moves cross lines.
bool TextEditModelIsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
}  // namespace

void CTextEditModel::SetText(std::string_view text) {
  m_text.assign(text);
  // A single-line model keeps "ab" of "ab\r\ncd"; a multi-line one takes the text as given,
  // carriage returns included, unlike Paste.
  if (!m_multiLine) {
    const size_t lineBreak = m_text.find_first_of("\r\n");
    if (lineBreak != std::string::npos) m_text.resize(lineBreak);
  }
  m_caret = m_anchor = 0;
  m_canUndo = false;
  m_typing = false;
}

std::string CTextEditModel::GetSelectedText() const {
  return m_text.substr(static_cast<size_t>(GetSelStart()), static_cast<size_t>(GetSelEnd() - GetSelStart()));
}

int CTextEditModel::Clamp(int position) const { return std::clamp(position, 0, GetLength()); }

void CTextEditModel::SetSel(int start, int end) {
  m_typing = false;
  if (start < 0) {
    m_anchor = m_caret;
    return;
  }
  m_anchor = Clamp(start);
  // The ends are not sorted: in a text of 5 bytes or more, SetSel(5, 2) selects 2 to 5 with the
  // caret at 2.
  m_caret = end < 0 ? GetLength() : Clamp(end);
}

void CTextEditModel::MoveCaret(int position, bool extend) {
  // Even a move to the same place ends the run, so the next typed character starts a new undo
  // step.
  m_typing = false;
  m_caret = Clamp(position);
  if (!extend) m_anchor = m_caret;
}

// --- words and lines ---

int CTextEditModel::WordLeft(int position) const {
  // Blanks are skipped before the word: from the end of "ab cd  " the result is 3, the start of
  // "cd".
  int n = Clamp(position);
  while (n > 0 && TextEditModelIsBlank(m_text[n - 1])) --n;
  while (n > 0 && !TextEditModelIsBlank(m_text[n - 1])) --n;
  return n;
}

int CTextEditModel::WordRight(int position) const {
  // The word goes first here and then the blanks, so from 0 in "ab cd" the result is 3, the start
  // of the next word.
  int n = Clamp(position);
  while (n < GetLength() && !TextEditModelIsBlank(m_text[n])) ++n;
  while (n < GetLength() && TextEditModelIsBlank(m_text[n])) ++n;
  return n;
}

int CTextEditModel::LineStart(int position) const {
  const int p = Clamp(position);
  // The search begins one byte before the position, so a caret on a line feed belongs to the line
  // which that feed ends: in "ab\ncd" position 2 gives 0 and position 3 gives 3. At 0 the
  // subtraction would wrap round and search the whole text.
  const size_t found = p == 0 ? std::string::npos : m_text.rfind('\n', static_cast<size_t>(p - 1));
  return found == std::string::npos ? 0 : static_cast<int>(found) + 1;
}

int CTextEditModel::LineEnd(int position) const {
  const size_t found = m_text.find('\n', static_cast<size_t>(Clamp(position)));
  return found == std::string::npos ? GetLength() : static_cast<int>(found);
}

int CTextEditModel::LineOf(int position) const {
  return static_cast<int>(std::count(m_text.begin(), m_text.begin() + Clamp(position), '\n'));
}

// An empty text has one line, and a text that ends in a line feed has an empty last one.
int CTextEditModel::LineCount() const { return LineOf(GetLength()) + 1; }

int CTextEditModel::LineIndex(int line) const {
  int start = 0;
  for (int i = 0; i < line; ++i) {
    const size_t found = m_text.find('\n', static_cast<size_t>(start));
    if (found == std::string::npos) return GetLength();
    start = static_cast<int>(found) + 1;
  }
  return start;
}

// --- changes ---

void CTextEditModel::Remember(bool typing) {
  // With a selection the state is kept even within a run, because the character is about to remove
  // the selected text.
  if (typing && m_typing && !HasSelection()) return;  // the run of typing goes on
  m_undoText = m_text;
  m_undoCaret = m_caret;
  m_undoAnchor = m_anchor;
  m_canUndo = true;
}

void CTextEditModel::Replace(int start, int end, std::string_view text, bool typing) {
  // This must come before the text changes and before m_typing is set, since Remember reads the
  // value the previous change left.
  Remember(typing);
  m_text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), text);
  m_caret = m_anchor = start + static_cast<int>(text.size());
  m_typing = typing;
}

bool CTextEditModel::ReplaceSelection(std::string_view text) {
  if (m_readOnly) return false;
  // A text that starts with a line break is cut to nothing, which then just deletes the selection.
  if (!m_multiLine) text = text.substr(0, std::min(text.find_first_of("\r\n"), text.size()));
  // Stopping here keeps the one undo level from being overwritten by an edit that changes nothing.
  if (text.empty() && !HasSelection()) return false;
  Replace(GetSelStart(), GetSelEnd(), text, false);
  return true;
}

bool CTextEditModel::Undo() {
  if (!CanUndo()) return false;
  std::swap(m_text, m_undoText);
  std::swap(m_caret, m_undoCaret);
  std::swap(m_anchor, m_undoAnchor);
  m_typing = false;
  // The system's edit control selects what the undo put back; the caret stays as it was kept.
  return true;
}

bool CTextEditModel::Copy() const {
  return HasSelection() && SetClipboardText(GetSelectedText());
}

bool CTextEditModel::Cut() {
  // The text goes only once the clipboard has it.
  if (!CanCut() || !Copy()) return false;
  return Clear();
}

bool CTextEditModel::CanPaste() const { return !m_readOnly && HasClipboardText(); }

bool CTextEditModel::Paste() {
  if (m_readOnly) return false;
  std::string text;
  if (!GetClipboardText(text)) return false;
  if (m_multiLine) {
    // Line ends of any kind become line feeds.
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i) {
      // A pair counts as one line end: "a\r\nb\rc" becomes "a\nb\nc".
      if (text[i] == '\r') {
        lines += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        lines += text[i];
      }
    }
    text.swap(lines);
  }
  return ReplaceSelection(text);
}

bool CTextEditModel::Clear() {
  if (!CanClear()) return false;
  Replace(GetSelStart(), GetSelEnd(), {}, false);
  return true;
}

bool CTextEditModel::DeleteWordBefore() {
  if (HasSelection()) return Clear();
  if (m_caret == 0 || m_readOnly) return false;
  const int end = std::min(m_caret, GetLength());
  // Unlike WordLeft this also takes the blanks before the word: with the caret at the end of "ab
  // cd  ", n goes 7, 5, 3, 2 and "ab" is left.
  int n = end;
  while (n > 0 && TextEditModelIsBlank(m_text[n - 1])) --n;
  while (n > 0 && !TextEditModelIsBlank(m_text[n - 1])) --n;
  while (n > 0 && TextEditModelIsBlank(m_text[n - 1])) --n;
  if (n == end) return false;
  Replace(n, end, {}, false);
  return true;
}

// --- keys ---

CTextEditModel::Result CTextEditModel::KeyDown(UINT vk, bool shift, bool ctrl) {
  const auto move = [&](int to) {
    MoveCaret(to, shift);
    return Moved;
  };
  // A command that was refused still answers Moved, so the key counts as handled.
  const auto changed = [](bool done) { return done ? Changed : Moved; };
  switch (vk) {
    case VK_LEFT:
      if (!shift && HasSelection() && !ctrl) return move(GetSelStart());
      // One step past either end is harmless, as MoveCaret clamps it.
      return move(ctrl ? WordLeft(m_caret) : m_caret - 1);
    case VK_RIGHT:
      if (!shift && HasSelection() && !ctrl) return move(GetSelEnd());
      return move(ctrl ? WordRight(m_caret) : m_caret + 1);
    case VK_HOME:
      return move(ctrl || !m_multiLine ? 0 : LineStart(m_caret));
    case VK_END:
      return move(ctrl || !m_multiLine ? GetLength() : LineEnd(m_caret));
    case VK_UP:
    case VK_DOWN: {
      if (!m_multiLine) return NotHandled;
      const int line = LineOf(m_caret) + (vk == VK_UP ? -1 : 1);
      if (line < 0) return move(0);
      if (line >= LineCount()) return move(GetLength());
      const int column = m_caret - LineStart(m_caret);
      const int start = LineIndex(line);
      // A shorter line stops the caret at its end: in "abcd\nxy", Down from 4 gives min(5 + 4, 7)
      // = 7.
      return move(std::min(start + column, LineEnd(start)));
    }
    case VK_DELETE:
      if (shift) return changed(Cut());
      if (HasSelection()) return changed(Clear());
      if (m_readOnly || m_caret >= GetLength()) return Moved;
      Replace(m_caret, m_caret + 1, {}, false);
      return Changed;
    case VK_INSERT:
      if (ctrl) return Copy(), Moved;
      if (shift) return changed(Paste());
      return NotHandled;
    case VK_BACK:
      if (ctrl) return changed(DeleteWordBefore());
      if (HasSelection()) return changed(Clear());
      if (m_readOnly || m_caret == 0) return Moved;
      Replace(m_caret - 1, m_caret, {}, false);
      return Changed;
    default:
      break;
  }
  if (!ctrl) return NotHandled;
  switch (vk) {
    case 'Z': return changed(Undo());
    case 'X': return changed(Cut());
    case 'C': return Copy(), Moved;
    case 'V': return changed(Paste());
    case 'A': return SelectAll(), Moved;
    default: return NotHandled;
  }
}

CTextEditModel::Result CTextEditModel::Char(unsigned ch) {
  if (ch == '\r' || ch == '\n' || ch == '\t') {
    if (!m_multiLine) return NotHandled;
  } else if (ch < 0x20 || ch == 127 || ch > 0xFF) {
    return NotHandled;
  }
  if (m_readOnly) return Moved;
  const char c = ch == '\r' ? '\n' : static_cast<char>(ch);
  // Passing true lets Remember join this character to the run before it.
  Replace(GetSelStart(), GetSelEnd(), std::string_view(&c, 1), true);
  return Changed;
}

}  // namespace wb
