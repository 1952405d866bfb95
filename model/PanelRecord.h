// The stored layout of a module's front panel (and of the older panel kinds): where its view
// lies in the parent view, the module body's outline around it, which edges follow what, its
// content rectangle on the body, and whether it is enabled. The record is read by file version
// and always written in the current form; a record whose four edge flags are all set stores no
// rectangle, which the loader derives from the outline.
#pragma once

#include <optional>

#include "platform/WinTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CArchive;

namespace wb {

struct PanelLayout {
  Gdiplus::PointF view;                        // the view rectangle's position, grid cells
  Gdiplus::SizeF outline{6.0f, 3.0f};          // the module body's outline, grid cells
  BYTE anchorFlags = 0;                        // bits 1 left, 2 top, 4 right, 8 bottom
  std::optional<Gdiplus::RectF> anchorReference;
  BYTE edgeFlags = 15;                         // which content edges lie on the outline's margins
  bool hideFrame = false;                      // the last frame input seen
  Gdiplus::RectF content{1.0f, 1.0f, 2.0f, 1.0f};  // on the module's body, relative to the module
  bool enabled = true;

  // The panel's default layout with the given outline (6 x 3 for a front panel, 20 x 8 for a
  // property panel).
  static PanelLayout WithOutline(float width, float height);

  // Reads the record of that file version. `propertyPanel` says whether the panel always has a
  // frame, which the derived rectangle depends on. Damaged numbers (not finite) are refused with
  // a std::runtime_error before they are kept.
  void Load(CArchive& ar, int fileVersion, bool propertyPanel);
  // Writes the current form of the record; `hasFrame` is stored as the no-frame bit.
  void Save(CArchive& ar, bool hasFrame) const;
};

}  // namespace wb
