// CPanelWnd: a window that shows one of the editor's drawn panels (the toolbox, the navigator,
// the bookmarks, the status bar): it paints through the panel's draw into a back buffer, and
// hands the left button (a double-click as a second press), pointer moves (a leave is a move to
// (-999, -999)) and the wheel (client points) to the panel, painting again when the panel says
// that changed what it shows. The panel's hover gives the window's tooltip its text and tool
// rectangle and the main window its status texts (ShowHint).
#pragma once

#include <functional>

#include "editor/controls/ToolTip.h"
#include "platform/Window.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CPanelWnd : public CWnd {
 public:
  struct Handlers {
    std::function<void(float width, float height)> size;
    std::function<void(Gdiplus::Graphics* g)> draw;
    std::function<bool(Gdiplus::PointF point)> click;
    // The left button's release (a point outside the window while it held the pointer: a drag).
    std::function<bool(Gdiplus::PointF point)> release;
    std::function<bool(Gdiplus::PointF point, int delta)> wheel;
    // A move (flags: the MK_ buttons held); true when what the panel shows changed.
    std::function<bool(Gdiplus::PointF point, UINT flags)> move;
  };
  explicit CPanelWnd(Handlers handlers) : m_handlers(std::move(handlers)), m_toolTip(this) {}
  ~CPanelWnd() override;
  // Paints the panel now.
  void Redraw();
  // The tooltip over a tool rectangle (client pixels; none for an empty tip or rectangle) and the
  // texts for the main window's status line. Repeating the last hint changes nothing.
  void ShowHint(const CString& tip, const Gdiplus::RectF& tool, const CString& status);
  CToolTip& GetToolTip() { return m_toolTip; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  int OnCreate() override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  bool PreTranslateMessage(MSG* msg) override;

 private:
  Handlers m_handlers;
  CToolTip m_toolTip;
  CString m_tip, m_status;
};
