/*
 * Shows one module of the schematic and keeps its selection, working in three coordinate spaces:
 * schematic units, view pixels (units times the zoom) and client pixels (view pixels less the
 * scroll). Zoom and scroll are stored in the open module itself, so each module keeps its own, and
 * the geometry, hit tests and painting read them from there. Hit tests take view pixels and try
 * the selected items first; painting takes client pixels. The selection is a list in the order of
 * selecting, and its first item has a special role in the follow marks. Painting goes from
 * background to contents to selection overlay, and the overlay relies on GetSelectionRedrawRect
 * covering all that it draws.
 */
#include "editor/view/SchematicView.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "catalogue/TypeIdNames.h"
#include "editor/items/LinkHandle.h"
#include "editor/session/EditorSession.h"
#include "editor/session/FollowState.h"
#include "editor/window/SchematicWnd.h"
#include "engine/EditorSessionFace.h"
#include "engine/EngineSchematic.h"
#include "engine/HostLink.h"
#include "model/Connector.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/StyleTable.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "model/ModelSettings.h"
#include "model/ModuleContents.h"
#include "platform/RunMode.h"

using namespace Gdiplus;

namespace {
constexpr float kSchematicViewDefaultZoom = 8.0f;
}

// Falls back to the root module while the session names no current one.
CInstCustom* CSchematicView::GetOpenModule() const {
  if (!m_synth) return nullptr;
  return SessionOf(*m_synth).GetCurrentModule() ? SessionOf(*m_synth).GetCurrentModule() : RootModuleOf(*m_synth);
}

// The number of pixels in one schematic unit. It is at least 1 whatever the module stores, so the
// divisions by it in this class cannot meet a zero.
float CSchematicView::GetZoom() const {
  const CInstCustom* module = GetOpenModule();
  return module ? std::max(1.0f, module->GetViewZoom()) : kSchematicViewDefaultZoom;
}

PointF CSchematicView::GetScroll() const {
  const CInstCustom* module = GetOpenModule();
  return module ? module->GetViewScroll() : PointF(0, 0);
}

PointF CSchematicView::ClientToView(PointF p) const {
  const PointF s = GetScroll();
  return PointF(p.X + s.X, p.Y + s.Y);
}

PointF CSchematicView::ViewToClient(PointF p) const {
  const PointF s = GetScroll();
  return PointF(p.X - s.X, p.Y - s.Y);
}

RectF CSchematicView::ViewToClientRect(const RectF& r) const {
  const PointF s = GetScroll();
  return RectF(r.X - s.X, r.Y - s.Y, r.Width, r.Height);
}

RectF CSchematicView::ClientToViewRect(const RectF& r) const {
  const PointF s = GetScroll();
  return RectF(r.X + s.X, r.Y + s.Y, r.Width, r.Height);
}

// The part of the schematic in the window, in units: at zoom 8, a scroll of 80 and a client width
// of 800 give an X of 10 and a width of 100.
RectF CSchematicView::GetVisibleRect() const {
  if (!m_owner) return RectF();
  RECT client;
  m_owner->GetClientRect(&client);
  const float z = GetZoom();
  const PointF s = GetScroll();
  return RectF((static_cast<float>(client.left) + s.X) / z, (static_cast<float>(client.top) + s.Y) / z,
               static_cast<float>(client.right - client.left) / z, static_cast<float>(client.bottom - client.top) / z);
}

// The range of scroll positions in view pixels. The right and bottom limits are fixed by the
// schematic's extent, while the left and top start at 0 and move into the negative only as far as
// something is painted there.
RectF CSchematicView::GetScrollRange() const {
  const float z = GetZoom();
  const float limit = z * (wb::kSchematicExtent - 5);
  float left = 0, top = 0;
  const auto take = [&](const RectF& painted) {
    // Only an area without width and without height is skipped, so a flat one still counts. The
    // others get a margin of half a unit.
    if (painted.Width <= 0 && painted.Height <= 0) return;
    left = std::min(left, painted.X - z / 2);
    top = std::min(top, painted.Y - z / 2);
  };
  const CInstCustom* module = GetOpenModule();
  if (module && module->GetContents())
    for (CInst* component : module->GetContents()->GetComponents()) {
      const CItemHandle item(component);
      const RectF r = item.GetRect(z);
      // Pins and labels reach about two units out: an item farther from the origin paints
      // nothing before it.
      if (r.X > 3 * z && r.Y > 3 * z) continue;
      take(r);
      for (int i = 0; i < item.Connectors().GetConnectorCount(); ++i) {
        const PointF pin = item.Connectors().GetConnectorPosition(i, z);
        take(RectF(pin.X - z, pin.Y - z, 2 * z, 2 * z));
      }
      if (!item.GetLabel().IsEmpty()) {
        // The label's rectangle is asked for in units, from the item's unit position, and scaled
        // afterwards.
        const RectF label = component->GetLabelRect(PointF(static_cast<float>(component->GetX()),
                                                           static_cast<float>(component->GetY())));
        take(RectF(label.X * z, label.Y * z, label.Width * z, label.Height * z));
      }
    }
  // The selection paints its action bar, its long labels and its follow marks around it.
  if (!m_selection.empty()) take(GetSelectionRedrawRect(false));
  // Rounds away from the contents, so -12.3 becomes -13 and nothing is cut off. The size is then
  // taken from the rounded edge, which leaves the right and bottom limits where they were.
  left = std::floor(left);
  top = std::floor(top);
  return RectF(left, top, limit - left, limit - top);
}

