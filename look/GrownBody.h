// The standard look of a component whose body grows with its pins and can be widened (the math
// evaluator, the bus creator and extractor): the descriptor's background and title, made as wide
// as the body and as tall as its rows of pins, and pin labels cut to the room between the pins.
#pragma once

#include "catalogue/PrimitiveSymbol.h"
#include "look/SymbolLook.h"
#include "look/SymbolParts.h"
#include "platform/CString.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CInst;

namespace wb {

// Background (0, 0, width, 2 * rows + 3) and title (0, 0, width, title height).
struct GrownBody {
  CGOStdPrimitiveBackground background;
  CGOStdPrimitiveTitle title;
  GrownBody(float width, int rows, const CString& text)
      : background(Gdiplus::RectF(0, 0, width, 2.0f * static_cast<float>(rows) + 3)),
        title(Gdiplus::RectF(0, 0, width, CGOStdPrimitiveTitle::kHeight), text, true) {}
};

// The title text of the kind's descriptor; empty when it has none.
inline CString SymbolTitleText(const CPrimitiveSymbol* symbol) {
  const auto* title = symbol ? dynamic_cast<const CGOStdPrimitiveTitle*>(wb::FindSymbolItem(*symbol, kStdTitleId)) : nullptr;
  return title ? title->GetText() : CString();
}

// Draws a component whose body is `background` and `title` (none when null), in the order of
// every component body: in the highlight pass the body's shadow and the highlighted connectors;
// then the body, the kind's contents, the error outline, the connectors and the label.
void DrawBodyOfParts(CInst& inst, Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom,
                     CGOPrimitiveBackground& background, CGOStdPrimitiveTitle* title);

// Draws the label of input (or output) pin `pin` in `rect`: the whole text when its measured
// width fits the rectangle's width, else the longest start of it followed by "..." that fits;
// nothing when not even one character fits. Answers the text drawn (empty for none).
CString DrawFittedPinLabel(Gdiplus::Graphics* g, float zoom, Gdiplus::PointF position, bool input, int pin,
                           const CString& text, const Gdiplus::RectF& rect);

}  // namespace wb
