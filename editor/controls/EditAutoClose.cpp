/*
 * Provides a drawn text field and, on top of it, a field that closes itself when the user is done.
 * Keys, mouse and menu commands are applied to a text model, and the outcome passes through
 * Changed, which scrolls, repaints and reports new text. Measuring, hit testing and painting all
 * use the same ruler and the same shown text, so caret, selection and glyphs agree. The
 * self-closing field notes its starting text when it gets the focus and reports to its owner once
 * per opening, whichever way it ends. A shared pointer to the active field and a message hook let
 * a press elsewhere end it.
 */
#include "editor/controls/EditAutoClose.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "look/TextMeasure.h"
#include "platform/gdiplus/Gdiplus.h"

using Gdiplus::ARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// Arial's cell (ascent + descent) is 2288 / 2048 of its em: a font asked for by its cell
// height, as the system's edit fonts are, has this em size.
constexpr float kArialEmPerCell = 2048.0f / 2288.0f;

// The high bit of the key state means held down; the low bit is only the toggle state.
bool KeyHeld(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// Measures without the padding GDI+ puts on both sides of a text.
class CTextRuler {
 public:
  // One x measures as w + pad and two as 2w + pad, so twice the first minus the second leaves the
  // pad. With w = 6 and pad = 3 that is 18 - 15 = 3. The format is initialised before this runs,
  // as Raw needs it.
  CTextRuler(Gdiplus::Graphics* g, const Gdiplus::Font* font)
      : m_g(g), m_font(font), m_format(Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsMeasureTrailingSpaces) {
    m_pad = std::max(0.0f, 2 * Raw("x") - Raw("xx"));
  }
  float Width(std::string_view text) const { return text.empty() ? 0 : std::max(0.0f, Raw(text) - m_pad); }
  // Half of the padding lies on the left; painting shifts the text back by this much so that the
  // glyphs start where Width assumes.
  float Pad() const { return m_pad / 2; }
  const Gdiplus::StringFormat* Format() const { return &m_format; }

 private:
  // Without a graphics or a font every width is 0. The huge layout box keeps long lines from being
  // cut, and the trailing-spaces flag makes the caret advance after a typed space.
  float Raw(std::string_view text) const {
    if (!m_g || !m_font) return 0;
    const std::u16string wide = Gdiplus::AnsiToWide(text.data(), static_cast<int>(text.size()));
    RectF bounds;
    m_g->MeasureString(wide.c_str(), static_cast<INT>(wide.size()), m_font, RectF(0, 0, 100000, 100000), &m_format,
                       &bounds);
    return bounds.Width;
  }
  Gdiplus::Graphics* m_g;
  const Gdiplus::Font* m_font;
  Gdiplus::StringFormat m_format;
  float m_pad = 0;
};

}  // namespace

// ============================================================================================
// CEditStyled
// ============================================================================================

void CEditStyled::SetText(const CString& text) {
  // Setting the text from code does not go through Changed, so OnTextChanged is not called for it.
  m_edit.SetText(text.str());
  m_scrollX = 0;
  m_topLine = 0;
  if (GetSafeHwnd()) Invalidate();
}

void CEditStyled::SetBackColor(ARGB colour) {
  m_back = colour;
  if (GetSafeHwnd()) Invalidate();
}

void CEditStyled::SetTextColor(ARGB colour) {
  m_fore = colour;
  if (GetSafeHwnd()) Invalidate();
}

void CEditStyled::SetFont(const CString& face, int style, float height) {
  m_face = face;
  m_style = style;
  // A height of exactly 0 follows the client height; others are rounded to whole pixels.
  m_fontHeight = height == 0 ? 0 : std::trunc(height + 0.5f);
  if (GetSafeHwnd()) Invalidate();
}

float CEditStyled::ClientHeight() const {
  RECT client;
  GetClientRect(&client);
  return static_cast<float>(client.bottom - client.top);
}

