// The gestures inside the front panel of a selected module whose panel is unlocked for editing
// ("Toggle Edit Panel"): clicks select panel items, drags move or resize them or draw a band,
// the panel's edges resize the panel, the alignment handles flip an item's alignment, Ctrl on
// the coordinates label switches its unit, and a double-click steps into a sub-panel or back
// out. The edit layer answers the hit tests and holds the selection; each gesture changes the
// panel live and ends at the release in one action. The arrow keys nudge the selected items.
#include <algorithm>
#include <cmath>

#include "editor/actions/Actions.h"
#include "editor/items/PanelReferences.h"
#include "editor/window/SchematicWnd.h"
#include "look/DrawingHelpers.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "platform/RunMode.h"
#include "platform/gdiplus/Gdiplus.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

PointF SchematicWndPanelToF(POINT p) { return PointF(static_cast<float>(p.x), static_cast<float>(p.y)); }


}  // namespace

// The tests run left to right and stop at the first that fails, so Panels() is asked only of an
// item that is a module and is selected. The press, the double-click and the arrow keys all go
// through here.
bool CSchematicWnd::IsPanelEditTarget(const CItemHandle& item) const {
  return RunMode() == 0 && item.IsModule() && m_view.IsSelected(item) && item.Panels().HasFrontPanel() &&
         !item.Panels().IsPanelShown();
}

// The module is set first, because the focus that is read back on the last line is then the one
// the layer holds for that module.
void CSchematicWnd::FocusEditLayer(const CItemHandle& module) {
  CGuiEditLayer& layer = GetEditLayer();
  layer.SetModule(module);
  layer.SetFocus(layer.GetFocus());
}

bool CSchematicWnd::IsOnGuiCoordinates(PointF view, float z) const {
  // Measured on a bitmap's graphics, as the label is laid out wherever it is drawn.
  Gdiplus::Bitmap measure(1, 1, Gdiplus::PixelFormat32bppARGB);
  // The bitmap is one pixel in size as nothing is drawn on it; the hit test just needs a Graphics
  // to measure the label with.
  Gdiplus::Graphics g(&measure);
  return m_panelEditLayers.GetLayer().HitCoordinates(view, z, &g);
}

// The mode set here has no case in FrontPanelDrag, so moving the mouse after the click changes
// nothing, and FrontPanelButtonUp puts it back to idle.
void CSchematicWnd::ToggleGuiMeasurementUnit() {
  m_dragMode = kPanelUnit;
  m_panelEditLayers.SetPixels(!m_panelEditLayers.GetPixels());
  RedrawSelectionArea(0);
}

// Callers take this rectangle once before a change and once after it and redraw the union, so that
// the old place of the selection is painted over too.
RectF CSchematicWnd::GetGuiRepaintRect(float z) const {
  return m_panelEditLayers.GetLayer().GetSelectionRepaintRect(m_view.GetScroll(), z);
}

// The redraw goes to the root module, not to the focused one, since a focused sub-panel appears
// inside the root's panel. An area with neither width nor height is skipped, as is a layer with no
// root.
void CSchematicWnd::RedrawOverPanelRoot(const RectF& area) {
  CInst* root = GetEditLayer().GetRoot().GetItem();
  if (!root || (area.Width <= 0 && area.Height <= 0)) return;
  const RectF r = RoundRectF(area);
  RedrawItemRect(root, CPixelRect{static_cast<int>(r.X), static_cast<int>(r.Y), static_cast<int>(r.GetRight()),
                                  static_cast<int>(r.GetBottom())});
}

// --- the press ---

CSchematicWnd::PanelPressStart CSchematicWnd::StartPanelPress(const CItemHandle& item, POINT point, PointF& view) {
  // Shared by the press and the double-click. kNotTarget makes both return false, kTaken means
  // that an alignment handle used up the click, and kGoOn leaves the point in view for further hit
  // tests. The view point is not written on kNotTarget.
  if (!IsPanelEditTarget(item)) return PanelPressStart::kNotTarget;
  FocusEditLayer(item);
  view = m_view.ClientToView(SchematicWndPanelToF(point));
  // The alignment handles are tested before the callers check that the point is on the panel, so a
  // handle that lies outside it can still be clicked.
  if (const int handle = GetEditLayer().HitAlignHandle(view, m_view.GetZoom())) {
    ChangeGuiAlignment(handle);
    return PanelPressStart::kTaken;
  }
  return PanelPressStart::kGoOn;
}