// Returns true only when the stored scroll changed, so a caller can tell whether there is anything
// to repaint.
bool CSchematicView::ScrollTo(PointF point, bool clamp) {
  CInstCustom* module = GetOpenModule();
  if (!module) return false;
  if (clamp) {
    const RectF range = GetScrollRange();
    point.X = std::min(std::max(point.X, range.X), range.GetRight());
    point.Y = std::min(std::max(point.Y, range.Y), range.GetBottom());
  }
  // Whole pixels only, rounded before the comparison, so that a move of a fraction of a pixel
  // counts as no move. ClientToViewInt cuts off fractions and agrees with the other conversions
  // only while the scroll is whole.
  point = PointF(std::round(point.X), std::round(point.Y));
  const PointF old = module->GetViewScroll();
  if (point.X == old.X && point.Y == old.Y) return false;
  module->SetViewScroll(point);
  return true;
}

// The delta is in schematic units and the current position in view pixels: at zoom 8 a delta of 3
// moves by 24 pixels. The start is passed in and may differ from the stored scroll.
bool CSchematicView::ScrollBy(PointF current, PointF deltaUnits) {
  const float z = GetZoom();
  return ScrollTo(PointF(current.X + z * deltaUnits.X, current.Y + z * deltaUnits.Y), true);
}

// scrollPoint is the scroll position to take at the new zoom, not a point to hold still; the
// caller has to work it out. It is not clamped to the scroll range.
void CSchematicView::SetZoomAt(PointF scrollPoint, float zoom) {
  CInstCustom* module = GetOpenModule();
  if (!module) return;
  // Zoom is stored as a whole number of at least 1: 7.6 becomes 8 and 0.4 becomes 1.
  module->SetViewZoom(std::max(1.0f, std::round(zoom)));
  ScrollTo(scrollPoint, false);
  ShowZoomInStatusbar();
  RefreshPanels(1, false);
}

void CSchematicView::ResetZoom() {
  CInstCustom* module = GetOpenModule();
  if (!module) return;
  module->SetViewZoom(std::max(1.0f, std::round(wb::DefaultZoom())));
  ScrollTo(PointF(0, 0), false);
  ShowZoomInStatusbar();
  RefreshPanels(1, false);
}

POINT CSchematicView::ClientToViewInt(POINT p) const {
  const PointF s = GetScroll();
  return POINT{p.x + static_cast<LONG>(s.X), p.y + static_cast<LONG>(s.Y)};
}

RectF CSchematicView::ClientRectToView(const RECT& r) const {
  return ClientToViewRect(RectF(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                                static_cast<float>(r.bottom - r.top)));
}

// Kept in units, so the insert point stays at the same place of the schematic when the view is
// scrolled or zoomed afterwards.
void CSchematicView::SetInsertPointAt(PointF client) {
  const float z = GetZoom();
  const PointF view = ClientToView(client);
  m_insertPoint = PointF(view.X / z, view.Y / z);
}

bool CSchematicView::IsSelected(const CItemHandle& item) const { return IndexOfItem(item, m_selection) >= 0; }

// The one place that adds to the selection, and it keeps each item in it once. New items go to the
// back: the hit tests search from the back, while the follow marks and FollowStep look at the
// front. Nothing is repainted here.
void CSchematicView::SetSelected(const CItemHandle& item, bool on) {
  if (item.IsEmpty()) return;
  const int at = IndexOfItem(item, m_selection);
  if (on && at < 0) m_selection.push_back(item);
  if (!on && at >= 0) m_selection.erase(m_selection.begin() + at);
}

std::vector<CInst*> CSchematicView::GetSelectedItems() const {
  std::vector<CInst*> items;
  for (const CItemHandle& h : m_selection) items.push_back(h.GetItem());
  return items;
}

bool CSchematicView::SelectAt(PointF client, bool toggle, bool ctrl) {
  CItemHandle item;
  // A click that meets no item leaves the selection as it was; clearing it is up to the caller.
  if (!HitTestItem(ClientToView(client), item, ctrl)) return false;
  if (toggle) {
    SetSelected(item, !IsSelected(item));
  } else {
    ClearSelection();
    SetSelected(item, true);
  }
  return true;
}

// Without `add` the selection is cleared first, so the toggling selects the items given. An item
// listed twice would be switched on and off again.
void CSchematicView::ToggleSelection(const std::vector<CItemHandle>& items, bool add) {
  if (!add) ClearSelection();
  for (const CItemHandle& item : items) SetSelected(item, !IsSelected(item));
}

namespace {

// Looks through a module's components for a type and, when `deep` is set, through the modules
// inside it too, stopping at the first match.
bool HoldsType(CInstCustom* module, int typeId, bool deep) {
  if (!module || !module->GetContents()) return false;
  for (CInst* c : module->GetContents()->GetComponents()) {
    if (c->GetTypeId() == typeId) return true;
    if (deep && c->IsInstCustom() && HoldsType(static_cast<CInstCustom*>(c), typeId, true)) return true;
  }
  return false;
}

}  // namespace

