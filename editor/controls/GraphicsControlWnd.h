// The window bases of the editor's small drawn pop-ups and panels.
//
// CPaddedWnd: a window with a painted border ("padding") around its client area, opened either
// as a child or as a self-closing pop-up. A pop-up is a borderless top-level window at a screen
// rectangle (moved left or up so that it ends on the right or bottom edge of the screen), modal
// over its owner (the owner is disabled while it shows), holding the focus; it closes on Tab,
// Return or Escape, when the focus leaves it, or at a button press in any other window of ours,
// and then enables and focuses its owner again and deletes itself.
//
// The padding lies inside the window layer's window: client pixels here are those inside the
// padding (mouse messages arrive in them, GetInnerRect gives their extent).
//
// CGraphicsControlWnd: draws its content into cached bitmaps (DrawBackground into the content
// layer, DrawOverlay over it in the composite layer) so that painting only copies, and redraws
// only the dirty rectangle a subclass unites in; routes the pointer to hooks in float client
// points (a leave is a move to (-999, -999)); drops wheel messages queued behind the one
// handled; and embeds a tooltip that ShowHint / ShowHintRect set, posting the hint texts to
// the main window (WM_NOTIFY 99002 with a CHintNotify the receiver deletes). It takes drags
// from other programs through its drop target (registered while the window exists), whose cache
// asks DragOver again only when the keys or the point changed.
#pragma once

#include <array>

#include "editor/controls/ToolTip.h"
#include "look/DrawingHelpers.h"
#include "platform/CString.h"
#include "platform/DragDrop.h"
#include "platform/Window.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CGraphicsObj;
class CGOButton;

constexpr WPARAM kHintNotify = 99002;

// The hint texts a window gives the main window. Sent, lParam points at the record; posted,
// lParam is the number under which the record waits until the main window takes it
// (TakeHintNotify): a record nobody takes is dropped when 64 newer ones wait, or at exit.
struct CHintNotify {
  HWND sender = nullptr;
  UINT senderId = 0;
  UINT code = 0;
  CString tip;
  CString status;
  bool posted = false;
};
bool TakeHintNotify(LPARAM number, CHintNotify& record);

namespace wb {
// Delivers a window's hint texts to the application's main window (nothing without one): sent
// (a record on the stack) or posted (a copy that waits for it).
void NotifyMainWindow(HWND sender, const CString& status, const CString& tip, bool send);
}  // namespace wb

class CPaddedWnd : public CWnd {
 public:
  virtual bool CreateChild(CWnd* parent, bool visible, UINT id);
  // Opens the window as a pop-up at a screen rectangle; false (and nothing changed) when the
  // window cannot be made. After success the pop-up owns itself.
  virtual bool ShowPopup(CWnd* parent, RECT rect);
  // Left, right, top, bottom.
  virtual std::array<Gdiplus::ARGB, 4> GetPaddingColors() const;
  virtual std::array<int, 4> GetPadding() const { return {0, 0, 0, 0}; }
  virtual void PaintPaddingLeft(Gdiplus::Graphics* g, const RECT& r) { PaintPaddingStrip(g, r, 0); }
  virtual void PaintPaddingRight(Gdiplus::Graphics* g, const RECT& r) { PaintPaddingStrip(g, r, 1); }
  virtual void PaintPaddingTop(Gdiplus::Graphics* g, const RECT& r) { PaintPaddingStrip(g, r, 2); }
  virtual void PaintPaddingBottom(Gdiplus::Graphics* g, const RECT& r) { PaintPaddingStrip(g, r, 3); }

  bool IsPopup() const { return m_popup; }
  CWnd* GetOwnerWnd() const { return m_owner; }
  // The client area inside the padding, from (0, 0).
  RECT GetInnerRect() const;
  // Screen pixels to client pixels inside the padding.
  void ScreenToInner(POINT* point) const;
  // Paints the four strips into a graphics of the whole window.
  void PaintPadding(Gdiplus::Graphics* g);
  // The open pop-up (one at a time); null when none.
  static CPaddedWnd* GetOpenPopup();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDestroy() override;

 private:
  void PaintPaddingStrip(Gdiplus::Graphics* g, const RECT& r, int side);
  static void WatchPresses(const MSG& msg);
  CWnd* m_owner = nullptr;
  bool m_popup = false;
};

