// Pin labels cut to the room of a grown body, and the drawing order of a body made of parts.
#include "look/GrownBody.h"

#include "model/Inst.h"

namespace wb {

namespace {
// Label is the input or output pin label class, which measures and draws its own text.
template <class Label>
CString DrawFitted(Gdiplus::Graphics* g, float zoom, Gdiplus::PointF position, int pin, const CString& text,
                   const Gdiplus::RectF& rect) {
  // Lengths are tried from longest to shortest, so the first fit is the longest. "Gain" is tried
  // whole, then as "Gai...", "Ga..." and "G...".
  for (int keep = text.GetLength(); keep >= 1; --keep) {
    const CString shown = keep == text.GetLength() ? text : text.Left(keep) + "...";
    // A new label is built for each try, since the width is measured with the dots included.
    Label label(pin, shown, 0);
    label.SetRect(rect);
    if (label.GetSize(g).Width > rect.Width) continue;
    label.Draw(g, zoom, position);
    return shown;
  }
  return CString();
}
}  // namespace

CString DrawFittedPinLabel(Gdiplus::Graphics* g, float zoom, Gdiplus::PointF position, bool input, int pin,
                           const CString& text, const Gdiplus::RectF& rect) {
  if (text.IsEmpty()) return CString();
  return input ? DrawFitted<CGOStdPrimitiveInputLabel>(g, zoom, position, pin, text, rect)
               : DrawFitted<CGOStdPrimitiveOutputLabel>(g, zoom, position, pin, text, rect);
}

// Later steps paint over earlier ones, so the order decides what stays visible.
void DrawBodyOfParts(CInst& inst, Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom,
                     CGOPrimitiveBackground& background, CGOStdPrimitiveTitle* title) {
  // Shadow and highlighted connectors come before the body so that it covers them where they
  // overlap.
  if (HighlightPassOn()) {
    background.DrawShadowIfVisible(g, zoom, position);
    inst.DrawConnectors(g, position, zoom, true);
  }
  background.Draw(g, zoom, position);
  if (title) title->Draw(g, zoom, position);
  inst.DrawContents(g, position, zoom);
  if (inst.HasError()) inst.DrawErrorOutline(g, position, zoom);
  inst.DrawConnectors(g, position, zoom, false);
  inst.DrawLabel(g, position, zoom);
}

}  // namespace wb
