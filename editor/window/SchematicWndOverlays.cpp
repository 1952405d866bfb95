// The pictures the schematic window draws over the schematic in the editor: the rubber bands, the
// proposed automatic links, the mark of a label under the pointer, and the hover decorations of
// connectors and links with their value readouts (editor/window/ValueReadouts.h).
#include <algorithm>
#include <cmath>

#include "editor/items/LinkHandle.h"
#include "editor/window/SchematicWnd.h"
#include "editor/window/ValueReadouts.h"
#include "look/DrawingHelpers.h"
#include "look/StyleTable.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "model/Link.h"

using Gdiplus::ARGB;
using Gdiplus::Graphics;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// The high bit of GetKeyState is set while the key is down; the low bit holds the toggle state and
// must not count.
bool SchematicWndOverlaysHeld(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }
ARGB SchematicWndOverlaysStyleColour(int id) { return GetSchematicStyle(id).GetColour(); }
float SchematicWndOverlaysStyleNumber(int id) { return GetSchematicStyle(id).GetNumber(); }
constexpr float kSchematicWndOverlaysEpsilon = 1.1920929e-7f;

// A mark's fill (none: 0) and outline by the label's state: editing, named, or empty with Ctrl.
struct CMarkLook {
  ARGB fill = 0;
  float width = 0;
  ARGB outline = 0;
  bool shown = false;
};

// The first state that holds wins: editing, then named, then Ctrl, so a named label looks the same
// with or without Ctrl. Widths grow with the zoom, colours come as they are. The eight style ids
// are plain ints, so two swapped ones still compile: pass them in the order background, width,
// border, with no background for the hover pair.
CMarkLook MarkLook(bool editing, bool named, bool ctrl, float z, int activeBack, int activeWidth, int activeBorder, int hoverWidth,
                   int hoverBorder, int emptyBack, int emptyWidth, int emptyBorder) {
  if (editing) return {SchematicWndOverlaysStyleColour(activeBack), z * SchematicWndOverlaysStyleNumber(activeWidth), SchematicWndOverlaysStyleColour(activeBorder), true};
  if (named) return {0, z * SchematicWndOverlaysStyleNumber(hoverWidth), SchematicWndOverlaysStyleColour(hoverBorder), true};
  if (ctrl) return {SchematicWndOverlaysStyleColour(emptyBack), z * SchematicWndOverlaysStyleNumber(emptyWidth), SchematicWndOverlaysStyleColour(emptyBorder), true};
  // An empty label without Ctrl gets no mark: shown stays false and DrawEditMark returns before
  // drawing.
  return {};
}

}  // namespace

void CSchematicWnd::DrawSelectionBand(Graphics* g, const RectF& stored) {
  const float z = m_view.GetZoom();
  // Normalized because a band dragged leftwards or upwards has a negative size, which GDI+ does
  // not outline.
  const RectF band = NormalizeRectF(m_view.ViewToClientRect(stored));
  // The sign of the stored width tells the drag direction, so it is read from the stored rectangle
  // and not from the normalized band. A zero width counts as sharp.
  const bool sharp = stored.Width >= 0;
  Gdiplus::Pen pen(SchematicWndOverlaysStyleColour(sharp ? StyleIds::ColorSelectionSharp : StyleIds::ColorSelectionUnsharp), 1.3f);
  const std::vector<float> dashes = wb::readout::BandDashPattern(sharp, z);
  pen.SetDashPattern(dashes.data(), static_cast<INT>(dashes.size()));
  CSmoothingOnScope smooth(g, false);
  g->DrawRectangle(&pen, band);
}

void CSchematicWnd::DrawAutoLinkProposal(Graphics* g) {
  const float z = m_view.GetZoom();
  // The proposal flashes with the parity of the count: at 3 the lines are solid in their own
  // colour, at 4 they are dashed in the flash colour.
  const bool solid = m_autoLinkCount % 2 != 0;
  const float width = SchematicWndOverlaysStyleNumber(StyleIds::FloatLinkWidth) * z;
  CSmoothingOnScope smooth(g, false);
  auto line = [&](PointF from, PointF to, ARGB colour) {
    Gdiplus::Pen pen(solid ? colour : SchematicWndOverlaysStyleColour(StyleIds::ColorLinkAutoCreateFlash), width);
    if (!solid) pen.SetDashStyle(Gdiplus::DashStyleDash);
    g->DrawLine(&pen, m_view.ViewToClient(from), m_view.ViewToClient(to));
  };
  // Without link records the plain lines are drawn in the dragging colour; as soon as there are
  // records, they alone are drawn.
  if (m_autoLinkProposals.empty()) {
    for (const CAutoLinkLine& l : m_autoLinks) line(l.from, l.to, SchematicWndOverlaysStyleColour(StyleIds::ColorLinkDragging));
    return;
  }
  // The ends are asked from the connectors at each drawing, so the lines follow items that are
  // being moved.
  for (const CLinkRecord& r : m_autoLinkProposals)
    line(r.m_from.Connectors().GetConnectorPosition(r.m_outputIndex, z),
         r.m_to.Connectors().GetConnectorPosition(r.m_inputIndex, z), r.GetColor(0));
}

