// The drawn parts of component descriptors: geometry, sizes, outlines and drawing.
#include "look/SymbolParts.h"

#include <cmath>
#include <memory>

#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/StyleTable.h"
#include "look/TextMeasure.h"

using namespace Gdiplus;
using namespace StyleIds;

namespace {

// Font roles and sizes of the texts of the standard look.
constexpr int kTitleFontRole = 6;
constexpr int kLabelFontRole = 8;
constexpr int kGroupLabelFontRole = 10;
constexpr int kBodyTextFontRole = 12;
constexpr int kEditAreaFontRole = 37;
// In grid units: drawing multiplies it by the zoom, so at zoom 10 the font is 11 pixels, and a
// tenth of it (0.11 units) is the amount by which titles and side labels move their text down.
constexpr float kTextSize = 1.1f;
constexpr int kTextPartId = 1;

// Extra width beside the measured texts.
constexpr float kTitleMarginWithFlag = 1.0f;
// CGOStdPrimitiveTitle::Draw subtracts the same 3 as a literal when it works out the spare width
// beside the text, so change both together.
constexpr float kTitleMarginWithBadge = 3.0f;
// Matches the widening of -1.75 that input pin labels give their text rectangle: at its natural
// size a tab leaves the text exactly its measured width.
constexpr float kLabelMargin = 1.75f;
constexpr float kGroupLabelMargin = 1.5f;

// The property mark.
constexpr float kMarkWidth = 2.8f;
constexpr float kMarkHeight = 2.5f;
// The largest deviation, in pixels, that GraphicsPath::Outline may make when it turns curves into
// line segments; the paths are already scaled by the zoom when it runs.
constexpr float kSymbolPartsOutlineFlatness = 0.25f;

ARGB StyleColour(int id) { return GetSchematicStyle(id).GetColour(); }
float SymbolPartsStyleNumber(int id) { return GetSchematicStyle(id).GetNumber(); }

// The pixel rectangle of a part.
RectF PixelRect(const RectF& r, float z, PointF o) {
  // The origin is in grid units and is added before scaling: X 2 with origin 3 at zoom 10 gives
  // pixel 50. Nothing is rounded, so edges may fall between pixels.
  return RectF((r.X + o.X) * z, (r.Y + o.Y) * z, r.Width * z, r.Height * z);
}

// The colours (fill, shadow, icon or text) of one kind of a body; kinds outside take row 0.
struct BodyColours {
  // For the in/out look the icon entry holds the colour of the text;
  // CGOKindPrimitiveBackground::Draw uses it for the text of the edit looks as well.
  int fill, shadow, icon;
};
// N comes from the table itself, so the range check follows when rows are added. Kind 3 is valid
// for the four in/out rows but falls back to row 0 in the three inline rows. The result refers
// into the table, so the tables must outlive the call, as these constants do.
template <size_t N>
const BodyColours& ColoursOfKind(const BodyColours (&rows)[N], int kind) {
  return kind >= 0 && kind < static_cast<int>(N) ? rows[kind] : rows[0];
}
// The position of a row is the kind number, here and in the tables below, so the order must not
// change. The in/out table is also tied to literals: the code tests for kind 1, its system row,
// when it picks the corners and the text size.
constexpr BodyColours kEditColours[] = {
    {ColorEditPrimitiveBackground, ColorEditPrimitiveShadow, ColorEditPrimitivePropertyIcon},
    {ColorMultiLinePrimitiveBackground, ColorMultiLinePrimitiveShadow, ColorMultiLinePrimitivePropertyIcon},
    {ColorAsmPrimitiveBackground, ColorAsmPrimitiveShadow, ColorAsmPrimitivePropertyIcon},
    {ColorDspPrimitiveBackground, ColorDspPrimitiveShadow, ColorDspPrimitivePropertyIcon},
    {ColorRubyPrimitiveEnabledBackground, ColorRubyPrimitiveEnabledShadow, ColorRubyPrimitiveEnabledPropertyIcon},
    {ColorRubyPrimitiveDisabledBackground, ColorRubyPrimitiveDisabledShadow, ColorRubyPrimitiveDisabledPropertyIcon}};
constexpr BodyColours kInlineColours[] = {
    {ColorInlinePrimitiveGrayBackground, ColorInlinePrimitiveGrayShadow, ColorInlinePrimitiveGrayIcon},
    {ColorInlinePrimitiveGreenBackground, ColorInlinePrimitiveGreenShadow, ColorInlinePrimitiveGreenIcon},
    {ColorInlinePrimitiveRuleBackground, ColorInlinePrimitiveRuleShadow, ColorInlinePrimitiveRuleIcon}};
constexpr BodyColours kRoundColours[] = {
    {ColorRoundPrimitiveGreenBackground, ColorRoundPrimitiveGreenShadow, ColorRoundPrimitiveGreenIcon},
    {ColorRoundPrimitiveStreamBackground, ColorRoundPrimitiveStreamShadow, ColorRoundPrimitiveStreamIcon},
    {ColorRoundPrimitiveRuleBackground, ColorRoundPrimitiveRuleShadow, ColorRoundPrimitiveRuleIcon}};
constexpr BodyColours kInOutColours[] = {
    {ColorInOutPrimitiveModuleIOBackground, ColorInOutPrimitiveModuleIOShadow, ColorInOutPrimitiveModuleIOText},
    {ColorInOutPrimitiveSystemBackground, ColorInOutPrimitiveSystemShadow, ColorInOutPrimitiveSystemText},
    {ColorInOutPrimitiveGoalBackground, ColorInOutPrimitiveGoalShadow, ColorInOutPrimitiveGoalText},
    {ColorInOutPrimitiveSequencerBackground, ColorInOutPrimitiveSequencerShadow, ColorInOutPrimitiveSequencerText}};
constexpr BodyColours kStdColours = {ColorPrimitiveBackground, ColorPrimitiveShadow, ColorPrimitivePropertyIcon};

// Draws a text centred in a rectangle in the editor font of a role, smoothed.
void DrawCentredText(Graphics* g, const RectF& rect, const CString& text, int role, float size, ARGB colour) {
  // The size is in pixels here, already multiplied by the zoom by the callers.
  CSmoothingOnScope smoothing(g, true);
  std::unique_ptr<Font> font(CreateEditorFont(role, size));
  DrawTextInRect(g, rect, text, font.get(), colour, StringAlignmentCenter, StringAlignmentCenter, false);
}


// The tab of a pin or group label: square on the pin's side, round (a half circle of the
// height) on the other; input labels round to the right, output labels to the left.
void AddTabPath(GraphicsPath* tab, const RectF& r, bool input) {
  const float X = r.X, Y = r.Y, W = r.Width, H = r.Height;
  if (input) {
    // The line starts at X + H, and CloseFigure adds the missing piece from X at the end. The arcs
    // lie in a square of side H at the right end: with X 0, W 80 and H 16 it spans 64 to 80. W
    // must be at least H, or that square would begin left of X.
    tab->AddLine(X + H, Y, X + W - H, Y);
    tab->AddArc(X + W - H, Y, H, H, 270, 90);
    tab->AddArc(X + W - H, Y, H, H, 0, 90);
    tab->AddLine(X + W - H, Y + H, X, Y + H);
    tab->AddLine(X, Y + H, X, Y);
  } else {
    tab->AddLine(X + H, Y, X + W, Y);
    tab->AddLine(X + W, Y, X + W, Y + H);
    tab->AddLine(X + W, Y + H, X + H, Y + H);
    // GDI+ angles run clockwise from the right, so this goes from the bottom over the left side to
    // the top. AddArc joins the line before it to the start of the arc by itself, and CloseFigure
    // adds the rest of the top edge.
    tab->AddArc(X, Y, H, H, 90, 180);
  }
  tab->CloseFigure();
}

}  // namespace

