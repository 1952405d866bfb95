/*
 * Holds a figure's visibility and rectangle and tells callers whether a setter changed anything.
 */
#include "look/GraphicsObj.h"

bool CGraphicsObj::SetVisible(bool visible) {
  if (m_visible == visible) return false;
  m_visible = visible;
  return true;
}

bool CGraphicsObj::SetRect(const Gdiplus::RectF& rect) {
  if (rect == m_rect) return false;
  m_rect = rect;
  return true;
}

Gdiplus::SizeF CGraphicsObj::GetSize(Gdiplus::Graphics*) const {
  return {m_rect.Width, m_rect.Height};
}

// Asks the virtual getters, so overrides count. Excluding the far edges keeps two adjoining
// figures from both claiming a point.
CGraphicsObj* CGraphicsObj::HitTest(Gdiplus::PointF p) {
  if (!IsVisible()) return nullptr;
  const Gdiplus::RectF r = GetRect();
  if (r.X <= p.X && p.X < r.X + r.Width && r.Y <= p.Y && p.Y < r.Y + r.Height) return this;
  return nullptr;
}
