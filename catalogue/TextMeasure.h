// Text measuring for the layout of component descriptors. The standard look sizes its body from
// the widths of its title and pin labels, measured in the editor fonts on a small measuring
// graphics that the descriptor table creates in run mode 0.
//
// LATER(drawing): the measuring graphics is a GDI+ graphics on a 10 x 10 bitmap of 32-bit
// premultiplied ARGB, and texts are measured with GdipMeasureString in the editor font of their
// role (CreateEditorFont) at eight times their size, with a layout width of 1000. Until the
// drawing layer exists, CMeasuringSurface stands in for that graphics (its pointer is an opaque
// handle that nothing dereferences) and MeasureEditorText gives every character the same
// average width, so that layouts are deterministic.
#pragma once

#include "platform/CString.h"
#include "platform/gdiplus/GdiplusTypes.h"

namespace wb {

// Stands in for the measuring bitmap and its graphics while the descriptor table is built.
class CMeasuringSurface {
 public:
  CMeasuringSurface() = default;
  CMeasuringSurface(const CMeasuringSurface&) = delete;
  CMeasuringSurface& operator=(const CMeasuringSurface&) = delete;
  // The handle the layout passes to the parts' GetSize; valid while the surface lives.
  Gdiplus::Graphics* GetGraphics() { return reinterpret_cast<Gdiplus::Graphics*>(this); }

 private:
  char m_unused = 0;
};

// The stand-in metrics, in ems of the font size.
constexpr float kAverageCharWidthEm = 0.5f;
constexpr float kLineHeightEm = 1.15f;

// The size of a one-line text in the editor font of the role at the given size (grid units).
// An empty text measures 0 by 0.
Gdiplus::SizeF MeasureEditorText(Gdiplus::Graphics* measuring, const CString& text, int fontRole, float size);

}  // namespace wb