// ============================================================================================
// Backgrounds
// ============================================================================================

RectF CGOPrimitiveBackground::GetMarkRect(float zoom, PointF origin) const {
  // The mark ends at the right edge of the body and is centred on its bottom edge: with the bottom
  // at 10 it reaches from 8.75 to 11.25, so half of it hangs below the body.
  const RectF r = GetRect();
  const float right = r.X + origin.X + r.Width;
  const float bottom = r.Y + origin.Y + r.Height;
  return {(right - kMarkWidth) * zoom, (bottom - kMarkHeight / 2) * zoom, kMarkWidth * zoom, kMarkHeight * zoom};
}

// Adds the strokes of a letter P: up the stem, right along the top, round the bowl and back to the
// stem. The figure stays open and is meant for a pen, not a brush. It starts 0.55 of the way down
// the mark, which puts it in the half below the body.
void CGOPrimitiveBackground::AddMarkPath(GraphicsPath* path, float zoom, PointF origin) const {
  const RectF m = GetMarkRect(zoom, origin);
  const float px = m.X + 0.45f * m.Width, py = m.Y + 0.55f * m.Height;
  path->StartFigure();
  path->AddLine(px, py + 0.3f * m.Height, px, py);
  path->AddLine(px, py, px + 0.1125f * m.Width, py);
  path->AddArc(px + 0.075f * m.Width, py, 0.075f * m.Width, 0.15f * m.Height, -90, 180);
  path->AddLine(px + 0.1125f * m.Width, py + 0.15f * m.Height, px, py + 0.15f * m.Height);
}

