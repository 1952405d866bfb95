// The stand-in text measurer of the descriptor layout (see TextMeasure.h).
#include "catalogue/TextMeasure.h"

namespace wb {

Gdiplus::SizeF MeasureEditorText(Gdiplus::Graphics*, const CString& text, int, float size) {
  // LATER(drawing): measure with the editor font of the role on the measuring graphics.
  if (text.IsEmpty()) return {0.0f, 0.0f};
  return {static_cast<float>(text.GetLength()) * kAverageCharWidthEm * size, kLineHeightEm * size};
}

}  // namespace wb
