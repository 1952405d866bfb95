/*
 * Holds a text as lines without their breaks, each with flag bits, and records edits for undo.
 * InsertText and DeleteText clamp their positions, change the lines through InternalInsert or
 * InternalDelete, then add a record; Undo and Redo replay records through the same two helpers
 * without adding any. m_undoPosition divides the records that can be undone from those that can be
 * redone, and comparing it with m_syncPosition gives the modified flag. At least one line exists
 * after InitNew, which Clamp relies on.
 */
#include "codeedit/CrystalTextBuffer.h"

#include <algorithm>

namespace wb {

namespace {

// The pieces of a text between its line breaks: CR LF, LF CR, a lone CR and a lone LF each count
// as one break.
std::vector<std::string> SplitLines(const char* p, size_t n) {
  // Starts with one piece, so an empty text still gives one line; "a", CR LF, CR LF, "b" gives
  // three, the middle one empty.
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < n; ++i) {
    const char c = p[i];
    if (c == '\r' || c == '\n') {
      const char pair = c == '\r' ? '\n' : '\r';
      if (i + 1 < n && p[i + 1] == pair) ++i;
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

}  // namespace

void CCrystalTextBuffer::InitNew() {
  m_lines.assign(1, Line{});
  m_undo.clear();
  m_undoPosition = 0;
  m_syncPosition = 0;
  m_undoSize = kDefaultUndoSize;
  m_groupOpen = false;
  m_nextBeginsGroup = true;
  m_modified = false;
}

void CCrystalTextBuffer::SetText(const CString& text) {
  InitNew();
  if (!m_readOnly) InternalInsert({0, 0}, std::string(text.GetString(), static_cast<size_t>(text.GetLength())));
  // The insertion above bypasses the undo records but sets the modified flag, so it is cleared
  // again for a freshly loaded text.
  m_modified = false;
}

CString CCrystalTextBuffer::GetText() const { return GetText({0, 0}, End()); }

// Positions are clamped, but a reversed range gives an empty text instead of being swapped. Breaks
// come out as CR LF, whichever kind was inserted.
CString CCrystalTextBuffer::GetText(TextPosition start, TextPosition end) const {
  start = Clamp(start);
  end = Clamp(end);
  if (end < start) return CString();
  std::string out;
  for (int line = start.line; line <= end.line; ++line) {
    const std::string& t = GetLine(line);
    const size_t from = line == start.line ? static_cast<size_t>(start.ch) : 0;
    const size_t to = line == end.line ? static_cast<size_t>(end.ch) : t.size();
    out.append(t, from, to - from);
    if (line != end.line) out += "\r\n";
  }
  return CString(out.c_str(), static_cast<int>(out.size()));
}

TextPosition CCrystalTextBuffer::Clamp(TextPosition p) const {
  p.line = std::clamp(p.line, 0, GetLineCount() - 1);
  p.ch = std::clamp(p.ch, 0, GetLineLength(p.line));
  return p;
}

// Expects a clamped position and returns the one after the new text. Inserting "x", a break and
// "y" at column 2 of "abcd" leaves "abx" and "ycd" and returns column 1 of the next line. The
// split line keeps its flags; added lines start with none.
TextPosition CCrystalTextBuffer::InternalInsert(TextPosition at, const std::string& text) {
  std::vector<std::string> pieces = SplitLines(text.data(), text.size());
  std::string& first = m_lines[static_cast<size_t>(at.line)].text;
  const std::string rest = first.substr(static_cast<size_t>(at.ch));
  first.resize(static_cast<size_t>(at.ch));
  first += pieces[0];
  for (size_t i = 1; i < pieces.size(); ++i)
    m_lines.insert(m_lines.begin() + at.line + static_cast<std::ptrdiff_t>(i), Line{std::move(pieces[i]), 0});
  const int endLine = at.line + static_cast<int>(pieces.size()) - 1;
  // Looked up afresh, since inserting lines may have moved the storage that first refers to. The
  // end is measured before the rest of the split line is put back.
  std::string& last = m_lines[static_cast<size_t>(endLine)].text;
  const TextPosition end{static_cast<int>(last.size()), endLine};
  last += rest;
  m_modified = true;
  return end;
}

// Expects clamped positions in order. The start line survives with its flags and takes over what
// follows the end; the lines after it, up to and including the end line, go with theirs.
void CCrystalTextBuffer::InternalDelete(TextPosition start, TextPosition end) {
  std::string& first = m_lines[static_cast<size_t>(start.line)].text;
  if (start.line == end.line) {
    first.erase(static_cast<size_t>(start.ch), static_cast<size_t>(end.ch - start.ch));
  } else {
    const std::string rest = GetLine(end.line).substr(static_cast<size_t>(end.ch));
    first.resize(static_cast<size_t>(start.ch));
    first += rest;
    m_lines.erase(m_lines.begin() + start.line + 1, m_lines.begin() + end.line + 1);
  }
  m_modified = true;
}

bool CCrystalTextBuffer::InsertText(TextPosition at, const CString& text, int action, TextPosition* end) {
  if (m_readOnly) return false;
  at = Clamp(at);
  const TextPosition after = InternalInsert(at, std::string(text.GetString(), static_cast<size_t>(text.GetLength())));
  if (end) *end = after;
  AddUndoRecord(true, at, after, text, action);
  return true;
}

bool CCrystalTextBuffer::DeleteText(TextPosition start, TextPosition end, int action) {
  if (m_readOnly) return false;
  start = Clamp(start);
  end = Clamp(end);
  if (end < start) std::swap(start, end);
  // Taken before the deletion, because undoing it needs the text back.
  const CString text = GetText(start, end);
  InternalDelete(start, end);
  AddUndoRecord(false, start, end, text, action);
  return true;
}

void CCrystalTextBuffer::AddUndoRecord(bool insert, TextPosition start, TextPosition end, const CString& text,
                                       int action) {
  const bool ownGroup = !m_groupOpen;
  if (ownGroup) BeginUndoGroup(false);
  // What could be redone is gone; a saved text there can no longer be reached.
  m_undo.erase(m_undo.begin() + m_undoPosition, m_undo.end());
  if (m_syncPosition > m_undoPosition) m_syncPosition = -1;
  // At the cap the oldest group goes: the records up to the next one that begins a group. When
  // the group being recorded is the only one, that is every earlier record of it. The saved
  // position moves with the records so that the modified flag stays true to the text.
  if (static_cast<int>(m_undo.size()) >= m_undoSize && !m_undo.empty()) {
    size_t drop = 1;
    while (drop < m_undo.size() && !m_undo[drop].beginsGroup) ++drop;
    m_undo.erase(m_undo.begin(), m_undo.begin() + static_cast<std::ptrdiff_t>(drop));
    // If 2 records are dropped, a saved position of 3 becomes 1 and one of 2 becomes 0; one of 1
    // lay inside the dropped group and becomes -1, out of reach.
    if (m_syncPosition >= 0) m_syncPosition = m_syncPosition >= static_cast<int>(drop) ? m_syncPosition - static_cast<int>(drop) : -1;
  }
  UndoRecord r;
  r.insert = insert;
  r.beginsGroup = m_nextBeginsGroup;
  m_nextBeginsGroup = false;
  r.start = start;
  r.end = end;
  r.action = action;
  r.text = text;
  m_undo.push_back(std::move(r));
  m_undoPosition = static_cast<int>(m_undo.size());
  FollowSyncPosition();
  if (ownGroup) FlushUndoGroup();
}

void CCrystalTextBuffer::BeginUndoGroup(bool merge) {
  m_groupOpen = true;
  // Merging makes the next record continue the group before it, so one undo takes back both. With
  // nothing before it, a new group must begin.
  m_nextBeginsGroup = m_undoPosition == 0 || !merge;
}

void CCrystalTextBuffer::FlushUndoGroup() {
  if (m_undoPosition > 0) {
    m_nextBeginsGroup = true;
    const UndoRecord& last = m_undo[static_cast<size_t>(m_undoPosition - 1)];
    // Closed before the listener is called, so the listener finds no group open.
    m_groupOpen = false;
    if (m_listener) m_listener->OnEditOperation(last.action, last.text);
  }
  m_groupOpen = false;
}

bool CCrystalTextBuffer::Undo(TextPosition* position) {
  if (!CanUndo() || m_readOnly) return false;
  TextPosition caret;
  // Normally ends at the record that began the group. It also ends at position 0, since dropping
  // old records can take away the beginning of a long group.
  while (m_undoPosition > 0) {
    const UndoRecord& r = m_undo[static_cast<size_t>(--m_undoPosition)];
    if (r.insert) {
      InternalDelete(r.start, r.end);
      caret = r.start;
    } else {
      caret = InternalInsert(r.start, std::string(r.text.GetString(), static_cast<size_t>(r.text.GetLength())));
    }
    if (r.beginsGroup) break;
  }
  if (position) *position = caret;
  FollowSyncPosition();
  return true;
}

bool CCrystalTextBuffer::Redo(TextPosition* position) {
  if (!CanRedo() || m_readOnly) return false;
  TextPosition caret;
  // The first record is replayed unconditionally, as it may itself begin a group; the loop then
  // stops before the next one that does.
  do {
    const UndoRecord& r = m_undo[static_cast<size_t>(m_undoPosition++)];
    if (r.insert) {
      caret = InternalInsert(r.start, std::string(r.text.GetString(), static_cast<size_t>(r.text.GetLength())));
    } else {
      InternalDelete(r.start, r.end);
      caret = r.start;
    }
  } while (m_undoPosition < static_cast<int>(m_undo.size()) && !m_undo[static_cast<size_t>(m_undoPosition)].beginsGroup);
  if (position) *position = caret;
  FollowSyncPosition();
  return true;
}

void CCrystalTextBuffer::SetModified(bool modified) {
  m_modified = modified;
  if (!modified) m_syncPosition = m_undoPosition;
}

// A saved position of -1 matches no undo position, so the text stays modified until
// SetModified(false) or InitNew sets a new one.
void CCrystalTextBuffer::FollowSyncPosition() { m_modified = m_undoPosition != m_syncPosition; }

void CCrystalTextBuffer::SetLineFlag(int line, uint32_t mask, bool set, bool exclusive) {
  if (line == -1) {
    line = FindLineWithFlag(mask);
    if (line < 0) return;
    exclusive = false;
  }
  if (line < 0 || line >= GetLineCount()) return;
  uint32_t& flags = m_lines[static_cast<size_t>(line)].flags;
  const uint32_t now = set ? (flags | mask) : (flags & ~mask);
  if (now == flags) return;
  if (set && exclusive) {
    // Searched before the new flag is set, or the search could find the new line itself. Only the
    // first line found loses the flag, which is enough while at most one other line has it.
    const int had = FindLineWithFlag(mask);
    if (had >= 0) m_lines[static_cast<size_t>(had)].flags &= ~mask;
  }
  m_lines[static_cast<size_t>(line)].flags = now;
}

void CCrystalTextBuffer::ClearFlagOnAllLines(uint32_t mask) {
  for (Line& l : m_lines) l.flags &= ~mask;
}

// One bit of the mask is enough for a match; the lowest such line wins.
int CCrystalTextBuffer::FindLineWithFlag(uint32_t mask) const {
  for (int i = 0; i < GetLineCount(); ++i)
    if (m_lines[static_cast<size_t>(i)].flags & mask) return i;
  return -1;
}

int CCrystalTextBuffer::FindNextBookmarkLine(int line) const {
  const int n = GetLineCount();
  if (line < 0 || line >= n) return -1;
  int from = (GetLineFlags(line) & kLineFlagAnyBookmark) ? line + 1 : line;
  for (int i = from; i < n; ++i)
    if (GetLineFlags(i) & kLineFlagAnyBookmark) return i;
  for (int i = 0; i < n; ++i)
    if (GetLineFlags(i) & kLineFlagAnyBookmark) return i;
  return -1;
}

int CCrystalTextBuffer::FindPrevBookmarkLine(int line) const {
  const int n = GetLineCount();
  if (line < 0 || line >= n) return -1;
  int from = (GetLineFlags(line) & kLineFlagAnyBookmark) ? line - 1 : line;
  for (int i = from; i >= 0; --i)
    if (GetLineFlags(i) & kLineFlagAnyBookmark) return i;
  for (int i = n - 1; i >= 0; --i)
    if (GetLineFlags(i) & kLineFlagAnyBookmark) return i;
  return -1;
}

int CCrystalTextBuffer::GetLineFromCharOffset(int offset) const {
  if (offset < 0) return -1;
  int total = 0;
  for (int i = 0; i < GetLineCount(); ++i) {
    total += GetLineLength(i) + 2;
    if (offset < total) return i;
  }
  return offset == total ? GetLineCount() - 1 : -1;
}

TextPosition CCrystalTextBuffer::CharOffsetToPosition(int offset) const {
  if (offset >= 0) {
    for (int i = 0; i < GetLineCount(); ++i) {
      const int length = GetLineLength(i);
      if (offset < length + 2) return {std::min(offset, length), i};
      offset -= length + 2;
    }
  }
  return End();
}

// Column 1 of the second line in "ab", "cd" is 4 + 1 = 5. The column is not checked against the
// line's length, so callers pass one that exists.
int CCrystalTextBuffer::PositionToCharOffset(TextPosition p) const {
  if (p.ch < 0 || p.line < 0) return -1;
  int offset = p.ch;
  for (int i = 0; i < std::min(p.line, GetLineCount()); ++i) offset += GetLineLength(i) + 2;
  return offset;
}

}  // namespace wb