// Joins the mark's area to a body that is already in the path. The ellipse is centred on the
// bottom edge; the rectangle ends at that edge and fills the corner of the body, so a round corner
// leaves no gap above the ellipse.
void CGOPrimitiveBackground::AddMarkOutline(GraphicsPath* path, float zoom, PointF origin) const {
  if (!m_mark) return;
  const RectF m = GetMarkRect(zoom, origin);
  path->AddEllipse(m);
  path->AddRectangle(RectF(m.X, m.Y - m.Height / 2, m.Width, m.Height));
  // Merges the overlapping figures into one contour. Under the alternate fill mode, the GDI+
  // default, the overlaps would otherwise cancel out and show as holes. Outline rewrites the whole
  // path, including anything the caller put in before the body.
  path->Outline(nullptr, kSymbolPartsOutlineFlatness);
}

// Fills the part's own outline, mark included, at a shifted origin. The offsets are in grid units,
// so the shadow grows with the zoom; two zero offsets turn it off. The shadow covers the same
// shape as the body, so it has to be painted before the body.
void CGOPrimitiveBackground::DrawShadow(Graphics* graphics, float zoom, PointF origin) const {
  const float dx = SymbolPartsStyleNumber(FloatPrimitiveShadowX), dy = SymbolPartsStyleNumber(FloatPrimitiveShadowY);
  if (!graphics || (dx == 0 && dy == 0)) return;
  GraphicsPath path;
  AddOutlinePath(&path, zoom, PointF(origin.X + dx, origin.Y + dy));
  SolidBrush brush(StyleColour(GetShadowColourId()));
  graphics->FillPath(&brush, &path);
}

// Fills whatever outline the derived class supplies, then strokes the P of the mark over it. An
// iconId of 0 leaves out the P but not the area of the mark, which is part of the outline whenever
// AddOutlinePath adds it.
void CGOPrimitiveBackground::FillBody(Graphics* graphics, float zoom, PointF origin, int fillId, int iconId) const {
  if (!graphics) return;
  GraphicsPath path;
  AddOutlinePath(&path, zoom, origin);
  SolidBrush brush(StyleColour(fillId));
  graphics->FillPath(&brush, &path);
  if (m_mark && iconId) {
    GraphicsPath mark;
    AddMarkPath(&mark, zoom, origin);
    auto pen = CreateRoundPen(StyleColour(iconId), 0.18f * zoom);
    graphics->DrawPath(pen.get(), &mark);
  }
}

// --- standard ---

void CGOStdPrimitiveBackground::AddOutlinePath(GraphicsPath* path, float zoom, PointF origin) const {
  // The style holds the corner in grid units; scaling it with the rectangle keeps the shape the
  // same at every zoom.
  const float corner = zoom * SymbolPartsStyleNumber(FloatPrimitiveCorner);
  AddRoundRectToPath(path, PixelRect(GetRect(), zoom, origin), corner, corner, corner, corner);
  AddMarkOutline(path, zoom, origin);
}

int CGOStdPrimitiveBackground::GetShadowColourId() const { return kStdColours.shadow; }

void CGOStdPrimitiveBackground::Draw(Graphics* graphics, float zoom, PointF origin) {
  FillBody(graphics, zoom, origin, kStdColours.fill, kStdColours.icon);
}

// --- the looks drawn by kind: edit, inline, round, in/out ---

namespace {

// The colours of a look by its id, in the row of the kind.
const BodyColours& LookColours(int id, int kind) {
  // The id chooses the table and the kind its row. The edit look has no case of its own and is
  // served by the default, so an id not listed here gets the edit colours too.
  switch (id) {
    case kInlineBackgroundId: return ColoursOfKind(kInlineColours, kind);
    case kRoundBackgroundId: return ColoursOfKind(kRoundColours, kind);
    case kInOutBackgroundId: return ColoursOfKind(kInOutColours, kind);
    default: return ColoursOfKind(kEditColours, kind);
  }
}

}  // namespace

int CGOKindPrimitiveBackground::GetShadowColourId() const { return LookColours(m_id, m_kind).shadow; }

// A rectangle, but round for the round look and with a round corner for the in/out look of the
// system; the edit looks add the mark.
void CGOKindPrimitiveBackground::AddOutlinePath(GraphicsPath* path, float zoom, PointF origin) const {
  const RectF r = PixelRect(GetRect(), zoom, origin);
  if (m_id == kRoundBackgroundId)
    path->AddEllipse(r);
  else if (m_id == kInOutBackgroundId && m_kind == 1)
    AddRoundRectToPath(path, r, 1.75f * zoom, 0, 0, 1.75f * zoom);
  else
    path->AddRectangle(r);
  // Must come after the body has been added, because AddMarkOutline merges what is in the path at
  // that moment.
  if (m_id == kEditBackgroundId) AddMarkOutline(path, zoom, origin);
}