// Marks the label of m_editItem: a negative m_editConnectorIndex means the item's own label, any
// other value the long label of that connector. Both branches only choose the look and build the
// path; the drawing at the end is shared.
void CSchematicWnd::DrawEditMark(Graphics* g) {
  if (m_editItem.IsEmpty()) return;
  const float z = m_view.GetZoom();
  const bool editing = m_renameEdit.IsOpen(), ctrl = SchematicWndOverlaysHeld(VK_CONTROL);
  CSmoothingOnScope smooth(g, false);
  Gdiplus::GraphicsPath path;
  CMarkLook look;
  // Declared outside the branches so that the clip object outlives the one that makes it and is
  // still there when the path is filled and outlined.
  std::unique_ptr<CClipScope> clip;
  if (m_editConnectorIndex < 0) {
    look = MarkLook(editing, !m_editItem.GetLabel().IsEmpty(), ctrl, z, StyleIds::ColorCaptionActiveBackground,
                    StyleIds::FloatCaptionActiveBorder, StyleIds::ColorCaptionActiveBorder, StyleIds::FloatCaptionHoverBorder,
                    StyleIds::ColorCaptionHoverBorder, StyleIds::ColorCaptionEmptyHoverBackground, StyleIds::FloatCaptionEmptyHoverBorder,
                    StyleIds::ColorCaptionEmptyHoverBorder);
    if (!look.shown) return;
    AddRoundRectToPath(&path, m_view.ViewToClientRect(m_editItem.GetLabelEditRect(z)), z * SchematicWndOverlaysStyleNumber(StyleIds::FloatCaptionCorner));
  } else {
    look =
        MarkLook(editing, !m_editItem.Connectors().GetConnectorLabel(m_editConnectorIndex).IsEmpty(), ctrl, z,
                 StyleIds::ColorConnectorLongLabelActiveBackground, StyleIds::FloatConnectorLongLabelActiveBorder,
                 StyleIds::ColorConnectorLongLabelActiveBorder, StyleIds::FloatConnectorLongLabelHoverBorder,
                 StyleIds::ColorConnectorLongLabelHoverBorder, StyleIds::ColorConnectorLongLabelEmptyHoverBackground,
                 StyleIds::FloatConnectorLongLabelEmptyHoverBorder, StyleIds::ColorConnectorLongLabelEmptyHoverBorder);
    if (!look.shown) return;
    // The mark stops at the component body grown by half the active-selection border.
    const float halfBorder = z * SchematicWndOverlaysStyleNumber(StyleIds::FloatActiveSelection) * 0.5f;
    const RectF body = GrownRectF(m_view.ViewToClientRect(m_editItem.GetRect(z)), halfBorder);
    clip = std::make_unique<CClipScope>(g, body, Gdiplus::CombineModeExclude);
    const float c = z * SchematicWndOverlaysStyleNumber(StyleIds::FloatConnectorLongLabelCorner);
    const RectF label = m_view.ViewToClientRect(m_view.GetLongLabelRect(m_editItem, m_editConnectorIndex));
    // Two corners are rounded and two stay square, with the pairs exchanged between inputs and
    // outputs, whose labels lie on opposite sides of the body.
    if (m_editItem.Connectors().IsInputIndex(m_editConnectorIndex))
      AddRoundRectToPath(&path, label, c, 0, 0, c);
    else
      AddRoundRectToPath(&path, label, 0, c, c, 0);
  }
  // The fill goes first so that the outline lies over its edge. A named label that is only hovered
  // has no fill, which would cover its text.
  if (look.fill) {
    Gdiplus::SolidBrush brush(look.fill);
    g->FillPath(&brush, &path);
  }
  Gdiplus::Pen pen(look.outline, look.width);
  g->DrawPath(&pen, &path);
}

// Null while no connector readout is shown, even if an item is still stored; the rectangle methods
// below turn that null into an empty rectangle.
CConnectorBase* CSchematicWnd::GetHoverConnector() const {
  return m_showConnectorInfo && !m_hoverConnectorItem.IsEmpty()
             ? m_hoverConnectorItem.Connectors().GetConnector(m_hoverConnector)
             : nullptr;
}

RectF CSchematicWnd::GetHoverConnectorRect() const {
  const CConnectorBase* connector = GetHoverConnector();
  if (!connector) return RectF();
  return m_view.ViewToClientRect(ScaleRectF(connector->GetHotRect(), m_view.GetZoom(), true));
}

