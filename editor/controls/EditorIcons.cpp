/*
 * Draws the schematic editor's small icons with GDI+, each scaled from its stored rectangle at
 * draw time. Each Draw maps m_rect through DrawRect first and derives its corners and pen width
 * from the result, so shapes follow the zoom while outlines stay at least one pixel wide. The
 * connector icon instead renders its symbol into a bitmap it owns and copies that on later draws.
 * The star and tag geometry lives in free functions that work in the coordinates of whatever
 * rectangle they are given.
 */
#include "editor/controls/EditorIcons.h"

#include <algorithm>
#include <cmath>

#include "look/ConnectorSymbol.h"
#include "look/DrawingHelpers.h"
#include "platform/gdiplus/Gdiplus.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// The offset is in unzoomed units because it is added before scaling: X 10 with offset 5 at zoom 2
// lands at 30.
RectF DrawRect(const RectF& rect, float zoom, PointF offset) {
  return ScaleRectF(RectF(rect.X + offset.X, rect.Y + offset.Y, rect.Width, rect.Height), zoom, true);
}

// Position and size are rounded separately, so the right edge can differ from the rounded true
// edge: X 0.4 with width 10.3 ends at 10, not 11.
RectF Rounded(const RectF& r) {
  return RectF(std::round(r.X), std::round(r.Y), std::round(r.Width), std::round(r.Height));
}

// A colour with zero alpha means "skip this part"; the default m_fill of the star and tag is such
// a colour.
bool HasAlpha(Gdiplus::ARGB c) { return (c >> 24) != 0; }

// Where the line a-b crosses the line c-d.
PointF Crossing(PointF a, PointF b, PointF c, PointF d) {
  // Both lines count as infinite: t is not limited to 0..1, so the crossing may lie outside either
  // segment.
  const float d1x = b.X - a.X, d1y = b.Y - a.Y, d2x = d.X - c.X, d2y = d.Y - c.Y;
  const float den = d1x * d2y - d1y * d2x;
  // Parallel lines, or points that coincide in an empty rectangle, would divide by zero here.
  if (den == 0) return a;
  const float t = ((c.X - a.X) * d2y - (c.Y - a.Y) * d2x) / den;
  return PointF(a.X + t * d1x, a.Y + t * d1y);
}

// A pen of the colour with the join.
void EditorIconsOutline(Gdiplus::Graphics* g, Gdiplus::ARGB colour, float width, int join, const PointF* points, int count, bool closed) {
  Gdiplus::Pen pen(colour, width);
  pen.SetLineJoin(join);
  if (closed)
    g->DrawPolygon(&pen, points, count);
  else
    g->DrawLines(&pen, points, count);
}

}  // namespace

CGOIconConnector::CGOIconConnector(int type, const RectF& rect, bool visible) : CGraphicsObj(rect), m_type(type) {
  m_visible = visible;
}

CGOIconConnector::~CGOIconConnector() = default;

void CGOIconConnector::Draw(Gdiplus::Graphics* g, float zoom, PointF offset) {
  const RectF r = DrawRect(m_rect, zoom, offset);
  const int W = static_cast<int>(r.Width), H = static_cast<int>(r.Height);
  // Opacity and desaturation are applied while copying, so changing them needs no new bitmap; a
  // new pixel size does.
  if (m_cached && (static_cast<int>(m_cached->GetWidth()) != W || static_cast<int>(m_cached->GetHeight()) != H))
    m_cached.reset();
  if (!m_cached) {
    CGOConnectorSymbol* symbol = GetConnectorTypeSymbol(m_type);
    // Returning before the bitmap is allocated keeps m_cached null, so the next draw looks the
    // symbol up again.
    if (!symbol || W < 1 || H < 1) return;
    m_cached = std::make_unique<Gdiplus::Bitmap>(W, H, Gdiplus::PixelFormat32bppPARGB);
    std::unique_ptr<Gdiplus::Graphics> bg(Gdiplus::Graphics::FromImage(m_cached.get()));
    CSmoothingOnScope smooth(bg.get(), false);
    // The symbol's own rectangle is the 2 x 2 square round its origin.
    const float s = std::min(0.8f * W, 0.8f * H) / 2;
    // The offset is divided by s because the symbol scales it back up. For 40 x 30 pixels s is 12,
    // so the symbol spans 24 pixels centred on (20, 15). A hidden symbol leaves an empty bitmap,
    // which is cached too.
    if (s > 0 && symbol->IsVisible()) symbol->Draw(bg.get(), s, PointF((W / 2.0f) / s, (H / 2.0f) / s));
  }
  DrawImageFaded(g, m_cached.get(), r.X, r.Y, m_opacity, m_desaturation);
}

std::array<PointF, 10> FavoriteStarPoints(const RectF& r) {
  const float cx = r.X + r.Width / 2, cy = r.Y + r.Height / 2, rx = r.Width / 2, ry = r.Height / 2;
  // In a 100 x 100 square at the origin the tips are (50, 0), (100, 37.5), (82.5, 100), (17.5,
  // 100) and (0, 37.5).
  const PointF top(cx, cy - ry), right(cx + rx, cy - 0.25f * ry), lowerRight(cx + 0.65f * rx, cy + ry),
      lowerLeft(cx - 0.65f * rx, cy + ry), left(cx - rx, cy - 0.25f * ry);
  const PointF upperRightInner = Crossing(top, lowerRight, left, right);
  const PointF rightInner = Crossing(top, lowerRight, lowerLeft, right);
  // The vertical through cx only supplies a direction; its length does not matter to Crossing.
  const PointF bottomInner = Crossing(lowerLeft, right, PointF(cx, cy - 2 * ry), PointF(cx, cy + 2 * ry));
  auto mirror = [cx](PointF p) { return PointF(2 * cx - p.X, p.Y); };
  return {top, upperRightInner, right, rightInner, lowerRight, bottomInner, lowerLeft, mirror(rightInner), left,
          mirror(upperRightInner)};
}

