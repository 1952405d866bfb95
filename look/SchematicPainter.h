// How the schematic of one module is painted, shared by the schematic window's view and the
// pictures of the command line (so both paint the same pixels): the background with its grid and
// the extent's border, and a module's contents (components and links) with the drawing flags.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdiplus/Gdiplus.h"

class CInst;
class CInstCustom;

namespace wb {

// The schematic extent in grid units (a square).
constexpr float kSchematicExtent = 1024.0f;

// Flags of DrawModuleContents (the others are passed on to every component's Draw).
enum ContentsFlags : int {
  kContentsLinksFilter = 0x10,     // links: only those touching R, or (R empty) none touching V
  kContentsFramedConnectors = 0x20,  // a module whose panel has a frame draws its connectors only
  kContentsComponentsFirst = 0x40,   // components, then links over them
  kContentsNoLinks = 0x80,
  kContentsFrontPanel = 0x100,
};

// The grid's cached tile: T = round(10 x zoom) pixels square, a 1-pixel line every zoom pixels,
// every fifth in the major colour; rebuilt when the zoom or a grid colour changes.
class CGridTile {
 public:
  // Fills the rectangle (client pixels) enlarged by one pixel with the grid, lined up with the
  // scroll position (view pixels).
  void Paint(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, Gdiplus::PointF scroll, float zoom);
  // Side of the texture window in pixels (40 until a tile was made: 5 x the default zoom 8).
  int GetPeriod() const { return m_period; }
  int GetTileSize() const { return m_tile ? static_cast<int>(m_tile->GetWidth()) : 0; }

 private:
  float m_zoom = 0;
  int m_period = 40;
  std::unique_ptr<Gdiplus::Bitmap> m_tile;
  Gdiplus::ARGB m_major = 0xFF000000, m_minor = 0xFF000000;
};

// The background of a rectangle of client pixels at a scroll position (view pixels): outside
// the editor (run mode other than 0) the product's colour; in the editor the grid inside the
// extent, the outside colour and the extent's border where the far edge is near.
void PaintSchematicBackground(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, Gdiplus::PointF scroll, float zoom,
                              CGridTile& grid, Gdiplus::ARGB productColour);

// A module's components and links at `zoom` (view pixels; the caller translates for the scroll):
// those of `list` when it is not empty, else every one not in `skip`.
void DrawModuleContents(Gdiplus::Graphics* g, CInstCustom& module, float zoom, const Gdiplus::RectF* clip, int flags,
                        const std::vector<CInst*>& list, const std::vector<CInst*>& skip);

// The static picture of a module as the schematic window shows it: the background of the client
// rectangle, then (smoothing on) the contents at the scroll position, every component except
// those of `skip`. The caller holds the engine's GUI lock.
void PaintModuleView(Gdiplus::Graphics* g, CInstCustom& module, const Gdiplus::RectF& rect, Gdiplus::PointF scroll,
                     float zoom, CGridTile& grid, Gdiplus::ARGB productColour, int flags,
                     const std::vector<CInst*>& skip);

// The frame of a module's picture at a zoom: its components' bounds with two grid units of room,
// in view pixels (whole numbers). Empty for a module without components.
Gdiplus::RectF ModulePictureFrame(CInstCustom& module, float zoom);

}  // namespace wb
