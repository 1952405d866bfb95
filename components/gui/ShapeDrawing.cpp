// The shape drawing components.
#include "components/gui/ShapeDrawing.h"

#include <cmath>
#include <memory>
#include <vector>

#include "catalogue/TypeIdNames.h"
#include "look/DrawingHelpers.h"
#include "model/values/PaintTool.h"
#include "platform/gdiplus/Gdiplus.h"

void CInstViewDrawShape::DrawOwn(DWORD triggerId, Gdiplus::Graphics* g, const Gdiplus::PointF* offset, float scale) {
  CConnectorIn* areaIn = GetInput(1);
  CConnectorIn* toolIn = GetInput(2);
  const Gdiplus::RectF* area = areaIn ? areaIn->GetArea(triggerId) : nullptr;
  // The tool is pulled only once there is an area, so a missing area ends the draw without asking
  // for the tool.
  CPaintTool* tool = area && toolIn ? toolIn->R2L_GetPaintTool(triggerId) : nullptr;
  if (g && tool) {
    const Gdiplus::PointF o = offset ? *offset : Gdiplus::PointF();
    const Gdiplus::RectF placed = wb::PlacedInView(*area, offset, scale);
    // A pen wins over a brush: the brush is looked at only when no scaled pen came back. The
    // scaled versions get the same offset and scale as the area, so that the paint stays in step
    // with the shape. A tool with neither draws nothing.
    Gdiplus::Pen* pen = tool->GetPen() ? tool->GetScaledPen(o, scale) : nullptr;
    Gdiplus::Brush* brush = pen ? nullptr : (tool->GetBrush() ? tool->GetScaledBrush(o, scale) : nullptr);
    if (pen || brush) DrawShape(g, placed, scale, triggerId, pen, brush);
  }
}

// --- members ---

// The ids they are made with: an older id makes the canonical one.
#define WB_VIEW_DRAW_SHAPE(Name, id)                                                               \
  CInstViewDraw##Name::CInstViewDraw##Name(int typeId, CInstCustom* parent, Gdiplus::PointF position) \
      : CInstViewDrawShape(id, parent, position) {}
// Rect, RoundRect and Ellipse ignore the typeId they are given and use the fixed one. The others
// pass it on, which Points and Graph depend on: their DrawShape picks the shape by GetTypeId().
WB_VIEW_DRAW_SHAPE(Rect, TypeIds::ViewDrawRect)
WB_VIEW_DRAW_SHAPE(RoundRect, TypeIds::ViewDrawRoundRect)
WB_VIEW_DRAW_SHAPE(Ellipse, TypeIds::ViewDrawEllipse)
WB_VIEW_DRAW_SHAPE(Arc, typeId)
WB_VIEW_DRAW_SHAPE(Pie, typeId)
WB_VIEW_DRAW_SHAPE(Points, typeId)
WB_VIEW_DRAW_SHAPE(Graph, typeId)
WB_VIEW_DRAW_SHAPE(Line, typeId)
#undef WB_VIEW_DRAW_SHAPE

void CInstViewDrawRect::DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& r, float scale, DWORD triggerId,
                                  Gdiplus::Pen* pen, Gdiplus::Brush* brush) {
  // The sign of the corner is ignored, and the threshold applies after scaling: a corner of 0.02
  // is square at scale 4 (0.08) and rounded at scale 8 (0.16).
  const float corner = std::fabs(InFloat(3, triggerId, 0.0f)) * scale;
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

void CInstViewDrawRoundRect::DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& r, float scale, DWORD triggerId,
                                       Gdiplus::Pen* pen, Gdiplus::Brush* brush) {
  // The corner grows with the zoom: the default of 1 is 8 pixels at scale 8.
  const float corner = InFloat(3, triggerId, 1.0f) * scale;
  if (pen)
    DrawRoundRect(g, pen, r, corner);
  else
    FillRoundRect(g, brush, r, corner);
}

void CInstViewDrawEllipse::DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& r, float, DWORD, Gdiplus::Pen* pen,
                                     Gdiplus::Brush* brush) {
  if (pen)
    g->DrawEllipse(pen, r);
  else
    g->FillEllipse(brush, r);
}

