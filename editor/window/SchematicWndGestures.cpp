// The gestures a left press starts in the schematic window: moving the selection, dragging a
// link's bend point, the rubber band, resizing a component, and dragging a new or lifted link;
// with the link clicks and the module navigation of a double-click. Each gesture changes the
// schematic live while the button is held and hands the change to one action at the release.
#include <algorithm>
#include <cmath>

#include "catalogue/ConnectorTypes.h"
#include "editor/actions/Actions.h"
#include "editor/items/LinkHandle.h"
#include "editor/window/SchematicWnd.h"
#include "look/DrawingHelpers.h"
#include "model/CodeEditorsFace.h"
#include "look/StyleTable.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "platform/RunMode.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// Handed to CLinkHandle::HitTest beside the zoom and not multiplied by it here. HitTestLink uses
// it for the hovered link and for the others alike, so both are caught at the same distance.
constexpr float kLinkHitTolerance = 4;

PointF ToF(POINT p) { return PointF(static_cast<float>(p.x), static_cast<float>(p.y)); }
POINT ToPoint(PointF p) { return POINT{static_cast<LONG>(std::lround(p.X)), static_cast<LONG>(std::lround(p.Y))}; }

// The box between two points, one pixel wider on every side so that a flat box still counts.
RectF BoxOf(PointF a, PointF b) {
  // The second point may lie left of or above the first, which gives a negative width or height,
  // so the box is normalised before it grows. From (50, 20) to (10, 20) the width is -40; the
  // result starts at (9, 19) and measures 42 by 2.
  const RectF r = NormalizeRectF(RectF(a.X, a.Y, b.X - a.X, b.Y - a.Y));
  return GrownRectF(r, 1);
}


}  // namespace

void CSchematicWnd::RedrawClientArea(const RectF& area) {
  // Only an area without width and without height is dropped here. A thin one goes on to the
  // rounding, which may still widen it to a pixel.
  if (area.Width <= 0 && area.Height <= 0) return;
  // Rounds outwards so that partly covered edge pixels are repainted too: 10.2 to 20.1 becomes 10
  // to 21.
  const int l = static_cast<int>(std::floor(area.X)), t = static_cast<int>(std::floor(area.Y));
  const int r = static_cast<int>(std::ceil(area.GetRight())), b = static_cast<int>(std::ceil(area.GetBottom()));
  if (r > l && b > t) RedrawRect(l, t, r - l, b - t, 0, false);
}

PointF CSchematicWnd::SnapDragPoint(POINT client, bool snap) const {
  const float z = m_view.GetZoom();
  const PointF scroll = m_view.GetScroll();
  PointF view = m_view.ClientToView(ToF(client));
  if (snap) view = PointF(std::round(view.X / z) * z, std::round(view.Y / z) * z);
  PointF p = m_view.ViewToClient(view);
  const RectF area = ClientRectF();
  const float extent = wb::kSchematicExtent * z;
  // The upper limit is the nearer of the schematic's end, taken into client coordinates, and the
  // window's edge. With an extent of 8000, a scroll of 7800 and a window 500 wide, x stops at 200.
  // The outer max comes last, so the result is not negative even when the limit is.
  p.X = std::max(0.0f, std::min(p.X, std::min(extent - scroll.X, area.Width)));
  p.Y = std::max(0.0f, std::min(p.Y, std::min(extent - scroll.Y, area.Height)));
  return p;
}

// Also ends the following of wireless links and of sync. Code that calls the view's own
// ClearSelection, as the rubber band does, does not ask for these two stops.
void CSchematicWnd::ClearSelection() {
  m_view.ClearSelection();
  m_view.Follow().StopFollowWireless();
  m_view.Follow().StopFollowSync();
}

// --- moving the selection ---

void CSchematicWnd::BeginMoveItems(POINT press) {
  if (RunMode() != 0) return;
  if (m_bufferStale) m_bufferStale = false;
  RenderAll();
  m_dragMode = kMovingItems;
  // Stays off for the whole gesture; EndMoveByRelease turns it on again, so an end of the move
  // that bypasses that method has to do the same.
  m_view.Navigation().DisablePanelRefresh();
  const RectF bounds = m_view.GetItemsBounds(m_view.GetSelection(), true, false, false);
  // The offset runs from the top-left corner of the selection's bounds to the snapped press, in
  // view coordinates. With bounds at (80, 40) and a snapped press at (96, 48) it is (16, 8).
  const PointF snapped = m_view.ClientToView(SnapDragPoint(press, true));
  m_moveGrabOffset = PointF(snapped.X - bounds.X, snapped.Y - bounds.Y);
  m_moveStarts.clear();
  // The places are the components' own unzoomed coordinates, so a change of zoom or scroll during
  // the move does not affect them. Handles without a component are left out.
  for (const CItemHandle& item : m_view.GetSelection())
    if (CInst* inst = item.GetItem()) m_moveStarts.emplace_back(item, POINT{inst->GetX(), inst->GetY()});
  // The marks return in EndMoveByRelease, which walks the same m_movedItems list; the list must
  // therefore stay filled until then.
  for (const CItemHandle& item : m_movedItems)
    if (item.IsModule()) item.Sync().HideSyncMark();
}