// The body filled (the edit looks with their mark), then its text.
void CGOKindPrimitiveBackground::Draw(Graphics* graphics, float z, PointF origin) {
  if (m_id == kRoundBackgroundId) return DrawRound(graphics, z, origin);
  const BodyColours& c = LookColours(m_id, m_kind);
  // Passing 0 for the inline and in/out looks suppresses the P even when the mark flag is set;
  // their icon colour goes to the text or symbol instead.
  FillBody(graphics, z, origin, c.fill, m_id == kEditBackgroundId ? c.icon : 0);
  // FillBody checks for a null graphics but returns only from itself, so the text needs its own
  // check.
  if (!graphics || m_text.IsEmpty()) return;
  if (m_id == kInlineBackgroundId) return DrawInlineText(graphics, z, origin);
  const RectF r = PixelRect(GetRect(), z, origin);
  // The text keeps one grid unit clear on each side: a body 80 pixels wide at zoom 8 leaves 64 for
  // it.
  DrawCentredText(graphics, RectF(r.X + z, r.Y, r.Width - 2 * z, r.Height), m_text, kBodyTextFontRole,
                  (m_kind == 1 ? 1.25f : 1.65f) * z, StyleColour(c.icon));
}

void CGOKindPrimitiveBackground::DrawInlineText(Graphics* graphics, float z, PointF origin) {
  const BodyColours& c = LookColours(m_id, m_kind);
  const RectF r = PixelRect(GetRect(), z, origin);
  if (m_text == "B2T" || m_text == "B2F") {
    // Y grows downwards, so e = 1 makes the step rise from left to right and e = -1 makes it fall.
    // With H 20 and the centre at (50, 10), B2T runs (40, 14), (50, 14), (50, 6), (60, 6).
    const float e = m_text == "B2T" ? 1.0f : -1.0f, H = r.Height;
    const float cx = r.X + r.Width / 2, cy = r.Y + H / 2;
    const PointF step[4] = {{cx - H / 2, cy + e * H / 5}, {cx, cy + e * H / 5}, {cx, cy - e * H / 5}, {cx + H / 2, cy - e * H / 5}};
    CSmoothingOnScope smoothing(graphics, true);
    auto pen = CreateRoundPen(StyleColour(c.icon), 0.2f * z);
    graphics->DrawLines(pen.get(), step, 4);
    return;
  }
  RectF at = r;
  if (m_text == "M" || m_text == "m") at.X += 0.25f * z;
  DrawCentredText(graphics, at, m_text, kBodyTextFontRole, 1.1f * z, StyleColour(c.icon));
}

