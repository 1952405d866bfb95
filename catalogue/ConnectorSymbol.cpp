// The connector symbols: shape, glyph and colours of each connector type. Geometry is in grid
// units relative to the symbol's rectangle at the origin, multiplied by the zoom.
#include "catalogue/ConnectorSymbol.h"

#include <memory>

#include "catalogue/ConnectorTypes.h"
#include "editor/StyleTable.h"
#include "util/DrawingHelpers.h"

using namespace Gdiplus;

namespace {
// Grid units the shadow extends beyond the body on each side. HalfRound and Rectangle write this
// amount as literals (W + 0.1 is the body's W - 0.2 plus 2 * 0.15), so a new value must be worked
// into them too.
constexpr float kShadowGrowth = 0.15f;
// Tolerance for turning curves into line segments. The paths are already multiplied by the zoom,
// so this is in drawn units, not grid units.
constexpr float kOutlineFlatness = 0.25f;
}  // namespace

// The rectangle is 2 x 2 with its centre on the origin. An early return leaves the shape at
// NoShape and each colour id at 0, which makes both drawing methods do nothing.
CGOConnectorSymbol::CGOConnectorSymbol(int type, const CString& name)
    : CGraphicsObj(RectF(-1, -1, 2, 2)), m_type(type), m_name(name) {
  const wb::ConnectorTypeInfo* info = wb::FindConnectorTypeInfo(type);
  if (!info || info->backgroundColourId == 0) return;  // 0, 41 and unknown numbers draw nothing
  m_shape = info->shape;
  const int background = info->backgroundColourId;
  const int link = info->linkColourId;
  // Each id is a fixed step from its base: a background entry of 100 would give border 145, icon
  // 190 and shadow 235. The enum puts Shadow before Icon, so the step can't be computed from the
  // role's number.
  m_colourIds[Background] = background;
  m_colourIds[Border] = background + 45;
  m_colourIds[Icon] = background + 90;
  m_colourIds[Shadow] = background + 135;
  m_colourIds[Link] = link;
  m_colourIds[LinkHighlight] = link + 45;
  m_colourIds[LinkContrast] = link + 90;
}

ARGB CGOConnectorSymbol::GetColour(ColourRole role) const {
  const int id = m_colourIds[role];
  return id == 0 ? 0 : GetSchematicStyle(id).GetColour();
}

// Blends from the link colour to its highlight. Values of t outside 0..1 are clamped, and both
// ends return the theme colour itself without blending.
ARGB CGOConnectorSymbol::GetColourAt(float t) const {
  if (t <= 0) return GetColour(Link);
  if (t >= 1) return GetColour(LinkHighlight);
  return LerpArgb(GetColour(Link), GetColour(LinkHighlight), t);
}

ARGB CGOConnectorSymbol::GetColourAt2(float t) const {
  if (t <= 0) return GetColour(Link);
  if (t >= 1) return GetColour(LinkContrast);
  return LerpArgb(GetColour(Link), GetColour(LinkContrast), t);
}