// Finds where the selection's top-left corner would land for this pointer position, pulls the
// pointer back by as much as the selection would leave the schematic, and snaps the result. A
// single anchor is only a reference point; callers move the selection by the difference between
// two of them.
PointF CSchematicWnd::GetMoveAnchor(POINT point) const {
  const float z = m_view.GetZoom();
  const RectF bounds = m_view.GetItemsBounds(m_view.GetSelection(), true, false, false);
  const PointF view = m_view.ClientToView(ToF(point));
  const PointF corner(view.X - m_moveGrabOffset.X, view.Y - m_moveGrabOffset.Y);
  const float extent = wb::kSchematicExtent * z;
  PointF adjusted = ToF(point);
  // Subtracting a negative corner moves the pointer inwards: a corner at -30 adds 30. At the far
  // side, an extent of 8000 and a selection 200 wide allow a corner of 7800 at most, so a corner
  // at 7850 takes 50 off the pointer.
  if (corner.X < 0) adjusted.X -= corner.X;
  else if (corner.X > extent - bounds.Width) adjusted.X -= corner.X - (extent - bounds.Width);
  if (corner.Y < 0) adjusted.Y -= corner.Y;
  else if (corner.Y > extent - bounds.Height) adjusted.Y -= corner.Y - (extent - bounds.Height);
  return SnapDragPoint(ToPoint(adjusted), true);
}

// The drag picture has to travel beyond the schematic window to the toolbox, so the main window
// carries it when there is one. ToDragImageWindow converts to the same window, and the two must
// agree or the picture is drawn away from the pointer.
CWnd* CSchematicWnd::GetDragImageWindow() {
  CWnd* main = FromHandle(wb::GetMainWindow());
  return main ? main : this;
}

POINT CSchematicWnd::ToDragImageWindow(POINT client) {
  ClientToScreen(&client);
  GetDragImageWindow()->ScreenToClient(&client);
  return client;
}

// Returns true while the toolbox takes the pointer, which tells DragMoveItems to leave the
// schematic alone. Components that are just being inserted never go there, and a selection without
// a module is refused. On leaving, the picture is only hidden, so a second visit shows it again
// without building it.
bool CSchematicWnd::DragOverToolbox(POINT previous, POINT point) {
  if (m_movedItemsInserted) return false;
  if (!IsPointOverToolbox(point) || !m_view.AnySelectedIsModule()) {
    if (m_dragImage) m_dragImage->ShowWindow(false);
    return false;
  }
  if (!m_overToolbox) {
    // The components go back to where the move started while they are over the toolbox.
    const PointF start = SnapDragPoint(m_pressPoint, true), at = GetMoveAnchor(previous);
    // The last live step ended at the anchor of the previous pointer position, so the way back is
    // the start minus that anchor. With a start of (96, 48) and an anchor of (160, 80) the
    // selection moves by (-64, -32).
    m_view.Edits().MoveSelection(PointF(start.X - at.X, start.Y - at.Y), false);
    // Makes the way back run once per visit, and later tells DragMoveItems that the components
    // stand at their start again.
    m_overToolbox = true;
    Repaint(0);
  }
  if (!m_dragImage) {
    // A picture of the selected modules alone, built once per gesture.
    const float z = m_view.GetZoom();
    const RectF bounds = m_view.GetItemsBounds(m_view.GetSelection(), false, true, false);
    // Leaves room for two grid units more than the bounds and rounds up so that no part of a pixel
    // is lost: a width of 100.5 at zoom 8 gives 117.
    const int w = static_cast<int>(std::ceil(bounds.Width + 2 * z)), h = static_cast<int>(std::ceil(bounds.Height + 2 * z));
    // Still true without a picture, because the components have already gone back and must not
    // follow the pointer.
    if (w <= 0 || h <= 0) return true;
    m_dragBitmap = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppARGB);
    {
      // The inner block ends the Graphics object before the bitmap is handed to the drag image, so
      // the drawing is finished and the bitmap is no longer held by it.
      Gdiplus::Graphics g(m_dragBitmap.get());
      // Zero alpha keeps the space between the modules transparent.
      g.Clear(0x00000000);
      for (const CItemHandle& item : m_view.GetSelection())
        if (item.IsModule()) item.DrawAt(&g, PointF(bounds.X, bounds.Y), z, nullptr, 0);
    }
    m_dragImage = std::make_unique<CDragImage>(m_dragBitmap.get());
    const POINT hotspot{static_cast<LONG>(std::lround(m_moveGrabOffset.X)), static_cast<LONG>(std::lround(m_moveGrabOffset.Y))};
    m_dragImage->BeginDrag(GetDragImageWindow(), hotspot, ToDragImageWindow(point));
  }
  m_dragImage->DragMove(ToDragImageWindow(point));
  m_dragImage->ShowWindow(true);
  return true;
}