// Fills the ellipse and then draws the symbol named by the text, or the text itself if no symbol
// has that name. Symbols are built around the centre from q, a quarter of the height, so most span
// about half the circle, while pen widths and small offsets follow the zoom.
void CGOKindPrimitiveBackground::DrawRound(Graphics* g, float z, PointF origin) {
  const BodyColours& c = LookColours(m_id, m_kind);
  {
    CSmoothingOnScope smoothing(g, true);
    FillBody(g, z, origin, c.fill, 0);
  }
  if (!g || m_text.IsEmpty()) return;
  const RectF r = PixelRect(GetRect(), z, origin);
  const float cx = r.X + r.Width / 2, cy = r.Y + r.Height / 2, q = r.Height / 4;
  const ARGB icon = StyleColour(c.icon);
  CSmoothingOnScope smoothing(g, true);
  auto pen = CreateRoundPen(icon, 0.2f * z);
  SolidBrush brush(icon);
  auto line = [&](float x1, float y1, float x2, float y2) { g->DrawLine(pen.get(), x1, y1, x2, y2); };
  auto poly = [&](std::initializer_list<PointF> points) {
    g->DrawLines(pen.get(), points.begin(), static_cast<INT>(points.size()));
  };
  const CString& t = m_text;
  const float e = 0.125f * z, s = 0.5f * z;
  if (t == "Add") {
    line(cx - q, cy, cx + q, cy);
    line(cx, cy - q, cx, cy + q);
  } else if (t == "Sub") {
    line(cx - q, cy, cx + q, cy);
  } else if (t == "Div") {
    line(cx - q, cy + q, cx + q, cy - q);
  } else if (t == "Mul") {
    line(cx - q, cy + q, cx + q, cy - q);
    line(cx - q, cy - q, cx + q, cy + q);
  } else if (t == "Mod") {
    line(cx - q, cy + q, cx + q, cy - q);
    // The two dots of a percent sign. FillEllipse takes the top left corner, so the second dot
    // subtracts its own diameter to end at cx + q, just as the first begins at cx - q.
    g->FillEllipse(&brush, RectF(cx - q, cy - q, 0.3f * z, 0.3f * z));
    g->FillEllipse(&brush, RectF(cx + q - 0.3f * z, cy + q - 0.3f * z, 0.3f * z, 0.3f * z));
  } else if (t == "Star") {
    // The upright and level arms are 0.2 units longer at each end because the diagonals, which
    // span q both ways, reach further from the centre.
    line(cx, cy - q - 0.2f * z, cx, cy + q + 0.2f * z);
    line(cx - q, cy - q, cx + q, cy + q);
    line(cx - q - 0.2f * z, cy, cx + q + 0.2f * z, cy);
    line(cx - q, cy + q, cx + q, cy - q);
  } else if (t == "Pow") {
    poly({{cx - q, cy + q}, {cx, cy - q}, {cx + q, cy + q}});
  } else if (t == "<") {
    poly({{cx + q - 0.2f * z, cy - q + e}, {cx - q + 0.2f * z, cy}, {cx + q - 0.2f * z, cy + q - e}});
  } else if (t == ">") {
    poly({{cx - q + 0.2f * z, cy - q + e}, {cx + q - 0.2f * z, cy}, {cx - q + 0.2f * z, cy + q - e}});
  } else if (t == "<=" || t == ">=") {
    // One drawing serves both signs, mirrored by k: with k = 1 the arms A and C lie to the right
    // of the tip B, with k = -1 to the left.
    const float k = t == "<=" ? 1.0f : -1.0f;  // the opening side
    const PointF A(cx + k * (q - 0.2f * z), cy - q), B(cx - k * (q - 0.2f * z), cy - e),
        C(cx + k * (q - 0.2f * z), cy + q - 2 * e);
    poly({A, B, C});
    // The bar of the sign runs parallel to the lower arm B to C, three e lower and one e towards
    // the tip. At zoom 8, where e is 1, that is 3 pixels down and 1 across.
    line(B.X - k * e, B.Y + 3 * e, C.X - k * e, C.Y + 3 * e);
  } else if (t == "<<") {
    // Each chevron is narrowed by s, the first at its tip and the second at its arms, so the pair
    // stays within q of the centre with the tips half a grid unit apart.
    poly({{cx + q, cy - q}, {cx - q + s, cy}, {cx + q, cy + q}});
    poly({{cx + q - s, cy - q}, {cx - q, cy}, {cx + q - s, cy + q}});
  } else if (t == ">>") {
    poly({{cx - q, cy - q}, {cx + q - s, cy}, {cx - q, cy + q}});
    poly({{cx - q + s, cy - q}, {cx + q, cy}, {cx - q + s, cy + q}});
  } else if (t == "Or") {
    line(cx - 0.2f * z, cy - q, cx - 0.2f * z, cy + q);
    line(cx + 0.2f * z, cy - q, cx + 0.2f * z, cy + q);
  } else if (t == "Xor") {
    g->DrawEllipse(pen.get(), RectF(cx - q, cy - q, 2 * q, 2 * q));
    line(cx - q, cy, cx + q, cy);
    line(cx, cy - q, cx, cy + q);
  } else if (t == "BitOr") {
    line(cx, cy - q, cx, cy + q);
  } else if (t == "Atan2") {
    // The sweep of 260 degrees leaves the right side of the loop open, and the two lines that
    // start near its ends cross on the way right, which gives the shape of a Greek alpha.
    g->DrawArc(pen.get(), RectF(cx - 1.25f * q, cy - q, 1.5f * q, 2 * q), 50, 260);
    line(cx - 0.122f * q, cy - 0.875f * q, cx + 1.25f * q, cy + 0.85f * q);
    line(cx - 0.122f * q, cy + 0.875f * q, cx + 1.25f * q, cy - 0.85f * q);
  } else if (t == "Hypot") {
    auto thin = CreateRoundPen(icon, 0.1f * z);
    // Both thin legs stop half a grid unit short of the ends of the thick diagonal, so that the
    // strokes do not run together there.
    const PointF corner[3] = {{cx - q + 0.5f * z, cy + q}, {cx + q, cy + q}, {cx + q, cy - q + 0.5f * z}};
    g->DrawLines(thin.get(), corner, 3);
    auto thick = CreateRoundPen(icon, 0.3f * z);
    g->DrawLine(thick.get(), cx - q, cy + q, cx + q, cy - q);
  } else if (t == "PointInArea" || t == "PointInPolygon") {
    g->DrawRectangle(pen.get(), RectF(cx - q, cy - q, 2 * q, 2 * q));
    g->FillEllipse(&brush, RectF(cx - 0.2f * z, cy - 0.2f * z, 0.4f * z, 0.4f * z));
  } else {
    RectF at(r.X + 0.03f * z, r.Y, r.Width, r.Height);
    if (t == "a") at.Y -= 0.1f * z;
    DrawCentredText(g, at, t, kBodyTextFontRole, 1.375f * z, icon);
  }
}

// ============================================================================================
// Edit looks and the button
// ============================================================================================

