// Text measuring for the layout of component descriptors. The standard look sizes its body from
// the widths of its title and pin labels, measured in the editor fonts on the measuring graphics
// (platform/gdiplus/MeasuringSurface.h) that the descriptor table creates in run mode 0.
#pragma once

#include "platform/CString.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/gdiplus/MeasuringSurface.h"

namespace wb {

// The size in pixels of a one-line text in the editor font of the role at a size in pixels,
// laid out in a width of 1000; an empty text or a null graphics measures 0 by 0.
Gdiplus::SizeF MeasureEditorText(Gdiplus::Graphics* measuring, const CString& text, int fontRole, float size);

}  // namespace wb