// Does nothing when no picture was built, so a move that never reached the toolbox may call it
// too. The image was constructed from a bare pointer to m_dragBitmap, hence the order: end the
// drag, destroy the window, drop the image, and the bitmap last.
void CSchematicWnd::EndDragImage() {
  if (!m_dragImage) return;
  m_dragImage->EndDrag();
  m_dragImage->DestroyWindow();
  m_dragImage.reset();
  m_dragBitmap.reset();
}

// Moves the selection by the difference between the anchors of two pointer positions, so it
// advances in grid steps. At zoom 8, going from view x 21 to 23 gives 24 both times and nothing
// moves; going on to 29 gives 32, a step of 8.
void CSchematicWnd::DragMoveItems(POINT previous, POINT point) {
  if (DragOverToolbox(previous, point)) return;
  if (point.x == previous.x && point.y == previous.y) return;
  // After a visit to the toolbox the components stand where the move began, so the step is
  // measured from the press and not from the previous pointer position. The flag may be cleared
  // only after this line has read it.
  const PointF before = GetMoveAnchor(m_overToolbox ? m_pressPoint : previous);
  const PointF after = GetMoveAnchor(point);
  m_overToolbox = false;
  if (before.X == after.X && before.Y == after.Y) return;
  // Taken before the move, because the old place of the components and the old auto link lines
  // have to be repainted as well as the new ones.
  const RectF old = UnionOfAreas(m_view.ViewToClientRect(m_view.GetSelectionRedrawRect(true)), GetAutoLinkRect());
  if (!m_view.Edits().MoveSelection(PointF(after.X - before.X, after.Y - before.Y), false)) return;
  // Proposals depend on where the connectors are, so they are made afresh after each step, and
  // only when a single component is being moved.
  if (m_movedItems.size() == 1) StartAutoLink(m_movedItems.front());
  RedrawClientArea(UnionOfAreas(UnionOfAreas(old, m_view.ViewToClientRect(m_view.GetSelectionRedrawRect(true))), GetAutoLinkRect()));
}

// Ends the gesture in a fixed order: the last live step, then the drop on the toolbox or
// EndMoveItems, then the clearing up. Both branches still read m_movedItems and m_pendingActions,
// so these are emptied only afterwards.
void CSchematicWnd::EndMoveByRelease(POINT release) {
  // The live move reaches the release point first, so that the action moves what was seen.
  DragMoveItems(m_prevPointerPoint, release);
  if (!m_movedItemsInserted && IsPointOverToolbox(release) && m_view.AnySelectedIsModule()) {
    // Dropped on the toolbox list: the modules join the toolbox and stay where they started.
    if (m_dragImage) m_dragImage->ShowWindow(false);
    if (m_toolbox) m_toolbox->AddToToolbox(m_movedItems);
    // Auto links made on the way to the toolbox are kept. They already ran once in
    // CommitAutoLinks, so Run(1, 0) comes before the action is handed to ExecuteAction, as at the
    // end of EndMoveItems.
    for (CSchematicAction* action : m_pendingActions) {
      action->Run(1, 0);
      ExecuteAction(action);
    }
  } else {
    EndMoveItems();
  }
  EndDragImage();
  m_overToolbox = false;
  for (const CItemHandle& item : m_movedItems)
    if (item.IsModule()) item.Sync().ShowSyncMark();
  m_movedItems.clear();
  m_pendingActions.clear();
  m_dragMode = kIdle;
  m_view.Navigation().EnablePanelRefresh();
}

// Turns the live move into one action. It measures how far the components went, puts them back,
// and lets the action make the move from the original places. A component that went from (10, 5)
// to (14, 5) gives (4, 0), is moved back by (-4, 0), and at zoom 8 the action receives (32, 0).
void CSchematicWnd::EndMoveItems() {
  // Taken out of the member before anything can return, so the next gesture does not find old
  // starting places.
  const std::vector<std::pair<CItemHandle, POINT>> starts = std::move(m_moveStarts);
  m_moveStarts.clear();
  if (RunMode() != 0) return;
  // Inserted components have no earlier place to return to, so they become an add action instead
  // of a move. The selection is set again after the action has run, so that the new components end
  // up selected.
  if (m_movedItemsInserted) {
    std::vector<CItemHandle> items = m_movedItems;
    ExecuteAction(new CSchematicActionAddItems(&m_view, items));
    m_view.ClearSelection();
    for (const CItemHandle& item : m_movedItems) m_view.SetSelected(item, true);
    m_movedItemsInserted = false;
  } else {
    // How far the components went, from the places they had at the press: neither a second
    // press, a pan nor the edges the anchor keeps them from changes that.
    std::vector<CItemHandle> items;
    PointF grid;
    bool uniform = true;
    for (const auto& [item, start] : starts) {
      CInst* inst = item.GetItem();
      if (!inst) continue;
      const PointF went(static_cast<float>(inst->GetX() - start.x), static_cast<float>(inst->GetY() - start.y));
      // The first component that still exists sets the distance and the others are compared with
      // it. The values are differences of whole numbers, so an exact comparison is enough.
      if (items.empty()) grid = went;
      else if (went.X != grid.X || went.Y != grid.Y) uniform = false;
      items.push_back(item);
    }
    // When all went equally far, one call takes them back together. Otherwise, say with one at 4
    // units and another at 3, each returns by its own distance to its own start.
    if (uniform) {
      m_view.Edits().MoveItemsByUnits(items, PointF(-grid.X, -grid.Y));
    } else {
      for (const auto& [item, start] : starts)
        if (CInst* inst = item.GetItem())
          inst->Move(static_cast<float>(start.x - inst->GetX()), static_cast<float>(start.y - inst->GetY()));
    }
    // A press and release without movement leaves no entry in the history.
    if (!items.empty() && (grid.X != 0 || grid.Y != 0)) {
      const float z = m_view.GetZoom();
      // The distance was measured in grid units, while the action takes it multiplied by the zoom.
      ExecuteAction(new CSchematicActionMoveItems(&m_view, items, PointF(grid.X * z, grid.Y * z)));
    }
  }
  // Actions that ran during the move (the auto links) come after the move in the history.
  for (CSchematicAction* action : m_pendingActions) {
    action->Run(1, 0);
    ExecuteAction(action);
  }
}