std::array<PointF, 5> TagIconPoints(const RectF& r) {
  const float x = r.X, y = r.Y, w = r.Width, h = r.Height;
  // In a square both slanted cuts run at 45 degrees, since 0.55 and 0.45 add up to the full side.
  return {PointF(x + 0.55f * w, y), PointF(x + w, y + 0.45f * h), PointF(x + 0.45f * w, y + h), PointF(x, y + h),
          PointF(x, y + 0.55f * h)};
}

RectF TagIconHole(const RectF& r) {
  return RectF(r.X + 0.18f * r.Width, r.Y + 0.64f * r.Height, 0.18f * r.Width, 0.18f * r.Height);
}

void CGOIconFavorite::Draw(Gdiplus::Graphics* g, float zoom, PointF offset) {
  const RectF r = DrawRect(m_rect, zoom, offset);
  const auto points = FavoriteStarPoints(r);
  if (HasAlpha(m_fill)) {
    Gdiplus::SolidBrush brush(m_fill);
    g->FillPolygon(&brush, points.data(), 10);
  }
  if (HasAlpha(m_outline))
    EditorIconsOutline(g, m_outline, std::max(1.0f, r.Height / 12), Gdiplus::LineJoinRound, points.data(), 10, true);
}

void CGOIconTag::Draw(Gdiplus::Graphics* g, float zoom, PointF offset) {
  const RectF r = DrawRect(m_rect, zoom, offset);
  const auto points = TagIconPoints(r);
  const RectF hole = TagIconHole(r);
  if (HasAlpha(m_fill)) {
    Gdiplus::Region saved;
    g->GetClip(&saved);
    Gdiplus::GraphicsPath holePath;
    holePath.AddEllipse(hole);
    // Excluding from the current clip keeps the caller's clipping in force and lets the background
    // show through the hole.
    g->SetClip(&holePath, Gdiplus::CombineModeExclude);
    Gdiplus::SolidBrush brush(m_fill);
    g->FillPolygon(&brush, points.data(), 5);
    // Restored before outlining; otherwise the inner half of the stroke round the hole would be
    // cut off.
    g->SetClip(&saved);
  }
  if (HasAlpha(m_outline)) {
    Gdiplus::Pen pen(m_outline, std::max(1.0f, r.Height / 12));
    pen.SetLineJoin(Gdiplus::LineJoinRound);
    g->DrawPolygon(&pen, points.data(), 5);
    g->DrawEllipse(&pen, hole);
  }
}

void CGOIconMoveConnector::Draw(Gdiplus::Graphics* g, float zoom, PointF offset) {
  const RectF r = Rounded(DrawRect(m_rect, zoom, offset));
  PointF points[3];
  if (m_direction == 0) {
    points[0] = PointF(r.X + r.Width / 2, r.Y);
    points[1] = PointF(r.X, r.Y + r.Height);
    points[2] = PointF(r.X + r.Width, r.Y + r.Height);
  } else {
    points[0] = PointF(r.X + r.Width / 2, r.Y + r.Height);
    points[1] = PointF(r.X, r.Y);
    points[2] = PointF(r.X + r.Width, r.Y);
  }
  EditorIconsOutline(g, m_colour, std::max(1.0f, r.Height / 16), Gdiplus::LineJoinBevel, points, 3, true);
}

void CGOIconRenameConnector::Draw(Gdiplus::Graphics* g, float zoom, PointF offset) {
  const RectF r = Rounded(DrawRect(m_rect, zoom, offset));
  // The order traces left stem, diagonal, right stem; the path stays open, as closing it would add
  // a second diagonal.
  const PointF points[4] = {PointF(r.X, r.Y + r.Height), PointF(r.X, r.Y), PointF(r.X + r.Width, r.Y + r.Height),
                            PointF(r.X + r.Width, r.Y)};
  EditorIconsOutline(g, m_colour, std::max(1.0f, r.Height / 16), Gdiplus::LineJoinBevel, points, 4, false);
}

void CGOIconAddConnector::Draw(Gdiplus::Graphics* g, float zoom, PointF offset) {
  const RectF r = DrawRect(m_rect, zoom, offset);
  const float cx = std::round(r.X + r.Width / 2), cy = std::round(r.Y + r.Height / 2);
  // The arm is the shorter distance from the centre, so the plus keeps equal arms in an oblong: 24
  // x 16 at the origin gives centre (12, 8) and arm 8.
  const float a = std::round(std::min({cy - r.Y, r.Height, cx - r.X, r.Width}));
  Gdiplus::Pen pen(m_colour, std::max(1.0f, r.Height / 12));
  g->DrawLine(&pen, cx - a, cy, cx + a, cy);
  g->DrawLine(&pen, cx, cy - a, cx, cy + a);
}

void CGOIconRemoveConnector::Draw(Gdiplus::Graphics* g, float zoom, PointF offset) {
  const RectF r = Rounded(DrawRect(m_rect, zoom, offset));
  const float w = 2 * std::trunc(r.Width / 2), h = 2 * std::trunc(r.Height / 2);
  Gdiplus::Pen pen(m_colour, std::max(1.0f, h / 16));
  g->DrawLine(&pen, r.X, r.Y, r.X + w, r.Y + h);
  g->DrawLine(&pen, r.X, r.Y + h, r.X + w, r.Y);
}
