// The standard drawing tables (model/DrawingTable.h): how components, connectors and links draw
// in the schematic, and the table of the static wireless kinds, which add their symbol.
#include "look/SchematicDrawing.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/PrimitiveSymbol.h"
#include "catalogue/TypeIdNames.h"
#include "look/ConnectorSymbol.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/StyleTable.h"
#include "look/SymbolLook.h"
#include "look/SymbolParts.h"
#include "model/Connector.h"
#include "model/DrawingTable.h"
#include "look/ModuleDrawing.h"
#include "model/Inst.h"
#include "model/InstWireless.h"
#include "model/Link.h"
#include "model/ModelSettings.h"

namespace {

// --- components ---

// A component made a property of its module shows the property mark on its standard body. The
// descriptor is shared by the kind, so the mark is set from the component before each use.
void MarkPropertyBody(CInst& inst, const CPrimitiveSymbol* symbol) {
  // Kinds that can't become a property keep whatever mark their descriptor has, so the cost of the
  // item lookup falls only on those that can.
  if (!inst.CanMakeProperty()) return;
  // The cast also covers a failed lookup: without a standard body of this type nothing is marked.
  if (auto* background = dynamic_cast<CGOPrimitiveBackground*>(wb::FindSymbolItem(*symbol, kStdBackgroundId)))
    background->SetMark(inst.IsPropertyEnabled() ? 1 : 0);
}

// Adds the body shape to the caller's path in pixels; position is in grid units and is scaled
// here. Nothing already in the path is cleared, and a component without a symbol adds nothing.
void GetOutline(CInst& inst, Gdiplus::GraphicsPath* path, Gdiplus::PointF position, float zoom) {
  const CPrimitiveSymbol* symbol = inst.GetSymbol();
  if (!symbol) return;
  MarkPropertyBody(inst, symbol);
  if (const CGOPrimitiveBackground* background = wb::FindSymbolOutlineItem(*symbol)) {
    background->AddOutlinePath(path, zoom, position);
    return;
  }
  // Kinds without a background part: the body as a rectangle with corners of one grid unit.
  const Gdiplus::RectF& body = symbol->GetBody();
  AddRoundRectToPath(path,
                     Gdiplus::RectF((body.X + position.X) * zoom, (body.Y + position.Y) * zoom, body.Width * zoom,
                                    body.Height * zoom),
                     zoom, zoom, zoom, zoom);
}

// Paints from back to front, so the order of the calls decides what covers what: shadows, body,
// contents, striped outline, connectors, label.
void DrawBody(CInst& inst, Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::RectF* clip,
              int flags) {
  const CPrimitiveSymbol* symbol = inst.GetSymbol();
  if (!symbol || zoom == 0.0f) return;
  MarkPropertyBody(inst, symbol);
  // The shadows of both body and connectors must be down before the normal pass starts, or a
  // connector's shadow would fall on the finished body.
  if (wb::HighlightPassOn()) {
    wb::DrawSymbolItems(*symbol, g, zoom, position, true);
    inst.DrawConnectors(g, position, zoom, true);
  }
  wb::DrawSymbolItems(*symbol, g, zoom, position, false);
  inst.DrawContents(g, position, zoom);
  // At most one outline is drawn, and superseded wins over error. It comes after the contents,
  // which would otherwise cover it, and before the connectors, which stay whole on top of the
  // stripes.
  if (inst.IsSuperseded())
    inst.DrawSupersededOutline(g, position, zoom);
  else if (inst.HasError())
    inst.DrawErrorOutline(g, position, zoom);
  inst.DrawConnectors(g, position, zoom, false);
  inst.DrawLabel(g, position, zoom);
}

// Serves both passes, with highlight passed on to choose shadow or symbol. Inputs come last, so
// where symbols overlap an input covers an output.
void DrawConnectors(CInst& inst, Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, bool highlight) {
  for (CConnectorOut* output : inst.GetOutputs()) output->Draw(g, zoom, position.X, position.Y, highlight);
  for (CConnectorIn* input : inst.GetInputs()) input->Draw(g, zoom, position.X, position.Y, highlight);
}

// Only the left, top and width of the label rectangle are handed on; its height plays no part
// here.
void DrawLabel(CInst& inst, Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) {
  const Gdiplus::RectF r = inst.GetLabelRect(position);
  DrawComponentLabel(g, inst.GetLabel(), Gdiplus::PointF(r.X, r.Y), r.Width, zoom);
}

// The outline drawn with the striped pen, inset (libgdiplus draws pens centred on the line).
void DrawStripedOutline(CInst& inst, Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, int background,
                        int stripes) {
  if (!g) return;
  // The path is asked from the component, not from the local GetOutline, so the stripes follow
  // whatever outline its kind supplies.
  Gdiplus::GraphicsPath path;
  inst.GetOutline(&path, position, zoom);
  // The style gives the width in grid units, so the stripes thicken with the zoom just as the body
  // does.
  const float width = GetSchematicStyle(StyleIds::FloatPrimitiveOutlineSize).GetNumber() * zoom;
  std::unique_ptr<Gdiplus::Pen> pen(CreateStripedPen(GetSchematicStyle(background).GetColour(),
                                                     GetSchematicStyle(stripes).GetColour(), 0.125f * zoom, width));
  pen->SetAlignment(Gdiplus::PenAlignmentInset);
  g->DrawPath(pen.get(), &path);
}

void DrawSupersededOutline(CInst& inst, Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) {
  DrawStripedOutline(inst, g, position, zoom, StyleIds::ColorPrimitiveSupercededOutline2,
                     StyleIds::ColorPrimitiveSupercededOutline1);
}

void DrawErrorOutline(CInst& inst, Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) {
  DrawStripedOutline(inst, g, position, zoom, StyleIds::ColorPrimitiveErrorOutline2,
                     StyleIds::ColorPrimitiveErrorOutline1);
}

// --- connectors ---

// The connector's type symbol at a point: its shadow in the highlight pass, else the symbol.
void DrawConnector(const CConnectorBase& connector, Gdiplus::Graphics* g, float zoom, Gdiplus::PointF at,
                   bool highlight) {
  // A connector without a type, or whose type has no symbol, draws nothing in either pass.
  // Visibility is tested only in the normal pass.
  const wb::ConnectorTypeInfo* type = connector.GetTypeDescriptor();
  CGOConnectorSymbol* symbol = type ? GetConnectorTypeSymbol(type->number) : nullptr;
  if (!symbol) return;
  if (highlight)
    symbol->FillShape(g, zoom, at);
  else if (symbol->IsVisible())
    symbol->Draw(g, zoom, at);
}

// Gives 0, a fully transparent colour, when the connector has no type symbol, so a caller can't
// take the result as always visible.
Gdiplus::ARGB ConnectorLinkColour(const CConnectorBase& connector, float t, bool contrast) {
  const wb::ConnectorTypeInfo* type = connector.GetTypeDescriptor();
  const CGOConnectorSymbol* symbol = type ? GetConnectorTypeSymbol(type->number) : nullptr;
  if (!symbol) return 0;
  return contrast ? symbol->GetColourAt2(t) : symbol->GetColourAt(t);
}

// --- links ---

constexpr float kSchematicDrawingEpsilon = 1.0f / 8388608.0f;

// The overlap must exceed a tiny tolerance on both axes, so rectangles that only touch don't
// count: spans 0 to 10 and 10 to 20 give 10 - 10 = 0, which is false. Separate rectangles give a
// negative value.
bool Overlaps(const Gdiplus::RectF& a, const Gdiplus::RectF& b) {
  const float x = std::min(a.GetRight(), b.GetRight()) - std::max(a.X, b.X);
  const float y = std::min(a.GetBottom(), b.GetBottom()) - std::max(a.Y, b.Y);
  return x > kSchematicDrawingEpsilon && y > kSchematicDrawingEpsilon;
}

// Moves each side out by the given amount, so the size grows by twice that: a width of 30 grown by
// 10 becomes 50.
Gdiplus::RectF Grown(const Gdiplus::RectF& r, float by) {
  return Gdiplus::RectF(r.X - by, r.Y - by, r.Width + 2 * by, r.Height + 2 * by);
}

// The position of a link among the links of a connector (0 for the first).
int PositionIn(const std::vector<CLink*>& links, const CLink* link) {
  // The result doubles as the number of order marks. A link missing from the list gives 0 like the
  // first one, and so gets no marks.
  for (size_t i = 0; i < links.size(); ++i)
    if (links[i] == link) return static_cast<int>(i);
  return 0;
}

// A link takes its colour from the connector it starts at; the default styles serve only a link
// that has no output.
Gdiplus::ARGB LinkColour(const CLink& link, float t, bool accent) {
  const CConnectorOut* output = link.GetOutput();
  if (accent)
    return output ? output->GetColourAt2(t) : GetSchematicStyle(StyleIds::ColorLinkContrastDefault).GetColour();
  return output ? output->GetColourAt(t) : GetSchematicStyle(StyleIds::ColorLinkDefault).GetColour();
}

// Works in pixels, with z pixels to the grid unit. It settles the end points and the directions at
// both ends, gives up early if the link lies outside the clip, then draws the line, the arrow and
// the order marks.
void DrawLink(CLink& link, Gdiplus::Graphics* g, float z, const Gdiplus::RectF* clip, bool dragging,
              Gdiplus::PointF dragPoint, float t) {
  using namespace Gdiplus;
  CConnectorOut* const output = link.GetOutput();
  CConnectorIn* const input = link.GetInput();
  const CLinkPoints* const points = link.GetPoints();
  // Both ends are needed even while dragging, since the input's position and its list of links are
  // read below.
  if (!g || !output || !input) return;
  const PointF S = ScalePointF(output->GetPosition(), z);
  PointF E = ScalePointF(input->GetPosition(), z);
  // The drag point is already in pixels, unlike the connector positions, so it isn't scaled.
  // Unless both coordinates are above zero, the link keeps ending at its input.
  if (dragging && dragPoint.X > 0 && dragPoint.Y > 0) E = dragPoint;
  if (S == E) return;

  // A tension of 0 makes DrawCurve join the points with straight segments, so one drawing path
  // serves straight and curved links.
  const float tension = link.IsStraight() ? 0.0f : wb::LinkCurvature();
  std::vector<PointF> curve;
  // B is where the link heads as it leaves S, and A is where it comes from as it reaches E.
  // Without points between the ends, each is simply the other end.
  PointF B = E, A = S;
  if (points) {
    curve.push_back(S);
    for (int i = 0; i < points->GetCount(); ++i)
      curve.emplace_back(points->GetX(i) * z, points->GetY(i) * z);
    curve.push_back(E);
    // Bounds and end directions from the flattened curve, in 1/100 grid unit.
    std::vector<PointF> hundredths;
    // Dividing the zoom out makes the flattening independent of it: at zoom 10, pixel 30 is 3
    // units and becomes 300. The flatness of 1 below is then always a hundredth of a unit.
    for (const PointF& p : curve) hundredths.emplace_back(p.X * 100 / z, p.Y * 100 / z);
    GraphicsPath path;
    path.AddCurve(hundredths.data(), static_cast<INT>(hundredths.size()), tension);
    path.Flatten(nullptr, 1);
    const std::vector<PointF> flat = path.GetPoints();
    if (clip) {
      RectF bounds;
      path.GetBounds(&bounds);
      const RectF pixels(bounds.X * z / 100, bounds.Y * z / 100, bounds.Width * z / 100, bounds.Height * z / 100);
      // The margin of one grid unit leaves room for what is drawn beside the bare curve, such as
      // the line's width and the arrow.
      if (!Overlaps(Grown(pixels, z), *clip)) return;
    }
    if (flat.size() >= 2) {
      B = PointF(flat[1].X * z / 100, flat[1].Y * z / 100);
      A = PointF(flat[0].X * z / 100, flat[0].Y * z / 100);
      // Walks back from the last point but one to the first point at least two units from E, so
      // the arrow follows the general approach, not the tiny last segment. With E at 100 and zoom
      // 10, points at 90, 85 and 78 are 10, 15 and 22 away, so 78 is taken. If none is far enough,
      // A stays the start of the curve.
      for (size_t i = flat.size() - 1; i-- > 0;) {
        const PointF p(flat[i].X * z / 100, flat[i].Y * z / 100);
        if (std::hypot(p.X - E.X, p.Y - E.Y) >= 2 * z) {
          A = p;
          break;
        }
      }
    }
  } else if (clip) {
    // Width or height is negative when the input lies left of or above the output, hence the
    // normalising. A level link has no height at all, and only the growing lets it pass Overlaps.
    const RectF r = NormalizeRectF(RectF(S.X, S.Y, E.X - S.X, E.Y - S.Y));
    if (!Overlaps(Grown(r, z), *clip)) return;
  }
  const float length = std::hypot(E.X - A.X, E.Y - A.Y);
  // A curve can end where A lies; pointing right then avoids a division by zero.
  const PointF dir = length > 0 ? PointF((E.X - A.X) / length, (E.Y - A.Y) / length) : PointF(1, 0);

  ARGB colour = link.GetColor(t);
  if (dragging)
    colour = GetSchematicStyle(StyleIds::ColorLinkDragging).GetColour();
  else if (link.IsFrozen())
    colour = GetSchematicStyle(StyleIds::ColorLinkError).GetColour();
  const float w = GetSchematicStyle(StyleIds::FloatLinkWidth).GetNumber() * z;
  // The first match wins: dragging, then frozen pushes and pulls (dash-dot for both, dash for
  // push, dot for pull), then blocked triggers. That last case leaves out links of the trigger
  // type itself.
  int dash = DashStyleSolid;
  if (dragging)
    dash = DashStyleDash;
  else if (link.IsPushFrozen())
    dash = link.IsPullFrozen() ? DashStyleDashDot : DashStyleDash;
  else if (link.IsPullFrozen())
    dash = DashStyleDot;
  else if (link.BlocksTriggers() && output->GetType() != ConnectorTypes::Trigger &&
           IsConnectorTypeInClass(output->GetType(), 15))
    dash = DashStyleDot;

  CSmoothingOnScope smoothing(g, true);
  // The radius r is kept free around each connector, and v is the arrow's length, 1.7 times its
  // pen width of 2 * w. At zoom 10 with w = 2, r is 12.5 and v is 6.8.
  const float r = 1.25f * z, v = 2 * 1.7f * w;
  {
    // Clipping out a disc at each end stops the line r short of the output and r + v short of the
    // input, without having to cut the curve itself. The clip must end with this block, because
    // the arrow lies inside the second disc.
    GraphicsPath discs;
    discs.AddEllipse(RectF(S.X - r, S.Y - r, 2 * r, 2 * r));
    discs.AddEllipse(RectF(E.X - r - v, E.Y - r - v, 2 * (r + v), 2 * (r + v)));
    CClipScope exclude(g, &discs, CombineModeExclude);
    Pen pen(colour, w);
    pen.SetDashStyle(dash);
    if (points)
      g->DrawCurve(&pen, curve.data(), static_cast<INT>(curve.size()), tension);
    else
      g->DrawLine(&pen, S, E);
  }
  Pen arrow(colour, 2 * w);
  arrow.SetEndCap(LineCapArrowAnchor);
  // Fills the gap left by the disc, running from r + v to r before the input along the direction
  // found above.
  g->DrawLine(&arrow, PointF(E.X - (r + v) * dir.X, E.Y - (r + v) * dir.Y), PointF(E.X - r * dir.X, E.Y - r * dir.Y));

  // Order marks: one for each link before this one in the output's and the input's lists.
  Pen mark(GetSchematicStyle(StyleIds::ColorLinkOrderIndicatorColor).GetColour(),
           z * GetSchematicStyle(StyleIds::FloatLinkOrderIndicatorWidth).GetNumber());
  const float L = z * GetSchematicStyle(StyleIds::FloatLinkOrderIndicatorLength).GetNumber();
  const float G = GetSchematicStyle(StyleIds::FloatLinkOrderIndicatorSpace).GetNumber();
  // Draws count short strokes along the line from one end toward a point. With z = 10, G = 0.2, L
  // = 5 and extra = 1.2 the step is 7, so the strokes run from 13 to 17 and from 20 to 24.
  auto marks = [&](PointF from, PointF toward, int count, float extra) {
    const float d = std::hypot(toward.X - from.X, toward.Y - from.Y);
    if (d <= 0) return;
    const PointF u((toward.X - from.X) / d, (toward.Y - from.Y) / d);
    for (int k = 0; k < count; ++k) {
      const float h = (z * G + L) * static_cast<float>(k) + 1 + extra * z;
      g->DrawLine(&mark, PointF(from.X + h * u.X, from.Y + h * u.Y),
                  PointF(from.X + (h - 1 + L) * u.X, from.Y + (h - 1 + L) * u.Y));
    }
  };
  // The marks start further out at the input, 2.2 units against 1.2, because the arrow takes up
  // the space next to it.
  marks(S, B, PositionIn(output->GetLinks(), &link), 1.2f);
  marks(E, A, PositionIn(input->GetLinks(), &link), 2.2f);
}

// --- the static wireless kinds ---

// Their symbol at `base` (pixels): an arc over it and a smaller one inside, opening to the right
// for an input and to the left for an output, and a dot at their centre.
void DrawWirelessArcs(Gdiplus::Graphics* g, const Gdiplus::RectF& base, float zoom, bool output, bool linked) {
  const Gdiplus::ARGB colour =
      GetSchematicStyle(linked ? StyleIds::ColorWirelessPrimitiveSymbolActive : StyleIds::ColorWirelessPrimitiveSymbol)
          .GetColour();
  Gdiplus::Pen pen(colour, 0.2f * zoom);
  const float x = base.X, y = base.Y, w = base.Width, h = base.Height;
  // GDI+ angles run clockwise from the right, so 280 plus 160 sweeps over the right side to 80,
  // while 100 plus 160 sweeps over the left side to 260.
  g->DrawArc(&pen, base, output ? 280.0f : 100.0f, 160.0f);
  g->DrawArc(&pen, Gdiplus::RectF(x + (output ? 0.1f : 0.4f) * w, y + 0.2f * h, 0.5f * w, 0.6f * h), output ? 275.0f : 95.0f,
             170.0f);
  Gdiplus::SolidBrush dot(colour);
  // The two forms mirror each other: the dot's right edge lies at 0.45 of the width for an output,
  // its left edge at 0.55 for an input. At zoom 10 the base is 10 by 15 and the dot 4.5 across.
  g->FillEllipse(&dot, output ? x + 0.45f * w - 0.3f * h : x + 0.55f * w, y + 0.35f * h, 0.3f * h, 0.3f * h);
}

// The standard body, then the symbol: on the left edge of an input, the right edge of an output,
// in the active colour once the output has partners or the input feeding outputs.
void DrawStaticWirelessBody(CInst& inst, Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::RectF* clip,
                            int flags) {
  DrawBody(inst, g, position, zoom, clip, flags);
  // DrawBody returns without telling why, so its conditions are tested again before the symbol is
  // drawn.
  if (!g || !inst.GetSymbol() || zoom == 0.0f) return;
  if (CInstWirelessOut* output = wb::AsWirelessOutput(&inst)) {
    // The symbol is centred 6 units right of the position and 1 below it. These offsets are fixed
    // and not read from the body, so a change of the body's size must be matched here.
    const Gdiplus::RectF base((position.X + 5.5f) * zoom, (position.Y + 0.25f) * zoom, zoom, 1.5f * zoom);
    DrawWirelessArcs(g, base, zoom, true, !output->GetPartners().empty());
  } else if (CInstWirelessIn* input = wb::AsWirelessInput(&inst)) {
    const Gdiplus::RectF base((position.X - 0.5f) * zoom, (position.Y + 0.25f) * zoom, zoom, 1.5f * zoom);
    DrawWirelessArcs(g, base, zoom, false, !input->GetFeedingOutputs().empty());
  }
}

// The entries are matched by position. The last three functions have the same signature, so
// swapping them would still compile and draw the wrong thing.
constexpr wb::InstDrawingTable kInstDrawing = {GetOutline, DrawBody, DrawConnectors, DrawLabel,
                                               DrawSupersededOutline, DrawErrorOutline};
constexpr wb::InstDrawingTable kStaticWirelessDrawing = {GetOutline, DrawStaticWirelessBody, DrawConnectors, DrawLabel,
                                                         DrawSupersededOutline, DrawErrorOutline};
constexpr wb::ConnectorDrawingTable kConnectorDrawing = {DrawConnector, ConnectorLinkColour};
constexpr wb::LinkDrawingTable kLinkDrawing = {LinkColour, DrawLink};

}  // namespace

namespace wb {

// The tables are handed over by address, which works because they are constants that live as long
// as the program.
void RegisterSchematicDrawing() {
  RegisterDrawing(&kInstDrawing, &kConnectorDrawing, &kLinkDrawing);
  for (int typeId : {TypeIds::WirelessOutStaticInt, TypeIds::WirelessOutStaticExt, TypeIds::WirelessInStatic})
    RegisterKindDrawing(typeId, &kStaticWirelessDrawing);
  RegisterModuleDrawing();
}

}  // namespace wb