// --- auto link ---

void CSchematicWnd::SetAutoLinkLines() {
  std::vector<CAutoLinkLine> lines;
  const float z = m_view.GetZoom();
  for (const CLinkRecord& r : m_autoLinkProposals)
    lines.push_back({r.m_from.Connectors().GetConnectorPosition(r.m_outputIndex, z),
                     r.m_to.Connectors().GetConnectorPosition(r.m_inputIndex, z)});
  m_autoLinks = lines;
}

// Replaces the current proposals with those for the component's present place. Direct links to
// nearby connectors come first; only when there are none is the component offered as a splice into
// an existing link.
void CSchematicWnd::StartAutoLink(const CItemHandle& item) {
  if (!m_autoLinkEnabled || RunMode() != 0) return;
  // Stopping the old timer makes the delay count from the latest step, so a component that keeps
  // moving does not complete its links on the way.
  if (m_autoLinkTimer && GetSafeHwnd()) KillTimer(kAutoLinkTimer);
  m_autoLinkTimer = 0;
  // The area of the old lines has to be read before the proposals change, or they would stay on
  // the screen.
  const RectF before = GetAutoLinkRect();
  m_autoLinkOn = true;
  m_autoLinkCount = 6;
  // The timer runs only with automatic completion on, and a delay of zero or less is raised to 1.
  if (m_autoComplete && GetSafeHwnd()) m_autoLinkTimer = SetTimer(kAutoLinkTimer, static_cast<UINT>(std::max(1, m_completeDelay)));
  m_autoLinkProposals = m_view.Edits().ProposeAutoLinks(item, m_autoLinkProximity);
  // Cleared first, so that a link from an earlier splice proposal is not deleted when direct links
  // are committed.
  m_autoLinkReplaced = nullptr;
  if (m_autoLinkProposals.empty()) {
    const CSchematicView::CSpliceProposal splice = m_view.Edits().ProposeSpliceIntoLink(item);
    if (splice.link) {
      // A splice puts two links in place of one. The old link is only remembered here;
      // CommitAutoLinks deletes it before adding the two.
      m_autoLinkReplaced = splice.link;
      m_autoLinkProposals = {splice.into, splice.from};
    }
  }
  SetAutoLinkLines();
  RedrawClientArea(UnionOfAreas(before, GetAutoLinkRect()));
}

void CSchematicWnd::CommitAutoLinks() {
  // The flag, the link and the proposals are copied before StopAutoLink, so the edits below do not
  // depend on what it leaves in the members.
  const bool confirmed = m_autoLinkConfirmed;
  CLink* replaced = m_autoLinkReplaced;
  const std::vector<CLinkRecord> proposals = m_autoLinkProposals;
  StopAutoLink();
  // During a move the edits run at once and wait for the move's end, which puts them into the
  // history after the move itself.
  auto run = [&](CSchematicAction* action) {
    if (confirmed) {
      ExecuteAction(action);
    } else {
      action->Run(0, 0);
      m_pendingActions.push_back(action);
    }
  };
  if (replaced) {
    const float z = m_view.GetZoom();
    // Computed while the link still exists, because its bounds cannot be asked for after the
    // deletion.
    const RectF area = m_view.ViewToClientRect(GrownRectF(CLinkHandle(replaced).GetBounds(z), z));
    // HitTestLink and the hints read through m_hoverLink, so it must let go of the link before the
    // link is deleted.
    if (m_hoverLink == replaced) m_hoverLink = nullptr;
    m_showLinkInfo = false;
    m_linkInfoPhase = 0;
    run(new CSchematicActionDeleteLink(&m_view, CLinkRecord(replaced)));
    RedrawClientArea(area);
  }
  bool made = false;
  for (size_t k = 0; k < proposals.size(); ++k) {
    // Skips a proposal equal to an earlier one: of A, B, A the third is passed over. For the first
    // proposal the searched range is empty, so it is always used.
    if (std::find(proposals.begin(), proposals.begin() + static_cast<std::ptrdiff_t>(k), proposals[k]) !=
        proposals.begin() + static_cast<std::ptrdiff_t>(k))
      continue;
    run(new CSchematicActionAddLink(&m_view, proposals[k], true));
    made = true;
  }
  if (made) {
    m_autoLinkConfirmed = false;
    RedrawSelectionArea(0);
  }
}

