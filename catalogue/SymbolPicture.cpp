/*
 * Renders a component descriptor or a module's contents into a new bitmap, and writes images out
 * as PNG. Both drawing functions start GDI+, work out an extent in grid units, get a canvas for it
 * from NewCanvas, paint from back to front and delete the graphics before returning the bitmap,
 * which the caller owns. They return null when the descriptor's body, or every component of the
 * module, lacks a positive width or height.
 */
#include "catalogue/SymbolPicture.h"

#include <algorithm>
#include <cmath>

#include "catalogue/ConnectorSymbol.h"
#include "catalogue/GraphicsObj.h"
#include "catalogue/PrimitiveSymbol.h"
#include "editor/StyleTable.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "model/ModuleContents.h"
#include "util/DrawingHelpers.h"

using namespace Gdiplus;

namespace wb {

namespace {
constexpr float kRoom = 1.0f;  // grid units around the picture

// Rounds up so that a partial pixel at the edge is kept: 10.2 units at zoom 8 give 82 pixels, not
// 81. The caller must delete the graphics as well as the bitmap.
Bitmap* NewCanvas(const RectF& units, float zoom, Graphics** graphics) {
  const int w = std::max(1, static_cast<int>(std::ceil(units.Width * zoom)));
  const int h = std::max(1, static_cast<int>(std::ceil(units.Height * zoom)));
  auto* bitmap = new Bitmap(w, h, PixelFormat32bppARGB);
  *graphics = new Graphics(bitmap);
  (*graphics)->Clear(PictureBackground());
  (*graphics)->SetSmoothingMode(SmoothingModeAntiAlias);
  return bitmap;
}
}  // namespace

ARGB PictureBackground() { return GetSchematicStyle(StyleIds::ColorGridBackground).GetColour(); }

Bitmap* DrawSymbolPicture(const CPrimitiveSymbol& symbol, float zoom) {
  StartupGdiplus();
  const RectF body = symbol.GetBody();
  if (body.Width <= 0 || body.Height <= 0) return nullptr;
  // The body and every part (some kinds size their parts beyond the body), with room for the
  // pins, which stand one unit out from their centres, and for shadows.
  RectF extent = body;
  for (const CGraphicsObj* item : symbol.GetItems()) {
    const RectF r = item->GetRect();
    if (r.Width > 0 && r.Height > 0) extent = UnionRectF(extent, r);
  }
  const RectF units(extent.X - kRoom, extent.Y - kRoom, extent.Width + 2 * kRoom, extent.Height + 2 * kRoom);
  Graphics* g = nullptr;
  Bitmap* bitmap = NewCanvas(units, zoom, &g);
  // Moves the extent's corner to pixel 0: with the extent starting at 0, units.X is -1 and the
  // origin is 1.
  const PointF origin(-units.X, -units.Y);
  auto pins = [&](bool shadow) {
    for (const auto* list : {&symbol.GetOutputs(), &symbol.GetInputs()})
      for (const CSymbolPin* pin : *list) {
        if (!pin->m_type) continue;
        const PointF at(std::trunc(pin->m_x) + origin.X, std::trunc(pin->m_y) + origin.Y);
        // The shadow pass fills the shape even of pins whose type is not visible.
        if (shadow)
          pin->m_type->FillShape(g, zoom, at);
        else if (pin->m_type->IsVisible())
          pin->m_type->Draw(g, zoom, at);
      }
  };
  symbol.DrawItems(g, zoom, origin, true);
  pins(true);
  symbol.DrawItems(g, zoom, origin, false);
  pins(false);
  g->Flush();
  delete g;
  return bitmap;
}

Bitmap* DrawModulePicture(CInstCustom& module, float zoom) {
  StartupGdiplus();
  const auto& components = module.GetContents()->GetComponents();
  RectF units;
  bool any = false;
  for (CInst* c : components) {
    const RectF r = c->GetRect(1.0f);
    if (r.Width <= 0 || r.Height <= 0) continue;
    // The first rectangle replaces the default one, since a union with that would stretch the
    // picture to 0, 0.
    units = any ? UnionRectF(units, r) : r;
    any = true;
  }
  if (!any) return nullptr;
  units = RectF(units.X - 2 * kRoom, units.Y - 2 * kRoom, units.Width + 4 * kRoom, units.Height + 4 * kRoom);
  Graphics* g = nullptr;
  Bitmap* bitmap = NewCanvas(units, zoom, &g);
  // The shift is in pixels, hence the zoom factor, because each Draw scales its own grid units.
  g->TranslateTransform(-units.X * zoom, -units.Y * zoom);
  for (CLink* link : module.GetContents()->GetLinks()) link->Draw(g, zoom, nullptr, false, PointF(), 0);
  for (CInst* c : components) c->Draw(g, zoom, nullptr, 0);
  g->Flush();
  delete g;
  return bitmap;
}

bool SavePng(const Image& image, const char* path) {
  CLSID png{};
  if (GetImageEncoderClsid(u"image/png", &png) < 0) return false;
  return image.Save(path, png) == Ok;
}

}  // namespace wb
