// A picture that follows the pointer while a drag runs (components dragged from the schematic
// towards the toolbox): a borderless pop-up of the picture's size over everything, moved by
// DragMove so that the hotspot stays under the pointer. Pixels of exactly RGB(200, 200, 200)
// (the background the picture is drawn on) and transparent pixels are not drawn.
#pragma once

#include "platform/Window.h"

namespace Gdiplus {
class Image;
}

class CDragImage : public CWnd {
 public:
  // The picture is not owned; it must outlive the drag.
  explicit CDragImage(Gdiplus::Image* image);

  // Starts the drag over `window`: `point` (the pointer) and `hotspot` (the pointer's place in the
  // picture) in pixels of the window's client area.
  bool BeginDrag(CWnd* window, POINT hotspot, POINT point);
  // Moves the picture with the pointer (client pixels of the drag window); nothing before a drag.
  void DragMove(POINT point);
  // Ends the drag (the picture goes); the drag window stays set. Nothing before a drag.
  void EndDrag();
  bool IsDragging() const { return m_dragging; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }

 protected:
  void OnPaint() override;

 private:
  RECT PlaceFor(POINT point) const;
  Gdiplus::Image* m_image;
  CWnd* m_dragWindow = nullptr;
  int m_width = 0, m_height = 0;
  POINT m_hotspot{};
  bool m_dragging = false;
};