// --- a link's bend point ---

void CSchematicWnd::BeginLinkPointDrag(CLink* link, POINT press) {
  if (m_bufferStale) {
    m_bufferStale = false;
    RenderAll();
  }
  ClearSelection();
  Repaint(0);
  m_dragMode = kMovingLinkPoint;
  m_dragLink = link;
  const CLinkHandle handle(link);
  const float z = m_view.GetZoom();
  m_dragLinkPoints = handle.GetBendPoints(z);
  m_dragLinkStraight = handle.IsForcedStraight();
  const PointF view = m_view.ClientToView(ToF(press));
  // A press on an existing bend point takes hold of it; anywhere else on the link a new one is
  // inserted at the press. If the index is still negative after that, DragLinkPoint moves nothing.
  m_dragPointIndex = handle.FindBendPoint(view, z);
  if (m_dragPointIndex < 0) m_dragPointIndex = handle.InsertBendPoint(m_view.ClientToView(SnapDragPoint(press, false)), z);
  DragLinkPoint(press);
}

void CSchematicWnd::DragLinkPoint(POINT point) {
  if (!m_dragLink) return;
  const CLinkHandle handle(m_dragLink);
  const float z = m_view.GetZoom();
  const RectF before = handle.GetBounds(z);
  // Snapping is off, so a bend point may lie between grid positions, but it is still kept inside
  // the window and the schematic.
  if (m_dragPointIndex >= 0) handle.MoveBendPoint(m_dragPointIndex, m_view.ClientToView(SnapDragPoint(point, false)), z);
  // The bounds from before and after the step are joined, since the curve leaves one and enters
  // the other; the margin is one grid unit.
  RedrawClientArea(m_view.ViewToClientRect(GrownRectF(UnionOfAreas(before, handle.GetBounds(z)), z)));
}

// The gesture's state is reset before the actions run, with the link kept in a local. The points
// at the press and the points now go into one action.
void CSchematicWnd::CommitLinkPointDrag() {
  CLink* link = m_dragLink;
  m_dragLink = nullptr;
  m_dragPointIndex = -1;
  m_dragMode = kIdle;
  if (!link) return;
  const CLinkHandle handle(link);
  const std::vector<PointF> now = handle.GetBendPoints(m_view.GetZoom());
  ExecuteAction(new CSchematicActionChangeLinkPoints(&m_view, handle, m_dragLinkPoints, now));
  // Dragging can change the forced-straight state, so a second action records it, but only when it
  // differs from the state at the press.
  if (handle.IsForcedStraight() != m_dragLinkStraight)
    ExecuteAction(new CSchematicActionChangeLinkForcedStraight(&m_view, handle, handle.IsForcedStraight()));
  m_dragLinkPoints.clear();
}

// --- the link clicks ---

CLink* CSchematicWnd::HitTestLink(PointF view) const {
  const float z = m_view.GetZoom();
  if (m_showLinkInfo && m_hoverLink && CLinkHandle(m_hoverLink).HitTest(view, z, kLinkHitTolerance)) return m_hoverLink;
  for (CLink* link : m_view.GetLinks())
    if (CLinkHandle(link).HitTest(view, z, kLinkHitTolerance)) return link;
  return nullptr;
}

// True only when the component owns a multi-line editor and the point is on one of its interface
// elements. An empty component pointer makes the cast null, and the answer is false.
bool CSchematicWnd::IsOnCodeText(const CItemHandle& item, PointF view) const {
  return dynamic_cast<IMultiLineEditorOwner*>(item.GetItem()) && item.Pointer().HitTestGuiElement(view, m_view.GetZoom());
}

// The plain trigger type is ruled out first, so what remains are the other types of the triggered
// data class. Without a link the answer is false.
bool CSchematicWnd::LinkCanBlockTriggers(CLink* link) const {
  if (!link) return false;
  const int type = CLinkHandle(link).GetOutputType();
  return type != ConnectorTypes::Trigger && IsConnectorTypeInClass(type, ConnectorTypes::ClassTriggeredData);
}

void CSchematicWnd::PressLink(CLink* link, UINT flags, POINT point) {
  const bool ctrl = (flags & MK_CONTROL) != 0, shift = (flags & MK_SHIFT) != 0;
  // Ctrl+Shift on a link that cannot block triggers drags a bend point, as a plain press does.
  if (!(ctrl || shift) || (ctrl && shift && !LinkCanBlockTriggers(link))) return BeginLinkPointDrag(link, point);
  // The clicks act on the hovered link (the pressed one, also under a selected component).
  m_hoverLink = link;
  if (ctrl && shift) {
    ToggleHoverLinkTriggers();
  } else if (ctrl) {
    DeleteHoverLink();
  } else {
    OnClearLinkPoints();
    return;
  }
  // The buffer no longer matches the links. The flag makes the gestures that check it call
  // RenderAll before they start.
  m_bufferStale = true;
  Repaint(0);
}

