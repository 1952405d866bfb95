#include "codeedit/MultiLineEditor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>

#include "look/DrawingHelpers.h"
#include "editor/controls/EditAutoClose.h"
#include "platform/ChildProcess.h"
#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "platform/DragDrop.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/gdiplus/Gdiplus.h"
#include "util/Folders.h"
#include "util/RegistryAccess.h"
#include "util/StringUtils.h"

namespace wb {

namespace {

using Gdiplus::ARGB;
using Gdiplus::RectF;

// The font's em size in a cell of the line height: the cell holds the letters' ascent and descent.
constexpr float kEmPerCell = 0.85f;
constexpr uint32_t kWarningFlags = 0xFF00;
constexpr uint32_t kInfoFlags = 0x1F0000;
constexpr uint32_t kNumberedBookmarks = 0x7FE00000;

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

TextPosition First(TextPosition a, TextPosition b) { return b < a ? b : a; }
TextPosition Last(TextPosition a, TextPosition b) { return a < b ? b : a; }

// The editor whose window has the focus, and whether it watches the button presses.
CMultiLineEditor* g_active = nullptr;
bool g_watching = false;

ARGB Blend(ARGB base, ARGB over) { return LerpArgb(base, over, static_cast<float>(over >> 24) / 255.0f); }

void MultiLineEditorFillRect(Gdiplus::Graphics* g, ARGB colour, const RectF& r) {
  Gdiplus::SolidBrush brush(colour);
  g->FillRectangle(&brush, r);
}

void DrawCells(Gdiplus::Graphics* g, const std::string& text, const Gdiplus::Font& font, ARGB colour, float x, float y) {
  if (text.empty()) return;
  const std::u16string wide = Gdiplus::AnsiToWide(text.c_str(), static_cast<int>(text.size()));
  Gdiplus::SolidBrush brush(colour);
  Gdiplus::StringFormat format;
  g->DrawString(wide.c_str(), static_cast<INT>(wide.size()), &font, Gdiplus::PointF(x, y), &format, &brush);
}

}  // namespace

// Texts dragged from other programs: the mark shows where they go while over the editor, and the
// drop puts them there.
class CMultiLineEditor::CTextDropTarget : public CDropTarget {
 public:
  explicit CTextDropTarget(CMultiLineEditor& editor) : m_editor(editor) {}

