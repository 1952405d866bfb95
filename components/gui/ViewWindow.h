// The view window: a view chain shown in a top-level window of its own, outside the front panel.
// It is a chain host: draws and mouse events go down its View output, and it answers the view
// area, window area, redraw and capture requests that come up the chain.
#pragma once

#include <memory>

#include "model/Inst.h"
#include "model/SchematicControlArea.h"
#include "platform/MessageLoop.h"

class CLink;
class CWnd;
namespace Gdiplus {
class Bitmap;
}

// Type id 1189: inputs 0 show, 1 width and 2 height (client pixels), 3 style (0 fixed frame,
// 1 resizable, 2 and more resizable with the minimise and maximise boxes and a task-bar button),
// 4 title; outputs 0 the view, 1 visible.
class CInstViewWindow : public CInst {
 public:
  CInstViewWindow(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstViewWindow() override;

  void AfterLoad() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  Gdiplus::RectF* R2L_GetViewArea(DWORD triggerId, WORD outIndex) override;
  CSchematicControlArea* R2L_GetWndArea(DWORD triggerId, Gdiplus::RectF* area, float zoom, WORD outIndex) override;
  void R2L_Redraw(DWORD triggerId, WORD outIndex) override;
  void R2L_RedrawArea(DWORD triggerId, Gdiplus::RectF* area, WORD outIndex) override;
  void R2L_SetCapture(DWORD triggerId, CLink* link, WORD outIndex) override;
  void R2L_ReleaseCapture(DWORD triggerId, WORD outIndex) override;

  // The window, made when missing (null where this thread runs no UI loop).
  CWnd* GetWindow();
  bool IsShown() const { return m_visible; }

 private:
  class CViewWindow;
  CViewWindow* EnsureWindow();
  void Update(DWORD triggerId);
  // The window's notifications.
  void OnShown(bool shown);
  void OnSized();
  void Paint(CViewWindow& window);
  bool OnMessage(CViewWindow& window, UINT message, WPARAM wParam, LPARAM lParam);
  // One mouse event of `kind` at a client pixel, down the chain or through the captured link.
  void SendMouse(int kind, int px, int py, float wheel = 0.0f);
  void FireVisible();

  bool m_visible = false;
  Gdiplus::RectF m_viewArea;
  std::unique_ptr<CViewWindow> m_window;
  CSchematicControlArea m_controlArea;
  std::unique_ptr<Gdiplus::Bitmap> m_paintBitmap;
  CLink* m_capturedLink = nullptr;
  bool m_tracking = false;  // a leave notification is awaited
};