// --- the rubber band ---

void CSchematicWnd::BeginRubberBand(bool shift) {
  if (RunMode() != 0) return;
  if (!shift && !m_view.GetSelection().empty()) {
    ClearSelection();
    Repaint(0);
  }
  RenderAll();
  m_dragMode = kRubberBand;
  m_bandBaseSelection = m_view.GetSelection();
  // The band is held in view coordinates and starts with no size at the press.
  m_bandRect = RectF(m_view.ClientToView(ToF(m_pressPoint)).X, m_view.ClientToView(ToF(m_pressPoint)).Y, 0, 0);
  // Shift held at the press counts for the whole gesture, even if it is released; pressed later,
  // it counts while it is down.
  m_bandShift = shift;
  m_guiCapture = CItemHandle();
}

namespace {

// The selection the band makes: the base selection, then the components inside (a band drawn
// rightwards) or touching (leftwards) toggled against it with Shift, in place of it without.
void SelectByBand(CSchematicView& view, const std::vector<CItemHandle>& base, const RectF& band, bool shift) {
  // Rebuilds the selection from the base on every call instead of changing the last result, so
  // components drop out again when the band shrinks.
  view.ClearSelection();
  for (const CItemHandle& item : base) {
    view.SetSelected(item, true);
    // Dragging hides the mark of each selected module, and the band may now toggle a base module
    // off, so its mark is shown again first.
    if (item.IsModule()) item.Sync().ShowSyncMark();
  }
  if (band.Width >= 0)
    view.SelectInRect(band, shift);
  else
    view.SelectTouchingRect(band, shift);
}

}  // namespace

void CSchematicWnd::DragRubberBand(POINT point) {
  const PointF from = m_view.ClientToView(ToF(m_pressPoint)), to = m_view.ClientToView(ToF(point));
  // The sign of the width is kept on purpose, because SelectByBand reads the direction from it. A
  // press at 100 with the pointer at 60 gives -40, which selects what the band touches.
  m_bandRect = RectF(from.X, from.Y, to.X - from.X, to.Y - from.Y);
  const RectF old = m_view.ViewToClientRect(m_view.GetSelectionRedrawRect(true));
  SelectByBand(m_view, m_bandBaseSelection, m_bandRect, IsKeyDown(VK_SHIFT) || m_bandShift);
  for (const CItemHandle& item : m_view.GetSelection())
    if (item.IsModule()) item.Sync().HideSyncMark();
  RectF area = UnionOfAreas(old, m_view.ViewToClientRect(m_view.GetSelectionRedrawRect(true)));
  // Covers the band as it was at the previous pointer position, so that its old outline is wiped;
  // the next line covers the new one.
  area = UnionOfAreas(area, BoxOf(ToF(m_pressPoint), ToF(m_prevPointerPoint)));
  area = UnionOfAreas(area, BoxOf(ToF(m_pressPoint), ToF(point)));
  RedrawClientArea(area);
}

// Selects once more with the last band, since Shift may have changed after the last pointer move,
// and then gives the selected modules their marks back. Does nothing when no band is being drawn.
void CSchematicWnd::EndRubberBand() {
  if (m_dragMode != kRubberBand) return;
  SelectByBand(m_view, m_bandBaseSelection, m_bandRect, IsKeyDown(VK_SHIFT) || m_bandShift);
  for (const CItemHandle& item : m_view.GetSelection())
    if (item.IsModule()) item.Sync().ShowSyncMark();
  m_bandBaseSelection.clear();
  m_bandRect = RectF();
  m_dragMode = kIdle;
}

// --- resizing ---

void CSchematicWnd::BeginResizeItem() {
  Repaint(0);
  if (m_bufferStale) {
    m_bufferStale = false;
    RenderAll();
  }
  m_dragMode = kResizingItem;
  // Measured at scale 1, so the sizes recorded at the press and at the release can be compared
  // whatever the zoom.
  m_resizeStartRect = m_view.GetSelection().empty() ? RectF() : m_view.GetSelection().front().GetRect(1);
  m_resizeBefore.Take(m_view.GetSelection().empty() ? CItemHandle() : m_view.GetSelection().front());
}

void CSchematicWnd::DragResizeItem(POINT previous, POINT point) {
  if (m_view.GetSelection().empty()) return;
  const CItemHandle& item = m_view.GetSelection().front();
  const RectF r = m_view.ViewToClientRect(item.GetRect(m_view.GetZoom()));
  // The component grows only once the pointer has passed its right (bottom) edge.
  if (point.x > previous.x && static_cast<float>(point.x) < r.GetRight()) point.x = previous.x;
  if (point.y > previous.y && static_cast<float>(point.y) < r.GetBottom()) point.y = previous.y;
  // The size changes by the difference between two snapped points, so small pointer movements
  // within one grid step change nothing.
  const PointF a = SnapDragPoint(previous, true), b = SnapDragPoint(point, true);
  const RectF old = m_view.ViewToClientRect(m_view.GetSelectionRedrawRect(true));
  if (m_view.Edits().ResizeSelectedItem(PointF(b.X - a.X, b.Y - a.Y)))
    RedrawClientArea(UnionOfAreas(old, m_view.ViewToClientRect(m_view.GetSelectionRedrawRect(true))));
}

