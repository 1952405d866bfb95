/*
 * Renders a component symbol or a module's contents into a new bitmap that the caller owns, and
 * stores an image as a PNG file. The symbol path sizes its canvas from the body united with the
 * drawn items, then paints two passes through one origin, shadows first and figures second. The
 * module path leaves the painting to the schematic window's painter. Both drawing functions start
 * GDI+ themselves and return null when there is no area to draw.
 */
#include "look/SymbolPicture.h"

#include <algorithm>
#include <cmath>

#include "catalogue/PrimitiveSymbol.h"
#include "look/ConnectorSymbol.h"
#include "look/DrawingHelpers.h"
#include "look/GraphicsObj.h"
#include "look/SchematicDrawing.h"
#include "look/SchematicPainter.h"
#include "look/StyleTable.h"
#include "look/SymbolLook.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "model/ModuleContents.h"
#include "platform/ReplacingFile.h"

using namespace Gdiplus;

namespace wb {

namespace {
constexpr float kRoom = 1.0f;  // grid units around the picture

// Returns the bitmap and, through graphics, a second object the caller must delete. Sizes round up
// so a partly covered pixel is kept: 10.5 units at zoom 3 are 31.5 pixels and give 32. The minimum
// of 1 avoids a bitmap without pixels.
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
    // An item without a size is skipped, since its position alone could otherwise stretch the
    // extent.
    if (r.Width > 0 && r.Height > 0) extent = UnionRectF(extent, r);
  }
  const RectF units(extent.X - kRoom, extent.Y - kRoom, extent.Width + 2 * kRoom, extent.Height + 2 * kRoom);
  Graphics* g = nullptr;
  Bitmap* bitmap = NewCanvas(units, zoom, &g);
  // Moves the extent's corner to pixel 0: a body starting at 0 gives units.X of -1 and so an
  // origin of 1.
  const PointF origin(-units.X, -units.Y);
  auto pins = [&](bool shadow) {
    for (const auto* list : {&symbol.GetOutputs(), &symbol.GetInputs()})
      for (const CSymbolPin* pin : *list) {
        CGOConnectorSymbol* type = GetConnectorTypeSymbol(pin->GetConnectorType());
        if (!pin->m_type || !type) continue;
        const PointF at(std::trunc(pin->m_x) + origin.X, std::trunc(pin->m_y) + origin.Y);
        if (shadow)
          type->FillShape(g, zoom, at);
        else if (type->IsVisible())
          type->Draw(g, zoom, at);
      }
  };
  // All shadows go down before any figure, so no shadow darkens a neighbouring part or pin.
  wb::DrawSymbolItems(symbol, g, zoom, origin, true);
  pins(true);
  wb::DrawSymbolItems(symbol, g, zoom, origin, false);
  pins(false);
  g->Flush();
  delete g;
  return bitmap;
}

Bitmap* DrawModulePicture(CInstCustom& module, float zoom) {
  StartupGdiplus();
  RegisterSchematicDrawing();
  // The schematic window's picture of the frame, painted by the window's own painter.
  const RectF frame = ModulePictureFrame(module, zoom);
  if (frame.Width <= 0 || frame.Height <= 0) return nullptr;
  // The frame was computed with the zoom, so its size is already in pixels and is not scaled
  // again.
  auto* bitmap = new Bitmap(static_cast<INT>(frame.Width), static_cast<INT>(frame.Height), PixelFormat32bppPARGB);
  Graphics g(bitmap);
  CGridTile grid;
  PaintModuleView(&g, module, RectF(0, 0, frame.Width, frame.Height), PointF(frame.X, frame.Y), zoom, grid,
                  0xFFFFFFFF, kContentsLinksFilter | 0x01, {});
  g.Flush();
  return bitmap;
}

bool SavePng(const Image& image, const char* path, std::string* why) {
  CLSID png{};
  std::vector<BYTE> bytes;
  // Encoding finishes in memory first, so a picture that cannot be encoded leaves an existing file
  // untouched.
  if (GetImageEncoderClsid(u"image/png", &png) < 0 || !image.SaveToMemory(png, bytes) || bytes.empty()) {
    if (why) *why = "the picture cannot be encoded as PNG";
    return false;
  }
  return ReplaceFileWith(path, bytes.data(), bytes.size(), why);
}

}  // namespace wb
