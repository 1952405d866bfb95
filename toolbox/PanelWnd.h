// CPanelWnd: a window that shows one of the editor's drawn panels (the toolbox, the navigator,
// the bookmarks, the status bar): it paints through the panel's draw into a back buffer, and
// hands left clicks and the wheel (client points) to the panel, painting again when the panel
// says that changed what it shows.
#pragma once

#include <functional>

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
  };
  explicit CPanelWnd(Handlers handlers) : m_handlers(std::move(handlers)) {}
  // Paints the panel now.
  void Redraw();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;

 private:
  Handlers m_handlers;
};