void CInstViewDrawArc::DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& r, float, DWORD triggerId,
                                 Gdiplus::Pen* pen, Gdiplus::Brush* brush) {
  // GDI+ measures the angles clockwise from the positive x axis, so start 0 and sweep 90 run from
  // the middle of the right side to the middle of the bottom. Angles need no scaling.
  const float start = InFloat(3, triggerId, 0.0f), sweep = InFloat(4, triggerId, 0.0f);
  if (pen) {
    g->DrawArc(pen, r, start, sweep);
    return;
  }
  // An open arc has no inside to fill, so the brush needs a closed path. With start 0 and sweep
  // 180 it fills the lower half of the ellipse.
  Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
  path.AddArc(r, start, sweep);
  path.CloseFigure();
  g->FillPath(brush, &path);
}

void CInstViewDrawPie::DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& r, float, DWORD triggerId,
                                 Gdiplus::Pen* pen, Gdiplus::Brush* brush) {
  const float start = InFloat(3, triggerId, 0.0f), sweep = InFloat(4, triggerId, 0.0f);
  // The pie's edges run to the centre of the ellipse, unlike the arc's chord: start 0 and sweep 90
  // give the whole lower right quarter.
  if (pen)
    g->DrawPie(pen, r, start, sweep);
  else
    g->FillPie(brush, r, start, sweep);
}

namespace {

// The radius is in pixels and must not be negative; callers pass its magnitude, already scaled. A
// radius of 0 draws nothing.
void Circles(Gdiplus::Graphics* g, const std::vector<Gdiplus::PointF>& at, float r, Gdiplus::Pen* pen,
             Gdiplus::Brush* brush) {
  if (r == 0.0f) return;
  for (const Gdiplus::PointF& p : at) {
    // GDI+ takes the box around a circle, not its centre: centre (50, 20) with radius 3 becomes
    // (47, 17, 6, 6).
    const Gdiplus::RectF square(p.X - r, p.Y - r, 2 * r, 2 * r);
    if (pen)
      g->DrawEllipse(pen, square);
    else
      g->FillEllipse(brush, square);
  }
}

// A line outlined with the pen, or 0.2 grid units wide filled with the brush.
void Outline(Gdiplus::Graphics* g, const Gdiplus::GraphicsPath& path, float scale, Gdiplus::Pen* pen, Gdiplus::Brush* brush) {
  if (pen) {
    g->DrawPath(pen, &path);
    return;
  }
  // The colour is only a placeholder, as SetBrush replaces it at once. The width follows the zoom:
  // 2 pixels at scale 10.
  Gdiplus::Pen filled(0x00FFFFFF, 0.2f * scale, Gdiplus::UnitWorld);
  filled.SetBrush(brush);
  g->DrawPath(&filled, &path);
}

// The spans are divisors in the mappings below, so zero, infinite and NaN spans are refused before
// any coordinate is computed.
bool Spans(float span) { return std::isfinite(span) && span != 0.0f; }

}  // namespace

void CInstViewDrawPoints::DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& r, float scale, DWORD t,
                                    Gdiplus::Pen* pen, Gdiplus::Brush* brush) {
  CConnectorIn* pointsIn = GetInput(3);
  const wb::PointArray* points = pointsIn ? pointsIn->GetPointArray(t) : nullptr;
  if (!points || points->empty()) return;
  const float left = InFloat(4, t, -1.0f), right = InFloat(5, t, 1.0f), top = InFloat(6, t, 1.0f),
              bottom = InFloat(7, t, -1.0f);
  const float xSpan = right - left, ySpan = bottom - top;
  if (!Spans(xSpan) || !Spans(ySpan)) return;
  std::vector<Gdiplus::PointF> at;
  at.reserve(points->size());
  // Each coordinate becomes a fraction of its span and then of the area. With left -1, right 1 and
  // an area 200 wide at X 100, x = 0.5 lands at 100 + 200 * 1.5 / 2 = 250. With top 1 and bottom
  // -1 the y span is -2, which turns the axis over: y = 0.5 lies a quarter of the way down. Points
  // beyond the spans land outside the area.
  for (const Gdiplus::PointF& p : *points)
    at.emplace_back(r.X + r.Width * (p.X - left) / xSpan, r.Y + r.Height * (p.Y - top) / ySpan);
  const int id = GetTypeId();
  // Input 8 is a radius for dots and the curve switch for the other types, so the dots must return
  // before it is read as a Boolean.
  if (id == TypeIds::ViewDrawDots) {
    Circles(g, at, std::fabs(InFloat(8, t, 0.25f)) * scale, pen, brush);
    return;
  }
  CConnectorIn* curveIn = GetInput(8);
  const bool curve = curveIn && curveIn->GetBoolean(t);
  Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
  const INT count = static_cast<INT>(at.size());
  if (id == TypeIds::ViewDrawPointLines) {
    curve ? path.AddCurve(at.data(), count) : path.AddLines(at.data(), count);
    Outline(g, path, scale, pen, brush);
    return;
  }
  // The spline itself is open; CloseFigure joins the last point to the first with a straight edge.
  // AddPolygon closes its own figure.
  if (curve) {
    path.AddCurve(at.data(), count);
    path.CloseFigure();
  } else {
    path.AddPolygon(at.data(), count);
  }
  if (pen)
    g->DrawPath(pen, &path);
  else
    g->FillPath(brush, &path);
}