// Answers 0 when the type may not be inserted, 1 when a check made here allows it, and -1 when no
// check here stands against it.
int CSchematicView::CanInsertItem(int typeId) const {
  if (!m_synth) return 0;
  CInstCustom* open = GetOpenModule();
  // Having no open module counts as the top level, so `open` is not null wherever !topLevel has
  // been tested first. The cases below depend on that order.
  const bool topLevel = !open || open == RootModuleOf(*m_synth);
  switch (typeId) {
    // Module inputs and outputs (older ids of the kinds included) and the wireless outputs to the
    // outer module.
    case TypeIds::AllIn_2: case TypeIds::AllIn_3: case TypeIds::AllOut_4: case TypeIds::AllOut_5:
    case TypeIds::AllIn_23: case TypeIds::AllOut_24: case TypeIds::AllIn_60: case TypeIds::AllOut_61:
    case TypeIds::AllIn_73: case TypeIds::AllOut_74: case TypeIds::AllIn_75: case TypeIds::AllOut_76:
    case TypeIds::AllIn_80: case TypeIds::AllOut_81: case TypeIds::AllIn_82: case TypeIds::AllOut_83:
    case TypeIds::AllIn_91: case TypeIds::AllOut_92: case TypeIds::AllIn_112: case TypeIds::AllOut_113:
    case TypeIds::AllIn_114: case TypeIds::AllOut_115: case TypeIds::AllIn_122: case TypeIds::AllOut_123:
    case TypeIds::AllIn_135: case TypeIds::AllOut_136: case TypeIds::AllIn: case TypeIds::AllOut:
    case TypeIds::WirelessOutStaticExt: case TypeIds::WirelessOutDynamicExt:
      return topLevel ? 0 : -1;
    case TypeIds::MidiVstInput:
      return HostLinkOf(*m_synth).HasHostMidiInput() ? 0 : 1;
    // One per engine: the audio devices and the goal progress.
    case TypeIds::StreamAsioIn: case TypeIds::StreamAsioOut: case TypeIds::StreamDirectSoundOut:
    case TypeIds::StreamDirectSoundIn: case TypeIds::GoalProgress:
      // Searches from the root through all nested modules, because one instance anywhere in the
      // schematic is enough to refuse another.
      return HoldsType(RootModuleOf(*m_synth), typeId, true) ? 0 : 1;
    case TypeIds::MHelp:
      return !topLevel && !open->FindHelpComponent() ? 1 : 0;
    case TypeIds::PresetManager: case TypeIds::VSTDelayCompensation: case TypeIds::VstPluginInfo:
      // One per module: only the open module's own components are searched, so an instance in a
      // nested module does not stand in the way.
      return !topLevel && !HoldsType(open, typeId, false) ? 1 : 0;
    // A panel of each kind inside a module: while the module lists none of that kind, or its
    // built-in chain of that kind is on.
    case TypeIds::ModuleGui_1191:
      return !topLevel && (open->CountFrontPanels() == 0 || open->IsFrontPanelChainOn()) ? 1 : 0;
    case TypeIds::ModuleGui_1192:
      return !topLevel && (!open->HasPropertyPanelEntry() || open->IsPropertyPanelChainOn()) ? 1 : 0;
    default:
      return -1;
  }
}

bool CSchematicView::AnySelectedIsModule() const {
  return std::any_of(m_selection.begin(), m_selection.end(), [](const CItemHandle& h) { return h.IsModule(); });
}

// True for an empty selection as well, unlike AnySelectedIsModule; a caller that needs at least
// one module must test for that itself.
bool CSchematicView::AreAllSelectedModules() const {
  return std::all_of(m_selection.begin(), m_selection.end(), [](const CItemHandle& h) { return h.IsModule(); });
}

// Only the sign of `step` counts: above zero goes forward, anything else backward, and by one
// place whatever its size.
CItemHandle CSchematicView::Neighbour(const CItemHandle& item, int step) const {
  CInstCustom* parent = item.GetParent().AsModule();
  if (!parent || !parent->GetContents()) return CItemHandle();
  // In reading order: by columns left to right, each top to bottom.
  const CModuleContents& contents = *parent->GetContents();
  CInst* next = step > 0 ? contents.GetNextOfKind(item.GetItem(), false) : contents.GetPreviousOfKind(item.GetItem(), false);
  // An answer equal to the item itself means that there is no other component to go to.
  return next == item.GetItem() ? CItemHandle() : CItemHandle(next);
}

namespace {

// Turns a rectangle dragged up or to the left into one with positive sizes: (10, 10, -4, -6)
// becomes (6, 4, 4, 6).
RectF SchematicViewNormalised(RectF r) {
  if (r.Width < 0) r = RectF(r.X + r.Width, r.Y, -r.Width, r.Height);
  if (r.Height < 0) r = RectF(r.X, r.Y + r.Height, r.Width, -r.Height);
  return r;
}

std::vector<CInst*> ComponentsOf(CInstCustom* module) {
  return module && module->GetContents() ? module->GetContents()->GetComponents() : std::vector<CInst*>();
}
}  // namespace

// Searches the selection first and then the open module's components, both from the back, so of
// overlapping items a selected one wins, and after that the later one in the list. `item` is
// emptied first and stays empty on a miss.
bool CSchematicView::HitTestItem(PointF view, CItemHandle& item, bool ctrl) const {
  item = CItemHandle();
  if (!m_synth) return false;
  const float z = GetZoom();
  auto hit = [&](const CItemHandle& h) {
    // Outside run mode 0 only modules are hit by their rectangle. Labels are still tested for the
    // other kinds below.
    if (h.GetRect(z).Contains(view) && (RunMode() == 0 || h.IsModule())) return true;
    // An item with an empty label has its label area tested only while `ctrl` is set.
    return (!h.GetLabel().IsEmpty() || ctrl) && h.Pointer().IsOnLabel(z, view);
  };
  for (auto it = m_selection.rbegin(); it != m_selection.rend(); ++it)
    if (hit(*it) || HitTestRenameConnector(*it, view, ctrl) >= 0) {
      item = *it;
      return true;
    }
  const std::vector<CInst*> components = ComponentsOf(GetOpenModule());
  for (auto it = components.rbegin(); it != components.rend(); ++it)
    if (hit(CItemHandle(*it))) {
      item = CItemHandle(*it);
      return true;
    }
  return false;
}

