// The text of a code editor: an array of lines (stored without line breaks), each with a 32-bit
// flag word, the undo history of the edits, and the views told what changed.
//
// Text handed out joins lines with CR LF; text taken in breaks at CR LF, LF CR, a lone CR and a
// lone LF. Edits are recorded as undo records; records of one user action form a group, which
// undo and redo take back or put again as a whole. The modified flag follows the undo position:
// the text counts as unmodified exactly when the position is where it was last saved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/CString.h"

namespace wb {

struct TextPosition {
  int ch = 0;    // character within the line
  int line = 0;  // line index
  bool operator==(const TextPosition& o) const { return ch == o.ch && line == o.line; }
  bool operator<(const TextPosition& o) const { return line < o.line || (line == o.line && ch < o.ch); }
  bool operator>(const TextPosition& o) const { return o < *this; }
};

// The user actions that edits are recorded as.
enum EditAction : int {
  kActionPaste = 1,
  kActionDeleteSelection = 2,
  kActionCut = 3,
  kActionTyping = 4,
  kActionBackspace = 5,
  kActionIndent = 6,
  kActionDragDrop = 7,
  kActionReplace = 8,
  kActionDelete = 9,
  kActionAutoIndent = 10,
};

// Line flags: the error mark of the colouring parser and the bookmarks.
constexpr uint32_t kLineFlagError = 0x1;
constexpr uint32_t kLineFlagGroup1 = 0xFF;
constexpr uint32_t kLineFlagBookmarkFirst = 1u << 21;  // numbered bookmark 0; 1..9 above it
constexpr uint32_t kLineFlagAnonymousBookmark = 1u << 31;
constexpr uint32_t kLineFlagAnyBookmark = ~0x1FFFFFu;

// What a buffer tells its view after an edit (the view recolours and repaints).
class ITextBufferListener {
 public:
  virtual ~ITextBufferListener() = default;
  // The text changed by the action with the text of its last record.
  virtual void OnEditOperation(int action, const CString& text) = 0;
};

class CCrystalTextBuffer {
 public:
  static constexpr int kDefaultUndoSize = 1024;

  CCrystalTextBuffer() { InitNew(); }

  // One empty line, nothing to undo, not modified.
  void InitNew();
  // The whole text replaced; nothing to undo, not modified.
  void SetText(const CString& text);
  CString GetText() const;  // lines joined by CR LF, none after the last
  // The text between two positions (the end excluded) joined by CR LF.
  CString GetText(TextPosition start, TextPosition end) const;

  int GetLineCount() const { return static_cast<int>(m_lines.size()); }
  const std::string& GetLine(int line) const { return m_lines[static_cast<size_t>(line)].text; }
  int GetLineLength(int line) const { return static_cast<int>(GetLine(line).size()); }
  TextPosition End() const { return {GetLineLength(GetLineCount() - 1), GetLineCount() - 1}; }
  // Moves a position into the text (the nearest character of the nearest line).
  TextPosition Clamp(TextPosition p) const;

  // Edits at positions inside the text; false when read-only. Each is one undo group unless a
  // group is open. InsertText gives the position after the inserted text.
  bool InsertText(TextPosition at, const CString& text, int action, TextPosition* end = nullptr);
  bool DeleteText(TextPosition start, TextPosition end, int action);

  // Several edits as one user action: the next record begins a new group unless merge is set
  // and there are records to undo.
  void BeginUndoGroup(bool merge = false);
  void FlushUndoGroup();
  bool CanUndo() const { return m_undoPosition > 0; }
  bool CanRedo() const { return m_undoPosition < static_cast<int>(m_undo.size()); }
  // Undo or redo one group; the position is where the caret goes.
  bool Undo(TextPosition* position = nullptr);
  bool Redo(TextPosition* position = nullptr);

  bool IsModified() const { return m_modified; }
  // Marks the text as saved (unmodified) at the current undo position, or as modified.
  void SetModified(bool modified);
  void SetUndoSize(int records) { m_undoSize = records; }
  int GetUndoRecordCount() const { return static_cast<int>(m_undo.size()); }
  void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
  void SetListener(ITextBufferListener* listener) { m_listener = listener; }

  // Line flags.
  uint32_t GetLineFlags(int line) const { return m_lines[static_cast<size_t>(line)].flags; }
  // Sets or clears mask on a line (-1: the first line with any bit of mask); exclusive clears
  // the mask's bits on the line that had them first.
  void SetLineFlag(int line, uint32_t mask, bool set, bool exclusive);
  void ClearFlagOnAllLines(uint32_t mask);
  int FindLineWithFlag(uint32_t mask) const;
  int FindNextBookmarkLine(int line) const;
  int FindPrevBookmarkLine(int line) const;

  // Character offsets into GetText (a line break counts 2).
  int GetLineFromCharOffset(int offset) const;
  TextPosition CharOffsetToPosition(int offset) const;
  int PositionToCharOffset(TextPosition p) const;

 private:
  struct Line {
    std::string text;
    uint32_t flags = 0;
  };
  struct UndoRecord {
    bool insert = false;
    bool beginsGroup = false;
    TextPosition start, end;
    int action = 0;
    CString text;
  };

  TextPosition InternalInsert(TextPosition at, const std::string& text);
  void InternalDelete(TextPosition start, TextPosition end);
  void AddUndoRecord(bool insert, TextPosition start, TextPosition end, const CString& text, int action);
  void FollowSyncPosition();

  std::vector<Line> m_lines;
  std::vector<UndoRecord> m_undo;
  int m_undoPosition = 0;
  int m_syncPosition = 0;  // -1: no undo position gives the saved text any more
  int m_undoSize = kDefaultUndoSize;
  bool m_groupOpen = false;
  bool m_nextBeginsGroup = true;
  bool m_modified = false;
  bool m_readOnly = false;
  ITextBufferListener* m_listener = nullptr;
};

}  // namespace wb