std::unique_ptr<Gdiplus::Font> CEditStyled::MakeFont() const {
  // With no font height set, the cell is the client height, so the font follows the window's size.
  // A cell of 20 pixels gives an em of about 17.9.
  const float cell = std::max(1.0f, m_fontHeight > 0 ? m_fontHeight : ClientHeight());
  const int style = m_style == 1 ? Gdiplus::FontStyleBold : m_style == 2 ? Gdiplus::FontStyleItalic : Gdiplus::FontStyleRegular;
  const std::u16string face = Gdiplus::AnsiToWide(m_face.GetString());
  return std::make_unique<Gdiplus::Font>(face.c_str(), cell * kArialEmPerCell, style, Gdiplus::UnitPixel);
}

// Equals the cell height used by MakeFont; the two must stay the same, or lines would overlap or
// drift apart.
float CEditStyled::LineHeight() { return std::max(1.0f, m_fontHeight > 0 ? m_fontHeight : ClientHeight()); }

// Gives the distance from the start of the position's own line, without the left margin and the
// scroll offset, which callers add. It measures the shown text, so in a password field it is the
// width of the stars.
float CEditStyled::XOf(int position) {
  wb::CMeasuringSurface surface;
  const auto font = MakeFont();
  const CTextRuler ruler(surface.GetGraphics(), font.get());
  const int start = m_edit.LineStart(position);
  const std::string shown = ShownText();
  return ruler.Width(std::string_view(shown).substr(start, position - start));
}

PointF CEditStyled::GetCaretPoint() {
  const int caret = m_edit.GetCaret();
  // The 1 is the left margin, used again in painting and hit testing. The result may lie outside
  // the client area while the caret is scrolled out of view.
  return PointF(1 + XOf(caret) - m_scrollX, (m_edit.LineOf(caret) - m_topLine) * LineHeight());
}

int CEditStyled::PositionFromPoint(POINT client) {
  // Clamping sends points above the first or below the last line to those lines, so a selection
  // can be dragged beyond the window's edge.
  const int line = std::clamp(m_topLine + static_cast<int>(std::floor(client.y / LineHeight())), 0, m_edit.LineCount() - 1);
  const int start = m_edit.LineIndex(line), end = m_edit.LineEnd(start);
  wb::CMeasuringSurface surface;
  const auto font = MakeFont();
  const CTextRuler ruler(surface.GetGraphics(), font.get());
  // Undoes the margin and scroll of GetCaretPoint, to compare with widths measured from the line's
  // start.
  const float x = static_cast<float>(client.x) - 1 + m_scrollX;
  const std::string shown = ShownText();
  const std::string_view text(shown);
  // The boundary nearest x: past the middle of a character lands after it.
  float left = 0;
  // Whole prefixes are measured, not single characters, so the boundaries are the ones XOf
  // returns. With edges at 0, 6 and 12, x = 8 is past the first middle (3) but before the second
  // (9), so the result is position 1.
  for (int i = start; i < end; ++i) {
    const float right = ruler.Width(text.substr(start, i + 1 - start));
    if (x < (left + right) / 2) return i;
    left = right;
  }
  return end;
}

void CEditStyled::ScrollToCaret() {
  if (!GetSafeHwnd()) return;
  RECT client;
  GetClientRect(&client);
  // Leaves out one pixel of margin on each side.
  const float width = static_cast<float>(client.right) - 2;
  const float x = XOf(m_edit.GetCaret());
  // Scrolls a quarter of the width past the caret, as the system's edit does.
  if (x < m_scrollX) m_scrollX = std::max(0.0f, x - width / 4);
  // With a width of 100 and no scroll, a caret at 130 scrolls to 55 and then appears at 75,
  // leaving room to go on typing.
  if (x > m_scrollX + width) m_scrollX = x - width + width / 4;
  if (m_edit.IsMultiLine()) {
    const int visible = std::max(1, static_cast<int>(ClientHeight() / LineHeight()));
    const int line = m_edit.LineOf(m_edit.GetCaret());
    if (line < m_topLine) m_topLine = line;
    if (line >= m_topLine + visible) m_topLine = line - visible + 1;
  }
}