// Returns the index of the connector whose long label lies under the point, or -1. `ctrl` admits
// connectors with an empty label, for which GetLongLabelRect measures a placeholder text.
int CSchematicView::HitTestRenameConnector(const CItemHandle& item, PointF view, bool ctrl) const {
  if (RunMode() != 0 || !IsSelected(item)) return -1;
  for (int i = 0; i < item.Connectors().GetConnectorCount(); ++i)
    if (item.Connectors().CanRenameConnector(i) && (ctrl || !item.Connectors().GetConnectorLabel(i).IsEmpty()) &&
        GetLongLabelRect(item, i).Contains(view))
      return i;
  return -1;
}

bool CSchematicView::HitTestConnector(PointF view, CItemHandle& item, int& connector) const {
  item = CItemHandle();
  connector = -1;
  const float z = GetZoom();
  std::vector<CItemHandle> order(m_selection.rbegin(), m_selection.rend());
  const std::vector<CInst*> components = ComponentsOf(GetOpenModule());
  // Selected items come up a second time here. That only repeats a test that has already failed,
  // as the first hit returns.
  for (auto it = components.rbegin(); it != components.rend(); ++it) order.emplace_back(*it);
  for (const CItemHandle& h : order) {
    // Connectors are tried only inside the item's rectangle. An item that covers the point but has
    // no connector there does not end the search, so one beneath it can still answer.
    if (!h.GetRect(z).Contains(view)) continue;
    const int i = h.Connectors().HitTestConnector(view, z);
    if (i >= 0) {
      item = h;
      connector = i;
      return true;
    }
  }
  return false;
}

// With `contained` an item must lie wholly inside the rectangle, otherwise any overlap will do.
// The comparisons are strict, so touching edges are no overlap. The rectangle is in view pixels.
std::vector<CItemHandle> CSchematicView::FindItemsInRect(RectF rect, bool contained) const {
  rect = SchematicViewNormalised(rect);
  std::vector<CItemHandle> found;
  const float z = GetZoom();
  for (CInst* c : ComponentsOf(GetOpenModule())) {
    const RectF r = CItemHandle(c).GetRect(z);
    const bool in = contained ? rect.Contains(r)
                              : r.X < rect.GetRight() && rect.X < r.GetRight() && r.Y < rect.GetBottom() && rect.Y < r.GetBottom();
    if (in) found.emplace_back(c);
  }
  return found;
}

std::vector<CLink*> CSchematicView::GetLinks() const {
  CInstCustom* module = GetOpenModule();
  return module && module->GetContents() ? module->GetContents()->GetLinks() : std::vector<CLink*>();
}

std::vector<CLink*> CSchematicView::GetSelectionLinks() const {
  std::vector<CLink*> links;
  for (const CItemHandle& h : m_selection)
    for (CLink* link : GetLinks()) {
      const bool touches = (link->GetOutput() && link->GetOutput()->GetOwner() == h.GetItem()) ||
                           (link->GetInput() && link->GetInput()->GetOwner() == h.GetItem());
      // A link between two selected items is met once for each end, and the search through the
      // list keeps it from being added twice.
      if (touches && std::find(links.begin(), links.end(), link) == links.end()) links.push_back(link);
    }
  return links;
}

RectF CSchematicView::GetLinkBounds(CLink* link) const { return CLinkHandle(link).GetBounds(GetZoom()); }

// A negative limit means no limit and 0 finds nothing. With a limit of 1 the search ends at the
// first link, which is enough to learn whether there is one.
std::vector<CLink*> CSchematicView::FindLinksInRect(const RectF& rect, int limit) const {
  std::vector<CLink*> found;
  for (CLink* link : GetLinks()) {
    if (limit >= 0 && static_cast<int>(found.size()) >= limit) break;
    if (CLinkHandle(link).IntersectsRect(rect, GetZoom())) found.push_back(link);
  }
  return found;
}

// The box in view pixels for a connector's full label beside the item. Hit testing, the redraw
// area and PaintLongLabels share it, so a click meets the box that is painted. An index without a
// connector gives an empty rectangle.
RectF CSchematicView::GetLongLabelRect(const CItemHandle& item, int connector) const {
  if (!item.Connectors().GetConnector(connector)) return RectF();
  const float z = GetZoom();
  std::string text = item.Connectors().GetConnectorLabel(connector).str();
  // The separator is the two characters backslash and n, not a line break, hence the step of 2. A
  // label of a short text, the separator and "Audio input" yields "Audio input".
  const size_t split = text.find("\\n");
  if (split != std::string::npos) text = text.substr(split + 2);
  // Gives a connector without a name a box of usable size, so that it can be hit for renaming.
  if (text.empty()) text = "New Name";
  // Measuring needs a Graphics, and this method is also called outside painting, so a bitmap of
  // one pixel supplies it.
  Bitmap scratch(1, 1, PixelFormat32bppARGB);
  Graphics g(&scratch);
  const RectF size = MeasureTextWithFontName(&g, CString(text), u"Arial", 1.1f * z, FontStyleRegular, 1000);
  const PointF p = item.Connectors().GetConnectorPosition(connector, z);
  const float width = size.Width + z, height = size.Height + z / 2, top = p.Y - 0.75f * z - z / 4;
  // The box stands a unit clear of the item's rectangle, also where a kind's connectors lie inside
  // it (the code components'), so that the boxes, which never cover the item, show whole.
  const RectF r = item.GetRect(z);
  // At zoom 8, an input pin at x = 40 on the item's left edge and a box 50 wide give 40 - 8 - 50 =
  // -18, so the box ends at 32, one unit short of the item.
  const float left = item.Connectors().IsInputIndex(connector) ? std::min(p.X, r.X) - z - width : std::max(p.X, r.GetRight()) + z;
  return RectF(left, top, width, height);
}

