// The editor's edit controls.
//
// CEditStyled: a single- or multi-line text edit with its own colours and font (Arial at the
// client height unless the owner sets another), a caret and a selection by mouse and keys (both
// shown only while it has the keyboard, so that a dialog's focused field stands out), one
// level of undo, the clipboard, the Edit menu (right click, or Shift+F10 at the centre) and
// Ctrl+Backspace word deletion. The text, caret and selection live in a CTextEditModel.
//
// CEditAutoClose: the in-place editor of the schematic window (renaming items and connectors)
// and of the text-editing components. It is a child window over the edited label: it takes the
// keys, and closes itself on Return, Tab or Escape (Return and Tab are ordinary keys of a
// multi-line edit), on a press in any other window, or when the focus leaves it, reporting
// every change and the final text to its owner (IEditorOwner). After Escape the final text is
// the initial one. The owner hears of the end exactly once. One in-place edit is active in the
// process at a time: the one that takes the focus makes the one before give it back.
#pragma once

#include "editor/controls/TextEditModel.h"
#include "platform/CString.h"
#include "platform/Menu.h"
#include "platform/Window.h"
#include "platform/gdiplus/GdiplusTypes.h"

namespace Gdiplus {
class Font;
}

// The Edit menu and its commands.
constexpr UINT IDR_EDIT_MENU = 5100;
constexpr UINT ID_EDIT_UNDO = 5101, ID_EDIT_CUT = 5102, ID_EDIT_COPY = 5103, ID_EDIT_PASTE = 5104,
               ID_EDIT_CLEAR = 5105, ID_EDIT_SELECT_ALL = 5106;

class IEditorOwner {
 public:
  virtual ~IEditorOwner() = default;
  // The text changed (every keystroke).
  virtual void OnEditChanged(const CString& text) = 0;
  // The edit closed: `tabbed` when Tab closed it; `clicked` is always false here.
  virtual void OnEditFinished(const CString& initialText, const CString& finalText, bool tabbed, bool clicked) = 0;
};

class CEditStyled : public CWnd {
 public:
  explicit CEditStyled(bool multiLine = false) : m_edit(multiLine) {}
  // The selection of a focused edit, as the system draws it.
  static constexpr Gdiplus::ARGB kSelectionBack = 0xFF3399FF, kSelectionText = 0xFFFFFFFF;

  wb::CTextEditModel& GetModel() { return m_edit; }
  const wb::CTextEditModel& GetModel() const { return m_edit; }
  CString GetText() const { return CString(m_edit.GetText()); }
  // Replaces the text (nothing selected, nothing to undo); no change is reported.
  void SetText(const CString& text);
  void SetReadOnly(bool readOnly) { m_edit.SetReadOnly(readOnly); }
  // Each character shown as a star, and nothing copied or cut out of it.
  void SetPassword(bool password) { m_password = password; }
  void SetBackColor(Gdiplus::ARGB colour);
  void SetTextColor(Gdiplus::ARGB colour);
  Gdiplus::ARGB GetBackColor() const { return m_back; }
  Gdiplus::ARGB GetTextColor() const { return m_fore; }
  // Face, style (1 bold, 2 italic) and height in pixels (0: the client height).
  void SetFont(const CString& face, int style, float height);

  // The Edit menu at a screen point; (-1, -1): at the centre of the edit.
  virtual void ShowEditMenu(POINT screen);
  // Greys the items of the Edit menu whose command cannot run now.
  virtual void UpdateMenuItems(CMenu& menu);
  virtual void Undo();
  virtual void Cut();
  virtual void Copy();
  virtual void Paste();
  virtual void Clear();
  virtual void SelectAll();
  virtual bool UpdateUndo() const { return m_edit.CanUndo(); }
  virtual bool UpdateCut() const { return !m_password && m_edit.CanCut(); }
  virtual bool UpdateCopy() const { return !m_password && m_edit.CanCopy(); }
  virtual bool UpdatePaste() const { return m_edit.CanPaste(); }
  virtual bool UpdateClear() const { return m_edit.CanClear(); }
  virtual bool UpdateSelectAll() const { return m_edit.CanSelectAll(); }

  // The Edit menu (resource 5100).
  static CMenu MakeEditMenu();
  // The caret's position in client pixels (top of the caret line).
  Gdiplus::PointF GetCaretPoint();
  // The text position nearest a client point.
  int PositionFromPoint(POINT client);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate() override;
  void OnPaint() override;
  // The text changed by the user (the edit's change notification).
  virtual void OnTextChanged() {}
  // What a key or command did: repaint, and report a change.
  void Changed(wb::CTextEditModel::Result result);

 private:
  float LineHeight();
  float ClientHeight() const;
  // x of a text position within its line, from the line's start, in pixels.
  float XOf(int position);
  void ScrollToCaret();
  std::unique_ptr<Gdiplus::Font> MakeFont() const;
  // The text as drawn and measured.
  std::string ShownText() const;

  wb::CTextEditModel m_edit;
  Gdiplus::ARGB m_back = 0xFFFFFFFF, m_fore = 0xFF000000;
  CString m_face = "Arial";
  int m_style = 0;
  float m_fontHeight = 0;
  // Auto-scroll: the pixels scrolled off at the left, the lines off at the top.
  float m_scrollX = 0;
  int m_topLine = 0;
  bool m_selecting = false;
  bool m_password = false;
};

class CEditAutoClose : public CEditStyled {
 public:
  explicit CEditAutoClose(IEditorOwner* owner, bool multiLine = false) : CEditStyled(multiLine), m_owner(owner) {}
  ~CEditAutoClose() override;

  // Opens the edit as a child of `parent` over `rect` (client pixels) with the text, all of it
  // selected (the first key replaces it), and gives it the focus. False when it is open already.
  bool Open(CWnd* parent, const RECT& rect, const CString& text, Gdiplus::ARGB back, Gdiplus::ARGB fore);
  bool IsOpen() const { return GetSafeHwnd() != nullptr; }
  // Closes as the keys do (tabbed: as Tab; cancel: as Escape).
  void Finish(bool tabbed, bool cancel);
  // Gives the focus back to the window that had it before (else the parent, else nobody); the
  // focus loss closes the edit.
  void ReleaseFocus();
  // The in-place edit that has the focus; null when none.
  static CEditAutoClose* GetActive();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnTextChanged() override;
  virtual void NotifyFinished(const CString& finalText, bool tabbed, bool clicked);
  // Whether Return or Tab may close the edit.
  virtual bool CanFinishByKey() { return true; }

 private:
  void Close(bool tabbed, bool clicked);
  static void WatchPresses(const MSG& msg);

  IEditorOwner* m_owner;
  CString m_initial;
  bool m_closed = false;
  HWND m_previousFocus = nullptr;
  CWnd* m_parent = nullptr;
};