RectF CSchematicWnd::GetConnectorPanelRect() const {
  const CConnectorBase* connector = GetHoverConnector();
  if (!connector) return RectF();
  const PointF p = connector->GetPosition();
  const float z = m_view.GetZoom();
  // Connector positions are unzoomed. The panel is 24 wide and keeps a gap of 4: for an input at X
  // 100 it spans 72 to 96, for an output 104 to 128. The zoom is applied afterwards.
  const float x = connector->IsInput() ? p.X - 28 : p.X + 4;
  return m_view.ViewToClientRect(RectF(x * z, (p.Y - 8) * z, 24 * z, 16 * z));
}

RectF CSchematicWnd::GetLinkPanelRect() const {
  const float z = m_view.GetZoom();
  const PointF h = m_hoverLinkPoint, d = m_hoverLinkDirection;
  // The hover point is already in zoomed view coordinates, so only the offsets are multiplied by
  // z. At zoom 1 a direction of (1, 0) puts the panel 4 to 28 right of the point, and (-1, 0) puts
  // it 28 to 4 left of it.
  const float ox = d.X < 0 ? -26.0f : 2.0f;
  return m_view.ViewToClientRect(RectF(h.X + (ox + 2 * d.X) * z, h.Y + (-8 + 2 * d.Y) * z, 24 * z, 16 * z));
}

// The area to redraw for ring and panel together. It depends on the current hover state, so
// UpdateConnectorHover takes it before and after a change and redraws the union; otherwise the old
// decoration would stay on screen.
RectF CSchematicWnd::GetConnectorInfoRect() const {
  const RectF hot = GetHoverConnectorRect();
  if (hot.Width <= 0 && hot.Height <= 0) return RectF();
  const RectF joined = UnionRectF(hot, GetConnectorPanelRect());
  if (joined.Width <= 0 || joined.Height <= 0) return RectF();
  const float z = m_view.GetZoom();
  const RectF grown = GrownRectF(joined, z);
  return RectF(std::trunc(grown.X), std::trunc(grown.Y), std::trunc(grown.Width), std::trunc(grown.Height));
}

// With link true, m_hoverLink must not be null, since it is dereferenced at once; DrawLinkInfo
// checks it first. A link shows the value of its output connector.
void CSchematicWnd::DrawValuePanel(Graphics* g, bool link, float t) {
  CConnectorBase* connector = link ? m_hoverLink->GetOutput() : GetHoverConnector();
  if (!connector) return;
  RectF area;
  PointF anchor;
  if (link) {
    area = GetLinkPanelRect();
    anchor = m_view.ViewToClient(m_hoverLinkPoint);
  } else {
    area = GetConnectorPanelRect();
    const RectF hot = GetHoverConnectorRect();
    anchor = PointF(hot.X + hot.Width / 2, hot.Y + hot.Height / 2);
  }
  wb::readout::DrawValuePanel(g, *connector, m_view.GetZoom(), t, anchor, area, link);
}

void CSchematicWnd::DrawConnectorInfo(Graphics* g) {
  const RectF hot = GetHoverConnectorRect();
  if (!GetHoverConnector() || hot.Width <= kSchematicWndOverlaysEpsilon || hot.Height <= kSchematicWndOverlaysEpsilon) return;
  const float z = m_view.GetZoom();
  CSmoothingOnScope smooth(g, true);
  // Idle, the ring waits for the pointer's rest as the readout does (a press at once, which may
  // open the connector pop-up, finds the connector drawn as it was).
  if (m_hoverConnectorLinkable && (m_dragMode != kIdle || m_connectorInfoPhase > 0.3f)) {
    // The blend factor swings between 1 and 0 with a period of 2: phase 0 gives 1, 0.5 gives 0.5,
    // 1 gives 0 and 1.5 gives 0.5 again.
    const ARGB colour = LerpArgb(SchematicWndOverlaysStyleColour(StyleIds::ColorConnectorHighlight1), SchematicWndOverlaysStyleColour(StyleIds::ColorConnectorHighlight2),
                                 std::fabs(1 - std::fmod(m_connectorInfoPhase, 2.0f)));
    const float w = z * SchematicWndOverlaysStyleNumber(StyleIds::FloatConnectorHighlightWidth);
    Gdiplus::Pen pen(colour, w);
    Gdiplus::GraphicsPath ring;
    // A pen draws centred on its path, so half its width is added to keep the inner edge of the
    // ring at the set space from the hot area.
    ring.AddEllipse(GrownRectF(hot, z * SchematicWndOverlaysStyleNumber(StyleIds::FloatConnectorHighlightSpace) + w / 2));
    g->DrawPath(&pen, &ring);
  }
  // The last argument rises from 0 at phase 0.3 to 1 at 0.4 and stays there; phase 0.35 gives 0.5.
  // While a new link is dragged only the ring is drawn.
  if (m_dragMode == kIdle && m_connectorInfoPhase > 0.3f) DrawValuePanel(g, false, std::min((m_connectorInfoPhase - 0.3f) * 10, 1.0f));
}