// Appends the body or its shadow to the path, in drawn units. False means nothing was added: an
// unknown shape, or a shadow whose theme offset is zero in both directions.
bool CGOConnectorSymbol::BuildShapePath(GraphicsPath* path, int shape, float z, PointF origin, bool shadow) const {
  float X = m_rect.X + origin.X, Y = m_rect.Y + origin.Y;
  const float W = m_rect.Width, H = m_rect.Height;
  float s = 0;
  if (shadow) {
    const float dx = GetSchematicStyle(StyleIds::FloatPrimitiveShadowX).GetNumber();
    const float dy = GetSchematicStyle(StyleIds::FloatPrimitiveShadowY).GetNumber();
    if (dx == 0 && dy == 0) return false;
    X += dx;
    Y += dy;
    s = kShadowGrowth;
  }
  // The body keeps 0.1 clear of the rectangle's edge. With the origin at (10, 10), X is 9 and d is
  // 9.1, so at zoom 8 a circle starts at 72.8 and is 14.4 wide.
  const float d = X + 0.1f, g = Y + 0.1f;
  auto box = [z](float x, float y, float w, float h) { return RectF(x * z, y * z, w * z, h * z); };
  switch (shape) {
    case Circle:
      path->AddEllipse(box(d - s, g - s, W - 0.2f + 2 * s, H - 0.2f + 2 * s));
      return true;
    case LobedCircle: {
      const float w = W / 2 + 2 * s, h = H / 2 + 2 * s;
      path->AddEllipse(box(X - s, Y - s, w, h));
      path->AddEllipse(box(X + W / 2 - s, Y - s, w, h));
      path->AddEllipse(box(X + W / 2 - s, Y + H / 2 - s, w, h));
      path->AddEllipse(box(X - s, Y + H / 2 - s, w, h));
      path->AddEllipse(box(X + 0.15f - s, Y + 0.15f - s, W - 0.3f + 2 * s, H - 0.3f + 2 * s));
      // Merges the five overlapping ellipses into one contour. Without it the border pen would
      // also stroke the arcs inside the figure, and the alternate fill mode would leave gaps where
      // ellipses overlap.
      path->Outline(nullptr, kOutlineFlatness);
      return true;
    }
    case HalfRound:
      if (!shadow) {
        // The arc runs clockwise from top centre to bottom centre. The path joins it to the start
        // of the left edge by itself, which gives the bottom edge, and CloseFigure adds the top
        // one.
        path->AddArc(box(d, g, W - 0.2f, H - 0.2f), -90, 180);
        path->AddLine(d * z, (g + H - 0.2f) * z, d * z, g * z);
      } else {
        // Same outline grown by 0.15, with the two left corners rounded by quarter arcs of radius
        // 0.15. The pieces must stay in this clockwise order, because each is joined to the end of
        // the one before.
        path->AddArc(box(d - 0.15f, g - 0.15f, W + 0.1f, H + 0.1f), -90, 180);
        path->AddArc(box(d - 0.15f, g + H - 0.35f, 0.3f, 0.3f), 90, 90);
        path->AddLine((d - 0.15f) * z, (g + H - 0.2f) * z, (d - 0.15f) * z, g * z);
        path->AddArc(box(d - 0.15f, g - 0.15f, 0.3f, 0.3f), 180, 90);
      }
      path->CloseFigure();
      return true;
    case Rectangle:
      if (!shadow)
        path->AddRectangle(box(d, Y + 0.5f, W - 0.2f, H - 1));
      else
        AddRoundRectToPath(path, box(d - 0.15f, Y + 0.35f, W + 0.1f, H - 0.7f), 0.3f * z, 0.3f * z, 0.3f * z, 0.3f * z);
      return true;
    case DoubleRectangle: {
      const RectF first(X + 0.1f, Y + 0.4f, W - 0.6f, H - 1.2f), second(X + 0.5f, Y + 0.8f, W - 0.6f, H - 1.2f);
      for (const RectF& r : {first, second}) {
        if (!shadow)
          path->AddRectangle(box(r.X, r.Y, r.Width, r.Height));
        else
          AddRoundRectToPath(path, box(r.X - s, r.Y - s, r.Width + 2 * s, r.Height + 2 * s), 0.3f * z, 0.3f * z,
                             0.3f * z, 0.3f * z);
      }
      // Only the shadow is merged, so it fills the overlap of the two boxes as well. The body
      // keeps both full outlines for the border pen.
      if (shadow) path->Outline(nullptr, kOutlineFlatness);
      return true;
    }
    default:
      return false;
  }
}