class CGraphicsControlWnd;

// Hands a drag to the window's drag hooks, in client pixels inside the padding.
class CGraphicsControlWndDropTarget : public wb::CDropTarget {
 public:
  explicit CGraphicsControlWndDropTarget(CGraphicsControlWnd* wnd) : m_wnd(wnd) {}

 protected:
  DWORD OnDragEnter(const wb::CDragData& data, DWORD keyState, POINT client) override;
  DWORD OnDragOver(const wb::CDragData& data, DWORD keyState, POINT client) override;
  void OnDragLeave() override;
  bool OnDrop(const wb::CDragData& data, DWORD effect, POINT client) override;

 private:
  POINT Inner(POINT client) const;
  CGraphicsControlWnd* m_wnd;
};

class CGraphicsControlWnd : public CPaddedWnd {
 public:
  CGraphicsControlWnd() : m_toolTip(this), m_dropTarget(this) {}
  ~CGraphicsControlWnd() override;

  virtual bool Layout(bool force) {
    (void)force;
    return false;
  }
  virtual bool WantsSecondLayout() { return false; }
  // Renders the content into the content layer (rect: the area to refresh). Base: white.
  virtual void DrawBackground(Gdiplus::Graphics* g, const CIntRect& rect);
  virtual void DrawOverlay(Gdiplus::Graphics* g, const CIntRect& rect) { (void)g, (void)rect; }
  // Brings the layers up to date and copies them to a graphics of the client area (only the
  // refreshed part with `dirtyOnly`).
  virtual void DrawItems(Gdiplus::Graphics* target, bool dirtyOnly);
  virtual void RedrawNow();
  virtual void InvalidateBuffers();
  virtual void Relayout(bool force);
  virtual bool IsDragging() { return false; }
  virtual void OnMouseMoveAt(Gdiplus::PointF point, UINT flags) { (void)point, (void)flags; }
  virtual void OnMouseDragAt(Gdiplus::PointF point, UINT flags) { (void)point, (void)flags; }
  virtual void OnMouseWheelAt(Gdiplus::PointF point, int delta, UINT flags) { (void)point, (void)delta, (void)flags; }
  // The drag hooks (points inside the padding); the base takes nothing.
  virtual DWORD DragEnter(const wb::CDragData& data, DWORD keyState, POINT point) {
    (void)data, (void)keyState, (void)point;
    return wb::DROPEFFECT_NONE;
  }
  virtual DWORD DragOver(const wb::CDragData& data, DWORD keyState, POINT point) {
    (void)data, (void)keyState, (void)point;
    return wb::DROPEFFECT_NONE;
  }
  virtual void DragLeave() {}
  virtual bool DropData(const wb::CDragData& data, DWORD effect, POINT point) {
    (void)data, (void)effect, (void)point;
    return false;
  }
  const wb::CDropTarget& GetDropTarget() const { return m_dropTarget; }

  void RefreshHover();
  void ResendMouseMove();
  void ShowHint(HCURSOR cursor, const CGraphicsObj* item, const CString& tip, const CString& status);
  void ShowHintRect(HCURSOR cursor, const RECT& rect, const CString& tip, const CString& status);
  // Delivers the texts to the main window: sent (a record on the stack) or posted (a copy that
  // waits for it).
  void NotifyMainWindow(const CString& status, const CString& tip, bool send);
  // Clears a toolbox window's hover pair; true when either state changed.
  static bool ClearHotItems(CGraphicsObj*& hotItem, CGOButton*& hoveredButton);

  CToolTip& GetToolTip() { return m_toolTip; }
  // Unites a rectangle (client pixels) into the content layer's dirty rectangle.
  void AddDirtyRect(const Gdiplus::RectF& rect);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool PreTranslateMessage(MSG* msg) override;
  int OnCreate() override;
  void OnDestroy() override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;

  bool m_twoLayers = true;

 private:
  COffscreenBitmap m_composite, m_content;
  CIntRect m_compositeDirty{0, 0, 0, 0}, m_contentDirty{0, 0, 0, 0};
  CToolTip m_toolTip;
  CGraphicsControlWndDropTarget m_dropTarget;
};