void CGOEditPrimitiveEditArea::Draw(Graphics* graphics, float z, PointF origin) {
  if (!graphics) return;
  static constexpr struct {
    int background, foreground;
  } kKinds[] = {{ColorEditBackground, ColorEditForeground},
                {ColorMultiLineBackground, ColorMultiLineForeground},
                {ColorAsmCodeBackground, ColorAsmCodeForeground},
                {ColorDspCodeBackground, ColorDspCodeForeground}};
  // This table has four rows while the edit bodies have six, so kinds 4 and 5 take the colours of
  // row 0 here. The 4 in the check is a literal and has to follow any change to the rows.
  const auto& c = m_kind >= 0 && m_kind < 4 ? kKinds[m_kind] : kKinds[0];
  const RectF r = PixelRect(GetRect(), z, origin);
  {
    CSmoothingOffScope smoothing(graphics, false);
    SolidBrush brush(StyleColour(c.background));
    graphics->FillRectangle(&brush, r);
  }
  if (m_text.IsEmpty()) return;
  CSmoothingOnScope smoothing(graphics, true);
  // The font size comes from the height of the area and is cut to whole pixels: 1.6 units at zoom
  // 10 give 16 - 4 = 12, at zoom 9 they give 14.4 - 3.6 = 10.8 and so 10.
  std::unique_ptr<Font> font(CreateEditorFont(kEditAreaFontRole, std::trunc(r.Height - 0.4f * z)));
  DrawTextInRect(graphics, r, m_text, font.get(), StyleColour(c.foreground), StringAlignmentNear, StringAlignmentNear,
                 false);
}

void CGOEditPrimitiveDragArea::Draw(Graphics* graphics, float z, PointF origin) {
  if (!graphics) return;
  const RectF r = PixelRect(GetRect(), z, origin);
  {
    CSmoothingOffScope smoothing(graphics, false);
    SolidBrush brush(StyleColour(m_pressed ? ColorEditPrimitiveDragDownBackground : ColorEditPrimitiveDragBackground));
    graphics->FillRectangle(&brush, r);
  }
  CSmoothingOnScope smoothing(graphics, true);
  Pen pen(StyleColour(m_pressed ? ColorEditPrimitiveDragDownIcon : ColorEditPrimitiveDragIcon), 0.3f * z);
  // Only the end of a line gets an arrow head, so the direction of the two lines below matters:
  // the first runs up to a tenth of the height below the top, the second down to a tenth above the
  // bottom.
  pen.SetEndCap(LineCapArrowAnchor);
  const float cx = r.X + r.Width / 2;
  graphics->DrawLine(&pen, cx, r.Y + r.Height / 10 + 0.3f * z, cx, r.Y + r.Height / 10);
  graphics->DrawLine(&pen, cx, r.Y + 0.9f * r.Height - 0.3f * z, cx, r.Y + 0.9f * r.Height);
}

void CGOTriggerPrimitiveButton::Draw(Graphics* graphics, float z, PointF origin) {
  if (!graphics) return;
  const RectF r = PixelRect(GetRect(), z, origin);
  CSmoothingOnScope smoothing(graphics, true);
  SolidBrush brush(StyleColour(ColorTriggerPrimitiveButtonBackground));
  FillRoundRect(graphics, &brush, r, z, z, z, z);
  Pen pen(StyleColour(ColorTriggerPrimitiveButtonBorder), 0.2f * z);
  // Drawn after the fill, since the pen is centred on the edge and half of the border lies over
  // the background.
  DrawRoundRect(graphics, &pen, r, z, z, z, z);
}

// ============================================================================================
// Texts
// ============================================================================================

SizeF CGOSingleLineText::GetSize(Graphics* measuring) const {
  // Measured at eight times the size and scaled back to grid units.
  CSmoothingOnScope smoothing(measuring, true);
  // The font size is a grid size without any zoom, so the result is in grid units too: 1.1 is
  // measured at 8.8, and a width of 40 pixels becomes 5 units. Draw scales the same size by the
  // zoom, which keeps layout and drawing in proportion.
  const SizeF px = wb::MeasureEditorText(measuring, m_text, m_fontRole, m_fontSize * 8);
  return {px.Width * 0.125f, px.Height * 0.125f};
}

void CGOSingleLineText::Draw(Graphics* graphics, float zoom, PointF origin) {
  if (!graphics) return;
  CSmoothingOnScope smoothing(graphics, true);
  std::unique_ptr<Font> font(CreateEditorFont(static_cast<unsigned>(m_fontRole), zoom * m_fontSize));
  DrawTextInRect(graphics, PixelRect(GetRect(), zoom, origin), m_text, font.get(), m_colour, m_hAlign, m_vAlign, false);
}

// --- title ---