// Paints the shadow alone. Draw doesn't paint it, so this has to run before Draw for the shadow to
// lie underneath.
void CGOConnectorSymbol::FillShape(Graphics* graphics, float zoom, PointF origin) {
  if (!graphics || !IsVisible() || m_shape == NoShape) return;
  GraphicsPath path;
  if (!BuildShapePath(&path, m_shape, zoom, origin, true)) return;
  SolidBrush brush(GetColour(Shadow));
  graphics->FillPath(&brush, &path);
}

void CGOConnectorSymbol::Draw(Graphics* graphics, float z, PointF origin) {
  if (!graphics || m_shape == NoShape) return;
  GraphicsPath body;
  // The result can be ignored: NoShape has already returned, and the zero-offset exit applies to
  // shadows only.
  BuildShapePath(&body, m_shape, z, origin, false);
  SolidBrush fill(GetColour(Background));
  graphics->FillPath(&fill, &body);
  auto border = CreateRoundPen(GetColour(Border), 0.3f * z);
  graphics->DrawPath(border.get(), &body);

  const float X = m_rect.X + origin.X, Y = m_rect.Y + origin.Y, W = m_rect.Width, H = m_rect.Height;
  const ARGB icon = GetColour(Icon);
  auto pen = CreateRoundPen(icon, 0.2f * z);
  SolidBrush iconBrush(icon);
  // Glyph coordinates count from the symbol's top left corner, so (1, 1) is its centre: with the
  // origin at (10, 10) and zoom 8 it lands on (80, 80).
  auto P = [&](float x, float y) { return PointF((X + x) * z, (Y + y) * z); };
  auto R = [&](float x, float y, float w, float h) { return RectF((X + x) * z, (Y + y) * z, w * z, h * z); };
  auto line = [&](float x1, float y1, float x2, float y2) { graphics->DrawLine(pen.get(), P(x1, y1), P(x2, y2)); };
  auto arc = [&](float x, float y, float w, float h, float start, float sweep) {
    graphics->DrawArc(pen.get(), R(x, y, w, h), start, sweep);
  };
  switch (m_type) {
    case 1: case 33:
      // Both arcs start at the centre (1, 1), one going round the upper circle and one round the
      // lower, and together form an S.
      arc(0.8f, 0.6f, 0.4f, 0.4f, 90, 230);
      arc(0.8f, 1.0f, 0.4f, 0.4f, -90, 230);
      break;
    case 2: case 23:
      line(0.9f, 0.5f, 0.9f, 1.5f);
      line(0.9f, 0.5f, 1.3f, 0.5f);
      line(0.9f, 1.0f, 1.2f, 1.0f);
      break;
    case 3: case 24: case 34:
      line(1, 0.5f, 1, 1.5f);
      line(0.8f, 0.5f, 1.2f, 0.5f);
      line(0.8f, 1.5f, 1.2f, 1.5f);
      break;
    case 4: {
      const PointF m[5] = {P(0.7f, 1.3f), P(0.7f, 0.7f), P(1, 1), P(1.3f, 0.7f), P(1.3f, 1.3f)};
      graphics->DrawLines(pen.get(), m, 5);
      break;
    }
    case 5: case 39: case 45: case 46:
      // An upper and a lower half circle that meet at (1, 0.95) make one period of a wave.
      arc(0.5f, 0.7f, 0.5f, 0.5f, 180, 180);
      arc(1, 0.7f, 0.5f, 0.5f, 0, 180);
      break;
    case 6: case 38: case 47:
      graphics->FillEllipse(&iconBrush, R(0.8f, 0.8f, W - 1.6f, H - 1.6f));
      break;
    case 7: case 42: case 51:
      line(0.6f, 0.6f, 1, 1.4f);
      line(1.4f, 0.6f, 1, 1.4f);
      break;
    case 8:
      line(0.7f, 1.4f, 1, 0.6f);
      line(1.3f, 1.4f, 1, 0.6f);
      line(0.9f, 1.15f, 1.1f, 1.15f);
      break;
    case 9:
      line(0.5f, 1.3f, 1.5f, 1.3f);
      line(1, 1.3f, 1, 0.7f);
      break;
    case 12:
      line(0.5f, 1.2f, 1.5f, 1.2f);
      arc(0.5f, 0.5f, 1, 1.5f, -170, 160);
      break;
    case 13:
      arc(0.6f, 0.6f, 0.8f, 0.8f, 45, 270);
      break;
    case 14:
      line(0.8f, 0.5f, 0.8f, 1.3f);
      line(1.2f, 0.5f, 1.2f, 1.3f);
      line(0.8f, 0.5f, 1.2f, 0.5f);
      line(0.8f, 1.3f, 1, 1.5f);
      line(1.2f, 1.3f, 1, 1.5f);
      break;
    case 15: case 25: case 31: case 44:
      line(0.5f, 1.3f, 0.8f, 1.3f);
      line(0.8f, 1.3f, 0.8f, 0.7f);
      line(0.8f, 0.7f, 1.2f, 0.7f);
      line(1.2f, 0.7f, 1.2f, 1.3f);
      line(1.2f, 1.3f, 1.5f, 1.3f);
      break;
    case 16: case 32:
      graphics->DrawRectangle(pen.get(), R(0.6f, 0.6f, W - 1.2f, H - 1.2f));
      break;
    case 17:
      line(0.8f, 1.4f, 1.2f, 1.4f);
      line(0.8f, 0.9f, 1.2f, 0.9f);
      line(1, 0.7f, 1, 1.4f);
      arc(1, 0.5f, 0.3f, 0.3f, 180, 180);
      break;
    case 18:
      line(0.9f, 0.6f, 0.9f, 1.4f);
      line(1.2f, 0.6f, 1.2f, 1.4f);
      line(0.9f, 0.6f, 1.3f, 0.6f);
      arc(0.55f, 0.6f, 0.7f, 0.5f, 100, 170);
      break;
    case 21:
      line(0.85f, 0.5f, 0.85f, 1.5f);
      arc(0.55f, 0.5f, 0.7f, 0.5f, -90, 170);
      arc(0.55f, 1.0f, 0.7f, 0.5f, -80, 170);
      break;
    case 27:
      line(0.9f, 0.5f, 0.9f, 1.5f);
      arc(0.6f, 0.5f, 0.7f, 0.6f, -90, 180);
      break;
    case 28: case 48:
      for (const PointF c : {PointF(0.75f, 0.75f), PointF(0.75f, H - 0.75f), PointF(W - 0.75f, 0.75f),
                             PointF(W - 0.75f, H - 0.75f)})
        graphics->FillEllipse(&iconBrush, R(c.X - 0.2f, c.Y - 0.2f, 0.4f, 0.4f));
      break;
    case 29: case 52:
      graphics->DrawEllipse(pen.get(), R(0.8f, 0.8f, W - 1.6f, H - 1.6f));
      break;
    case 36: {
      SolidBrush background(GetColour(Background));
      // The area is the inside of DoubleRectangle's second box less half the 0.3 border: 0.5 +
      // 0.15 = 0.65 up to 1.9 - 0.15 = 1.75. Painted after the border, on that shape it hides the
      // first box's lines, so the second box appears in front.
      graphics->FillRectangle(&background, R(0.65f, 0.95f, W - 0.9f, H - 1.5f));
      break;
    }
    case 37:
      graphics->FillEllipse(&iconBrush, R(0.5f, 0.8f, W - 1.6f, H - 1.6f));
      graphics->FillEllipse(&iconBrush, R(1.1f, 0.8f, W - 1.6f, H - 1.6f));
      break;
    case 43:
      line(0.65f, 0.7f, 0.65f, 1.3f);
      line(1.35f, 0.7f, 1.35f, 1.3f);
      break;
    default:  // 20, 30, 35, 49, 50: body only
      break;
  }
}