// The tests run by priority: panel edge, coordinates label with Ctrl, corner of the selection,
// item, and at last the empty panel, which starts a band. The first hit fixes m_dragMode, which
// decides what the moves and the release do. False means that the press was not for the panel.
bool CSchematicWnd::FrontPanelButtonDown(const CItemHandle& item, UINT flags, POINT point) {
  PointF view;
  if (const PanelPressStart start = StartPanelPress(item, point, view); start != PanelPressStart::kGoOn)
    return start == PanelPressStart::kTaken;
  const float z = m_view.GetZoom();
  // A layer made just for this test covers the module itself; the window's own layer may have its
  // focus in a sub-panel.
  if (!CGuiEditLayer(item).HitPanel(view, z)) return false;
  CGuiEditLayer& layer = GetEditLayer();
  if (const int edge = layer.HitPanelEdge(view, z)) {
    m_dragMode = kResizingPanel;
    // The start point, edge and rectangle are kept so that each move is worked out from the start
    // of the drag and not from the move before. The saved state is what the release gives back
    // before it runs the action.
    m_panelResizeStart = point;
    m_guiHandleKind = edge;
    m_panelResizeRect = layer.GetFocus().Panels().GetGuiRect(z);
    m_panelResizeBefore.Take(layer.GetFocus());
    return true;
  }
  if ((flags & MK_CONTROL) && IsOnGuiCoordinates(view, z)) {
    ToggleGuiMeasurementUnit();
    return true;
  }
  if (const int corner = layer.HitSelectionCorner(view, z)) {
    m_dragMode = kResizingPanelItem;
    m_guiItemHandleKind = corner;
    // One item is resized, the first of the selection. Its start is kept twice: in panel units,
    // which the result is given in, and in client pixels, which the mouse is compared with.
    m_guiResizeItem = layer.GetSelection().front();
    m_guiItemStartRect = wb::GetPanelRect(m_guiResizeItem);
    m_guiItemStartScreenRect = m_view.ViewToClientRect(layer.GetSelectionScreenRect(z));
    return true;
  }
  if (layer.ClickSelect(view, z)) {
    m_dragMode = kMovingPanelItems;
    m_guiMoveStartRect = m_guiMoveRect = layer.GetSelectionScreenRect(z);
    // The offset keeps the grabbed spot under the pointer. With the selection's left edge at 100
    // and a press at 105 it is 5, and DragGuiItems then measures from the edge plus 5.
    m_guiMoveOffset = PointF(view.X - m_guiMoveRect.X, view.Y - m_guiMoveRect.Y);
    RedrawSelectionArea(0);
    return true;
  }
  // This comes before the selection is copied as the band's base: without Shift the band starts
  // from nothing, with Shift it starts from what was selected.
  if (!(flags & MK_SHIFT)) layer.ClearSelection();
  m_dragMode = kPanelRubberBand;
  m_guiBandStart = point;
  m_guiBandRect = RectF();
  m_guiBandBaseSelection = layer.GetSelection();
  RedrawSelectionArea(0);
  return true;
}

// The mode is set even when nothing is selected, so the press still counts as taken until the
// release.
void CSchematicWnd::ChangeGuiAlignment(int handleKind) {
  m_dragMode = kPanelAlignment;
  CGuiEditLayer& layer = GetEditLayer();
  if (layer.GetSelection().empty()) return;
  const COwnerItemList item = layer.GetSelection().front();
  // The handle's number is also the number of the flag it changes. The flag's present state is
  // read here and its opposite is passed to the action.
  ExecuteAction(new CSchematicGuiActionChangeItemAlignment(&m_view, item, handleKind, !wb::HasPanelFlag(item, handleKind)));
  m_bufferStale = true;
  Repaint(0);
  m_view.Navigation().RefreshPanels(1, true);
}

// --- the double-click ---