CGOStdPrimitiveTitle::CGOStdPrimitiveTitle(const RectF& rect, const CString& text, bool titleFlag)
    : CGOPrimitiveElement(RectF(rect.X, rect.Y, rect.Width, kHeight)),
      m_text(text, kTitleFontRole, kTextSize, kTextPartId),
      m_titleFlag(titleFlag) {
  m_text.SetAlignment(StringAlignmentCenter, StringAlignmentCenter);
  // The base constructor stores just the outer rectangle; this call also places the text. It is
  // qualified because a virtual call in a constructor would not reach a further derived class
  // anyway.
  CGOStdPrimitiveTitle::SetRect(rect);
}

// The height passed in is ignored: a title keeps kHeight whatever the caller asks for. The text
// rectangle must be moved along with the outer one, as Draw of the text uses its own rectangle.
bool CGOStdPrimitiveTitle::SetRect(const RectF& rect) {
  CGOPrimitiveElement::SetRect(RectF(rect.X, rect.Y, rect.Width, kHeight));
  m_text.SetRect(RectF(rect.X, rect.Y + 0.1f * kTextSize, rect.Width, kHeight));
  return true;
}

SizeF CGOStdPrimitiveTitle::GetSize(Graphics* measuring) const {
  SizeF size = m_text.GetSize(measuring);
  size.Width += m_titleFlag ? kTitleMarginWithFlag : kTitleMarginWithBadge;
  return size;
}

void CGOStdPrimitiveTitle::Draw(Graphics* graphics, float z, PointF origin) {
  if (!graphics) return;
  const RectF r = PixelRect(GetRect(), z, origin);
  const float corner = z * SymbolPartsStyleNumber(FloatPrimitiveCorner);
  {
    CSmoothingOnScope smoothing(graphics, true);
    SolidBrush brush(StyleColour(ColorPrimitiveTitleBackground));
    // The inset is a quarter of a pixel on each side and, unlike the other sizes here, does not
    // grow with the zoom.
    FillRoundRect(graphics, &brush, RectF(r.X + 0.25f, r.Y + 0.25f, r.Width - 0.5f, r.Height - 0.5f), corner, corner,
                  0, 0);
  }
  float shift = 0;
  if (!m_titleFlag) {
    const float bx = GetRect().X + 0.2f + origin.X, by = GetRect().Y + 0.15f + origin.Y;
    {
      CSmoothingOnScope smoothing(graphics, true);
      SolidBrush badge(StyleColour(ColorPrimitiveTitle32BitBackground));
      graphics->FillEllipse(&badge, RectF(bx * z, by * z, 2 * z, 1.2f * z));
      DrawTextWithFontName(graphics, PointF((bx + 1) * z, (by + 0.725f) * z), "32", "Arial", 1.1f * z,
                           FontStyleRegular, StyleColour(ColorPrimitiveTitle32BitText), StringAlignmentCenter,
                           StringAlignmentCenter);
    }
    // t is the width left over after the text and the 3 units of margin. Centred text has (t + 3)
    // / 2 free on its left, and the shift adds (2 - t) / 2, so for t between 0 and 2 the text
    // starts 2.5 units in, past the badge that ends at 2.2. With t = 1 that is 2 + 0.5. From t = 2
    // on, centring alone gives that much.
    const float t = GetRect().Width - (3 + m_text.GetSize(graphics).Width);
    if (t > 0 && t < 2) shift = (2 - t) / 2;
  }
  m_text.SetColour(StyleColour(ColorPrimitiveTitleText));
  // The shift goes into the origin for this one call, so the stored text rectangle is unchanged
  // and repeated drawing does not add up shifts.
  if (m_text.IsVisible()) m_text.Draw(graphics, z, PointF(origin.X + shift, origin.Y));
}

// --- side labels ---

CGOStdPrimitiveSideText::CGOStdPrimitiveSideText(const RectF& rect, const CString& text, bool input,
                                                 const TextPlace& place)
    : CGOPrimitiveElement(rect), m_input(input), m_text(text, place.fontRole, kTextSize, kTextPartId), m_place(place) {
  m_text.SetAlignment(place.alignment, StringAlignmentCenter);
  // Has to run in the body, after m_text and m_place are set up, because SetRect reads the place
  // to position the text.
  CGOStdPrimitiveSideText::SetRect(GetRect());
}

bool CGOStdPrimitiveSideText::SetRect(const RectF& r) {
  CGOPrimitiveElement::SetRect(r);
  // Insets the text by side. An input pin label 10 units wide gives it 1.25 to 9.5, left aligned.
  // An output label moves the rectangle 1.25 to the left without narrowing it; the text is aligned
  // to the right, so it ends 1.25 before the right edge.
  m_text.SetRect(RectF(r.X + m_place.moveRight, r.Y + 0.1f * kTextSize, r.Width + m_place.widen, r.Height));
  return true;
}

