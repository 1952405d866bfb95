// CInstGrownBody: the base of the components whose body grows with their pins and can be widened
// (the math evaluator, the bus creator and extractor), in the standard look of look/GrownBody.h.
// The body is m_width grid units wide between the pin columns and 2 × rows + 1 high, rows being
// the larger pin count plus one and at least m_minRows; the label sits above it, as wide as it.
#pragma once

#include "model/Inst.h"

class CInstGrownBody : public CInst {
 public:
  using CInst::CInst;
  Gdiplus::RectF GetRect(float zoom) override;
  Gdiplus::RectF GetLabelRect(Gdiplus::PointF position) override;
  // The descriptor's background and title grown to the body width and the rows of pins, then the
  // pins' labels (DrawContents) and the standard parts.
  void GetOutline(Gdiplus::GraphicsPath* path, Gdiplus::PointF position, float zoom) override;
  void DrawBody(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::RectF* clip,
                int flags) override;

 protected:
  float m_width = 0;
  int m_minRows = 2;
};
