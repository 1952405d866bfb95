// Texts written into a device component's body beside its output pins (channel numbers,
// terminal names).
#pragma once

#include <functional>

#include "platform/CString.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CInst;
namespace Gdiplus {
class Graphics;
}  // namespace Gdiplus

namespace wb {

// Writes text(k) centred in the symbol's body level with output firstOutput + k, for k below
// count while the symbol has that output: the editor font of role 11 at 1.1 × zoom, the
// connector centre-text colour. Nothing without graphics or a symbol.
void DrawOutputPinTexts(const CInst& component, Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom,
                        int firstOutput, int count, const std::function<CString(int)>& text);

}  // namespace wb
