// CMeasuringSurface: a small graphics for measuring texts where nothing is drawn (a 10 x 10 bitmap
// of 32-bit premultiplied ARGB): the descriptor table measures the standard look's titles and pin
// labels on one while it is built in run mode 0, and controls that size themselves to their texts
// on theirs. Starts GDI+.
#pragma once

#include "platform/gdiplus/Gdiplus.h"

namespace wb {

class CMeasuringSurface {
 public:
  CMeasuringSurface();
  ~CMeasuringSurface();
  CMeasuringSurface(const CMeasuringSurface&) = delete;
  CMeasuringSurface& operator=(const CMeasuringSurface&) = delete;
  Gdiplus::Graphics* GetGraphics() { return m_graphics; }

 private:
  Gdiplus::Bitmap* m_bitmap;
  Gdiplus::Graphics* m_graphics;
};

}  // namespace wb