void CSchematicWnd::DrawLinkInfo(Graphics* g) {
  CSmoothingOnScope smooth(g, true);
  const float z = m_view.GetZoom();
  // The reverse of the connector's wave: 0 at phase 0, 1 at phase 1, 0 again at 2, so the
  // highlight starts from nothing.
  const float b = 1 - std::fabs(1 - std::fmod(m_linkInfoPhase, 2.0f));
  if (!m_hoverLink) return;
  {
    const PointF scroll = m_view.GetScroll();
    const Gdiplus::GraphicsState state = g->Save();
    // The link draws in view coordinates, so the scroll is taken off by the transform. It must be
    // restored before the marks below, which convert with ViewToClient and would otherwise be
    // shifted twice.
    g->TranslateTransform(-scroll.X, -scroll.Y);
    m_hoverLink->Draw(g, z, nullptr, false, PointF(0, 0), b);
    g->Restore(state);
  }
  // The link that a proposed auto link would replace keeps its highlight but gets no marks or
  // readout.
  if (m_autoLinkOn && m_autoLinkReplaced == m_hoverLink) return;
  const CLinkHandle handle(m_hoverLink);
  const bool shift = SchematicWndOverlaysHeld(VK_SHIFT), ctrl = SchematicWndOverlaysHeld(VK_CONTROL);
  // Shift alone previews the straightened link. Without bend points there is nothing to
  // straighten, and Shift falls through to the plain hover below.
  if (shift && !ctrl && handle.HasBendPoints()) {
    Gdiplus::Pen pen(SchematicWndOverlaysStyleColour(StyleIds::ColorLinkStraighten), SchematicWndOverlaysStyleNumber(StyleIds::FloatLinkWidth) * z);
    pen.SetDashStyle(Gdiplus::DashStyleDash);
    const PointF from = handle.GetOutputPoint(), to = handle.GetInputPoint();
    // These end points are unzoomed and need the factor z, unlike the bend points below, which are
    // asked for at the zoom.
    g->DrawLine(&pen, m_view.ViewToClient(PointF(from.X * z, from.Y * z)), m_view.ViewToClient(PointF(to.X * z, to.Y * z)));
  } else if (!ctrl) {
    const float f = z * SchematicWndOverlaysStyleNumber(StyleIds::FloatLinkControlPointSize);
    Gdiplus::SolidBrush brush(handle.GetAccentColor(1));
    for (const PointF& p : handle.GetBendPoints(z)) {
      const PointF c = m_view.ViewToClient(p);
      g->FillRectangle(&brush, RectF(c.X - f, c.Y - f, 2 * f, 2 * f));
    }
    if (m_linkInfoPhase > 0.3f) DrawValuePanel(g, true, std::min((m_linkInfoPhase - 0.3f) * 10, 1.0f));
  } else if (!shift || LinkCanBlockTriggers(m_hoverLink)) {
    // Ctrl shows a cross for deleting, Ctrl+Shift an upright on a bar for blocking triggers; a
    // link that cannot block them shows no icon with Ctrl+Shift.
    const float f = z * SchematicWndOverlaysStyleNumber(StyleIds::FloatLinkDeleteIconSize);
    const PointF p = m_view.ViewToClient(m_hoverLinkPoint);
    const RectF circle(p.X - f, p.Y - f, 2 * f + 1, 2 * f + 1);
    Gdiplus::SolidBrush disc(handle.GetColor(b));
    g->FillEllipse(&disc, circle);
    RectF r = GrownRectF(circle, -f / 2);
    if (!shift) {
      Gdiplus::Pen pen(handle.GetAccentColor(1), f / 3);
      g->DrawLine(&pen, PointF(r.X, r.Y), PointF(r.GetRight(), r.GetBottom()));
      g->DrawLine(&pen, PointF(r.GetRight(), r.Y), PointF(r.X, r.GetBottom()));
    } else {
      const float w = f / 4;
      Gdiplus::Pen pen(handle.GetAccentColor(1), w);
      // Moving Y keeps the height, so the bar at the bottom rises together with the top of the
      // upright.
      r.Y -= z / 8;
      const float mid = r.X + r.Width / 2;
      g->DrawLine(&pen, PointF(r.X, r.GetBottom()), PointF(r.GetRight(), r.GetBottom()));
      // The upright ends half a pen width above the bar's centre line, so the two strokes meet
      // without overlapping.
      g->DrawLine(&pen, PointF(mid, r.Y), PointF(mid, r.GetBottom() - w / 2));
    }
  }
}