RectF CSchematicView::LongLabelsRect(const CItemHandle& item, bool inputs) const {
  RectF bounds;
  // Connector indices run through the inputs first and then the outputs, so the input count is the
  // end of one range and the start of the other.
  const int first = inputs ? 0 : item.Connectors().GetInputCount();
  const int end = inputs ? item.Connectors().GetInputCount() : item.Connectors().GetConnectorCount();
  for (int i = first; i < end; ++i)
    if (!item.Connectors().GetConnectorLabel(i).IsEmpty()) bounds = UnionOfAreas(bounds, GetLongLabelRect(item, i));
  return bounds;
}

// The bounds of the items in view pixels, with their label edit areas and links if asked.
// selectionLinks takes precedence over innerLinks and takes the links of the current selection,
// whatever `items` holds.
RectF CSchematicView::GetItemsBounds(const std::vector<CItemHandle>& items, bool innerLinks, bool labels,
                                     bool selectionLinks) const {
  if (items.empty()) return RectF();
  const float z = GetZoom();
  RectF bounds;
  for (const CItemHandle& h : items) {
    bounds = UnionOfAreas(bounds, h.GetRect(z));
    if (labels && !h.GetLabel().IsEmpty()) bounds = UnionOfAreas(bounds, h.GetLabelEditRect(z));
  }
  auto among = [&](const CConnectorBase* c) { return c && IndexOfItem(CItemHandle(c->GetOwner()), items) >= 0; };
  if (selectionLinks) {
    for (CLink* link : GetSelectionLinks()) bounds = UnionOfAreas(bounds, GetLinkBounds(link));
  } else if (innerLinks) {
    // Only links with both ends among the items count, which includes a link from an item to
    // itself.
    for (CLink* link : GetLinks())
      if (among(link->GetOutput()) && among(link->GetInput())) bounds = UnionOfAreas(bounds, GetLinkBounds(link));
  }
  return bounds;
}

// The area in view pixels that the selection and its decorations take up. PaintSelectionOverlay
// draws nothing further when this misses the painted rectangle, and GetScrollRange extends by it,
// so whatever the overlay newly draws outside the items must be added here.
RectF CSchematicView::GetSelectionRedrawRect(bool withLinks) const {
  if (m_selection.empty()) return RectF();
  const float z = GetZoom();
  RectF b = GetItemsBounds(m_selection, true, true, false);
  // The action bar hangs under the selection area, one pixel more.
  RectF bar = GetActionBarRect();
  bar.Height += 1;
  b = UnionOfAreas(b, bar);
  // A follow mark is as large as the circle around the first selected item.
  static const CFollowState none;
  const CFollowState& follow = m_synth ? EditorSessionOf(*m_synth).GetFollowState() : none;
  const bool wirelessShown = follow.wirelessSource && follow.wirelessTarget &&
                             (!ShownInOpenModule(follow.wirelessTarget).IsEmpty() ||
                              !ShownInOpenModule(follow.wirelessSource).IsEmpty());
  const bool syncShown = follow.syncTarget && follow.syncTarget->GetParent() == GetOpenModule();
  if (wirelessShown || syncShown) {
    const RectF r = m_selection.front().GetRect(z);
    const float m = 5 * z + std::max(r.Width, r.Height) / 2;
    // The same circle as in PaintFollowMark, with one more unit at the bottom for the caption pill
    // that hangs over its edge: at zoom 8 and a radius of 56 it is 112 wide and 120 high.
    b = UnionOfAreas(b, RectF(r.X + r.Width / 2 - m, r.Y + r.Height / 2 - m, 2 * m, 2 * m + z));
  }
  if (withLinks)
    for (CLink* link : GetSelectionLinks()) b = UnionOfAreas(b, GetLinkBounds(link));
  // PaintSelectionOverlay shows long labels only for a single selected item, so only then do they
  // need room.
  if (m_selection.size() == 1) {
    b = UnionOfAreas(b, GetInputLongLabelsRect(m_selection.front()));
    b = UnionOfAreas(b, GetOutputLongLabelsRect(m_selection.front()));
  }
  // Leaves a margin for outlines: a quarter unit at the left and top, three quarters at the right
  // and half a unit at the bottom. The shift of the origin uses up part of the added size.
  return RectF(b.X - z / 4, b.Y - z / 4, b.Width + z, b.Height + 0.75f * z);
}

ARGB CSchematicView::ProductColour() const { return m_productColour; }

void CSchematicView::PaintBackground(Graphics* g, const RectF& rect, PointF scroll) {
  wb::PaintSchematicBackground(g, rect, scroll, GetZoom(), m_grid, ProductColour());
}

