// The front panel's stored layout.
#include "model/PanelRecord.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/Archive.h"

namespace wb {

namespace {

float ReadFinite(CArchive& ar) {
  float v = 0.0f;
  ar >> v;
  if (!std::isfinite(v)) throw std::runtime_error("Schematic Load: damaged front panel record (a number that is not finite)");
  return v;
}

// A panel spans at most a million cells, as a module's size does: a damaged record's larger
// numbers are kept to that, so the margins move its rectangles by exact steps and a panel read
// again saves what it saved.
float ReadCells(CArchive& ar) { return std::clamp(ReadFinite(ar), -1.0e6f, 1.0e6f); }

Gdiplus::RectF ReadRect(CArchive& ar) {
  const float x = ReadCells(ar), y = ReadCells(ar), w = ReadCells(ar), h = ReadCells(ar);
  return Gdiplus::RectF(x, y, w, h);
}

void WriteRect(CArchive& ar, const Gdiplus::RectF& r) { ar << r.X << r.Y << r.Width << r.Height; }

constexpr BYTE kAllEdges = 15;
constexpr BYTE kHasReference = 0x10;
constexpr BYTE kNoFrame = 0x10;

}  // namespace

PanelLayout PanelLayout::WithOutline(float width, float height) {
  PanelLayout layout;
  layout.outline = Gdiplus::SizeF(width, height);
  return layout;
}

void PanelLayout::Load(CArchive& ar, int fileVersion, bool propertyPanel) {
  view.X = ReadFinite(ar);
  view.Y = ReadFinite(ar);
  if (fileVersion >= 155) {
    outline.Width = ReadFinite(ar);
    outline.Height = ReadFinite(ar);
    BYTE anchor = 0;
    ar >> anchor;
    anchorFlags = anchor & kAllEdges;
    anchorReference.reset();
    if (anchor & kHasReference) anchorReference = ReadRect(ar);
  } else {
    int w = 0, h = 0;
    ar >> w >> h;
    outline = Gdiplus::SizeF(static_cast<float>(w), static_cast<float>(h));
  }
  BYTE edges = 0;
  ar >> edges;
  edgeFlags = edges & kAllEdges;
  hideFrame = (edges & kNoFrame) != 0;
  if (edgeFlags != kAllEdges) {
    content = ReadRect(ar);
  } else if (propertyPanel || !hideFrame) {
    content.Width = outline.Width - 4.0f;
    content.Height = outline.Height - 2.0f;
  } else {
    content = Gdiplus::RectF(-1.0f, 0.0f, outline.Width, outline.Height);
  }
  BYTE on = 1;
  ar >> on;
  enabled = on != 0;
}

void PanelLayout::Save(CArchive& ar, bool hasFrame) const {
  ar << view.X << view.Y << outline.Width << outline.Height;
  ar << static_cast<BYTE>((anchorFlags & kAllEdges) | (anchorReference ? kHasReference : 0));
  if (anchorReference) WriteRect(ar, *anchorReference);
  ar << static_cast<BYTE>((edgeFlags & kAllEdges) | (hasFrame ? 0 : kNoFrame));
  if ((edgeFlags & kAllEdges) != kAllEdges) WriteRect(ar, content);
  ar << static_cast<BYTE>(enabled ? 1 : 0);
}

}  // namespace wb
