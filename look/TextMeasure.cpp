/*
 * Measures a text for layout by creating the role's editor font for one call, laying the text out
 * in a wide box and keeping only its size.
 */
#include "look/TextMeasure.h"

#include <memory>

#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"

namespace wb {

Gdiplus::SizeF MeasureEditorText(Gdiplus::Graphics* measuring, const CString& text, int fontRole, float size) {
  if (!measuring || text.IsEmpty()) return {0.0f, 0.0f};
  std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(static_cast<unsigned>(fontRole), size));
  const Gdiplus::RectF box = MeasureTextInWidth(measuring, text, font.get(), 1000);
  return {box.Width, box.Height};
}

}  // namespace wb