// Draws module contents into a client rectangle. wb::DrawModuleContents works in view pixels, so
// the rectangle is moved by the scroll and the Graphics the other way.
void CSchematicView::DrawContents(Graphics* g, const RectF& rect, int flags, const std::vector<CInst*>& list,
                                  const std::vector<CInst*>& skip) {
  CInstCustom* module = GetOpenModule();
  if (!module) return;
  const PointF s = GetScroll();
  const RectF view(rect.X + s.X, rect.Y + s.Y, rect.Width, rect.Height);
  g->TranslateTransform(-s.X, -s.Y);
  wb::DrawModuleContents(g, *module, GetZoom(), &view, flags, list, skip);
  // Undone by the opposite shift rather than by restoring a saved state, so the drawing call in
  // between has to leave the transform as it found it.
  g->TranslateTransform(s.X, s.Y);
}

int CSchematicView::LinksOnTopFlag() { return wb::LinksOnTop() ? wb::kContentsComponentsFirst : 0; }

void CSchematicView::PaintRect(Graphics* g, const RectF& rect, int frontPanelFlag) {
  CInstCustom* module = GetOpenModule();
  if (!module) {
    PaintBackground(g, rect, GetScroll());
    return;
  }
  const int flags = 0x11 | LinksOnTopFlag() | (frontPanelFlag ? wb::kContentsFrontPanel : 0);
  if (RunMode() == 0) {
    wb::PaintModuleView(g, *module, rect, GetScroll(), GetZoom(), m_grid, ProductColour(), flags, GetSelectedItems());
    return;
  }
  // A product shows the module under the client area's top-left corner alone.
  PaintBackground(g, rect, GetScroll());
  CSmoothingOnScope smoothing(g, false);
  CItemHandle item;
  // The client point (0, 0) lies at the scroll position in view pixels, which is why the scroll
  // itself is the point tested.
  if (HitTestItem(GetScroll(), item)) DrawContents(g, rect, flags, {item.GetItem()}, {});
}

// Paints one item over a fresh background, followed by the selection overlay.
void CSchematicView::PaintItem(Graphics* g, const RectF& rect, CInst* item) {
  PaintBackground(g, rect, GetScroll());
  CSmoothingOnScope smoothing(g, false);
  // A selected item is left to the overlay, which draws the selected contents itself.
  if (!IsSelected(CItemHandle(item))) DrawContents(g, rect, 0x101 | LinksOnTopFlag(), {item}, {});
  PaintSelectionOverlay(g, rect, 1, false, true);
}

void CSchematicView::PaintWithSelection(Graphics* g, const RectF& rect, bool longLabels) {
  PaintBackground(g, rect, GetScroll());
  CSmoothingOnScope smoothing(g, false);
  // The selected items are skipped here because the overlay draws them, with their highlight
  // between its two passes.
  DrawContents(g, rect, 0x01 | LinksOnTopFlag(), {}, GetSelectedItems());
  PaintSelectionOverlay(g, rect, 0, false, longLabels);
}

// Paints the open module with its view origin at the rectangle's corner, whatever the scroll, and
// without the selection. No view rectangle is handed on to limit the drawing.
void CSchematicView::PaintSnapshot(Graphics* g, const RectF& rect) {
  CInstCustom* module = GetOpenModule();
  PaintBackground(g, rect, PointF(0, 0));
  if (!module) return;
  CSmoothingOnScope smoothing(g, false);
  g->TranslateTransform(rect.X, rect.Y);
  wb::DrawModuleContents(g, *module, GetZoom(), nullptr, 0x01 | LinksOnTopFlag(), {}, {});
  g->TranslateTransform(-rect.X, -rect.Y);
}

// Adds the given items to what is already on the Graphics, with neither background nor selection
// overlay.
void CSchematicView::PaintItemsOnly(Graphics* g, const std::vector<CInst*>& items, int frontPanelFlag) {
  CInstCustom* module = GetOpenModule();
  if (!module || items.empty()) return;
  const PointF s = GetScroll();
  g->TranslateTransform(-s.X, -s.Y);
  wb::DrawModuleContents(g, *module, GetZoom(), nullptr,
                         0x11 | LinksOnTopFlag() | (frontPanelFlag ? wb::kContentsFrontPanel : 0), items, {});
  g->TranslateTransform(s.X, s.Y);
}