// Common end of each editing step. A handled step that changed no text still scrolls and repaints,
// since the caret or selection may have moved; only a real change is reported, after the view is
// up to date.
void CEditStyled::Changed(wb::CTextEditModel::Result result) {
  if (result == wb::CTextEditModel::NotHandled) return;
  ScrollToCaret();
  Invalidate();
  if (result == wb::CTextEditModel::Changed) OnTextChanged();
}

// When the model has nothing to undo this counts as a move, so the owner is not told of a change.
// Cut, Paste and Clear follow the same rule.
void CEditStyled::Undo() { Changed(m_edit.Undo() ? wb::CTextEditModel::Changed : wb::CTextEditModel::Moved); }
void CEditStyled::Cut() {
  if (m_password) return;
  Changed(m_edit.Cut() ? wb::CTextEditModel::Changed : wb::CTextEditModel::Moved); }
void CEditStyled::Copy() {
  if (!m_password) m_edit.Copy();
}
void CEditStyled::Paste() { Changed(m_edit.Paste() ? wb::CTextEditModel::Changed : wb::CTextEditModel::Moved); }
void CEditStyled::Clear() { Changed(m_edit.Clear() ? wb::CTextEditModel::Changed : wb::CTextEditModel::Moved); }
void CEditStyled::SelectAll() {
  m_edit.SelectAll();
  Changed(wb::CTextEditModel::Moved);
}

CMenu CEditStyled::MakeEditMenu() {
  CMenu menu;
  menu.AppendItem(ID_EDIT_UNDO, "&Undo\tCtrl+Z");
  menu.AppendSeparator();
  menu.AppendItem(ID_EDIT_CUT, "Cu&t\tCtrl+X");
  menu.AppendItem(ID_EDIT_COPY, "&Copy\tCtrl+C");
  menu.AppendItem(ID_EDIT_PASTE, "&Paste\tCtrl+V");
  menu.AppendItem(ID_EDIT_CLEAR, "&Delete\tDel");
  menu.AppendSeparator();
  menu.AppendItem(ID_EDIT_SELECT_ALL, "Select &All\tCtrl+A");
  return menu;
}

void CEditStyled::UpdateMenuItems(CMenu& menu) {
  for (const auto& [id, text] : menu.GetItems()) {
    switch (id) {
      case ID_EDIT_UNDO: menu.EnableItem(id, UpdateUndo()); break;
      case ID_EDIT_CUT: menu.EnableItem(id, UpdateCut()); break;
      case ID_EDIT_COPY: menu.EnableItem(id, UpdateCopy()); break;
      case ID_EDIT_PASTE: menu.EnableItem(id, UpdatePaste()); break;
      case ID_EDIT_CLEAR: menu.EnableItem(id, UpdateClear()); break;
      case ID_EDIT_SELECT_ALL: menu.EnableItem(id, UpdateSelectAll()); break;
      default: break;
    }
  }
}