bool CSchematicWnd::FrontPanelDoubleClick(const CItemHandle& item, UINT flags, POINT point) {
  PointF view;
  if (const PanelPressStart start = StartPanelPress(item, point, view); start != PanelPressStart::kGoOn)
    return start == PanelPressStart::kTaken;
  const float z = m_view.GetZoom();
  if (!item.Pointer().IsInPanelView(view, z)) return false;
  if ((flags & MK_CONTROL) && IsOnGuiCoordinates(view, z)) {
    ToggleGuiMeasurementUnit();
    return true;
  }
  CGuiEditLayer& layer = GetEditLayer();
  // Kept before the focus changes, as the root is what gets redrawn after stepping in or out.
  const CItemHandle root = layer.GetRoot();
  CItemHandle inner;
  // If the point hits nothing, inner stays empty and the code takes the branch that steps back out
  // of a sub-panel, the same as for an item that is not a module.
  if (layer.SelectOnlyAt(view, z)) inner = layer.GetSingleSelectedItemHandle();
  if (inner.IsModule()) {
    if (flags & MK_SHIFT) {
      // The schematic shows the module that holds the sub-panel's module, selected.
      if (m_view.OpenParentOf(inner.GetParent(), true)) RefreshAfterNavigation();
      return true;
    }
    layer.SetFocus(inner);
    RedrawItem(root.GetItem());
  } else if (layer.GetFocus().GetItem() != root.GetItem()) {
    layer.FocusBack();
    RedrawItem(root.GetItem());
  }
  return true;
}

// --- per move ---

RectF CSchematicWnd::GetPanelResizeRect(POINT point) const {
  RectF r = m_panelResizeRect;
  // Both points are snapped before they are subtracted, so the edge moves by the difference of two
  // snapped positions.
  const PointF now = SnapDragPoint(point, true), start = SnapDragPoint(m_panelResizeStart, true);
  const PointF d(now.X - start.X, now.Y - start.Y);
  // Edges 1 and 2 are left and top: position and size change together so that the opposite edge
  // stays. With X 100 and width 80, a move of 16 on edge 1 gives X 116 and width 64, and the right
  // side stays at 180. Edges 4 and 8 are right and bottom and change the size alone.
  switch (m_guiHandleKind) {
    case 1:
      r.X += d.X;
      r.Width -= d.X;
      break;
    case 2:
      r.Y += d.Y;
      r.Height -= d.Y;
      break;
    case 4: r.Width += d.X; break;
    case 8: r.Height += d.Y; break;
    default: break;
  }
  return r;
}

// Corners 1, 2, 4 and 8 are top left, top right, bottom left and bottom right. The result depends
// on the start rectangles and the pointer alone, so the release can work it out again and get what
// the last move showed at that point.
RectF CSchematicWnd::GetGuiItemResizeRect(POINT point, float z) const {
  float x = m_guiItemStartRect.X, y = m_guiItemStartRect.Y;
  float right = x + m_guiItemStartRect.Width, bottom = y + m_guiItemStartRect.Height;
  const RectF& s = m_guiItemStartScreenRect;
  const PointF q = SnapDragPoint(point, false);
  const int corner = m_guiItemHandleKind;
  if (corner != 1 && corner != 2 && corner != 4 && corner != 8) return m_guiItemStartRect;
  const bool lower = corner == 4 || corner == 8, rightSide = corner == 2 || corner == 8;
  // The pointer's distance from the corner's starting place is turned into whole panel units. At
  // zoom 8, a right edge that started at 200 and a pointer at 221 give 21 / 8 = 2.625, rounded to
  // 3 units.
  const float dy = std::round((q.Y - (lower ? s.Y + s.Height : s.Y)) / z);
  const float dx = std::round((q.X - (rightSide ? s.X + s.Width : s.X)) / z);
  // Each moved side stops one unit short of the opposite one, so the item cannot turn over or
  // shrink to nothing. With x 2 and right 7, a left side dragged by 9 stops at 6, which leaves a
  // width of 1.
  if (lower)
    bottom = std::max(y + 1, bottom + dy);
  else
    y = std::min(bottom - 1, y + dy);
  if (rightSide)
    right = std::max(x + 1, right + dx);
  else
    x = std::min(right - 1, x + dx);
  return RectF(x, y, right - x, bottom - y);
}