// The natural width of the tab is the text plus its margin, but the height returned is that of the
// text, not that of the tab.
SizeF CGOStdPrimitiveSideText::GetSize(Graphics* measuring) const {
  SizeF size = m_text.GetSize(measuring);
  size.Width += m_place.margin;
  return size;
}

// Also sets the text colour, which m_text keeps until the next call, so the Draw methods call this
// before they draw the text.
void CGOStdPrimitiveSideText::FillTab(Graphics* g, const RectF& pixels, int background, int text) {
  GraphicsPath tab;
  AddTabPath(&tab, pixels, m_input);
  {
    CSmoothingOnScope smoothing(g, true);
    SolidBrush brush(StyleColour(background));
    g->FillPath(&brush, &tab);
  }
  m_text.SetColour(StyleColour(text));
}

// --- pin labels ---

CGOStdPrimitiveLabel::CGOStdPrimitiveLabel(int row, const CString& text, float middleGap, bool input)
    : CGOStdPrimitiveSideText(RectF(0, 2.0f * static_cast<float>(row) + 2.2f, 0, 1.6f), text, input,
                              input ? TextPlace{kLabelFontRole, kLabelMargin, StringAlignmentNear, 1.25f, -1.75f}
                                    : TextPlace{kLabelFontRole, kLabelMargin, StringAlignmentFar, -1.25f, 0.0f}),
      m_row(row),
      m_middleGap(middleGap) {}

void CGOStdPrimitiveLabel::Draw(Graphics* g, float z, PointF origin) {
  if (!g) return;
  const int background = m_input ? (m_disabled ? ColorPrimitiveInputLabelDisabledBackground
                                              : ColorPrimitiveInputLabelEnabledBackground)
                               : (m_disabled ? ColorPrimitiveOutputLabelDisabledBackground
                                             : ColorPrimitiveOutputLabelEnabledBackground);
  const int text = m_input ? (m_disabled ? ColorPrimitiveInputLabelDisabledText : ColorPrimitiveInputLabelEnabledText)
                           : (m_disabled ? ColorPrimitiveOutputLabelDisabledText : ColorPrimitiveOutputLabelEnabledText);
  // The alternate state overrides the enabled and disabled colours and uses the disabled input
  // colours for output labels as well.
  FillTab(g, PixelRect(GetRect(), z, origin), m_alternate ? ColorPrimitiveInputLabelDisabledBackground : background,
          m_alternate ? ColorPrimitiveInputLabelDisabledText : text);
  // Hiding the text leaves the tab itself drawn.
  if (!m_text.IsVisible()) return;
  if (m_overrideText.IsEmpty()) {
    m_text.Draw(g, z, origin);
    return;
  }
  // The override is swapped in for this one drawing and the label's own text put back, so GetSize
  // goes on measuring the own text and the override has to fit the same rectangle. A return added
  // between the two SetText calls would leave the override in place.
  const CString own = m_text.GetText();
  m_text.SetText(m_overrideText);
  m_text.Draw(g, z, origin);
  m_text.SetText(own);
}

// --- group labels ---

CGOStdPrimitiveGroupLabel::CGOStdPrimitiveGroupLabel(int firstRow, int rowCount, const CString& text, bool input)
    : CGOStdPrimitiveSideText(
          RectF(0, 2.0f * static_cast<float>(firstRow) + 2.2f, 0, 2.0f * static_cast<float>(rowCount) - 0.4f), text, input,
          input ? TextPlace{kGroupLabelFontRole, kGroupLabelMargin, StringAlignmentFar, 0.0f, -0.5f}
                : TextPlace{kGroupLabelFontRole, kGroupLabelMargin, StringAlignmentNear, 0.5f, -0.5f}),
      m_firstRow(firstRow),
      m_rowCount(rowCount) {}

// Fills one tab across all rows of the group, then draws its text. Rows are 2 units apart: a group
// of 3 from row 1 starts at 4.2 and is 5.6 high, so it ends at 9.8, level with the pin label of
// row 3 (8.2 + 1.6). The round end has the full height as its diameter, so it grows with the
// number of rows.
void CGOStdPrimitiveGroupLabel::Draw(Graphics* g, float z, PointF origin) {
  if (!g) return;
  // The origin is added by hand because ScaleRectF is given just the rectangle and the scale; as
  // in PixelRect, this has to happen before scaling.
  FillTab(g, ScaleRectF(RectF(GetRect().X + origin.X, GetRect().Y + origin.Y, GetRect().Width, GetRect().Height), z, true),
          m_input ? ColorPrimitiveInputGroupLabelBackground : ColorPrimitiveOutputGroupLabelBackground,
          m_input ? ColorPrimitiveInputGroupLabelText : ColorPrimitiveOutputGroupLabelText);
  if (m_text.IsVisible()) m_text.Draw(g, z, origin);
}
