// The schematic window's painting: the window picture rendered through its two off-screen buffers
// (the static picture of the module, and the finished picture the screen is painted from), the
// redraws of rectangles, items and the selection, and the pictures over the schematic. The
// window (editor/window/SchematicWnd.h) implements it; points and rectangles are client pixels.
#pragma once

#include <memory>

#include "platform/gdiplus/GdiplusTypes.h"

namespace Gdiplus {
class Bitmap;
class Graphics;
}  // namespace Gdiplus
struct CPixelRect;

class ISchematicPainting {
 public:
  virtual ~ISchematicPainting() = default;
  // The whole window picture into the graphics (clip: client pixels, or all).
  virtual void Render(Gdiplus::Graphics* g, const Gdiplus::RectF* clip, int drawFlag) = 0;
  // Renders and shows the whole window now; nothing without an engine.
  virtual void Repaint(int drawFlag) = 0;
  // Drops both buffers and renders the window picture into a new back buffer, not shown.
  virtual void RenderAll() = 0;
  // Renders one rectangle (client pixels) through the back buffer and shows it; with
  // `schematic` the static picture of that rectangle is painted again first.
  virtual void RedrawRect(int x, int y, int width, int height, int drawFlag, bool schematic) = 0;
  // The selection with its links and the auto-link lines, redrawn through RedrawRect.
  virtual void RedrawSelectionArea(int drawFlag) = 0;
  // The label (or connector label) that shows the edit mark, grown by one zoom unit.
  virtual void RedrawEditMark() = 0;
  // Renders and shows a client rectangle, rounded outwards to whole pixels.
  virtual void RedrawClientArea(const Gdiplus::RectF& area) = 0;
  // The selection (with or without its links) in client pixels.
  virtual void GetItemRectInPixels(Gdiplus::RectF& rect, bool withLinks) const = 0;
  // The pictures over the schematic for the running gesture (run mode 0).
  virtual void DrawOverlays(Gdiplus::Graphics* g) = 0;
  // The panning snapshot at the view's scroll, the rest in the outside colour.
  virtual void DrawPanSnapshot(Gdiplus::Graphics* g, const Gdiplus::RectF& client) = 0;
  // The rectangle RedrawItemRect grew its argument to (for tests).
  virtual const CPixelRect& GetLastItemRect() const = 0;
  // The static picture is painted again at the next render.
  virtual void SetBufferStale() = 0;
  virtual bool IsBufferStale() const = 0;
  // While frozen, item redraws are not painted.
  virtual void SetFreezeItemRedraw(bool freeze) = 0;
  // Opens the view on a frame of view pixels: zoom, scroll to its corner, the window sized to it
  // where it lies.
  virtual void ShowFrame(const Gdiplus::RectF& frame, float zoom) = 0;
};