 protected:
  DWORD OnDragEnter(const CDragData& data, DWORD keyState, POINT client) override { return OnDragOver(data, keyState, client); }
  DWORD OnDragOver(const CDragData& data, DWORD keyState, POINT client) override {
    m_editor.ShowDropMark(client, data.offersText);
    if (!data.offersText) return DROPEFFECT_NONE;
    return (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  }
  void OnDragLeave() override { m_editor.ShowDropMark(POINT{0, 0}, false); }
  bool OnDrop(const CDragData& data, DWORD, POINT client) override {
    m_editor.ShowDropMark(POINT{0, 0}, false);
    // The text comes as UTF-8; the editor holds ANSI text.
    std::u16string wide;
    std::string ansi;
    if (data.text.empty() || DecodeCodePage(CP_UTF8, data.text, wide) != 0 || EncodeCodePage(CP_ACP, wide, ansi) != 0)
      return false;
    m_editor.DropText(CString(ansi.c_str()), m_editor.PositionAt(client), false);
    return true;
  }

 private:
  CMultiLineEditor& m_editor;
};

CMultiLineEditor::CMultiLineEditor(IMultiLineEditorOwner* owner) : m_owner(owner) {
  m_buffer.SetListener(this);
  m_lines.reserve(1024);
  CopyInstalledSnippetsOnce();
}

CMultiLineEditor::~CMultiLineEditor() {
  m_closing = true;
  if (g_active == this) g_active = nullptr;
  if (!g_active && g_watching) {
    RemovePreDispatchHook(&CMultiLineEditor::WatchPresses);
    g_watching = false;
  }
  DestroyWindow();
}

CMultiLineEditor* CMultiLineEditor::GetActive() { return g_active; }

// --- the text and its state ------------------------------------------------------------------

void CMultiLineEditor::SetText(const CString& text) {
  m_buffer.SetText(text);
  // A new text (and so each editing) starts typing in insert mode.
  m_overwrite = false;
  m_cursor = m_anchor = m_buffer.Clamp(m_cursor);
  m_topLine = std::min(m_topLine, m_buffer.GetLineCount() - 1);
}

void CMultiLineEditor::SaveState(CMultiLineStateData& state) const {
  state.m_text = GetText();
  state.m_lineFlags.clear();
  for (int i = 0; i < m_buffer.GetLineCount(); ++i)
    if (const uint32_t flags = m_buffer.GetLineFlags(i)) state.m_lineFlags[i] = static_cast<int>(flags);
  state.m_topLine = m_topLine;
}

void CMultiLineEditor::RestoreState(const CMultiLineStateData& state) {
  SetText(state.m_text);
  m_buffer.ClearFlagOnAllLines(~0u);
  for (const auto& [line, flags] : state.m_lineFlags)
    if (line >= 0 && line < m_buffer.GetLineCount()) m_buffer.SetLineFlag(line, static_cast<uint32_t>(flags), true, false);
  ScrollToLine(state.m_topLine);
  SaveState(m_startState);
}

void CMultiLineEditor::Recolour() {
  ++m_colourings;
  m_lines.clear();
  if (!m_owner) return;
  int errorLine = -1;
  m_owner->ParseText(GetText(), m_lines, errorLine);
  m_buffer.ClearFlagOnAllLines(kLineFlagGroup1);
  if (errorLine >= 0 && errorLine < m_buffer.GetLineCount()) m_buffer.SetLineFlag(errorLine, kLineFlagError, true, true);
}

// --- the view --------------------------------------------------------------------------------

void CMultiLineEditor::SetZoom(float zoom) {
  m_zoom = zoom;
  // The cells are measured now, so that a click finds its character before the first paint.
  Gdiplus::Bitmap cell(1, 1);
  Gdiplus::Graphics g(&cell);
  Measure(&g, Gdiplus::RectF(0, 0, 0, 0));
}

void CMultiLineEditor::ScrollToLine(int line) { m_topLine = std::max(0, std::min(line, m_buffer.GetLineCount() - 1)); }

void CMultiLineEditor::ScrollToChar(int offset) { m_offsetChar = std::max(0, std::min(offset, GetLongestLine() - 1)); }

int CMultiLineEditor::GetLongestLine() const {
  int longest = 0;
  for (int i = 0; i < m_buffer.GetLineCount(); ++i) longest = std::max(longest, VisualColumn(i, m_buffer.GetLineLength(i)));
  return longest;
}

ARGB CMultiLineEditor::Colour(int index, bool background) const {
  if (index < 0 || index > 15) return 0xFFFF0000;
  return m_owner ? m_owner->GetEditorColour(index, background) : (background ? 0xFFFFFFFF : 0xFF000000);
}

int CMultiLineEditor::VisualColumn(int line, int index) const {
  const std::string& t = m_buffer.GetLine(line);
  int column = 0;
  for (int i = 0; i < index && i < static_cast<int>(t.size()); ++i)
    column = t[static_cast<size_t>(i)] == '\t' ? (column / m_tabSize + 1) * m_tabSize : column + 1;
  return column;
}

int CMultiLineEditor::CharIndexForColumn(int line, int column) const {
  if (column <= 0) return 0;
  const std::string& t = m_buffer.GetLine(line);
  int at = 0;
  for (int i = 0; i < static_cast<int>(t.size()); ++i) {
    const int next = t[static_cast<size_t>(i)] == '\t' ? (at / m_tabSize + 1) * m_tabSize : at + 1;
    if (next >= column) return next - column >= m_tabSize / 2 && next - at > 1 ? i : i + 1;
    at = next;
  }
  return static_cast<int>(t.size());
}

TextPosition CMultiLineEditor::WordLeft(TextPosition p) const {
  const std::string& t = m_buffer.GetLine(p.line);
  while (p.ch > 0 && IsWordChar(t[static_cast<size_t>(p.ch - 1)])) --p.ch;
  return p;
}

// Ctrl+Left: over the blanks before the caret, then over the word (or one other character).
TextPosition CMultiLineEditor::PrevWordStart(TextPosition p) const {
  const std::string& t = m_buffer.GetLine(p.line);
  while (p.ch > 0 && (t[static_cast<size_t>(p.ch - 1)] == ' ' || t[static_cast<size_t>(p.ch - 1)] == '\t')) --p.ch;
  if (p.ch > 0 && !IsWordChar(t[static_cast<size_t>(p.ch - 1)])) return {p.ch - 1, p.line};
  return WordLeft(p);
}

TextPosition CMultiLineEditor::WordRight(TextPosition p) const {
  const std::string& t = m_buffer.GetLine(p.line);
  while (p.ch < static_cast<int>(t.size()) && IsWordChar(t[static_cast<size_t>(p.ch)])) ++p.ch;
  return p;
}

// The view's own ranges (the selection, or the word at the caret while editing) with the
// owner's token kinds laid over them.
CTextColourRanges CMultiLineEditor::LineRanges(int line) const {
  CTextColourRanges ranges;
  const int length = m_buffer.GetLineLength(line);
  if (length == 0) return ranges;
  TextPosition from = First(m_cursor, m_anchor);
  TextPosition to = Last(m_cursor, m_anchor);
  int background = 4;
  if (!HasSelection()) {
    background = 3;
    from = WordLeft(m_cursor);
    to = WordRight(m_cursor);
    if (!IsEditing()) from = to;
  }
  if (!(from == to) && line >= from.line && line <= to.line) {
    const int a = line == from.line ? from.ch : 0;
    const int b = line == to.line ? to.ch : length;
    if (b > a) ranges.Add({a, b - 1, -1, background});
  }
  // The other occurrences of a range within one line: the identifier as a whole word, a
  // selection as plain text; a match over the range itself is left out.
  if (!(from == to) && from.line == to.line) {
    const std::string& t = m_buffer.GetLine(line);
    const std::string pattern = m_buffer.GetLine(from.line).substr(static_cast<size_t>(from.ch), static_cast<size_t>(to.ch - from.ch));
    const int n = static_cast<int>(pattern.size());
    for (int at = 0; at + n <= length;) {
      const int found = FindFirstInString(t.substr(static_cast<size_t>(at)), pattern, !HasSelection());
      if (found < 0) break;
      const int start = at + found;
      if (line == from.line && start < to.ch && start + n > from.ch) {
        at = std::max(start + n, to.ch);
        continue;
      }
      ranges.Add({start, start + n - 1, -1, 5});
      at = start + n;
    }
  }
  ranges.Normalize(length);
  if (line < static_cast<int>(m_lines.size())) ranges.MergeAll(m_lines[static_cast<size_t>(line)], CTextColourRanges::kMergeKinds);
  return ranges;
}

float CMultiLineEditor::MarginWidth() const {
  const float w = std::floor(m_charWidth);
  if (!m_lineNumbers) return std::floor(w / 2);
  int digits = 0;
  for (int n = m_buffer.GetLineCount(); n > 0; n /= 10) ++digits;
  return std::floor(w / 2) + w * static_cast<float>(std::max(digits, 2) + 1);
}

void CMultiLineEditor::Measure(Gdiplus::Graphics* g, const RectF& rect) {
  m_lineHeight = std::max(1.0f, std::round(2 * m_zoom));
  const Gdiplus::Font font(u"Courier New", m_lineHeight * kEmPerCell, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  RectF bounds;
  Gdiplus::StringFormat format;
  g->MeasureString(u"XXXXXXXXXX", 10, &font, RectF(0, 0, 10000, 1000), &format, &bounds);
  m_charWidth = std::max(1.0f, bounds.Width / 10);
  if (rect.Width <= 0) return;
  Layout(rect.Width, rect.Height);
}

void CMultiLineEditor::Layout(float width, float height) {
  m_lineNumbers = width > 40 * m_zoom && height > 2 * m_zoom;
  m_screenChars = std::max(1, static_cast<int>((width - MarginWidth() - (IsEditing() ? kScrollBarWidth : 0)) / m_charWidth));
  // The horizontal bar takes the bottom rows; with every line fitting the text starts at column 0.
  const bool tooLong = IsEditing() && GetLongestLine() > m_screenChars, horz = tooLong && height > 36;
  m_screenLines = std::max(1, static_cast<int>((height - (horz ? kScrollBarWidth : 0)) / m_lineHeight));
  if (IsEditing() && !tooLong) m_offsetChar = 0;
}

bool CMultiLineEditor::Draw(Gdiplus::Graphics* g, const RectF& rect) {
  if (!g || rect.Width <= 0 || rect.Height <= 0) return false;
  Measure(g, rect);
  const Gdiplus::Font font(u"Courier New", m_lineHeight * kEmPerCell, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  const Gdiplus::Font markerFont(u"Arial", m_lineHeight * 0.72f, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
  const bool active = IsEditing();
  const float margin = MarginWidth();
  const float w = m_charWidth;
  g->SetClip(rect);
  for (int row = 0; row * m_lineHeight < rect.Height; ++row) {
    const int line = m_topLine + row;
    const bool exists = line < m_buffer.GetLineCount();
    const uint32_t flags = exists ? m_buffer.GetLineFlags(line) : 0;
    // The line's colours from its flags.
    int lineClass = -1;
    if (flags & kLineFlagGroup1) lineClass = 11;
    else if (flags & kWarningFlags) lineClass = 12;
    else if (flags & kInfoFlags) lineClass = 13;
    else if (flags & kLineFlagAnonymousBookmark) lineClass = 14;
    else if (flags & kNumberedBookmarks) lineClass = 15;
    ARGB background = lineClass >= 0 ? Colour(lineClass, true) : 0x00FFFFFF;
    ARGB text = lineClass >= 0 ? Colour(lineClass, false) : 0x00FFFFFF;
    if ((background >> 24) == 0) background = active && line == m_cursor.line ? Colour(10, true) : Colour(0, true);
    if ((text >> 24) == 0) text = Colour(0, false);
    const float top = rect.Y + static_cast<float>(row) * m_lineHeight;
    MultiLineEditorFillRect(g, background, RectF(rect.X, top, rect.Width, m_lineHeight));
    // The margin: line numbers, or a marker on an error line.
    if (m_lineNumbers) {
      const RectF cell(rect.X, top, margin - w, m_lineHeight);
      MultiLineEditorFillRect(g, Colour(1, true), cell);
      Gdiplus::Pen separator(Colour(2, false), 1);
      g->DrawLine(&separator, cell.GetRight(), top, cell.GetRight(), top + m_lineHeight);
      // The marker, the later rule winning: a bookmark (its digit, none for the anonymous one),
      // info, warning, error.
      int marker = -1;
      CString mark;
      if (flags & kLineFlagAnyBookmark) {
        marker = 6;
        if (!(flags & kLineFlagAnonymousBookmark))
          for (int n = 0; n < 10; ++n)
            if (flags & (kLineFlagBookmarkFirst << n)) {
              mark = CString(std::to_string(n).c_str());
              break;
            }
      }
      if (flags & kInfoFlags) marker = 7, mark = "?";
      if (flags & kWarningFlags) marker = 8, mark = "?";
      if (flags & kLineFlagGroup1) marker = 9, mark = "!";
      if (marker >= 0) {
        const float d = m_lineHeight * 0.9f;
        const RectF circle(cell.GetRight() - std::floor(w / 4) - d, top, d, d);
        Gdiplus::SolidBrush fill(Colour(marker, true));
        g->FillEllipse(&fill, circle);
        if (!mark.IsEmpty())
          DrawTextInRect(g, RectF(circle.X + 0.04f * d, circle.Y + 0.12f * d, d, d), mark, &markerFont, Colour(marker, false),
                         Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter, false);
      } else {
        int digits = 0;
        for (int n = m_buffer.GetLineCount(); n > 0; n /= 10) ++digits;
        // Zero-padded to the digits of the line count ("001" to "150").
        std::string number = std::to_string(line + 1);
        if (static_cast<int>(number.size()) < std::max(digits, 2))
          number.insert(0, static_cast<size_t>(std::max(digits, 2)) - number.size(), '0');
        const float x = cell.GetRight() - std::floor(w / 4) - w * static_cast<float>(number.size());
        DrawCells(g, number, font, Colour(1, false), x, top);
      }
    }
    if (!exists) continue;
    // The runs of the line.
    // The text right of the margin, shifted by the columns scrolled off.
    const float shift = w * static_cast<float>(m_offsetChar);
    g->SetClip(RectF(rect.X + margin, top, std::max(0.0f, rect.Width - margin), m_lineHeight));
    float x = rect.X + margin - shift;
    const CTextColourRanges ranges = LineRanges(line);
    const std::string& t = m_buffer.GetLine(line);
    for (const CTextColourRange& r : ranges.GetRanges()) {
      const int n = std::min(r.end - r.start + 1, static_cast<int>(t.size()) - r.start);
      if (n < 0) break;
      ARGB runBack = background, runText = text;
      if (r.kind >= 0 && m_owner) {
        runBack = Blend(runBack, m_owner->GetTokenColour(r.kind, true));
        runText = Blend(runText, m_owner->GetTokenColour(r.kind, false));
      }
      if (r.background >= 0) {
        runBack = Blend(runBack, Colour(r.background, true));
        runText = Blend(runText, Colour(r.background, false));
      }
      std::string cells;
      int column = VisualColumn(line, r.start);
      for (int i = r.start; i < r.start + n; ++i) {
        if (t[static_cast<size_t>(i)] == '\t') {
          const int next = (column / m_tabSize + 1) * m_tabSize;
          cells.append(static_cast<size_t>(next - column), ' ');
          column = next;
        } else {
          cells += t[static_cast<size_t>(i)];
          ++column;
        }
      }
      const float width = w * static_cast<float>(cells.size());
      if (runBack != background) MultiLineEditorFillRect(g, runBack, RectF(x, top, width, m_lineHeight));
      DrawCells(g, cells, font, runText, x, top);
      x += width;
    }
    // The drop mark of a drag over the editor.
    if (m_showDrop && line == m_dropAt.line) {
      const float dx = rect.X + margin - shift + w * static_cast<float>(VisualColumn(line, m_dropAt.ch));
      MultiLineEditorFillRect(g, Colour(0, false), RectF(dx - 1, top, 2, m_lineHeight));
    }
    // The caret.
    if (active && line == m_cursor.line && VisualColumn(line, m_cursor.ch) >= m_offsetChar) {
      const float cx = rect.X + margin - shift + w * static_cast<float>(VisualColumn(line, m_cursor.ch));
      MultiLineEditorFillRect(g, Colour(0, false), RectF(cx, top, std::max(1.0f, std::round(m_zoom / 4)), m_lineHeight));
    }
    g->SetClip(rect);
  }
  // The scroll bars over the right and bottom edges: the tracks in the margin's colours (the
  // corner between them too), the thumbs in its text's.
  const bool vert = HasScrollBar(), horz = HasHorzScrollBar();
  const float bar = kScrollBarWidth;
  if (vert) {
    const RECT thumb = GetScrollThumb();
    MultiLineEditorFillRect(g, Colour(1, true), RectF(rect.GetRight() - bar, rect.Y, bar, rect.Height));
    MultiLineEditorFillRect(g, Colour(1, false), RectF(rect.GetRight() - bar + 2, rect.Y + static_cast<float>(thumb.top) + 1, bar - 4,
                                        static_cast<float>(thumb.bottom - thumb.top) - 2));
  }
  if (horz) {
    const RECT thumb = GetHorzScrollThumb();
    MultiLineEditorFillRect(g, Colour(1, true), RectF(rect.X, rect.GetBottom() - bar, rect.Width - (vert ? bar : 0), bar));
    MultiLineEditorFillRect(g, Colour(1, false), RectF(rect.X + static_cast<float>(thumb.left) + 1, rect.GetBottom() - bar + 2,
                                        static_cast<float>(thumb.right - thumb.left) - 2, bar - 4));
  }
  g->ResetClip();
  return m_topLine + m_screenLines < m_buffer.GetLineCount();
}

// --- caret, selection and editing ------------------------------------------------------------

void CMultiLineEditor::SetCursor(TextPosition p, bool extend) {
  m_cursor = m_buffer.Clamp(p);
  if (!extend) m_anchor = m_cursor;
  EnsureCursorVisible();
}

void CMultiLineEditor::EnsureCursorVisible() {
  if (m_cursor.line < m_topLine) m_topLine = m_cursor.line;
  if (m_cursor.line >= m_topLine + m_screenLines) m_topLine = m_cursor.line - m_screenLines + 1;
  // Sideways only in the window: the code view in the schematic always starts at column 0.
  if (!IsEditing()) return;
  const int column = VisualColumn(m_cursor.line, m_cursor.ch);
  if (m_offsetChar + m_screenChars < column) m_offsetChar = column - m_screenChars;
  if (column < m_offsetChar) m_offsetChar = column;
}

void CMultiLineEditor::ReplaceSelection(const CString& text, int action, bool mergeUndo) {
  m_buffer.BeginUndoGroup(mergeUndo);
  if (HasSelection()) {
    const TextPosition from = First(m_cursor, m_anchor);
    const TextPosition to = Last(m_cursor, m_anchor);
    m_buffer.DeleteText(from, to, action);
    m_cursor = m_anchor = from;
  }
  TextPosition end = m_cursor;
  if (text.GetLength() > 0) m_buffer.InsertText(m_cursor, text, action, &end);
  m_cursor = m_anchor = end;
  m_buffer.FlushUndoGroup();
  EnsureCursorVisible();
}

void CMultiLineEditor::OnCharacter(unsigned char c) {
  if (c < 0x20 && c != '\t') return;
  if (c == 127) return;
  // Overwriting takes the character after the caret with it (never the line break).
  if (m_overwrite && !HasSelection() && m_cursor.ch < m_buffer.GetLineLength(m_cursor.line)) m_anchor.ch = m_cursor.ch + 1;
  // A typed character joins the undo group of the edit before it unless it is a space (or a
  // tab), so that a word typed character by character undoes in one step: "ab cd" undoes " cd"
  // and then "ab".
  ReplaceSelection(CString(std::string(1, static_cast<char>(c))), kActionTyping, c != ' ' && c != '\t');
}

void CMultiLineEditor::Tab() {
  if (HasSelection() && m_cursor.line != m_anchor.line) return IndentBlock(true);
  const std::string& t = m_buffer.GetLine(m_cursor.line);
  const int length = static_cast<int>(t.size());
  if (m_overwrite && m_cursor.ch < length) {
    // Overwriting, Tab changes nothing: the caret goes on to the next tab stop, but not past a
    // tab or the line's end.
    int ch = m_cursor.ch;
    for (int n = m_tabSize - VisualColumn(m_cursor.line, ch) % m_tabSize; n > 0 && ch < length; --n)
      if (t[static_cast<size_t>(ch++)] == '\t') break;
    SetCursor({ch, m_cursor.line}, false);
    return;
  }
  ReplaceSelection(CString("\t"), kActionTyping);
}

void CMultiLineEditor::Untab() {
  if (HasSelection() && m_cursor.line != m_anchor.line) return IndentBlock(false);
  // Within a line Shift+Tab only moves the caret back to the tab stop before it.
  if (m_cursor.ch == 0) return;
  const int column = VisualColumn(m_cursor.line, m_cursor.ch);
  int target = column / m_tabSize * m_tabSize;
  if (target == column) target -= m_tabSize;
  int ch = 0;
  while (VisualColumn(m_cursor.line, ch) < target) ++ch;
  SetCursor({ch, m_cursor.line}, false);
}

void CMultiLineEditor::IndentBlock(bool in) {
  const TextPosition from = First(m_cursor, m_anchor), to = Last(m_cursor, m_anchor);
  // A selection that ends at the start of a line leaves that line alone.
  const int last = to.ch == 0 ? to.line - 1 : to.line;
  m_buffer.BeginUndoGroup(false);
  for (int line = from.line; line <= last; ++line) {
    if (in) {
      m_buffer.InsertText({0, line}, CString("\t"), kActionIndent);
      continue;
    }
    // A tab, up to a tab's width of spaces, or fewer spaces and the tab after them.
    const std::string& t = m_buffer.GetLine(line);
    const int length = static_cast<int>(t.size());
    int n = 0;
    while (n < m_tabSize && n < length && t[static_cast<size_t>(n)] == ' ') ++n;
    if (n < m_tabSize && n < length && t[static_cast<size_t>(n)] == '\t') ++n;
    if (n > 0) m_buffer.DeleteText({0, line}, {n, line}, kActionIndent);
  }
  m_buffer.FlushUndoGroup();
  // The block stays selected as whole lines, so that the next Tab takes the same lines.
  m_anchor = {0, from.line};
  m_cursor = last + 1 < m_buffer.GetLineCount() ? TextPosition{0, last + 1} : m_buffer.End();
  EnsureCursorVisible();
}

void CMultiLineEditor::DeleteLine() {
  // The caret's line with the line break after it; the last line keeps its (then empty) place.
  const int line = m_cursor.line;
  m_anchor = {0, line};
  m_cursor = line + 1 < m_buffer.GetLineCount() ? TextPosition{0, line + 1} : TextPosition{m_buffer.GetLineLength(line), line};
  if (HasSelection()) ReplaceSelection(CString(), kActionDelete);
}

bool CMultiLineEditor::OnKey(UINT vk, bool ctrl, bool shift) {
  // A key ends a mouse selection: the mouse no longer moves the caret it placed.
  StopSelecting();
  TextPosition p = m_cursor;
  const int last = m_buffer.GetLineCount() - 1;
  switch (vk) {
    case VK_LEFT:
      if (HasSelection() && !shift) {
        p = First(m_cursor, m_anchor);
      } else if (p.ch > 0) {
        p.ch = ctrl ? PrevWordStart(p).ch : p.ch - 1;
      } else if (p.line > 0) {
        p = {m_buffer.GetLineLength(p.line - 1), p.line - 1};
      }
      break;
    case VK_RIGHT:
      if (HasSelection() && !shift) {
        p = Last(m_cursor, m_anchor);
      } else if (p.ch < m_buffer.GetLineLength(p.line)) {
        p.ch = ctrl ? WordRight({p.ch + 1, p.line}).ch : p.ch + 1;
      } else if (p.line < last) {
        p = {0, p.line + 1};
      }
      break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      const int by = vk == VK_UP ? -1 : vk == VK_DOWN ? 1 : vk == VK_PRIOR ? -m_screenLines : m_screenLines;
      const int column = VisualColumn(p.line, p.ch);
      p.line = std::max(0, std::min(last, p.line + by));
      p.ch = CharIndexForColumn(p.line, column);
      if (vk == VK_PRIOR || vk == VK_NEXT) m_topLine = std::max(0, std::min(last, m_topLine + by));
      break;
    }
    case VK_HOME:
      p = ctrl ? TextPosition{0, 0} : TextPosition{0, p.line};
      break;
    case VK_END:
      p = ctrl ? m_buffer.End() : TextPosition{m_buffer.GetLineLength(p.line), p.line};
      break;
    case VK_RETURN:
      // Overwriting, Return goes to the start of the next line; only the last line breaks.
      if (m_overwrite && p.line < last) {
        SetCursor({0, p.line + 1}, false);
        return true;
      }
      // The indent of the new line follows as an edit of its own (OnEditOperation).
      ReplaceSelection(CString("\r\n"), kActionTyping);
      return true;
    case VK_TAB:
      if (ctrl) return false;
      if (shift) Untab();
      else Tab();
      return true;
    case VK_INSERT:
      // Ctrl+Insert copies, Shift+Insert pastes.
      if (ctrl) return Copy(), true;
      if (shift) return Paste(), true;
      m_overwrite = !m_overwrite;
      return true;
    case VK_F1 + 1: {  // F2: bookmarks
      const int line = m_cursor.line;
      if (ctrl && shift) {
        m_buffer.ClearFlagOnAllLines(kLineFlagAnyBookmark);
      } else if (ctrl) {
        ToggleBookmark(line);
      } else {
        const int to = shift ? m_buffer.FindPrevBookmarkLine(line) : m_buffer.FindNextBookmarkLine(line);
        if (to >= 0 && to != line) SetCursor({0, to}, false);
      }
      return true;
    }
    case VK_BACK:
    case VK_DELETE:
      if (vk == VK_DELETE && shift && !ctrl) return Cut(), true;
      if (!HasSelection()) {
        const bool back = vk == VK_BACK;
        TextPosition other = m_cursor;
        if (back) {
          if (other.ch > 0) other.ch = ctrl ? PrevWordStart(other).ch : other.ch - 1;
          else if (other.line > 0) other = {m_buffer.GetLineLength(other.line - 1), other.line - 1};
        } else {
          if (other.ch < m_buffer.GetLineLength(other.line)) other.ch = ctrl ? WordRight({other.ch + 1, other.line}).ch : other.ch + 1;
          else if (other.line < last) other = {0, other.line + 1};
        }
        if (other == m_cursor) return true;
        m_anchor = other;
      }
      ReplaceSelection(CString(), vk == VK_BACK ? kActionBackspace : kActionDelete);
      return true;
    case VK_ESCAPE:
      Cancel();
      return true;
    case VK_F1 + 2:  // F3: the remembered search on (Shift: back); Ctrl: the next occurrence
      if (ctrl) FindOccurrence(!shift);
      else FindNext(shift);
      return true;
    case VK_F10:  // Shift+F10: the context menu at the caret
      if (!shift) return false;
      ShowContextMenu(POINT{-1, -1});
      return true;
    default:
      if (!ctrl) return false;
      switch (vk) {
        case 'A':
          m_anchor = {0, 0};
          m_cursor = m_buffer.End();
          return true;
        case 'C':
          Copy();
          return true;
        case 'X':
          Cut();
          return true;
        case 'V':
          Paste();
          return true;
        case 'D':
          Duplicate();
          return true;
        case 'L':
          DeleteLine();
          return true;
        case 'F':
          FindDialog();
          return true;
        case 'H':
          ReplaceDialog();
          return true;
        case 'G':
          GotoLineDialog();
          return true;
        case 'Z':
        case 'Y': {
          TextPosition at;
          const bool redo = vk == 'Y' || shift;
          if (redo ? m_buffer.Redo(&at) : m_buffer.Undo(&at)) {
            SetCursor(at, false);
            Changed();
          }
          return true;
        }
        default:
          return false;
      }
  }
  SetCursor(p, shift);
  return true;
}

int CMultiLineEditor::LineAt(int y) const {
  const int row = static_cast<int>(std::floor(static_cast<float>(y) / m_lineHeight));
  return std::max(0, std::min(m_buffer.GetLineCount() - 1, m_topLine + row));
}

// The character under a point, moved by half a character so that it falls on the nearer edge.
TextPosition CMultiLineEditor::PositionAt(POINT p) const {
  const int line = LineAt(p.y);
  const float x = static_cast<float>(p.x) - MarginWidth();
  const int column = static_cast<int>(std::lround(std::max(0.0f, x) / m_charWidth)) + m_offsetChar;
  return {CharIndexForColumn(line, column), line};
}

void CMultiLineEditor::ClickAt(POINT p, bool extend) { SetCursor(PositionAt(p), extend); }

bool CMultiLineEditor::IsInMargin(float x) const { return m_lineNumbers && x < MarginWidth(); }

bool CMultiLineEditor::IsOverSelection(POINT p) const {
  if (!HasSelection() || static_cast<float>(p.x) < MarginWidth()) return false;
  const TextPosition at = PositionAt(p);
  return !(at < First(m_cursor, m_anchor)) && at < Last(m_cursor, m_anchor);
}

void CMultiLineEditor::ToggleBookmark(int line) {
  if (line < 0 || line >= m_buffer.GetLineCount()) return;
  const uint32_t flags = m_buffer.GetLineFlags(line);
  // A line with a numbered bookmark takes no anonymous one.
  if (flags & kLineFlagAnonymousBookmark) m_buffer.SetLineFlag(line, kLineFlagAnonymousBookmark, false, false);
  else if (!(flags & kLineFlagAnyBookmark)) m_buffer.SetLineFlag(line, kLineFlagAnonymousBookmark, true, false);
}

void CMultiLineEditor::RightPress(POINT p) {
  RECT client;
  GetClientRect(&client);
  if (p.x < client.left || p.x >= client.right || p.y < client.top || p.y >= client.bottom || IsOnScrollBar(p)) return;
  // In the margin the press toggles the line's bookmark; in the selection it keeps it for the
  // menu that the release opens; elsewhere the caret goes there with nothing selected, so that
  // the menu acts where the user clicked.
  if (IsInMargin(static_cast<float>(p.x) + m_charWidth / 2)) ToggleBookmark(LineAt(p.y));
  else if (!IsOverSelection(p)) SetCursor(PositionAt(p), false);
  Invalidate();
}

void CMultiLineEditor::ChooseCursor(POINT p) {
  RECT client;
  GetClientRect(&client);
  if (p.x < client.left || p.x >= client.right || p.y < client.top || p.y >= client.bottom) return;
  HCURSOR cursor = IDC_IBEAM;
  if (IsOnScrollBar(p) || IsOverSelection(p)) cursor = IDC_ARROW;
  else if (IsInMargin(static_cast<float>(p.x))) cursor = kMarginCursor;
  ::SetCursor(cursor);
}

// --- the mouse selection -----------------------------------------------------------------------

void CMultiLineEditor::StartSelecting(POINT p, bool shift, bool ctrl) {
  m_mouse = p;
  m_lineMode = IsInMargin(static_cast<float>(p.x));
  if (m_lineMode && ctrl) {
    m_anchor = {0, 0};
    m_cursor = m_buffer.End();
    return;
  }
  m_wordMode = ctrl && !m_lineMode;
  if (shift) {
    m_selectStart = m_anchor;
  } else {
    m_selectStart = m_lineMode ? TextPosition{0, LineAt(p.y)} : PositionAt(p);
    m_anchor = m_cursor = m_selectStart;
  }
  m_selecting = true;
  FollowMouse(p);
  if (IsEditing()) {
    SetCapture();
    SetTimer(kSelectTimer, 100);
  }
}

void CMultiLineEditor::FollowMouse(POINT p) {
  m_mouse = p;
  if (m_lineMode && !IsInMargin(static_cast<float>(p.x))) {
    // Out of the margin a drag of whole lines goes on by characters, with the text's cursor.
    m_lineMode = false;
    if (IsEditing()) ::SetCursor(IDC_IBEAM);
  }
  // Outside the view the nearest row counts; the timer scrolls the text towards the mouse.
  const TextPosition at =
      PositionAt(POINT{p.x, std::max(0, std::min(p.y, static_cast<int>(m_screenLines * m_lineHeight) - 1))});
  if (m_lineMode) {
    // Whole lines from the anchor's to the mouse's, the caret on the mouse's side.
    const auto after = [this](int line) {
      return line + 1 < m_buffer.GetLineCount() ? TextPosition{0, line + 1} : m_buffer.End();
    };
    if (at.line < m_selectStart.line) {
      m_anchor = after(m_selectStart.line);
      m_cursor = {0, at.line};
    } else {
      m_anchor = {0, m_selectStart.line};
      m_cursor = after(at.line);
    }
  } else if (m_wordMode) {
    // Whole words from the earlier of anchor and mouse to the later, the caret at the end.
    m_anchor = WordLeft(First(m_selectStart, at));
    m_cursor = WordRight(Last(m_selectStart, at));
  } else {
    m_anchor = m_selectStart;
    m_cursor = at;
  }
}

void CMultiLineEditor::StopSelecting() {
  if (!m_selecting) return;
  m_selecting = false;
  if (IsEditing()) {
    KillTimer(kSelectTimer);
    if (GetCapture() == GetSafeHwnd()) ReleaseCapture();
  }
}

void CMultiLineEditor::OnTimer(UINT_PTR id) {
  if (id != kSelectTimer) return;
  if (!m_selecting) {
    if (m_showDrop) DoDragScroll(m_dropPoint);
    return;
  }
  // Above the view the text scrolls down into it, below it up: a line a tick near the edge,
  // three further out.
  RECT client;
  GetClientRect(&client);
  const int h = client.bottom - client.top;
  const int line = static_cast<int>(m_lineHeight);
  int top = m_topLine;
  if (m_mouse.y < 0) top -= m_mouse.y < -line ? 3 : 1;
  else if (m_mouse.y >= h) top += m_mouse.y >= h + line ? 3 : 1;
  top = std::max(0, std::min(m_buffer.GetLineCount() - 1, top));
  // Left of the text or right of the window it scrolls a column a tick.
  int offset = m_offsetChar;
  if (static_cast<float>(m_mouse.x) < MarginWidth()) offset = std::max(0, offset - 1);
  else if (m_mouse.x >= client.right) offset = std::min(offset + 1, std::max(0, GetLongestLine() - 1));
  if (top == m_topLine && offset == m_offsetChar) return;
  m_topLine = top;
  m_offsetChar = offset;
  FollowMouse(m_mouse);
  Invalidate();
}

// --- the scroll bars ----------------------------------------------------------------------------

bool CMultiLineEditor::HasScrollBar() const {
  if (!IsEditing()) return false;
  RECT client;
  GetClientRect(&client);
  return client.bottom - client.top > 36 && m_buffer.GetLineCount() > m_screenLines;
}

bool CMultiLineEditor::HasHorzScrollBar() const {
  if (!IsEditing()) return false;
  RECT client;
  GetClientRect(&client);
  return client.bottom - client.top > 36 && GetLongestLine() > m_screenChars;
}

namespace {

// A thumb along a track of `length` pixels for a page of `page` out of `total` units scrolled to
// `pos`: its start and its end.
std::pair<int, int> ThumbSpan(int length, int page, int total, int pos) {
  const int thumb = std::min(length, std::max(CMultiLineEditor::kScrollBarWidth, length * page / std::max(1, total)));
  const int range = std::max(1, total - page);
  const int at = (length - thumb) * std::max(0, std::min(pos, range)) / range;
  return {at, at + thumb};
}

}  // namespace

RECT CMultiLineEditor::GetScrollThumb() const {
  if (!HasScrollBar()) return RECT{0, 0, 0, 0};
  RECT client;
  GetClientRect(&client);
  const int h = client.bottom - client.top - (HasHorzScrollBar() ? kScrollBarWidth : 0);
  const auto [top, bottom] = ThumbSpan(h, m_screenLines, m_buffer.GetLineCount(), m_topLine);
  return RECT{client.right - kScrollBarWidth, top, client.right, bottom};
}

RECT CMultiLineEditor::GetHorzScrollThumb() const {
  if (!HasHorzScrollBar()) return RECT{0, 0, 0, 0};
  RECT client;
  GetClientRect(&client);
  const int w = client.right - client.left - (HasScrollBar() ? kScrollBarWidth : 0);
  const auto [left, right] = ThumbSpan(w, m_screenChars, GetLongestLine(), m_offsetChar);
  return RECT{left, client.bottom - kScrollBarWidth, right, client.bottom};
}

bool CMultiLineEditor::IsOnScrollBar(POINT p) const {
  RECT client;
  GetClientRect(&client);
  return (HasScrollBar() && p.x >= client.right - kScrollBarWidth) || (HasHorzScrollBar() && p.y >= client.bottom - kScrollBarWidth);
}

bool CMultiLineEditor::PressScrollBar(POINT p) {
  RECT client;
  GetClientRect(&client);
  const bool vert = HasScrollBar() && p.x >= client.right - kScrollBarWidth;
  const bool horz = !vert && HasHorzScrollBar() && p.y >= client.bottom - kScrollBarWidth;
  if (!vert && !horz) {
    // The corner between the bars does nothing.
    return HasScrollBar() && HasHorzScrollBar() && p.x >= client.right - kScrollBarWidth &&
           p.y >= client.bottom - kScrollBarWidth;
  }
  const RECT thumb = vert ? GetScrollThumb() : GetHorzScrollThumb();
  const int along = vert ? p.y : p.x;
  const int from = vert ? thumb.top : thumb.left, to = vert ? thumb.bottom : thumb.right;
  if (along >= from && along < to) {
    m_thumbDrag = true;
    m_thumbHorz = horz;
    m_thumbFrom = along;
    m_thumbFromPos = vert ? m_topLine : m_offsetChar;
    SetCapture();
  } else if (vert) {
    // The track: a screen of lines (or columns) towards the press.
    ScrollToLine(m_topLine + (along < from ? -1 : 1) * std::max(1, m_screenLines - 1));
  } else {
    ScrollToChar(m_offsetChar + (along < from ? -1 : 1) * std::max(1, m_screenChars - 1));
  }
  Invalidate();
  return true;
}

void CMultiLineEditor::DragThumb(POINT p) {
  RECT client;
  GetClientRect(&client);
  if (m_thumbHorz) {
    const RECT thumb = GetHorzScrollThumb();
    const int track = client.right - client.left - (HasScrollBar() ? kScrollBarWidth : 0);
    const int room = std::max(1, track - static_cast<int>(thumb.right - thumb.left));
    const int range = std::max(0, GetLongestLine() - m_screenChars);
    ScrollToChar(std::min(range, m_thumbFromPos + (p.x - m_thumbFrom) * range / room));
  } else {
    const RECT thumb = GetScrollThumb();
    const int track = client.bottom - client.top - (HasHorzScrollBar() ? kScrollBarWidth : 0);
    const int room = std::max(1, track - static_cast<int>(thumb.bottom - thumb.top));
    const int range = std::max(0, m_buffer.GetLineCount() - m_screenLines);
    ScrollToLine(std::min(range, m_thumbFromPos + (p.y - m_thumbFrom) * range / room));
  }
  Invalidate();
}

// --- drag and drop -----------------------------------------------------------------------------

void CMultiLineEditor::ShowDropMark(POINT client, bool show) {
  // While the mark shows, the selection timer scrolls the text when the drag rests near an edge.
  if (IsEditing() && show != m_showDrop && !m_selecting) {
    if (show) SetTimer(kSelectTimer, 100);
    else KillTimer(kSelectTimer);
  }
  m_showDrop = show;
  if (show) {
    m_dropPoint = client;
    m_dropAt = PositionAt(client);
  }
  if (IsEditing()) Invalidate();
}

void CMultiLineEditor::DragOut(POINT client, bool ctrl, bool drop) {
  if (m_showDrop) ShowDropMark(client, false);
  m_draggingOut = !drop;
  // Other programs take UTF-8; the editor holds ANSI text.
  const TextPosition from = First(m_cursor, m_anchor), to = Last(m_cursor, m_anchor);
  const CString text = m_buffer.GetText(from, to);
  std::u16string wide;
  std::string utf8;
  if (DecodeCodePage(CP_ACP, text.str(), wide) != 0 || EncodeCodePage(CP_UTF8, wide, utf8) != 0) utf8.clear();
  POINT screen = client;
  ClientToScreen(&screen);
  const DWORD keys = ctrl ? MK_CONTROL : 0;
  if (!drop) {
    DragOutMove(GetSafeHwnd(), utf8, keys, screen);
    return;
  }
  // A move takes the text away here, as one undoable edit.
  if (DragOutDrop(GetSafeHwnd(), utf8, keys, screen) != DROPEFFECT_MOVE || !IsEditing()) return;
  m_buffer.BeginUndoGroup(false);
  m_buffer.DeleteText(from, to, kActionDragDrop);
  m_buffer.FlushUndoGroup();
  m_cursor = m_anchor = from;
  EnsureCursorVisible();
}

bool CMultiLineEditor::DoDragScroll(POINT p) {
  // The edges of the text: the bars lie outside it.
  RECT client;
  GetClientRect(&client);
  const int bottom = client.bottom - (HasHorzScrollBar() ? kScrollBarWidth : 0);
  const int right = client.right - (HasScrollBar() ? kScrollBarWidth : 0);
  const int top = m_topLine, offset = m_offsetChar;
  if (p.y < client.top + 5) ScrollToLine(m_topLine - 1);
  else if (p.y >= bottom - 5) ScrollToLine(m_topLine + 1);
  else if (static_cast<float>(p.x) < MarginWidth() + 5) ScrollToChar(m_offsetChar - 1);
  else if (p.x >= right - 5) ScrollToChar(m_offsetChar + 1);
  if (top == m_topLine && offset == m_offsetChar) return false;
  ShowDropMark(p, true);
  return true;
}

void CMultiLineEditor::DropText(const CString& text, TextPosition at, bool move) {
  at = m_buffer.Clamp(at);
  const TextPosition from = First(m_cursor, m_anchor), to = Last(m_cursor, m_anchor);
  if (move && HasSelection() && !(at < from) && at < to) {
    // Onto itself: only the caret moves.
    SetCursor(at, false);
    return;
  }
  if (text.IsEmpty()) return;
  const int length = text.GetLength();
  int start = m_buffer.PositionToCharOffset(at);
  m_buffer.BeginUndoGroup(false);
  if (move && HasSelection()) {
    const int a = m_buffer.PositionToCharOffset(from), b = m_buffer.PositionToCharOffset(to);
    // The later place first, so that the earlier one keeps its position.
    if (at < from) {
      m_buffer.DeleteText(from, to, kActionDragDrop);
      m_buffer.InsertText(at, text, kActionDragDrop);
    } else {
      m_buffer.InsertText(at, text, kActionDragDrop);
      m_buffer.DeleteText(from, to, kActionDragDrop);
      start -= b - a;
    }
  } else {
    m_buffer.InsertText(at, text, kActionDragDrop);
  }
  m_buffer.FlushUndoGroup();
  m_anchor = m_buffer.CharOffsetToPosition(start);
  m_cursor = m_buffer.CharOffsetToPosition(start + length);
  EnsureCursorVisible();
}

// --- the clipboard ---------------------------------------------------------------------------

bool CMultiLineEditor::GetFromClipboard(CString& text) {
  std::string raw;
  if (!GetClipboardText(raw) || raw.empty()) return false;
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')) out += '\r';
    out += raw[i];
  }
  text = CString(out.c_str());
  return true;
}

bool CMultiLineEditor::PutToClipboard(const CString& text) { return !text.IsEmpty() && SetClipboardText(text.str()); }

bool CMultiLineEditor::Copy() {
  return HasSelection() && PutToClipboard(m_buffer.GetText(First(m_cursor, m_anchor), Last(m_cursor, m_anchor)));
}

bool CMultiLineEditor::Cut() {
  // The selection goes only once the clipboard holds it.
  if (!Copy()) return false;
  ReplaceSelection(CString(), kActionCut);
  return true;
}

bool CMultiLineEditor::Paste() {
  // The selection goes whether or not the clipboard holds a text (one undo step with what is
  // pasted); with neither a selection nor a text nothing changes.
  CString text;
  const bool pasted = GetFromClipboard(text) && text.GetLength() > 0;
  if (!pasted && !HasSelection()) return false;
  ReplaceSelection(pasted ? text : CString(), kActionPaste);
  return true;
}

void CMultiLineEditor::Duplicate() {
  if (!HasSelection()) {
    const TextPosition at = m_cursor;
    m_buffer.BeginUndoGroup(false);
    m_buffer.InsertText({m_buffer.GetLineLength(at.line), at.line}, CString(("\r\n" + m_buffer.GetLine(at.line)).c_str()),
                        kActionPaste);
    m_buffer.FlushUndoGroup();
    SetCursor({at.ch, at.line + 1}, false);
    return;
  }
  const TextPosition end = Last(m_cursor, m_anchor);
  const CString copy = m_buffer.GetText(First(m_cursor, m_anchor), end);
  TextPosition copyEnd = end;
  m_buffer.BeginUndoGroup(false);
  m_buffer.InsertText(end, copy, kActionPaste, &copyEnd);
  m_buffer.FlushUndoGroup();
  m_anchor = end;
  m_cursor = copyEnd;
  EnsureCursorVisible();
}

void CMultiLineEditor::OnEditOperation(int action, const CString& text) {
  // After Return (not while overwriting) the new line starts with the white space that the line
  // above starts with, all of it when that line is blank. It is an undo step of its own, and
  // the change below covers it, so the buffer tells no one of it.
  if (!m_overwrite && action == kActionTyping && text.str() == "\r\n" && m_cursor.line > 0) {
    const std::string& above = m_buffer.GetLine(m_cursor.line - 1);
    size_t n = 0;
    while (n < above.size() && std::isspace(static_cast<unsigned char>(above[n]))) ++n;
    if (n > 0) {
      TextPosition end = m_cursor;
      m_buffer.SetListener(nullptr);
      m_buffer.InsertText(m_cursor, CString(above.substr(0, n).c_str()), kActionAutoIndent, &end);
      m_buffer.SetListener(this);
      m_cursor = m_anchor = end;
      EnsureCursorVisible();
    }
  }
  Changed();
}

// The text changed: the owner takes it, and it is coloured again (once: an owner that rebuilds
// its colouring with the text has the editor recoloured already).
void CMultiLineEditor::Changed() {
  const unsigned colourings = m_colourings;
  if (m_owner) {
    CMultiLineStateData state;
    SaveState(state);
    state.m_text = OwnerText(state.m_text);
    m_owner->OnTextChanged(state);
  }
  if (m_colourings == colourings) Recolour();
  if (IsEditing()) Invalidate();
}

// --- snippets and default code -----------------------------------------------------------------

const std::vector<CodeSnippet>& CMultiLineEditor::BuildSnippetMenu() {
  m_snippets = m_owner ? ListSnippets(m_owner->GetSnippetCategory()) : std::vector<CodeSnippet>();
  return m_snippets;
}

CodeMenuItem CMultiLineEditor::SnippetSubMenu() const {
  CodeMenuItem menu{0, LoadStringResource(11258), true, {}};
  // Each snippet goes into the sub-menu of its folder, made where the folder first holds one.
  for (size_t i = 0; i < m_snippets.size(); ++i) {
    const std::string path = m_snippets[i].menuPath.str();
    CodeMenuItem* at = &menu;
    size_t from = 0;
    for (size_t slash = path.find('/'); slash != std::string::npos; from = slash + 1, slash = path.find('/', from)) {
      const CString folder(path.substr(from, slash - from).c_str());
      auto it = std::find_if(at->items.begin(), at->items.end(),
                             [&](const CodeMenuItem& item) { return item.id == 0 && item.text == folder; });
      if (it == at->items.end()) it = at->items.insert(at->items.end(), CodeMenuItem{0, folder, true, {}});
      at = &*it;
    }
    at->items.push_back({static_cast<UINT>(kCommandFirstSnippet + static_cast<int>(i)), CString(path.substr(from).c_str()), true, {}});
  }
  if (!menu.items.empty()) menu.items.push_back({});
  menu.items.push_back({kCmdSetDefault, "Set Default", true, {}});
  menu.items.push_back({kCmdSaveSnippet, "Save Snippet...", true, {}});
  menu.items.push_back({kCmdOpenSnippetsFolder, "Open Snippets Folder...", true, {}});
  return menu;
}

std::vector<CodeMenuItem> CMultiLineEditor::BuildContextMenu() {
  std::vector<CodeMenuItem> menu;
  if (m_owner) m_owner->AddContextMenuItems(menu);
  BuildSnippetMenu();
  menu.push_back(SnippetSubMenu());
  menu.push_back({});
  menu.push_back({kCmdLoadTextFile, LoadStringResource(11260), true, {}});
  menu.push_back({kCmdSaveTextFile, LoadStringResource(11261), true, {}});
  menu.push_back({});
  bool bookmarks = m_buffer.FindLineWithFlag(kLineFlagAnyBookmark) >= 0;
  // Each command with the keys that run it, after a tab (the menu lines them up in a column).
  const std::vector<CodeMenuItem> view = {
      {kCmdUndo, "Undo\tCtrl+Z", m_buffer.CanUndo(), {}},
      {kCmdRedo, "Redo\tCtrl+Y", m_buffer.CanRedo(), {}},
      {},
      {kCmdCut, "Cut\tCtrl+X", HasSelection(), {}},
      {kCmdCopy, "Copy\tCtrl+C", HasSelection(), {}},
      {kCmdPaste, "Paste\tCtrl+V", HasClipboardText(), {}},
      {kCmdDuplicate, "Duplicate\tCtrl+D", true, {}},
      {kCmdDeleteLine, "Delete Line\tCtrl+L", true, {}},
      {kCmdSelectAll, "Select All\tCtrl+A", true, {}},
      {},
      {kCmdFind, "Find...\tCtrl+F", true, {}},
      {kCmdFindNext, "Find Next\tF3", m_searchValid, {}},
      {kCmdFindPrevious, "Find Previous\tShift+F3", m_searchValid, {}},
      {kCmdReplace, "Replace...\tCtrl+H", true, {}},
      {kCmdGotoLine, "Go to Line...\tCtrl+G", true, {}},
      {},
      {kCmdToggleBookmark, "Toggle Bookmark\tCtrl+F2", true, {}},
      {kCmdNextBookmark, "Next Bookmark\tF2", bookmarks, {}},
      {kCmdPreviousBookmark, "Previous Bookmark\tShift+F2", bookmarks, {}},
      {kCmdClearBookmarks, "Clear All Bookmarks\tCtrl+Shift+F2", bookmarks, {}},
  };
  menu.insert(menu.end(), view.begin(), view.end());
  return menu;
}

namespace {
void FillMenu(CMenu& menu, const std::vector<CodeMenuItem>& items) {
  for (const CodeMenuItem& item : items) {
    if (item.id == 0 && item.text.IsEmpty()) {
      menu.AppendSeparator();
    } else if (item.id == 0) {
      FillMenu(menu.AppendSubMenu(item.text), item.items);
    } else {
      menu.AppendItem(item.id, item.text);
      menu.EnableItem(item.id, item.enabled);
    }
  }
}
}  // namespace

UINT CMultiLineEditor::TrackItems(const std::vector<CodeMenuItem>& items, POINT screen) {
  CMenu menu;
  FillMenu(menu, items);
  return menu.Track(screen, this);
}

void CMultiLineEditor::ShowContextMenu(POINT client) {
  if (client.x == -1 && client.y == -1) {
    client.x = static_cast<int>(MarginWidth() + m_charWidth * static_cast<float>(VisualColumn(m_cursor.line, m_cursor.ch)));
    client.y = static_cast<int>(m_lineHeight * static_cast<float>(m_cursor.line - m_topLine + 1));
  } else if (IsInMargin(static_cast<float>(client.x) + m_charWidth / 2)) {
    return;
  }
  const std::vector<CodeMenuItem> menu = BuildContextMenu();
  POINT screen = client;
  if (IsEditing()) ClientToScreen(&screen);
  if (const UINT chosen = TrackItems(menu, screen)) OnCommand(static_cast<int>(chosen));
  if (IsEditing()) Invalidate();
}

void CMultiLineEditor::OpenSnippetsFolder() {
  if (!m_owner) return;
  const CString folder = GetSnippetFolder(m_owner->GetSnippetCategory(), false);
  // The file manager, started without a shell, with the folder as its one argument.
  StartDetachedProcess("xdg-open", std::vector<CString>{folder}, CString());
}

bool CMultiLineEditor::OnCommand(int id) {
  CString replacement;
  if (m_owner && m_owner->OnContextCommand(static_cast<UINT>(id), replacement)) {
    if (!replacement.IsEmpty()) ReplaceSelection(replacement, kActionReplace);
    return true;
  }
  switch (id) {
    case kCmdCopy: Copy(); return true;
    case kCmdPaste: Paste(); return true;
    case kCmdCut: Cut(); return true;
    case kCmdSelectAll:
      m_anchor = {0, 0};
      m_cursor = m_buffer.End();
      return true;
    case kCmdUndo: return OnKey('Z', true, false);
    case kCmdRedo: return OnKey('Y', true, false);
    case kCmdDuplicate: Duplicate(); return true;
    case kCmdDeleteLine: DeleteLine(); return true;
    case kCmdFindNext: FindNext(false); return true;
    case kCmdFindPrevious: FindNext(true); return true;
    case kCmdNextOccurrence: FindOccurrence(true); return true;
    case kCmdPreviousOccurrence: FindOccurrence(false); return true;
    case kCmdToggleBookmark: return OnKey(VK_F1 + 1, true, false);
    case kCmdNextBookmark: return OnKey(VK_F1 + 1, false, false);
    case kCmdPreviousBookmark: return OnKey(VK_F1 + 1, false, true);
    case kCmdClearBookmarks: return OnKey(VK_F1 + 1, true, true);
    case kCmdOpenSnippetsFolder: OpenSnippetsFolder(); return true;
    case kCmdFind: FindDialog(); return true;
    case kCmdReplace: ReplaceDialog(); return true;
    case kCmdGotoLine: GotoLineDialog(); return true;
    case kCmdLoadTextFile: LoadTextFileDialog(); return true;
    case kCmdSaveTextFile: SaveTextFileDialog(); return true;
    case kCmdSaveSnippet: SaveSnippet(); return true;
    default: break;
  }
  if (!m_owner) return false;
  if (id == kCmdSetDefault) {
    // The message box takes the focus, which ends editing, as any message box does.
    const bool saved = SaveDefaultCode(m_owner->GetSnippetCategory(), SelectedOrAll());
    AfxMessageBox(saved ? "The default code has been updated" : "There was a problem updating the default code file",
                  saved ? MB_OK : MB_OK | MB_ICONWARNING);
    return true;
  }
  const int i = id - kCommandFirstSnippet;
  if (i < 0 || i >= static_cast<int>(m_snippets.size())) return false;
  CString text;
  if (ReadTextFile(m_snippets[static_cast<size_t>(i)].file, text) && !text.IsEmpty()) {
    const TextPosition from = First(m_cursor, m_anchor);
    ReplaceSelection(text, kActionPaste);
    m_anchor = from;  // the inserted text stays selected
  }
  if (IsEditing()) Invalidate();
  return true;
}

// --- searching ---------------------------------------------------------------------------------

void CMultiLineEditor::SetSearch(const CString& text, int flags) {
  m_searchText = text.str();
  m_searchFlags = flags;
  m_searchValid = true;
}

void CMultiLineEditor::SelectFound(TextPosition at, int length) {
  at = m_buffer.Clamp(at);
  m_anchor = at;
  m_cursor = m_buffer.Clamp({at.ch + length, at.line});
  EnsureCursorVisible();
  if (IsEditing()) Invalidate();
}

bool CMultiLineEditor::FindNext(bool reverse) {
  if (!m_searchValid) return false;
  const int flags = reverse ? m_searchFlags ^ kFindUp : m_searchFlags;
  // Upward the search starts before the selection, so that the match selected now is passed.
  const TextPosition from = (flags & kFindUp) ? First(m_cursor, m_anchor) : m_cursor;
  TextPosition found;
  if (FindText(m_buffer, m_searchText, from, flags, true, found)) {
    SelectFound(found, static_cast<int>(m_searchText.size()));
    return true;
  }
  CString message;
  message.Format(LoadStringResource(3300).GetString(), m_searchText.c_str());
  AfxMessageBox(message.GetString(), MB_OK);
  return false;
}

void CMultiLineEditor::FindOccurrence(bool forward) {
  TextPosition from = First(m_cursor, m_anchor), to = Last(m_cursor, m_anchor);
  const bool identifier = !HasSelection();
  if (identifier) {
    from = WordLeft(m_cursor);
    to = WordRight(m_cursor);
  }
  if (from == to) return;
  const std::string pattern = m_buffer.GetText(from, to).str();
  const std::string text = GetText().str();
  const int start = m_buffer.PositionToCharOffset(from), end = m_buffer.PositionToCharOffset(to);
  int match = -1;
  if (forward) {
    const int after = FindFirstInString(text.substr(static_cast<size_t>(end)), pattern, identifier);
    match = after >= 0 ? end + after : FindFirstInString(text.substr(0, static_cast<size_t>(start)), pattern, identifier);
  } else {
    match = FindLastInString(text.substr(0, static_cast<size_t>(start)), pattern, identifier);
    if (match < 0) {
      const int after = FindLastInString(text.substr(static_cast<size_t>(end)), pattern, identifier);
      if (after >= 0) match = end + after;
    }
  }
  if (match < 0) return;
  const int caret = match + (m_buffer.PositionToCharOffset(m_cursor) - start);
  if (identifier) {
    m_cursor = m_anchor = m_buffer.CharOffsetToPosition(caret);
  } else {
    // The match becomes the selection, the caret on the same side of it as before.
    const bool caretAtEnd = !(m_cursor < m_anchor);
    const TextPosition a = m_buffer.CharOffsetToPosition(match);
    const TextPosition b = m_buffer.CharOffsetToPosition(match + static_cast<int>(pattern.size()));
    m_anchor = caretAtEnd ? a : b;
    m_cursor = caretAtEnd ? b : a;
  }
  EnsureCursorVisible();
  if (IsEditing()) Invalidate();
}

// --- dialogs and text files ------------------------------------------------------------------

namespace {
// What the find and replace dialogs start with when nothing was searched yet: the values they
// ended with last time, kept in the application's profile.
constexpr const char* kFindSection = "CrystalEdit\\Find";
constexpr const char* kReplaceSection = "CrystalEdit\\Replace";
}  // namespace

CString CMultiLineEditor::SelectedOrAll() const {
  return HasSelection() ? m_buffer.GetText(First(m_cursor, m_anchor), Last(m_cursor, m_anchor)) : GetText();
}

int CMultiLineEditor::DoModalDialog(CCodeDialog& dialog) {
  RECT view{0, 0, 0, 0};
  if (IsEditing()) {
    GetClientRect(&view);
    POINT topLeft{view.left, view.top}, bottomRight{view.right, view.bottom};
    ClientToScreen(&topLeft);
    ClientToScreen(&bottomRight);
    view = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  }
  m_dialogUp = true;
  const int result = dialog.DoModal(view);
  m_dialogUp = false;
  if (IsEditing()) {
    SetFocus();
    Invalidate();
  }
  return result;
}

void CMultiLineEditor::FindDialog() {
  CFindTextDlg dialog(*this);
  if (m_searchValid) {
    dialog.m_text = CString(m_searchText.c_str());
    dialog.m_matchCase = (m_searchFlags & kFindMatchCase) != 0;
    dialog.m_wholeWord = (m_searchFlags & kFindWholeWord) != 0;
    dialog.m_up = (m_searchFlags & kFindUp) != 0;
  } else {
    dialog.m_text = GetProfileString(kFindSection, "FindWhat", CString());
    dialog.m_matchCase = GetProfileInt(kFindSection, "MatchCase", 0) != 0;
    dialog.m_wholeWord = GetProfileInt(kFindSection, "WholeWord", 0) != 0;
  }
  // The identifier at the caret, or a selection within one line, is what is searched for.
  if (!(WordLeft(m_cursor) == WordRight(m_cursor))) dialog.m_text = m_buffer.GetText(WordLeft(m_cursor), WordRight(m_cursor));
  if (HasSelection() && m_cursor.line == m_anchor.line) dialog.m_text = SelectedOrAll();
  DoModalDialog(dialog);
  SetSearch(dialog.m_text, (dialog.m_matchCase ? kFindMatchCase : 0) | (dialog.m_wholeWord ? kFindWholeWord : 0) |
                               (dialog.m_up ? kFindUp : 0));
  // The direction is not kept.
  WriteProfileInt(kFindSection, "MatchCase", dialog.m_matchCase ? 1 : 0);
  WriteProfileInt(kFindSection, "WholeWord", dialog.m_wholeWord ? 1 : 0);
  WriteProfileString(kFindSection, "FindWhat", dialog.m_text);
}

void CMultiLineEditor::ReplaceDialog() {
  CEditReplaceDlg dialog(*this);
  dialog.m_text = GetProfileString(kReplaceSection, "FindWhat", CString());
  dialog.m_replacement = GetProfileString(kReplaceSection, "ReplaceWith", CString());
  dialog.m_matchCase = GetProfileInt(kReplaceSection, "MatchCase", 0) != 0;
  dialog.m_wholeWord = GetProfileInt(kReplaceSection, "WholeWord", 0) != 0;
  dialog.m_current = m_cursor;
  if (!(WordLeft(m_cursor) == WordRight(m_cursor))) dialog.m_text = m_buffer.GetText(WordLeft(m_cursor), WordRight(m_cursor));
  if (HasSelection()) {
    const TextPosition from = First(m_cursor, m_anchor), to = Last(m_cursor, m_anchor);
    // A selection within a line is what is searched for; over several lines it is where.
    if (from.line == to.line) dialog.m_text = SelectedOrAll();
    else dialog.m_selectionScope = true;
    dialog.m_selectionScopeEnabled = true;
    dialog.m_current = dialog.m_blockBegin = from;
    dialog.m_blockEnd = to;
  }
  DoModalDialog(dialog);
  WriteProfileInt(kReplaceSection, "MatchCase", dialog.m_matchCase ? 1 : 0);
  WriteProfileInt(kReplaceSection, "WholeWord", dialog.m_wholeWord ? 1 : 0);
  WriteProfileString(kReplaceSection, "FindWhat", dialog.m_text);
  WriteProfileString(kReplaceSection, "ReplaceWith", dialog.m_replacement);
}

void CMultiLineEditor::GotoLineDialog() {
  CGotoTextDlg dialog(*this);
  DoModalDialog(dialog);
}

bool CMultiLineEditor::LoadTextFile(const CString& path, bool replaceAll) {
  CString text;
  if (!ReadTextFile(path, text)) return false;
  if (replaceAll) {
    m_anchor = {0, 0};
    m_cursor = m_buffer.End();
  }
  const TextPosition from = First(m_cursor, m_anchor);
  ReplaceSelection(text, kActionReplace);
  if (replaceAll) SetCursor({0, 0}, false);
  else m_anchor = from;
  return true;
}

bool CMultiLineEditor::SaveTextFile(const CString& path, bool selectionOnly) const {
  const CString text = selectionOnly ? SelectedOrAll() : GetText();
  return WriteTextFile(path, text, true);
}

namespace {
constexpr const char* kTextFolder = "Multi-Line Editor folder";
}

// The folders the file dialogs start in are kept in the settings (by the editing environment
// only); each dialog writes back the folder of the file chosen.
bool CMultiLineEditor::LoadTextFileDialog() {
  CFileNameDlg dialog("Load File", ReadRegistryString(kTextFolder, GetDocumentsFolder()), CString(), false);
  if (DoModalDialog(dialog) != IDOK) return false;
  WriteRegistryString(kTextFolder, GetFolderOfPath(dialog.GetPath()));
  return LoadTextFile(dialog.GetPath(), true);
}

bool CMultiLineEditor::SaveTextFileDialog() {
  CFileNameDlg dialog("Save File", ReadRegistryString(kTextFolder, GetDocumentsFolder()), CString(), true);
  if (DoModalDialog(dialog) != IDOK) return false;
  WriteRegistryString(kTextFolder, GetFolderOfPath(dialog.GetPath()));
  return SaveTextFile(dialog.GetPath(), true);
}

bool CMultiLineEditor::SaveSnippet() {
  if (!m_owner) return false;
  const CString category = m_owner->GetSnippetCategory();
  const std::string name = "Last " + category.str() + " Snippet Folder";
  const CString root = GetSnippetFolder(category, false);
  // A remembered folder outside the category's is not used.
  CString folder = ReadRegistryString(name.c_str(), CString());
  if (folder.IsEmpty() || !StartsWithNoCase(folder, root.GetString())) folder = root;
  CFileNameDlg dialog("Save Code Snippet", folder, "New Snippet.txt", true);
  if (DoModalDialog(dialog) != IDOK) return false;
  WriteRegistryString(name.c_str(), GetFolderOfPath(dialog.GetPath()));
  return SaveTextFile(dialog.GetPath(), true);
}

// --- the window ------------------------------------------------------------------------------

bool CMultiLineEditor::Open(CWnd* parent, const RECT& rect, const CMultiLineStateData& state, POINT click) {
  if (IsEditing() || !parent) return false;
  m_closing = false;
  m_parent = parent;
  RestoreState(state);
  m_openText = state.m_text;
  m_openBufferText = GetText();
  Recolour();
  if (!Create(rect, parent, 0, true)) return false;
  if (!m_dropTarget) m_dropTarget = std::make_unique<CTextDropTarget>(*this);
  m_dropTarget->Register(this);
  SetFocus();
  m_offsetChar = 0;
  Layout(static_cast<float>(rect.right - rect.left), static_cast<float>(rect.bottom - rect.top));
  if (click.x >= 0 && click.y >= 0) ClickAt(click, false);
  Invalidate();
  return true;
}

void CMultiLineEditor::WatchPresses(const MSG& msg) {
  // Presses only: a double click or a release elsewhere leaves the editor as it is.
  if (msg.message != WM_LBUTTONDOWN && msg.message != WM_RBUTTONDOWN && msg.message != WM_MBUTTONDOWN) return;
  CMultiLineEditor* active = g_active;
  if (active && !active->m_dialogUp && !GetCapture() && msg.hwnd != active->GetSafeHwnd()) active->ReturnFocus();
}

void CMultiLineEditor::ReturnFocus() {
  if (CWnd* previous = FromHandle(m_previousFocus); previous && previous != this) {
    previous->SetFocus();
  } else if (m_parent && IsWindow(m_parent->GetSafeHwnd())) {
    m_parent->SetFocus();
  } else {
    ClearFocus();
  }
  // Should the focus not have been the editor's any more, editing ends all the same.
  EndEditing();
}

void CMultiLineEditor::EndEditing() {
  m_previousFocus = nullptr;
  if (g_active == this) g_active = nullptr;
  if (!g_active && g_watching) {
    RemovePreDispatchHook(&CMultiLineEditor::WatchPresses);
    g_watching = false;
  }
  StopSelecting();
  if (m_closing || !IsEditing()) return;
  m_closing = true;
  CMultiLineStateData after;
  SaveState(after);
  after.m_text = OwnerText(after.m_text);
  CMultiLineStateData before = m_startState;
  before.m_text = OwnerText(before.m_text);
  if (m_dropTarget) m_dropTarget->Revoke();
  if (m_draggingOut) DragOutCancel();
  m_pendingDrag = m_dragging = m_showDrop = m_draggingOut = false;
  DestroyWindow();
  m_closing = false;
  if (m_owner) m_owner->OnEditorClosed(before, after);
}

void CMultiLineEditor::Cancel() {
  const CMultiLineStateData start = m_startState;
  RestoreState(start);
  Changed();
  // The focus goes back, which ends editing.
  if (IsEditing()) ReturnFocus();
  EndEditing();
}

LRESULT CMultiLineEditor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  switch (message) {
    case WM_KEYDOWN:
      if (OnKey(static_cast<UINT>(wParam), ctrl, shift) && IsEditing()) Invalidate();
      return 0;
    case WM_CHAR:
      if (!ctrl) OnCharacter(static_cast<unsigned char>(wParam));
      return 0;
    case WM_SETFOCUS:
      // One editor edits at a time; the presses of the thread are watched while it does.
      if (g_active && g_active != this) g_active->ReturnFocus();
      // Back from a dialog of its own it keeps the window the focus came from at first.
      if (g_active != this) m_previousFocus = reinterpret_cast<HWND>(wParam);
      g_active = this;
      if (!g_watching) {
        AddPreDispatchHook(&CMultiLineEditor::WatchPresses);
        g_watching = true;
      }
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_LBUTTONDOWN: {
      SetFocus();
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (PressScrollBar(p)) return 0;
      if (IsOverSelection(p)) {
        // In the selection, whatever keys are held: a drag of it may begin (Ctrl at the drop
        // copies).
        m_pendingDrag = true;
        m_dragging = false;
        m_dragFrom = p;
        SetCapture();
        return 0;
      }
      StartSelecting(p, shift, ctrl);
      Invalidate();
      return 0;
    }
    case WM_LBUTTONUP:
      if (m_thumbDrag) {
        m_thumbDrag = false;
        if (GetCapture() == GetSafeHwnd()) ReleaseCapture();
        return 0;
      }
      if (m_pendingDrag) {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        m_pendingDrag = false;
        ShowDropMark(p, false);
        if (GetCapture() == GetSafeHwnd()) ReleaseCapture();
        // Dragged: the selection moves there (Ctrl: a copy goes there); only clicked: the caret.
        if (m_draggingOut) DragOut(p, ctrl, true);
        else if (m_dragging) DropText(m_buffer.GetText(First(m_cursor, m_anchor), Last(m_cursor, m_anchor)), PositionAt(p), !ctrl);
        else SetCursor(PositionAt(p), false);
        m_dragging = false;
        Invalidate();
        return 0;
      }
      // The moves placed the selection already; a key pressed before the release arrived counts.
      StopSelecting();
      Invalidate();
      return 0;
    case WM_LBUTTONDBLCLK:
      // The word under the point; a drag from there goes on by words.
      if (m_selecting) return 0;
      StartSelecting(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false, true);
      Invalidate();
      return 0;
    case WM_MOUSEMOVE:
      if (m_thumbDrag) {
        DragThumb(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
      }
      if (m_pendingDrag) {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (std::abs(p.x - m_dragFrom.x) > 4 || std::abs(p.y - m_dragFrom.y) > 4) m_dragging = true;
        if (!m_dragging) return 0;
        RECT client;
        GetClientRect(&client);
        if (p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom) {
          if (m_draggingOut) DragOutCancel();
          m_draggingOut = false;
          ShowDropMark(p, true);
        } else {
          DragOut(p, ctrl, false);
        }
        return 0;
      }
      if (m_selecting) {
        FollowMouse(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        Invalidate();
      } else {
        ChooseCursor(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      }
      return 0;
    case WM_RBUTTONDOWN:
      RightPress(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_RBUTTONUP:
      // Passed on: the window layer answers it with WM_CONTEXTMENU, which shows the menu.
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_CONTEXTMENU: {
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (at.x != -1 || at.y != -1) ScreenToClient(&at);
      ShowContextMenu(at);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // Three lines a message, up or down by the sign of the turn whatever its size, no further
      // than the last screen of lines.
      const int by = static_cast<short>((wParam >> 16) & 0xFFFF) > 0 ? -3 : 3;
      ScrollToLine(std::max(0, std::min(m_topLine + by, m_buffer.GetLineCount() - m_screenLines)));
      Invalidate();
      return 0;
    }
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

void CMultiLineEditor::OnPaint() {
  CPaintDC dc(this);
  Gdiplus::Graphics* g = dc.GetGraphics();
  if (!g) return;
  Draw(g, GetClientArea());
}

void CMultiLineEditor::OnKillFocus() {
  // The editor's own dialog took the focus: editing goes on.
  if (!m_dialogUp) EndEditing();
}

}  // namespace wb