// Draws the selection in layers: follow marks, a first pass of the contents, the highlight behind
// the items, a second pass, then outlines, badges and handles. The order matters, as each layer
// may cover the ones before.
void CSchematicView::PaintSelectionOverlay(Graphics* g, const RectF& rect, int frontPanelFlag, bool rubberBand,
                                           bool longLabels, bool grayOut) {
  if (!m_synth) return;
  // With nothing selected, the followed wireless item of the open module shows as selected.
  if (m_selection.empty()) {
    // This changes the selection itself, not only the picture, so the item stays selected after
    // the paint. The target is preferred to the source.
    const CFollowState& follow = EditorSessionOf(*m_synth).GetFollowState();
    CInstCustom* open = GetOpenModule();
    if (follow.wirelessSource && follow.wirelessTarget) {
      if (follow.wirelessTarget->GetParent() == open)
        SetSelected(CItemHandle(follow.wirelessTarget), true);
      else if (follow.wirelessSource->GetParent() == open)
        SetSelected(CItemHandle(follow.wirelessSource), true);
    }
  }
  if (m_selection.empty()) return;
  // The marks come before the contents, so that the items are drawn over the disc and not hidden
  // by it.
  PaintWirelessFollowMark(g);
  PaintSyncFollowMark(g);
  const float z = GetZoom();
  // Nothing more when the selection's area lies outside the painted rectangle.
  const RectF area = ClientToViewRect(rect);
  // Asked for with links, since the selected items' links are part of what may need painting, even
  // where the items are out of the rectangle.
  const RectF redraw = GetSelectionRedrawRect(true);
  if (redraw.X >= area.GetRight() || area.X >= redraw.GetRight() || redraw.Y >= area.GetBottom() || area.Y >= redraw.GetBottom())
    return;
  CSmoothingOnScope smoothing(g, false);
  const std::vector<CInst*> selected = GetSelectedItems();
  const int second = 0x91 | (frontPanelFlag ? wb::kContentsFrontPanel : 0);
  const int first = 0x31 | LinksOnTopFlag();
  // Without the highlight both passes still run, with nothing drawn between them.
  if (!m_selectionHighlight) {
    DrawContents(g, rect, first, selected, {});
    DrawContents(g, rect, second, selected, {});
    return;
  }
  DrawContents(g, rect, first, selected, {});
  if (m_selection.size() > 1) {
    // All the backs are painted before the second pass; done item by item, the back of one could
    // cover the contents of a neighbour.
    for (const CItemHandle& h : m_selection) PaintSelectedItemBack(g, h, rect, grayOut);
    DrawContents(g, rect, second, selected, {});
    SolidBrush grey(GetSchematicStyle(StyleIds::ColorActiveSelectionGrayOutPrimitive).GetColour());
    for (const CItemHandle& h : m_selection) {
      // Laid over the contents, so it has to follow the second pass. Modules are left out and keep
      // their normal look.
      if (grayOut && !h.IsModule()) FillRoundRect(g, &grey, ViewToClientRect(h.GetRect(z)), 2 * z);
      PaintSelectionOutline(g, h);
      PaintSyncCountBadge(g, h);
      PaintTemporaryEditLayer(g, h);
    }
  } else {
    const CItemHandle& only = m_selection.front();
    PaintSelectedItemBack(g, only, rect, false);
    DrawContents(g, rect, second, selected, {});
    PaintSyncCountBadge(g, only);
    PaintSelectionOutline(g, only);
    if (!rubberBand) PaintResizeHandle(g, only);
    PaintTemporaryEditLayer(g, only);
  }
  if (!rubberBand) {
    // Labels are left out, so the dashed frame and the action bar keep to the items and the links
    // between them.
    const RectF items = ViewToClientRect(GetItemsBounds(m_selection, true, false, false));
    bool selfLink = false;
    // A link from the only selected item back to itself runs outside the item's rectangle, so the
    // area frame is drawn for a single item too.
    if (m_selection.size() == 1)
      for (CLink* link : GetSelectionLinks())
        selfLink |= link->GetOutput() && link->GetInput() && link->GetOutput()->GetOwner() == link->GetInput()->GetOwner();
    if (m_selection.size() > 1 || selfLink) {
      Pen dashed(GetSchematicStyle(StyleIds::ColorActiveSelectionAreaBorder).GetColour(),
                 GetSchematicStyle(StyleIds::FloatActiveSelectionArea).GetNumber());
      dashed.SetDashStyle(DashStyleDash);
      DrawRoundRect(g, &dashed, items, 2 * z);
    }
    if (longLabels && m_selection.size() == 1) PaintLongLabels(g, m_selection.front());
    PaintActionBar(g, items);
  }
  // The active front-panel edit layer over everything, while its module is selected and unlocked.
  if (m_editLayers) {
    const CItemHandle active(m_editLayers->GetActiveModule());
    if (!active.IsEmpty() && IsSelected(active) && !active.Panels().IsPanelShown()) m_editLayers->PaintActive(g);
  }
}

void CSchematicView::PaintTemporaryEditLayer(Graphics* g, const CItemHandle& item) {
  if (!m_editLayers || !item.Panels().HasFrontPanel() || item.Panels().IsPanelShown()) return;
  // The active module's layer is painted at the end of PaintSelectionOverlay, so drawing it here
  // as well would double it.
  if (item.GetItem() == m_editLayers->GetActiveModule()) return;
  m_editLayers->PaintTemporary(g, item.AsModule());
}

// Paints the highlight behind a selected item but keeps it off the panel's place, which for a
// module gets the plain schematic background instead. With grayOut set, anything other than a
// module gets no fill.
void CSchematicView::PaintSelectedItemBack(Graphics* g, const CItemHandle& item, const RectF& rect, bool grayOut) {
  const float z = GetZoom();
  const RectF r = ViewToClientRect(item.GetRect(z));
  // The panel's place: a framed panel fills the module but for its connector strips; another
  // module's front panel sits right of where it is kept.
  GraphicsPath panel;
  if (item.IsModule() && item.Panels().PanelHasFrame()) {
    // Leaves z + 1 pixels at the left and z at the right for the connector strips: a module 80
    // pixels wide at zoom 8 has a panel place of 80 - 9 - 8 = 63.
    AddRoundRectToPath(&panel, RectF(r.X + z + 1, r.Y, r.Width - (z + 1) - z, r.Height), z);
  } else {
    const RectF gui = item.Panels().GetGuiRect(z);
    if (gui.Width > 0 && gui.Height > 0) {
      const RectF client = ViewToClientRect(gui);
      panel.AddRectangle(RectF(client.X + 2 * z + 1, client.Y, client.Width, client.Height));
    }
  }
  const bool hasPanel = panel.GetPointCount() > 0;
  if (item.IsModule() || !grayOut) {
    // Held by pointer so that the clip is set only when there is a panel, yet lasts until the fill
    // below is done.
    std::unique_ptr<CClipScope> outside;
    if (hasPanel) outside = std::make_unique<CClipScope>(g, &panel, CombineModeExclude);
    // The flag byte of a selected handle is its flash flag.
    SolidBrush fill(GetSchematicStyle(item.m_flag ? StyleIds::ColorActiveSelectionFlashBackground
                                                  : StyleIds::ColorActiveSelectionBackground)
                        .GetColour());
    FillRoundRect(g, &fill, r, 2 * z);
  }
  // Wipes what the first contents pass left in the panel's place; the second pass then draws over
  // the clean background.
  if (item.IsModule() && hasPanel) {
    CClipScope inside(g, &panel);
    PaintBackground(g, rect, GetScroll());
  }
}

