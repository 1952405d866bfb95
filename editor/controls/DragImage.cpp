/*
 * Shows a picture in a shaped pop-up that follows the pointer. The first BeginDrag creates the
 * window, makes the masked copy and sets the shape; later drags reuse all three, since EndDrag
 * only hides the window. DragMove and EndDrag do nothing until a drag window has been set.
 */
#include "editor/controls/DragImage.h"

#include <memory>

#include "platform/gdiplus/Gdiplus.h"

namespace {
// The colour the picture is drawn on, which shows as nothing.
constexpr Gdiplus::ARGB kMaskColour = 0xFFC8C8C8;
}  // namespace

// A null picture leaves both sizes at 0, and BeginDrag then refuses.
CDragImage::CDragImage(Gdiplus::Image* image) : m_image(image) {
  if (image) {
    m_width = static_cast<int>(image->GetWidth());
    m_height = static_cast<int>(image->GetHeight());
  }
}

// Defined here because the header only forward-declares Bitmap, and deleting m_masked needs the
// full type.
CDragImage::~CDragImage() = default;

void CDragImage::MakeMasked() {
  m_masked = std::make_unique<Gdiplus::Bitmap>(m_width, m_height, Gdiplus::PixelFormat32bppARGB);
  {
    // The inner scope ends the drawing before the pixels are read back.
    Gdiplus::Graphics into(m_masked.get());
    into.Clear(0x00000000);
    into.DrawImage(m_image, 0.0f, 0.0f);
  }
  m_shown.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), false);
  for (int y = 0; y < m_height; ++y)
    for (int x = 0; x < m_width; ++x) {
      Gdiplus::ARGB p = 0;
      m_masked->GetPixel(x, y, &p);
      // Only an exact match is cleared: 0xFFC8C8C9 stays visible. p keeps the old value, so the
      // test below must check the mask colour too.
      if (p == kMaskColour) m_masked->SetPixel(x, y, 0x00000000);
      m_shown[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)] =
          p != kMaskColour && (p >> 24) != 0;
    }
}

// Needs m_dragWindow and m_hotspot set. A pointer at screen (300, 200) with hotspot (10, 4) puts
// the corner at (290, 196).
RECT CDragImage::PlaceFor(POINT point) const {
  POINT screen = point;
  m_dragWindow->ClientToScreen(&screen);
  const LONG left = screen.x - m_hotspot.x, top = screen.y - m_hotspot.y;
  return RECT{left, top, left + m_width, top + m_height};
}

bool CDragImage::BeginDrag(CWnd* window, POINT hotspot, POINT point) {
  if (!window || !m_image || m_width <= 0 || m_height <= 0) return false;
  m_dragWindow = window;
  m_hotspot = hotspot;
  const RECT place = PlaceFor(point);
  if (!GetSafeHwnd()) {
    if (!Create(place, nullptr, 0, false, true)) return false;
    SetFrameStyle(CFrameStyle{false, false, false, true});
    MakeMasked();
    SetShapeMask(m_width, m_height, m_shown);
  } else {
    MoveWindow(place.left, place.top, m_width, m_height);
  }
  ShowWindow(true);
  Invalidate();
  UpdateWindow();
  m_dragging = true;
  return true;
}

void CDragImage::DragMove(POINT point) {
  if (!m_dragWindow || !m_dragging || !GetSafeHwnd()) return;
  const RECT place = PlaceFor(point);
  MoveWindow(place.left, place.top, m_width, m_height, false);
}

void CDragImage::EndDrag() {
  if (!m_dragWindow) return;
  if (GetSafeHwnd()) ShowWindow(false);
  m_dragging = false;
}

void CDragImage::OnPaint() {
  CPaintDC dc(this);
  Gdiplus::Graphics* g = dc.GetGraphics();
  if (!g || !m_image) return;
  g->Clear(0x00000000);
  if (!m_masked) MakeMasked();
  g->DrawImage(m_masked.get(), 0.0f, 0.0f);
}
