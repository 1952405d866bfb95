/*
 * Starts GDI+ before creating the bitmap and its graphics; the graphics is deleted first because
 * it uses the bitmap.
 */
#include "platform/gdiplus/MeasuringSurface.h"

namespace wb {

CMeasuringSurface::CMeasuringSurface() {
  Gdiplus::Startup();
  m_bitmap = new Gdiplus::Bitmap(10, 10, Gdiplus::PixelFormat32bppPARGB);
  m_graphics = new Gdiplus::Graphics(m_bitmap);
}

CMeasuringSurface::~CMeasuringSurface() {
  delete m_graphics;
  delete m_bitmap;
}

}  // namespace wb
