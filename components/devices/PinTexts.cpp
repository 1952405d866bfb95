/*
 * Draws a run of texts inside a component's body, one level with each of a range of output pins.
 * The caller supplies the texts through a function, which is asked only for pins the symbol has.
 */
#include "components/devices/PinTexts.h"

#include <memory>

#include "catalogue/PrimitiveSymbol.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/StyleTable.h"
#include "look/SymbolParts.h"
#include "model/Inst.h"
#include "platform/gdiplus/Gdiplus.h"

namespace wb {

void DrawOutputPinTexts(const CInst& component, Gdiplus::Graphics* g, Gdiplus::PointF p, float zoom, int firstOutput,
                        int count, const std::function<CString(int)>& text) {
  const CPrimitiveSymbol* symbol = component.GetSymbol();
  if (!g || !symbol) return;
  const Gdiplus::RectF& body = symbol->GetBody();
  std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(11, 1.1f * zoom));
  const Gdiplus::ARGB colour = GetSchematicStyle(StyleIds::ColorPrimitiveConnectorCenterText).GetColour();
  const auto& pins = symbol->GetOutputs();
  for (int k = 0; k < count; ++k) {
    const size_t pin = static_cast<size_t>(firstOutput + k);
    if (pin >= pins.size()) break;
    // The box is 2 units high around the pin's line and 2 narrower than the body: a pin at m_y 30
    // gives 29 to 31 below p.Y, before scaling by the zoom.
    const Gdiplus::RectF box(p.X + body.X, p.Y + pins[pin]->m_y - 1, body.Width - 2, 2);
    DrawTextInRect(g, ScaleRectF(box, zoom, true), text(k), font.get(), colour, 1, 1, false);
  }
}

}  // namespace wb