// The live resizing is already done; the action receives the size at the press, the size now and
// the state saved in m_resizeBefore, which is reset only after that.
void CSchematicWnd::EndResizeItem() {
  m_dragMode = kIdle;
  if (m_view.GetSelection().empty()) return;
  const CItemHandle item = m_view.GetSelection().front();
  const RectF now = item.GetRect(1);
  ExecuteAction(new CSchematicActionResizeItem(&m_view, item, Gdiplus::SizeF(m_resizeStartRect.Width, m_resizeStartRect.Height),
                                               Gdiplus::SizeF(now.Width, now.Height), m_resizeBefore));
  m_resizeBefore = CModulePlace();
  m_view.Navigation().RefreshPanels(1, true);
}

// --- a new or lifted link ---

void CSchematicWnd::BeginNewLink(PointF start, POINT press) {
  if (m_bufferStale) {
    m_bufferStale = false;
    RenderAll();
  }
  HideToolTipAndPaint();
  m_linkStart = start;
  m_linkPressPoint = ToF(press);
  m_linkEnd = m_linkPressPoint;
  ResetSuggestion();
  m_dragMode = kNewLink;
  DragNewLink(press, press);
}

void CSchematicWnd::DragNewLink(POINT previous, POINT point) {
  // Must be read before m_linkEnd changes, or the old line would not be wiped.
  const RectF oldArea = UnionOfAreas(BoxOf(m_linkStart, m_linkEnd), GetSuggestionRect());
  m_linkEnd = ToF(point);
  // Empty space counts as a valid target; only an output connector, or an input that cannot be
  // linked, clears the flag.
  m_linkTargetValid = true;
  const float z = m_view.GetZoom();
  const PointF end = m_view.ClientToView(m_linkEnd);
  CItemHandle item;
  int connector = -1;
  if (m_view.HitTestConnector(end, item, connector)) {
    if (item.Connectors().IsInputIndex(connector)) {
      CItemHandle pressed;
      int pressedConnector = -1;
      // True while the pointer is still on the connector that was pressed; CanLinkPoints is told,
      // since a lifted link may be over its own input.
      const bool same = m_view.HitTestConnector(m_view.ClientToView(m_linkPressPoint), pressed, pressedConnector) &&
                        pressed == item && pressedConnector == connector;
      if (m_view.Edits().CanLinkPoints(m_view.ClientToView(m_linkStart), end, same))
        m_linkEnd = m_view.ViewToClient(item.Connectors().GetConnectorPosition(connector, z));
      else
        m_linkTargetValid = false;
    } else {
      m_linkTargetValid = false;
    }
  }
  RectF area = UnionOfAreas(oldArea, BoxOf(m_linkStart, m_linkEnd));
  area = UnionOfAreas(area, BoxOf(m_linkStart, ToF(previous)));
  area = UnionOfAreas(area, BoxOf(m_linkPressPoint, m_linkEnd));
  // A lifted link's curve may bow beyond the box of its ends.
  CItemHandle pressed;
  int pressedConnector = -1;
  if (m_view.HitTestConnector(m_view.ClientToView(m_linkPressPoint), pressed, pressedConnector) &&
      pressed.Connectors().IsInputIndex(pressedConnector))
    if (CLink* lifted = pressed.Links().GetLastInputLink(pressedConnector))
      area = UnionOfAreas(area, m_view.ViewToClientRect(CLinkHandle(lifted).GetBounds(z)));
  area = UnionOfAreas(area, GetSuggestionRect());
  RedrawClientArea(GrownRectF(area, 2 * z));
}

// The pressed connector decides what happens. From an input, its last link is lifted: dropped on
// nothing it is deleted, on another input it moves there, and on an output nothing changes. From
// an output a new link is made, and only if the release is on an input. A press that hit no
// connector does nothing.
void CSchematicWnd::EndNewLink(POINT press, POINT release) {
  if (RunMode() != 0) return;
  CItemHandle start, end;
  int startConnector = -1, endConnector = -1;
  if (!m_view.HitTestConnector(m_view.ClientToView(ToF(press)), start, startConnector)) return;
  bool hasEnd = m_view.HitTestConnector(m_view.ClientToView(ToF(release)), end, endConnector);
  // On empty space the suggested component is made there, its shown input the link's end.
  if (!hasEnd && m_suggestionImage) {
    endConnector = MakeSuggestion(release, end);
    hasEnd = endConnector >= 0;
  }
  if (start.Connectors().IsInputIndex(startConnector)) {
    if (!hasEnd) {
      if (CLink* lifted = start.Links().GetLastInputLink(startConnector))
        ExecuteAction(new CSchematicActionDeleteLink(&m_view, CLinkRecord(lifted)));
    } else if (end == start && endConnector == startConnector) {
      // Dropping a link back on its own input is an action only when link index 1 is valid for
      // that input; otherwise the release changes nothing.
      if (start.Links().IsValidLinkIndex(startConnector, 1))
        ExecuteAction(new CSchematicActionMoveLink(&m_view, start, startConnector, start, startConnector));
    } else if (end.Connectors().IsInputIndex(endConnector)) {
      ExecuteAction(new CSchematicActionMoveLink(&m_view, start, startConnector, end, endConnector));
    }
    return;
  }
  if (hasEnd && end.Connectors().IsInputIndex(endConnector))
    ExecuteAction(new CSchematicActionAddLink(&m_view, CLinkRecord(start, startConnector, end, endConnector), false));
}

