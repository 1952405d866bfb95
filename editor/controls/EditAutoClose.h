// The in-place editor of the schematic window (renaming items and connectors) and of the
// text-editing components. CEditAutoClose is a child window over the edited label: it takes the
// keys, and closes itself on Return, Tab or Escape or when the focus leaves it, reporting every
// change and the final text to its owner (IEditorOwner). After Escape the final text is the
// initial one. The owner hears of the end exactly once.
#pragma once

#include "platform/CString.h"
#include "platform/Window.h"
#include "platform/gdiplus/GdiplusTypes.h"

class IEditorOwner {
 public:
  virtual ~IEditorOwner() = default;
  // The text changed (every keystroke).
  virtual void OnEditChanged(const CString& text) = 0;
  // The edit closed: `tabbed` when Tab closed it; `clicked` is always false here.
  virtual void OnEditFinished(const CString& initialText, const CString& finalText, bool tabbed, bool clicked) = 0;
};

class CEditAutoClose : public CWnd {
 public:
  explicit CEditAutoClose(IEditorOwner* owner) : m_owner(owner) {}
  ~CEditAutoClose() override;

  // Opens the edit as a child of `parent` over `rect` (client pixels) with the text, all of it
  // selected (the first key replaces it), and gives it the focus. False when it is open already.
  bool Open(CWnd* parent, const RECT& rect, const CString& text, Gdiplus::ARGB back, Gdiplus::ARGB fore);
  bool IsOpen() const { return GetSafeHwnd() != nullptr; }
  const CString& GetText() const { return m_text; }
  // Closes as the keys do (tabbed: as Tab; cancel: as Escape).
  void Finish(bool tabbed, bool cancel);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  void OnKillFocus() override;

 private:
  void Changed();
  IEditorOwner* m_owner;
  CString m_initial, m_text;
  bool m_allSelected = false;
  bool m_closing = false;
  Gdiplus::ARGB m_back = 0xFFFFFFFF, m_fore = 0xFF000000;
};
