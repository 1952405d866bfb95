// The text, caret and selection of an edit control, without a window: what a key, a character
// or an Edit-menu command does to them. The in-place edit (CEditStyled) and the code editors
// keep one each and draw it themselves.
//
// Positions are byte offsets into the ANSI text (one byte a character); the selection runs
// between the anchor and the caret, either way round. A single-line model keeps no line feeds:
// a pasted text is cut at its first line break. Undo is one level deep, as the system's edit
// control has it: Undo exchanges the text with the one before the last change (so a second Undo
// redoes), and a run of typed characters counts as one change.
#pragma once

#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace wb {

class CTextEditModel {
 public:
  explicit CTextEditModel(bool multiLine = false) : m_multiLine(multiLine) {}

  // Replaces the text: caret at 0, nothing selected, nothing to undo.
  void SetText(std::string_view text);
  const std::string& GetText() const { return m_text; }
  int GetLength() const { return static_cast<int>(m_text.size()); }
  bool IsMultiLine() const { return m_multiLine; }
  void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
  bool IsReadOnly() const { return m_readOnly; }

  int GetCaret() const { return m_caret; }
  int GetAnchor() const { return m_anchor; }
  int GetSelStart() const { return m_anchor < m_caret ? m_anchor : m_caret; }
  int GetSelEnd() const { return m_anchor < m_caret ? m_caret : m_anchor; }
  bool HasSelection() const { return m_anchor != m_caret; }
  std::string GetSelectedText() const;
  // Selects [start, end) with the caret at end (clamped); end -1 is the end of the text, start
  // -1 removes the selection and leaves the caret where it is.
  void SetSel(int start, int end);
  // Puts the caret at a position; with `extend` the anchor stays, else it follows.
  void MoveCaret(int position, bool extend);

  // What a key or character did.
  enum Result { NotHandled, Moved, Changed };
  // Caret keys (arrows, Home, End; with Shift extending the selection, with Ctrl by words or to
  // the ends of the text), Delete, Backspace (Ctrl+Backspace deletes the word before the caret
  // with the blanks on both sides) and the shortcuts Ctrl+Z, X, C, V, A, Shift+Delete,
  // Ctrl+Insert and Shift+Insert. Return and Tab are characters (Char).
  Result KeyDown(UINT vk, bool shift, bool ctrl);
  // A typed character replaces the selection: printable characters, and in a multi-line model
  // Return (as a line feed) and Tab. Control characters do nothing.
  Result Char(unsigned ch);

  // The Edit menu's commands; each answers whether the text changed (Copy: whether it copied).
  bool Undo();
  bool Cut();
  bool Copy() const;
  bool Paste();
  bool Clear();
  void SelectAll() { SetSel(0, -1); }
  // Ctrl+Backspace: the selection when there is one, else the word before the caret with the
  // whitespace on both sides of it.
  bool DeleteWordBefore();
  // Replaces the selection by a text (cut at its first line break when single-line), as one change.
  bool ReplaceSelection(std::string_view text);

  // The Edit menu's enable rules.
  bool CanUndo() const { return m_canUndo && !m_readOnly; }
  bool CanCut() const { return !m_readOnly && HasSelection(); }
  bool CanCopy() const { return HasSelection(); }
  bool CanPaste() const;
  bool CanClear() const { return CanCut(); }
  bool CanSelectAll() const { return !m_text.empty() && !(GetSelStart() == 0 && GetSelEnd() == GetLength()); }

  // Word and line boundaries around a position.
  int WordLeft(int position) const;
  int WordRight(int position) const;
  int LineStart(int position) const;
  int LineEnd(int position) const;
  // The line (0 first) and the position of its start.
  int LineOf(int position) const;
  int LineCount() const;
  int LineIndex(int line) const;

 private:
  int Clamp(int position) const;
  void Remember(bool typing);
  void Replace(int start, int end, std::string_view text, bool typing);

  std::string m_text;
  int m_caret = 0, m_anchor = 0;
  bool m_multiLine;
  bool m_readOnly = false;
  // The one level of undo: the text and selection before the last change.
  std::string m_undoText;
  int m_undoCaret = 0, m_undoAnchor = 0;
  bool m_canUndo = false;
  // The last change was typing that ended at the caret: the next character joins it.
  bool m_typing = false;
};

}  // namespace wb
