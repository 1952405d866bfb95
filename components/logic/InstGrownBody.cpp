/*
 * Sizes, outlines and paints a body from m_width and the larger pin count, in grid units scaled by
 * zoom. GetOutline and DrawBody each build a temporary GrownBody from the same numbers, so the
 * outline follows the painted background.
 */
#include "components/logic/InstGrownBody.h"

#include <algorithm>

#include "look/GrownBody.h"

Gdiplus::RectF CInstGrownBody::GetRect(float zoom) {
  // With 3 inputs and 1 output rows is 4, so the height is 9; without pins m_minRows gives 5.
  const int rows = std::max(m_minRows, std::max(GetInputCount(), GetOutputCount()) + 1);
  return Gdiplus::RectF((m_x - 1.0f) * zoom, m_y * zoom, (m_width + 2.0f) * zoom, static_cast<float>(rows * 2 + 1) * zoom);
}

Gdiplus::RectF CInstGrownBody::GetLabelRect(Gdiplus::PointF position) {
  return Gdiplus::RectF(position.X, position.Y - 1.5f, m_width + 2.0f, 2.0f);
}

void CInstGrownBody::GetOutline(Gdiplus::GraphicsPath* path, Gdiplus::PointF position, float zoom) {
  wb::GrownBody body(m_width, std::max(GetInputCount(), GetOutputCount()), CString());
  body.background.AddOutlinePath(path, zoom, position);
}

void CInstGrownBody::DrawBody(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::RectF*, int) {
  if (!g || zoom == 0.0f) return;
  wb::GrownBody body(m_width, std::max(GetInputCount(), GetOutputCount()), wb::SymbolTitleText(m_symbol));
  wb::DrawBodyOfParts(*this, g, position, zoom, body.background, &body.title);
}