void CInstViewDrawGraph::DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& r, float scale, DWORD t,
                                   Gdiplus::Pen* pen, Gdiplus::Brush* brush) {
  CConnectorIn* valuesIn = GetInput(3);
  const wb::FloatArray* values = valuesIn ? valuesIn->GetFloatArray(t) : nullptr;
  if (!values || values->empty()) return;
  const float top = InFloat(4, t, 1.0f), bottom = InFloat(5, t, -1.0f), ySpan = bottom - top;
  if (!Spans(ySpan)) return;
  CConnectorIn* logIn = GetInput(6);
  const bool logarithmic = logIn && logIn->GetBoolean(t);
  const size_t n = values->size();
  std::vector<Gdiplus::PointF> at;
  at.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // A single value stands at the left edge (its position would be 0 / 0).
    float u = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
    // Each octave takes a tenth of the width: u = 1 stays at 1, 0.5 goes to 0.9 and 1/1024 to 0.
    // The first value is left at 0 because log2(0) is minus infinity.
    if (logarithmic && i > 0) u = std::log2(u) * 0.1f + 1.0f;
    at.emplace_back(r.X + r.Width * u, r.Y + r.Height * ((*values)[i] - top) / ySpan);
  }
  if (GetTypeId() == TypeIds::ViewDrawGraphDots) {
    Circles(g, at, std::fabs(InFloat(7, t, 0.25f)) * scale, pen, brush);
    return;
  }
  // As with the points, this input holds the radius for the dots, which have returned by now, and
  // the curve switch here.
  CConnectorIn* curveIn = GetInput(7);
  const bool curve = curveIn && curveIn->GetBoolean(t);
  Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
  const INT count = static_cast<INT>(at.size());
  curve ? path.AddCurve(at.data(), count) : path.AddLines(at.data(), count);
  if (pen) {
    g->DrawPath(pen, &path);
    return;
  }
  // Both tests are strict, so a span that merely touches 0 fills to the bottom edge. Top 1 and
  // bottom -1 put the baseline at half the height; top 10 and bottom 2 put it at the bottom.
  const bool zeroInside = (top > 0 && bottom < 0) || (top < 0 && bottom > 0);
  const float baseline = zeroInside ? r.Y + r.Height * (0.0f - top) / ySpan : r.Y + r.Height;
  // The baseline is added from right to left because the graph ends at the right. The path then
  // runs on without crossing itself, and CloseFigure leads back up to the first value.
  path.AddLine(r.X + r.Width, baseline, r.X, baseline);
  path.CloseFigure();
  g->FillPath(brush, &path);
}

void CInstViewDrawLine::DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& r, float scale, DWORD, Gdiplus::Pen* pen,
                                  Gdiplus::Brush* brush) {
  if (pen) {
    // The pen follows the diagonal of the placed area, so an area of zero height gives a
    // horizontal line.
    g->DrawLine(pen, r.X, r.Y, r.X + r.Width, r.Y + r.Height);
    return;
  }
  Gdiplus::Pen filled(0x00FFFFFF, 0.2f * scale, Gdiplus::UnitWorld);
  filled.SetBrush(brush);
  g->DrawLine(&filled, r.X, r.Y, r.X + r.Width, r.Y + r.Height);
}