// The point (-1, -1) stands for a menu asked for by key; the menu then opens at the middle of the
// field.
void CEditStyled::ShowEditMenu(POINT screen) {
  SetFocus();
  CMenu menu = MakeEditMenu();
  if (screen.x == -1 || screen.y == -1) {
    RECT client;
    GetClientRect(&client);
    screen = POINT{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ClientToScreen(&screen);
  }
  UpdateMenuItems(menu);
  // A dismissed menu gives 0 and sends nothing. A chosen item comes back through WM_COMMAND, the
  // same way as a command sent from outside.
  if (const UINT chosen = menu.Track(screen, this)) SendMessage(WM_COMMAND, chosen, 0);
}

int CEditStyled::OnCreate() {
  SetCursor(IDC_IBEAM);
  return 0;
}

LRESULT CEditStyled::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_SETCURSOR:
      SetCursor(IDC_IBEAM);
      return TRUE;
    case WM_KEYDOWN: {
      const bool shift = KeyHeld(VK_SHIFT), ctrl = KeyHeld(VK_CONTROL);
      if (wParam == VK_F10 && shift) {
        ShowEditMenu(POINT{-1, -1});
        return 0;
      }
      // Return and Tab type at the key (the window layer sends no control characters).
      if ((wParam == VK_RETURN || wParam == VK_TAB) && !ctrl) {
        Changed(m_edit.Char(wParam == VK_RETURN ? '\r' : '\t'));
        return 0;
      }
      // A password leaves nothing on the clipboard.
      if (m_password && ctrl && (wParam == 'C' || wParam == 'X' || wParam == VK_INSERT)) return 0;
      Changed(m_edit.KeyDown(static_cast<UINT>(wParam), shift, ctrl));
      return 0;
    }
    case WM_CHAR:
      // 127 is what Ctrl+Backspace types; the word deletion ran at the key already. Return and
      // Tab typed at their keys.
      if (wParam != 127 && wParam != '\r' && wParam != '\n' && wParam != '\t')
        Changed(m_edit.Char(static_cast<unsigned>(wParam)));
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus();
      // Shift keeps the selection's other end in place and extends it to the pressed position.
      m_edit.MoveCaret(PositionFromPoint(at), (wParam & MK_SHIFT) != 0);
      m_selecting = true;
      // With the mouse captured, moves and the release still arrive when the pointer leaves the
      // field.
      SetCapture();
      Changed(wb::CTextEditModel::Moved);
      return 0;
    case WM_MOUSEMOVE:
      if (m_selecting) {
        m_edit.MoveCaret(PositionFromPoint(at), true);
        Changed(wb::CTextEditModel::Moved);
      }
      return 0;
    case WM_LBUTTONUP:
      if (m_selecting) {
        // Cleared before the capture is released, because the release may itself send
        // WM_CAPTURECHANGED.
        m_selecting = false;
        ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK: {
      const int p = PositionFromPoint(at);
      // Searching left from p + 1 keeps a click on a word's first letter within that word, where
      // searching from p could step to the word before. The limit keeps the position inside the
      // text.
      const int start = m_edit.WordLeft(std::min(p + 1, m_edit.GetLength()));
      m_edit.SetSel(start, m_edit.WordRight(start));
      Changed(wb::CTextEditModel::Moved);
      return 0;
    }
    case WM_RBUTTONUP: {
      POINT screen = at;
      ClientToScreen(&screen);
      ShowEditMenu(screen);
      return 0;
    }
    case WM_CONTEXTMENU:
      // This message carries screen coordinates, unlike the button messages, so the point is
      // passed on unconverted.
      ShowEditMenu(at);
      return 0;
    case WM_COMMAND:
      switch (wParam & 0xFFFF) {
        case ID_EDIT_UNDO: Undo(); return 0;
        case ID_EDIT_CUT: Cut(); return 0;
        case ID_EDIT_COPY: Copy(); return 0;
        case ID_EDIT_PASTE: Paste(); return 0;
        case ID_EDIT_CLEAR: Clear(); return 0;
        case ID_EDIT_SELECT_ALL: SelectAll(); return 0;
        default: break;
      }
      break;
    case WM_CAPTURECHANGED:
      // When another window takes the mouse no release will come, so the drag selection ends here.
      m_selecting = false;
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The caret and the selection show only with the keyboard.
      Invalidate();
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

std::string CEditStyled::ShownText() const {
  const std::string& text = m_edit.GetText();
  // One star per char keeps the model's positions valid in the shown text.
  return m_password ? std::string(text.size(), '*') : text;
}

void CEditStyled::OnPaint() {
  CPaintDC dc(this);
  Gdiplus::Graphics* g = dc.GetGraphics();
  if (!g) return;
  const RectF area = GetClientArea();
  Gdiplus::SolidBrush back(m_back);
  g->FillRectangle(&back, area);
  const auto font = MakeFont();
  const CTextRuler ruler(g, font.get());
  const float lineHeight = LineHeight();
  const std::string shown = ShownText();
  const std::string_view text(shown);
  const bool focused = HasFocus();
  const int selStart = m_edit.GetSelStart(), selEnd = m_edit.GetSelEnd();
  Gdiplus::SolidBrush fore(m_fore), highlight(kSelectionBack), highlightText(kSelectionText);
  const auto draw = [&](std::string_view piece, float x, float y, const Gdiplus::Brush* brush) {
    const std::u16string wide = Gdiplus::AnsiToWide(piece.data(), static_cast<int>(piece.size()));
    g->DrawString(wide.c_str(), static_cast<INT>(wide.size()), font.get(), PointF(x - ruler.Pad(), y), ruler.Format(), brush);
  };
  for (int line = m_topLine; line < m_edit.LineCount(); ++line) {
    const float y = (line - m_topLine) * lineHeight;
    // Lines below the client area are skipped; a partly visible last line is still drawn.
    if (y >= area.Height) break;
    const int start = m_edit.LineIndex(line), end = m_edit.LineEnd(start);
    const float x0 = 1 - m_scrollX;
    draw(text.substr(start, end - start), x0, y, &fore);
    // The selected part of the line, drawn again over the highlight; a field without the
    // keyboard shows no selection, so that only the focused one is marked.
    const int a = std::max(start, selStart), b = std::min(end, selEnd);
    // The second case is an empty line in the middle of a selection: with 0 to 6 selected and an
    // empty line at 3, a and b are both 3. It has no width, so the minimum of 3 pixels below makes
    // it visible.
    if (focused && (a < b || (a == b && selStart < a && a < selEnd))) {
      const float xa = x0 + ruler.Width(text.substr(start, a - start));
      const float xb = x0 + ruler.Width(text.substr(start, b - start));
      g->FillRectangle(&highlight, RectF(xa, y, std::max(xb - xa, 3.0f), lineHeight));
      draw(text.substr(a, b - a), xa, y, &highlightText);
    }
  }
  // The focused field shows its caret where nothing is selected.
  if (focused && !m_edit.HasSelection()) {
    const PointF caret = GetCaretPoint();
    g->FillRectangle(&fore, RectF(std::floor(caret.X), caret.Y, 1, lineHeight));
  }
}

// ============================================================================================
// CEditAutoClose
// ============================================================================================

namespace {
// The field that has the keyboard, if any. It is shared by all instances, as is the single hook
// that serves it.
CEditAutoClose* g_activeEdit = nullptr;
bool g_hookInstalled = false;
}  // namespace

CEditAutoClose* CEditAutoClose::GetActive() { return g_activeEdit; }

CEditAutoClose::~CEditAutoClose() {
  // The window goes without telling the owner: the owner is being destroyed or closed it itself.
  m_closed = true;
  // The hook callback reads this pointer, so it must not outlive the object.
  if (g_activeEdit == this) g_activeEdit = nullptr;
  if (!g_activeEdit && g_hookInstalled) {
    wb::RemovePreDispatchHook(&CEditAutoClose::WatchPresses);
    g_hookInstalled = false;
  }
  // If destroying the window sends WM_KILLFOCUS, Close finds m_closed set and reports nothing.
  DestroyWindow();
}

bool CEditAutoClose::Open(CWnd* parent, const RECT& rect, const CString& text, ARGB back, ARGB fore) {
  if (IsOpen() || !parent) return false;
  SetBackColor(back);
  SetTextColor(fore);
  m_parent = parent;
  m_closed = false;
  if (!Create(rect, parent, 0, true)) return false;
  // The text must be in place before SetFocus, because WM_SETFOCUS records it as the initial text
  // that a cancel restores. With everything selected, the first typed character replaces it.
  SetText(text);
  GetModel().SelectAll();
  SetFocus();
  return true;
}

void CEditAutoClose::Finish(bool tabbed, bool cancel) {
  if (m_closed || !IsOpen()) return;
  // A cancel is reported as an ordinary finish whose final text equals the initial one.
  if (cancel) SetText(m_initial);
  Close(tabbed, false);
}

// Runs before a message is dispatched, so a press elsewhere ends the edit before the pressed
// window sees it. While a window holds the capture, the press belongs to that window and the edit
// stays open.
void CEditAutoClose::WatchPresses(const MSG& msg) {
  if (!wb::IsButtonPress(msg.message)) return;
  // A press goes to the window under the pointer unless one holds the mouse.
  CEditAutoClose* active = g_activeEdit;
  if (active && !GetCapture() && msg.hwnd != active->GetSafeHwnd()) active->ReleaseFocus();
}

void CEditAutoClose::ReleaseFocus() {
  // The focus goes to the window that had it before, else to the parent, else to none. If that
  // move already closed the edit through WM_KILLFOCUS, the final Close returns at its m_closed
  // test.
  if (CWnd* previous = FromHandle(m_previousFocus)) {
    previous->SetFocus();
  } else if (m_parent && IsWindow(m_parent->GetSafeHwnd())) {
    m_parent->SetFocus();
  } else {
    ClearFocus();
  }
  // The focus may not have been the edit's any more: close all the same.
  Close(false, false);
}

void CEditAutoClose::Close(bool tabbed, bool clicked) {
  m_previousFocus = nullptr;
  if (g_activeEdit == this) g_activeEdit = nullptr;
  if (g_hookInstalled) {
    wb::RemovePreDispatchHook(&CEditAutoClose::WatchPresses);
    g_hookInstalled = false;
  }
  if (m_closed) return;
  // Set before DestroyWindow, since losing the focus there would enter Close again and report
  // twice.
  m_closed = true;
  // A window that is gone already reports the initial text: the owner sees a cancel, never an
  // empty name.
  CString finalText = m_initial;
  if (IsOpen()) {
    // The text is read while the window still exists.
    finalText = GetText();
    DestroyWindow();
  }
  NotifyFinished(finalText, tabbed, clicked);
}

void CEditAutoClose::NotifyFinished(const CString& finalText, bool tabbed, bool clicked) {
  if (m_owner) m_owner->OnEditFinished(m_initial, finalText, tabbed, clicked);
}

void CEditAutoClose::OnTextChanged() {
  if (m_owner) m_owner->OnEditChanged(GetText());
}

LRESULT CEditAutoClose::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
      // The other edit is closed before this one registers, because its Close removes the shared
      // hook; the other way round this edit would be left unwatched.
      if (g_activeEdit && g_activeEdit != this) g_activeEdit->ReleaseFocus();
      // wParam is the window that lost the focus; ReleaseFocus gives it back.
      m_previousFocus = reinterpret_cast<HWND>(wParam);
      g_activeEdit = this;
      if (!g_hookInstalled) {
        wb::AddPreDispatchHook(&CEditAutoClose::WatchPresses);
        g_hookInstalled = true;
      }
      m_initial = GetText();
      Invalidate();
      return 0;
    case WM_KILLFOCUS:
      // Losing the focus keeps what was typed: the current text is reported, not the initial one.
      Close(false, false);
      return 0;
    case WM_MOUSEWHEEL:
      return TRUE;
    case WM_KEYDOWN:
      if ((wParam == VK_RETURN || wParam == VK_TAB) && !GetModel().IsMultiLine()) {
        // When CanFinishByKey refuses, the key is swallowed and the edit stays open. In a
        // multi-line field both keys go to the base class, which types them.
        if (CanFinishByKey()) Close(wParam == VK_TAB, false);
        return 0;
      }
      if (wParam == VK_ESCAPE) {
        // Restoring the text first makes Close report the initial text, which the owner sees as no
        // change.
        SetText(m_initial);
        Close(false, false);
        return 0;
      }
      break;
    default:
      break;
  }
  return CEditStyled::WindowProc(message, wParam, lParam);
}
