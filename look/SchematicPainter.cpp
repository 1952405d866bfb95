/*
 * Paints the inside of a module: the background with its grid, then the components and links over
 * it, and works out the frame for a picture of the contents. PaintModuleView joins the steps: the
 * background is painted in view coordinates and takes the scroll as a value, while the contents
 * are drawn in canvas pixels under a shifted transform. The run mode changes both halves, leaving
 * a plain colour and only the modules among the components. The grid tile is kept by the caller
 * between paints and is rebuilt only when the zoom or a grid colour changes.
 */
#include "look/SchematicPainter.h"

#include <algorithm>
#include <cmath>

#include "look/DrawingHelpers.h"
#include "look/StyleTable.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "model/ModuleContents.h"
#include "platform/RunMode.h"

using namespace Gdiplus;

namespace wb {

namespace {
bool Holds(const std::vector<CInst*>& list, const CInst* c) { return std::find(list.begin(), list.end(), c) != list.end(); }
CInst* OwnerOf(const CConnectorBase* connector) { return connector ? connector->GetOwner() : nullptr; }
}  // namespace

void CGridTile::Paint(Graphics* g, const RectF& rect, PointF scroll, float zoom) {
  if (zoom <= 0) return;
  const ARGB major = GetSchematicStyle(StyleIds::ColorGridMajor).GetColour();
  const ARGB minor = GetSchematicStyle(StyleIds::ColorGridMinor).GetColour();
  if (!m_tile || zoom != m_zoom || major != m_major || minor != m_minor) {
    // The tile spans ten grid units, two periods of the major lines, so that a full period can be
    // cut out at any offset. At zoom 12 it is 120 pixels with major lines at 0 and 60, and the
    // period is 60.
    const int t = std::max(1, static_cast<int>(std::lround(10 * zoom)));
    m_tile = std::make_unique<Bitmap>(t, t, PixelFormat32bppARGB);
    {
      // The inner block ends the drawing on the bitmap before it is cloned below.
      Graphics tile(m_tile.get());
      Pen majorPen(major, 1), minorPen(minor, 1);
      int n = 0;
      for (float s = 0; s < static_cast<float>(t); s += zoom, ++n) {
        const Pen* pen = n % 5 == 0 ? &majorPen : &minorPen;
        tile.DrawLine(pen, s, 0, s, static_cast<float>(t));
        tile.DrawLine(pen, 0, s, static_cast<float>(t), s);
      }
    }
    m_zoom = zoom;
    m_major = major;
    m_minor = minor;
    m_period = std::max(1, t / 2);
  }
  const float p = static_cast<float>(m_period);
  // The second fmod brings a negative scroll into range: with p = 60, a scroll of -10 gives -10,
  // then 50, and 130 gives 10.
  const float ox = std::fmod(std::fmod(scroll.X, p) + p, p), oy = std::fmod(std::fmod(scroll.Y, p) + p, p);
  std::unique_ptr<Bitmap> window(m_tile->Clone(RectF(ox, oy, p, p), PixelFormat32bppARGB));
  if (!window) return;
  TextureBrush brush(window.get(), WrapModeTile);
  // The texture starts at the client origin: its first pixel is view pixel (scroll mod P).
  g->FillRectangle(&brush, RectF(rect.X - 1, rect.Y - 1, rect.Width + 2, rect.Height + 2));
}

void PaintSchematicBackground(Graphics* g, const RectF& rect, PointF scroll, float zoom, CGridTile& grid,
                              ARGB productColour) {
  if (RunMode() != 0) {
    SolidBrush product(productColour);
    g->FillRectangle(&product, rect);
    return;
  }
  const float e = kSchematicExtent * zoom;
  const float right = e - scroll.X, bottom = e - scroll.Y;
  // The margin of two grid units brings in the border slightly before the end of the extent is
  // reached.
  const bool endVisible = rect.GetRight() > right - 2 * zoom || rect.GetBottom() > bottom - 2 * zoom;
  // A view scrolled before the extent's origin (a module with items at its very edge, opened on
  // their frame) shows the outside there too: no pixel is left unpainted.
  const bool beforeOrigin = rect.X < -scroll.X || rect.Y < -scroll.Y;
  if (endVisible || beforeOrigin) {
    SolidBrush outside(GetSchematicStyle(StyleIds::ColorNonGridBackground).GetColour());
    g->FillRectangle(&outside, rect);
  }
  // The part of the rectangle inside the extent; it comes out empty or negative when the view lies
  // wholly outside, and the grid is then skipped.
  const float l = std::max(-scroll.X, rect.X), t = std::max(-scroll.Y, rect.Y);
  const float r = std::min(right, rect.GetRight()), b = std::min(bottom, rect.GetBottom());
  if (r > l && b > t) {
    SolidBrush inside(GetSchematicStyle(StyleIds::ColorGridBackground).GetColour());
    g->FillRectangle(&inside, RectF(l, t, r - l, b - t));
    // The saved state brings back the caller's clip after the grid, which fills one pixel beyond
    // the rectangle on each side and relies on the clip to hold it in.
    const GraphicsState state = g->Save();
    // Within the caller's clip: a selected module's panel area is painted through one.
    g->SetClip(RectF(l, t, r - l, b - t), CombineModeIntersect);
    grid.Paint(g, rect, scroll, zoom);
    g->Restore(state);
  }
  if (endVisible) {
    const float w = 1.5f * zoom + 4;
    Pen border(GetSchematicStyle(StyleIds::ColorGridEnd).GetColour(), w);
    border.SetAlignment(PenAlignmentInset);
    // The rectangle is grown by the pen width and the pen is inset, so the band lies just outside
    // the extent and covers no grid.
    g->DrawRectangle(&border, RectF(-scroll.X - w, -scroll.Y - w, e + 2 * w, e + 2 * w));
  }
}

// A non-empty list names exactly what to draw, in its own order, and skip is then ignored; with an
// empty list everything but skip is drawn.
void DrawModuleContents(Graphics* g, CInstCustom& module, float zoom, const RectF* clip, int flags,
                        const std::vector<CInst*>& list, const std::vector<CInst*>& skip) {
  CModuleContents* contents = module.GetContents();
  if (!contents) return;
  const auto& all = contents->GetComponents();
  if (RunMode() != 0) {
    for (CInst* c : list.empty() ? all : list)
      if (dynamic_cast<CInstCustom*>(c)) c->Draw(g, zoom, clip, flags);
    return;
  }
  // With kContentsFramedConnectors a module whose panel has a frame (or that shows none) draws
  // only its connectors.
  auto draw = [&](CInst* c) {
    // This module is the component being drawn and hides the parameter of the same name.
    auto* module = (flags & kContentsFramedConnectors) ? dynamic_cast<CInstCustom*>(c) : nullptr;
    if (module && module->PanelHasFrame())
      c->DrawConnectorsOnly(g, zoom, clip, flags);
    else
      c->Draw(g, zoom, clip, flags);
  };
  auto components = [&] {
    if (!list.empty()) {
      for (CInst* c : list) draw(c);
      return;
    }
    for (CInst* c : all)
      if (!Holds(skip, c)) draw(c);
  };
  auto links = [&] {
    if (flags & kContentsNoLinks) return;
    for (CLink* link : contents->GetLinks()) {
      CInst* from = OwnerOf(link->GetOutput());
      CInst* to = OwnerOf(link->GetInput());
      // With a list, a link stays if either end is in it; with only skip, a link goes if either
      // end is skipped.
      if ((flags & kContentsLinksFilter) && !list.empty() && !Holds(list, from) && !Holds(list, to)) continue;
      if ((flags & kContentsLinksFilter) && list.empty() && !skip.empty() && (Holds(skip, from) || Holds(skip, to)))
        continue;
      link->Draw(g, zoom, nullptr, false, PointF(), 0);
    }
  };
  // Links normally lie under the components; the flag puts them on top.
  if (flags & kContentsComponentsFirst) {
    components();
    links();
  } else {
    links();
    components();
  }
}

void PaintModuleView(Graphics* g, CInstCustom& module, const RectF& rect, PointF scroll, float zoom, CGridTile& grid,
                     ARGB productColour, int flags, const std::vector<CInst*>& skip) {
  PaintSchematicBackground(g, rect, scroll, zoom, grid, productColour);
  CSmoothingOnScope smoothing(g, false);
  const RectF view(rect.X + scroll.X, rect.Y + scroll.Y, rect.Width, rect.Height);
  g->TranslateTransform(-scroll.X, -scroll.Y);
  DrawModuleContents(g, module, zoom, &view, flags, {}, skip);
  // The shift is undone by its opposite, so nothing between the two calls may leave the transform
  // changed.
  g->TranslateTransform(scroll.X, scroll.Y);
}

// Measures in grid units and scales at the end, with two units of margin on each side: a union of
// (3, 4, 6, 2) at zoom 10 gives (10, 20, 100, 60). The module must have contents; without any
// component of real size the frame is empty.
RectF ModulePictureFrame(CInstCustom& module, float zoom) {
  RectF units;
  bool any = false;
  for (CInst* c : module.GetContents()->GetComponents()) {
    const RectF r = c->GetRect(1.0f);
    if (r.Width <= 0 || r.Height <= 0) continue;
    // The first rectangle is taken as it is, since a union with the empty start value could pull
    // the frame to the origin.
    units = any ? UnionRectF(units, r) : r;
    any = true;
  }
  if (!any) return RectF();
  const float x = (units.X - 2) * zoom, y = (units.Y - 2) * zoom;
  const float w = (units.Width + 4) * zoom, h = (units.Height + 4) * zoom;
  return RectF(std::floor(x), std::floor(y), std::max(1.0f, std::ceil(w)), std::max(1.0f, std::ceil(h)));
}

}  // namespace wb