void CSchematicWnd::DragGuiItems(UINT flags, POINT point, float z) {
  const bool ctrl = (flags & MK_CONTROL) != 0, snap = (flags & MK_SHIFT) != 0 && !ctrl;
  // Items move by whole panel units, or by eighths of a unit with Ctrl. At zoom 8, a pointer 13
  // pixels away moves them 16, or 13 with Ctrl.
  const float step = ctrl ? z / 8 : z;
  const PointF view = m_view.ClientToView(SchematicWndPanelToF(point));
  float dx = std::round((view.X - (m_guiMoveRect.X + m_guiMoveOffset.X)) / step) * step;
  float dy = std::round((view.Y - (m_guiMoveRect.Y + m_guiMoveOffset.Y)) / step) * step;
  // The corner of the selection's rectangle is what lands on the grid, and the whole selection
  // takes the same offset. At zoom 8 with X 19 and dx 8, 27 / 8 rounds to 3, so the corner goes to
  // 24 and dx becomes 5.
  if (snap) {
    // The items land on whole grid units.
    dx = std::round((m_guiMoveRect.X + dx) / z) * z - m_guiMoveRect.X;
    dy = std::round((m_guiMoveRect.Y + dy) / z) * z - m_guiMoveRect.Y;
  }
  if (dx == 0 && dy == 0) return;
  const RectF before = GetGuiRepaintRect(z);
  // The rectangle advances by just the rounded step, so the rest of the mouse's way is still
  // counted at the next move.
  m_guiMoveRect.X += dx;
  m_guiMoveRect.Y += dy;
  GetEditLayer().MoveSelection(PointF(dx, dy), z);
  const RectF after = GetGuiRepaintRect(z);
  if (!(before == after)) RedrawOverPanelRoot(UnionOfAreas(before, after));
}

void CSchematicWnd::SelectInGuiBand(bool shift, float z) {
  CGuiEditLayer& layer = GetEditLayer();
  // Each move starts again from the base selection; otherwise items that the band has left would
  // stay selected.
  layer.SetSelection(m_guiBandBaseSelection);
  // The width keeps its sign, which tells the direction: a band drawn to the right selects inside
  // it, one drawn to the left selects what it touches. That is why the band is normalized just for
  // drawing areas.
  if (m_guiBandRect.Width >= 0)
    layer.SelectInside(m_guiBandRect, z, shift);
  else
    layer.SelectTouching(m_guiBandRect, z, shift);
}

void CSchematicWnd::DragGuiRubberBand(UINT flags, POINT previous, POINT point, float z) {
  const PointF start = m_view.ClientToView(SchematicWndPanelToF(m_guiBandStart)), now = m_view.ClientToView(SchematicWndPanelToF(point));
  const RectF oldBand = m_view.ViewToClientRect(NormalizeRectF(m_guiBandRect));
  m_guiBandRect = RectF(start.X, start.Y, now.X - start.X, now.Y - start.Y);
  RectF area = UnionRectPoint(UnionOfAreas(oldBand, m_view.ViewToClientRect(NormalizeRectF(m_guiBandRect))), SchematicWndPanelToF(previous));
  // The selection's old repaint area must be read before SelectInGuiBand changes the selection;
  // the new one is added on the last line.
  area = UnionOfAreas(GrownRectF(area, 2), GetGuiRepaintRect(z));
  SelectInGuiBand((flags & MK_SHIFT) != 0, z);
  RedrawOverPanelRoot(UnionOfAreas(area, GetGuiRepaintRect(z)));
}

void CSchematicWnd::FrontPanelDrag(UINT flags, POINT previous, POINT point) {
  const float z = m_view.GetZoom();
  // These changes are made directly on the panel, without an action. Unit and alignment clicks
  // fall to the default, as they are finished at the press.
  switch (m_dragMode) {
    case kResizingPanel:
      GetEditLayer().GetFocus().Panels().SetPanelRect(GetPanelResizeRect(point), z);
      RedrawSelectionArea(0);
      break;
    case kResizingPanelItem: {
      const RectF before = GetGuiRepaintRect(z);
      if (wb::SetPanelRect(m_guiResizeItem, GetGuiItemResizeRect(point, z)))
        RedrawOverPanelRoot(UnionOfAreas(before, GetGuiRepaintRect(z)));
      break;
    }
    case kPanelRubberBand: DragGuiRubberBand(flags, previous, point, z); break;
    case kMovingPanelItems: DragGuiItems(flags, point, z); break;
    default: break;
  }
}