void CSchematicView::PaintSelectionOutline(Graphics* g, const CItemHandle& item) {
  const float z = GetZoom();
  Pen pen(GetSchematicStyle(item.m_flag ? StyleIds::ColorActiveSelectionFlashBorder : StyleIds::ColorActiveSelectionBorder)
              .GetColour(),
          GetSchematicStyle(StyleIds::FloatActiveSelection).GetNumber());
  DrawRoundRect(g, &pen, ViewToClientRect(item.GetRect(z)), 2 * z);
}

// Draws a rounded corner mark inside the item's lower right corner.
void CSchematicView::PaintResizeHandle(Graphics* g, const CItemHandle& item) {
  if (!item.HasResizeHandle()) return;
  const float z = GetZoom();
  const RectF r = item.GetRect(1);
  const float v = GetSchematicStyle(StyleIds::FloatActiveSelectionResizeHandle).GetNumber();
  // The inset grows with half the line width, so the outer edge of the stroke stays a quarter unit
  // inside the item. For a width of 1, m is 2, and the mark starts 2 units in, spans 1.25 and adds
  // 0.5 of stroke, which leaves 0.25.
  const float m = v / 2 + 1.5f, side = 1.25f * z;
  const PointF at = ViewToClient(PointF((r.X + r.Width - m) * z, (r.Y + r.Height - m) * z));
  GraphicsPath mark;
  mark.AddLine(at.X + side, at.Y + side / 3, at.X + side, at.Y + side / 2);
  // The quarter circle from the right side to the bottom, with a short straight piece at each end
  // that the two lines add.
  mark.AddArc(at.X, at.Y, side, side, 0, 90);
  mark.AddLine(at.X + side / 2, at.Y + side, at.X + side / 3, at.Y + side);
  Pen pen(GetSchematicStyle(item.m_flag ? StyleIds::ColorActiveSelectionFlashResizeHandle
                                        : StyleIds::ColorActiveSelectionResizeHandle)
              .GetColour(),
          v * z);
  g->DrawPath(&pen, &mark);
}

// Fills, outlines and letters a box for each named connector, in the places GetLongLabelRect
// gives.
void CSchematicView::PaintLongLabels(Graphics* g, const CItemHandle& item) {
  const float z = GetZoom();
  std::unique_ptr<Font> font(CreateEditorFont(9, 1.1f * z));
  Pen border(GetSchematicStyle(StyleIds::ColorConnectorLongLabelBorder).GetColour(),
             GetSchematicStyle(StyleIds::FloatConnectorLongLabelBorder).GetNumber());
  SolidBrush fill(GetSchematicStyle(StyleIds::ColorConnectorLongLabelBackground).GetColour());
  const ARGB text = GetSchematicStyle(StyleIds::ColorConnectorLongLabelText).GetColour();
  const float corner = z * GetSchematicStyle(StyleIds::FloatConnectorLongLabelCorner).GetNumber();
  // The boxes never cover the item itself.
  const float margin = z * GetSchematicStyle(StyleIds::FloatActiveSelection).GetNumber() / 2;
  const RectF r = ViewToClientRect(item.GetRect(z));
  CClipScope clip(g, RectF(r.X - margin, r.Y - margin, r.Width + 2 * margin, r.Height + 2 * margin), CombineModeExclude);
  for (int i = 0; i < item.Connectors().GetConnectorCount(); ++i) {
    std::string label = item.Connectors().GetConnectorLabel(i).str();
    // GetLongLabelRect would still return a box for the placeholder text here, so unnamed
    // connectors must be passed over first.
    if (label.empty()) continue;
    const size_t split = label.find("\\n");
    // Must cut the label as GetLongLabelRect does, or the box would be measured for another text
    // than the one drawn.
    if (split != std::string::npos) label = label.substr(split + 2);
    const RectF box = ViewToClientRect(GetLongLabelRect(item, i));
    const bool input = item.Connectors().IsInputIndex(i);
    FillRoundRect(g, &fill, box, input ? corner : 0, input ? 0 : corner, input ? 0 : corner, input ? corner : 0);
    DrawRoundRect(g, &border, box, input ? corner : 0, input ? 0 : corner, input ? 0 : corner, input ? corner : 0);
    // The two ones are StringAlignmentCenter, across and down, and the box is lowered by a tenth
    // of a unit for the text alone.
    DrawTextInRect(g, RectF(box.X, box.Y + 0.1f * z, box.Width, box.Height), CString(label), font.get(), text, 1, 1, false);
  }
}
