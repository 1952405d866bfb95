/*
 * Builds the editor's fonts by text role and draws a component's label in a rounded box.
 * CreateEditorFont and DrawComponentLabel both get their family from GetFontFamilyWithFallback.
 * The label's sizes are multiplied by the zoom here, while CreateEditorFont takes a final pixel
 * size.
 */
#include "editor/EditorFonts.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "editor/StyleTable.h"
#include "util/DrawingHelpers.h"

using namespace Gdiplus;

namespace {

struct RoleFont {
  const char16_t* family;
  const char16_t* fallback;
  bool bold;
};

// Roles without a case or range of their own, such as 0 or 5, get regular Segoe UI; those above 59
// get regular Arial.
RoleFont FontOfRole(unsigned role) {
  constexpr RoleFont segoe{u"Segoe UI", u"Arial", false}, segoeBold{u"Segoe UI", u"Arial", true};
  constexpr RoleFont arial{u"Arial", u"Arial", false}, arialBold{u"Arial", u"Arial", true};
  constexpr RoleFont consolas{u"Consolas", u"Times New Roman", false}, consolasBold{u"Consolas", u"Times New Roman", true};
  constexpr RoleFont black{u"Segoe UI Black", u"Arial", false};
  if (role > 59) return arial;
  switch (role) {
    case 1: case 2: case 3: case 34: case 56: case 57: return segoeBold;
    case 16: case 17: case 18: case 20: case 41: return arialBold;
    case 39: case 44: case 45: return consolasBold;
    case 26: case 27: case 29: return black;
    case 38: case 42: case 43: case 46: case 47: return consolas;
    default: break;
  }
  if ((role >= 6 && role <= 15) || role == 19 || role == 21 || role == 31 || role == 37) return arial;
  return segoe;
}

}  // namespace

// The caller owns the result. The fallback is returned without a check that it is available.
FontFamily* GetFontFamilyWithFallback(const char16_t* name, const char16_t* fallback) {
  auto* family = new FontFamily(name);
  if (family->IsAvailable()) return family;
  delete family;
  return new FontFamily(fallback);
}

// The caller owns the font. The family object is freed on return, so the font must not depend on
// it.
Font* CreateEditorFont(unsigned role, float emSize) {
  const RoleFont f = FontOfRole(role);
  std::unique_ptr<FontFamily> family(GetFontFamilyWithFallback(f.family, f.fallback));
  return new Font(family.get(), std::max(emSize, 1.0f), f.bold ? FontStyleBold : FontStyleRegular, UnitPixel);
}

void DrawComponentLabel(Graphics* graphics, const CString& label, PointF point, float width, float zoom) {
  if (!graphics || label.IsEmpty()) return;
  CSmoothingOnScope smoothing(graphics, true);
  PointF p = ScalePointF(point, zoom);
  std::unique_ptr<FontFamily> family(GetFontFamilyWithFallback(u"Arial", u"Arial"));
  Font font(family.get(), std::max(1.1f * zoom, 1.0f), FontStyleRegular, UnitPixel);
  const RectF m = MeasureTextInWidth(graphics, label, &font, 1000);
  const float excess = m.Width - width * zoom;
  // A text wider than the component is centred over it, a narrower one starts at the point. With
  // width 10, zoom 2 and a text of 30, the excess is 10 and the text moves 5 to the left.
  if (excess > 0) p.X -= excess / 2;
  // The padding follows the text height: at 20 the box is 12 wider and 8 higher than the text,
  // which then starts 6 in and 4 down, rounded to whole pixels.
  const RectF box(p.X + m.X, p.Y + m.Y - 0.3f * m.Height, m.Width + 0.6f * m.Height, 1.4f * m.Height);
  const float corner = GetSchematicStyle(StyleIds::FloatCaptionCorner).GetNumber() * zoom;
  SolidBrush fill(GetSchematicStyle(StyleIds::ColorCaptionBackground).GetColour());
  FillRoundRect(graphics, &fill, box, corner);
  Pen border(GetSchematicStyle(StyleIds::ColorCaptionBorder).GetColour(),
             GetSchematicStyle(StyleIds::FloatCaptionBorder).GetNumber() * zoom);
  DrawRoundRect(graphics, &border, box, corner);
  const PointF at(std::round(box.X + 0.3f * m.Height), std::round(box.Y + 0.2f * m.Height));
  DrawTextAt(graphics, at, label, &font, GetSchematicStyle(StyleIds::ColorCaptionText).GetColour(), StringAlignmentNear,
             StringAlignmentNear);
}