// --- the release ---

void CSchematicWnd::FrontPanelButtonUp(UINT flags, POINT point) {
  const float z = m_view.GetZoom();
  CGuiEditLayer& layer = GetEditLayer();
  // An action run below may itself set m_dragMode, so the mode is remembered and reset at the end
  // just when it is still the same.
  const int mode = m_dragMode;
  switch (mode) {
    case kResizingPanel: {
      // The live change goes back; the action makes it again, undoably, when the edge moved.
      const RectF r = GetPanelResizeRect(point);
      m_panelResizeBefore.Give(layer.GetFocus());
      if (r == m_panelResizeRect)
        RedrawSelectionArea(0);
      else
        ExecuteAction(new CSchematicActionResizeFrontPanel(&m_view, layer.GetFocus(), r));
      break;
    }
    case kResizingPanelItem: {
      const RectF r = GetGuiItemResizeRect(point, z);
      // The live change goes back; the action makes it again, undoably.
      wb::SetPanelRect(m_guiResizeItem, m_guiItemStartRect);
      ExecuteAction(new CSchematicGuiActionResizeItem(&m_view, m_guiResizeItem, r));
      break;
    }
    case kPanelRubberBand:
      SelectInGuiBand((flags & MK_SHIFT) != 0, z);
      m_guiBandBaseSelection.clear();
      m_guiBandRect = RectF();
      break;
    case kMovingPanelItems: {
      const PointF offset(m_guiMoveRect.X - m_guiMoveStartRect.X, m_guiMoveRect.Y - m_guiMoveStartRect.Y);
      if (offset.X == 0 && offset.Y == 0) break;
      // The items go back by the whole way, so the action starts from their first places. A
      // selection taken from X 40 to 64 has an offset of 24 and is moved by -24 here.
      layer.MoveSelection(PointF(-offset.X, -offset.Y), z);
      std::vector<COwnerItemList> items = layer.GetSelection();
      ExecuteAction(new CSchematicGuiActionMoveItems(&m_view, items, offset));
      break;
    }
    default: break;
  }
  if (m_dragMode == mode) m_dragMode = kIdle;
}

// --- the arrow keys ---

bool CSchematicWnd::IsGuiNudgeTarget() {
  CGuiEditLayer& layer = GetEditLayer();
  // The root is tested, as a focused sub-panel's module need not be the one selected in the view.
  return !layer.GetSelection().empty() && IsPanelEditTarget(layer.GetRoot());
}

void CSchematicWnd::NudgeGuiSelection(UINT vk) {
  m_toolTip.Hide();
  CGuiEditLayer& layer = GetEditLayer();
  const float z = m_view.GetZoom();
  const bool ctrl = IsKeyDown(VK_CONTROL), snap = IsKeyDown(VK_SHIFT) && !ctrl;
  const float step = ctrl ? z / 8 : z;
  const float sign = (vk == VK_LEFT || vk == VK_UP) ? -1.0f : 1.0f;
  const bool horizontal = vk == VK_LEFT || vk == VK_RIGHT;
  float d = sign * step;
  // The rectangle is taken at zoom 1, so at is in grid units. From 2.3 the right key goes to
  // floor(3.3) = 3 and the left key to ceil(1.3) = 2; from 3 they go to 4 and 2. The result is
  // multiplied by the zoom for the action.
  if (snap) {
    // To the next whole grid unit that way (a full unit from one).
    const RectF s = layer.GetSelectionScreenRect(1);
    const float at = horizontal ? s.X : s.Y;
    d = (sign < 0 ? std::ceil(at - 1) - at : std::floor(at + 1) - at) * z;
  }
  const PointF offset = horizontal ? PointF(d, 0) : PointF(0, d);
  if (offset.X == 0 && offset.Y == 0) return;
  std::vector<COwnerItemList> items = layer.GetSelection();
  ExecuteAction(new CSchematicGuiActionMoveItems(&m_view, items, offset));
  m_bufferStale = true;
  Repaint(0);
  m_view.Navigation().RefreshPanels(1, true);
}
