// The shape drawing components.
#include "components/gui/ShapeDrawing.h"

#include <cmath>
#include <memory>

#include "catalogue/TypeIdNames.h"
#include "look/DrawingHelpers.h"
#include "model/values/PaintTool.h"
#include "platform/gdiplus/Gdiplus.h"

float CInstViewDrawShape::FloatOr(int input, DWORD triggerId, float unlinked) {
  CConnectorIn* in = GetInput(input);
  return in && in->HasLinks() ? in->GetFloat(triggerId) : unlinked;
}

void CInstViewDrawShape::L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                                           const Gdiplus::RectF* clip, int flags, WORD) {
  CConnectorIn* areaIn = GetInput(1);
  CConnectorIn* toolIn = GetInput(2);
  const Gdiplus::RectF* area = areaIn ? areaIn->GetArea(triggerId) : nullptr;
  CPaintTool* tool = area && toolIn ? toolIn->R2L_GetPaintTool(triggerId) : nullptr;
  if (g && tool) {
    const Gdiplus::PointF o = offset ? *offset : Gdiplus::PointF();
    const Gdiplus::RectF placed(area->X * scale - o.X, area->Y * scale - o.Y, area->Width * scale, area->Height * scale);
    Gdiplus::Pen* pen = tool->GetPen() ? tool->GetScaledPen(o, scale) : nullptr;
    Gdiplus::Brush* brush = pen ? nullptr : (tool->GetBrush() ? tool->GetScaledBrush(o, scale) : nullptr);
    if (pen || brush) DrawShape(g, placed, scale, triggerId, pen, brush);
  }
  DrawBelow(triggerId, g, offset, scale, clip, flags);
}

// --- members ---

CInstViewDrawRect::CInstViewDrawRect(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstViewDrawShape(TypeIds::ViewDrawRect, parent, position) {}

void CInstViewDrawRect::DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& r, float scale, DWORD triggerId,
                                  Gdiplus::Pen* pen, Gdiplus::Brush* brush) {
  const float corner = std::fabs(FloatOr(3, triggerId, 0.0f)) * scale;
  if (pen) {
    if (corner > 0.1f)
      DrawRoundRect(g, pen, r, corner);
    else
      g->DrawRectangle(pen, r);
  } else {
    if (corner > 0.1f)
      FillRoundRect(g, brush, r, corner);
    else
      g->FillRectangle(brush, r);
  }
}

CInstViewDrawRoundRect::CInstViewDrawRoundRect(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstViewDrawShape(TypeIds::ViewDrawRoundRect, parent, position) {}

void CInstViewDrawRoundRect::DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& r, float scale, DWORD triggerId,
                                       Gdiplus::Pen* pen, Gdiplus::Brush* brush) {
  const float corner = FloatOr(3, triggerId, 1.0f) * scale;
  if (pen)
    DrawRoundRect(g, pen, r, corner);
  else
    FillRoundRect(g, brush, r, corner);
}

CInstViewDrawEllipse::CInstViewDrawEllipse(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstViewDrawShape(TypeIds::ViewDrawEllipse, parent, position) {}

void CInstViewDrawEllipse::DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& r, float, DWORD, Gdiplus::Pen* pen,
                                     Gdiplus::Brush* brush) {
  if (pen)
    g->DrawEllipse(pen, r);
  else
    g->FillEllipse(brush, r);
}

void CInstViewDrawArc::DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& r, float, DWORD triggerId,
                                 Gdiplus::Pen* pen, Gdiplus::Brush* brush) {
  const float start = FloatOr(3, triggerId, 0.0f), sweep = FloatOr(4, triggerId, 0.0f);
  if (pen) {
    g->DrawArc(pen, r, start, sweep);
    return;
  }
  Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
  path.AddArc(r, start, sweep);
  path.CloseFigure();
  g->FillPath(brush, &path);
}

void CInstViewDrawPie::DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& r, float, DWORD triggerId,
                                 Gdiplus::Pen* pen, Gdiplus::Brush* brush) {
  const float start = FloatOr(3, triggerId, 0.0f), sweep = FloatOr(4, triggerId, 0.0f);
  if (pen)
    g->DrawPie(pen, r, start, sweep);
  else
    g->FillPie(brush, r, start, sweep);
}

void CInstViewDrawLine::DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& r, float scale, DWORD, Gdiplus::Pen* pen,
                                  Gdiplus::Brush* brush) {
  if (pen) {
    g->DrawLine(pen, r.X, r.Y, r.X + r.Width, r.Y + r.Height);
    return;
  }
  Gdiplus::Pen filled(0x00FFFFFF, 0.2f * scale, Gdiplus::UnitWorld);
  filled.SetBrush(brush);
  g->DrawLine(&filled, r.X, r.Y, r.X + r.Width, r.Y + r.Height);
}
