// A picture that follows the pointer while a drag runs (components dragged from the schematic
// towards the toolbox): a borderless pop-up of the picture's size over everything, moved by
// DragMove so that the hotspot stays under the pointer. Pixels of exactly RGB(200, 200, 200)
// (the background the picture is drawn on) and transparent pixels are not drawn: on X11 the
// window's shape leaves them out, so that what lies below shows there.
#pragma once

#include <memory>
#include <vector>

#include "platform/Window.h"

namespace Gdiplus {
class Image;
class Bitmap;
}

class CDragImage : public CWnd {
 public:
  // The picture is not owned; it must outlive the drag.
  explicit CDragImage(Gdiplus::Image* image);
  ~CDragImage() override;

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
  // The picture with the mask colour made transparent, and which of its pixels show.
  void MakeMasked();
  Gdiplus::Image* m_image;
  std::unique_ptr<Gdiplus::Bitmap> m_masked;
  std::vector<bool> m_shown;
  CWnd* m_dragWindow = nullptr;
  int m_width = 0, m_height = 0;
  POINT m_hotspot{};
  bool m_dragging = false;
};