// --- module navigation ---

bool CSchematicWnd::OpenSelectedModule() {
  if (RunMode() != 0) return false;
  const std::vector<CItemHandle>& selection = m_view.GetSelection();
  CItemHandle target;
  if (selection.size() == 1)
    target = selection.front();
  else if (selection.empty())
    target = m_view.Navigation().GetNavigatorModule(1, true);
  if (!target.IsModule() || !m_view.OpenModule(target.AsModule(), true)) return false;
  RefreshAfterNavigation();
  return true;
}

// Returns false when no module is open or the view cannot go up from it, and then the window is
// not refreshed.
bool CSchematicWnd::OpenParentModule() {
  if (RunMode() != 0) return false;
  CInstCustom* open = m_view.GetOpenModule();
  if (!open || !m_view.OpenParentOf(CItemHandle(open), true)) return false;
  RefreshAfterNavigation();
  return true;
}

// --- the gestures' pictures over the schematic ---

void CSchematicWnd::DrawOverlay(Gdiplus::Graphics* g, Overlay overlay) {
  if (!g) return;
  const float z = m_view.GetZoom();
  const PointF scroll = m_view.GetScroll();
  switch (overlay) {
    case Overlay::kRubberBand: DrawSelectionBand(g, m_bandRect); break;
    case Overlay::kPanelRubberBand: DrawSelectionBand(g, m_guiBandRect); break;
    case Overlay::kConnectorInfo: DrawConnectorInfo(g); break;
    case Overlay::kLinkInfo: DrawLinkInfo(g); break;
    case Overlay::kEditMark: DrawEditMark(g); break;
    case Overlay::kAutoLinks: DrawAutoLinkProposal(g); break;
    case Overlay::kNewLink: {
      if (m_suggestionImage) {
        // The suggestion at half its opacity.
        Gdiplus::ColorMatrix half{};
        // Starts from the identity, which leaves colours as they are; then only the alpha factor
        // is halved, so an alpha of 200 becomes 100.
        for (int i = 0; i < 5; ++i) half.m[i][i] = 1;
        half.m[3][3] = 0.5f;
        Gdiplus::ImageAttributes attributes;
        attributes.SetColorMatrix(&half);
        const float w = static_cast<float>(m_suggestionImage->GetWidth()), h = static_cast<float>(m_suggestionImage->GetHeight());
        g->DrawImage(m_suggestionImage.get(), GetSuggestionRect(), 0, 0, w, h, Gdiplus::UnitPixel, &attributes);
      }
      CItemHandle pressed;
      int connector = -1;
      if (m_view.HitTestConnector(m_view.ClientToView(m_linkPressPoint), pressed, connector) &&
          pressed.Connectors().IsInputIndex(connector)) {
        // A lifted link is drawn as itself with its free end at the pointer, and the break leaves
        // out the dashed line meant for a new link.
        if (CLink* lifted = pressed.Links().GetLastInputLink(connector)) {
          const Gdiplus::GraphicsState state = g->Save();
          g->TranslateTransform(-scroll.X, -scroll.Y);
          lifted->Draw(g, z, nullptr, false, m_view.ClientToView(m_linkEnd), 0);
          g->Restore(state);
          break;
        }
      }
      Gdiplus::Pen pen(GetSchematicStyle(StyleIds::ColorLinkDragging).GetColour(),
                       GetSchematicStyle(StyleIds::FloatLinkWidth).GetNumber() * z);
      pen.SetDashStyle(Gdiplus::DashStyleDash);
      g->DrawLine(&pen, m_linkStart, m_linkEnd);
      break;
    }
    case Overlay::kLinkPoints: {
      if (!m_dragLink) break;
      const Gdiplus::GraphicsState state = g->Save();
      g->TranslateTransform(-scroll.X, -scroll.Y);
      m_dragLink->Draw(g, z, nullptr, false, PointF(0, 0), 0);
      Gdiplus::SolidBrush brush(CLinkHandle(m_dragLink).GetAccentColor(1));
      // Half the side of a square, never below a quarter of a grid unit: at zoom 8 that is 2
      // pixels, so a bend point is at least 4 pixels wide.
      const float half = z * std::max(0.25f, GetSchematicStyle(StyleIds::FloatLinkControlPointSize).GetNumber());
      for (const PointF& p : CLinkHandle(m_dragLink).GetBendPoints(z)) g->FillRectangle(&brush, RectF(p.X - half, p.Y - half, 2 * half, 2 * half));
      g->Restore(state);
      break;
    }
    default: break;
  }
}
