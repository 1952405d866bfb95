// The right button of the schematic window (the context menus, right-button events for
// interactive elements, the auto links of a move made at once) and the hover state that the next
// click and the menus act on: the connector, the link and the label under the pointer.
#include <algorithm>
#include <cmath>

#include "editor/items/LinkHandle.h"
#include "editor/session/EditorSession.h"
#include "editor/window/SchematicWnd.h"
#include "engine/EditorSessionFace.h"
#include "model/Inst.h"
#include "platform/RunMode.h"
#include "util/Folders.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

PointF SchematicWndMenusToF(POINT p) { return PointF(static_cast<float>(p.x), static_cast<float>(p.y)); }

constexpr int kMenuBackground = 103, kMenuComponent = 104, kMenuLink = 105, kMenuPanelItem = 106;

// A submenu of the background menu takes the items' names in place of its first entry, each as
// a command from `first` on, at most kMaxToolboxMenuItems of them; an empty list leaves it as
// it is.
void FillToolboxSubMenu(CMenu* sub, const std::vector<CString>& names, UINT first) {
  if (!sub || names.empty()) return;
  sub->DeleteItemAt(0);
  const size_t n = std::min(names.size(), static_cast<size_t>(CSchematicWnd::kMaxToolboxMenuItems));
  for (size_t k = 0; k < n; ++k) sub->AppendItem(first + static_cast<UINT>(k), names[k]);
}

}  // namespace

void CSchematicWnd::OnRButtonDown(UINT flags, POINT point) {
  const bool editing = RunMode() == 0;
  // A right press while the left button still holds a gesture opens no menu: the menu would take
  // the release that ends the gesture, which would then stay under way, with every key (Ctrl+Z
  // among them) ignored, until another click.
  const bool leftGesture = (flags & MK_LBUTTON) && m_dragMode != kIdle && m_dragMode != kSyncPick;
  if (m_dragMode == kMovingItems) {
    // A right press during a move makes the proposed auto links at once.
    if (!m_overToolbox && editing) {
      CommitAutoLinks();
      return;
    }
    if (leftGesture) return;
  } else if (m_dragMode == kPanning || m_dragMode == kNewLink || m_dragMode == kResizingItem || leftGesture) {
    return;
  }
  if (!m_guiCapture.IsEmpty()) return;
  m_toolTip.Hide();
  const PointF view = m_view.ClientToView(SchematicWndMenusToF(point));
  const float z = m_view.GetZoom();
  CItemHandle item;
  if (m_view.HitTestItem(view, item)) {
    // A connector that can change its type opens the connector pop-up.
    if (editing && m_dragMode != kSyncPick && OpenConnectorPopupAt(point)) {
      // The pop-up covers the connector: its ring and readout go.
      const RectF shown = GetConnectorInfoRect();
      ShowConnectorInfo(CItemHandle(), -1);
      RedrawClientArea(shown);
      return;
    }
    CInst* element = item.Pointer().HitTestGuiElement(view, z);
    if (element && !(m_dragMode == kSyncPick && editing)) {
      if (m_guiCapture.IsEmpty()) m_guiCapture = item;
      item.Pointer().SendRButtonDown(view, z);
      return;
    }
    // In the unlocked front panel of a selected module the front-panel item menu shows.
    if (editing && m_dragMode != kSyncPick && IsPanelEditTarget(item) && CGuiEditLayer(item).HitPanel(view, z)) {
      FocusEditLayer(item);
      // The group under the point becomes the layer's selection.
      CGuiEditLayer& layer = GetEditLayer();
      const std::vector<COwnerItemList> before = layer.GetSelection();
      layer.SelectGroupAt(view, z);
      const std::vector<COwnerItemList>& after = layer.GetSelection();
      const bool same = before.size() == after.size() &&
                        std::equal(before.begin(), before.end(), after.begin(), [](const COwnerItemList& a, const COwnerItemList& b) {
                          return a.owner == b.owner && a.transforms == b.transforms;
                        });
      if (!same) RedrawSelectionArea(0);
      CMenu menu;
      if (!LoadContextMenu(kMenuPanelItem, menu)) return;
      if (const UINT chosen = static_cast<UINT>(TrackContextMenu(point, menu))) OnContextMenuCommand(chosen);
      return;
    }
    if (!editing) return ForwardRightPress(flags, point);
    if (!item.Pointer().IsOnLabel(z, view)) {
      if (flags & MK_SHIFT) {
        m_view.SetSelected(item, !m_view.IsSelected(item));
      } else if (!m_view.IsSelected(item)) {
        m_view.ClearSelection();
        m_view.SetSelected(item, true);
      }
    }
    Repaint(0);
    m_pointerPoint = point;
    CMenu menu;
    if (!LoadContextMenu(kMenuComponent, menu)) return;
    if (!ExecutableTemplatePresent()) menu.RemoveItem(kCmdCreateStandalone);
    if (const UINT chosen = static_cast<UINT>(TrackContextMenu(point, menu))) OnContextMenuCommand(chosen);
    return;
  }
  if (!editing) return ForwardRightPress(flags, point);
  if (m_showLinkInfo && m_hoverLink && m_dragMode != kSyncPick) {
    // The link menu, whose commands this window handles itself.
    CLink* link = m_hoverLink;
    CMenu menu;
    if (!LoadContextMenu(kMenuLink, menu)) return;
    HideLinkInfo();
    // The commands act where the menu was opened.
    m_pressPoint = point;
    SetLinkMenuStates(menu);
    m_hoverLink = link;
    if (const UINT chosen = static_cast<UINT>(TrackContextMenu(point, menu))) SendMessage(WM_COMMAND, chosen, 0);
    return;
  }
  CMenu menu;
  if (!LoadContextMenu(kMenuBackground, menu)) return;
  if (m_toolbox) {
    // Its first two submenus list the toolbox's favourite and recently used items.
    FillToolboxSubMenu(menu.GetSubMenu(0), m_toolbox->GetMenuItemNames(false), kCmdFirstFavourite);
    FillToolboxSubMenu(menu.GetSubMenu(1), m_toolbox->GetMenuItemNames(true), kCmdFirstRecent);
  }
  m_view.Edits().SetInsertPointAt(SchematicWndMenusToF(point));
  if (const UINT chosen = static_cast<UINT>(TrackContextMenu(point, menu))) OnContextMenuCommand(chosen);
}

void CSchematicWnd::ForwardRightPress(UINT flags, POINT point) {
  // An exported executable's frame hears the right presses that no component took.
  if (RunMode() != 1 || !m_guiCapture.IsEmpty()) return;
  CWnd* parent = GetParentWnd();
  if (!parent) return;
  POINT at = point;
  ClientToScreen(&at);
  parent->ScreenToClient(&at);
  parent->SendMessage(WM_RBUTTONDOWN, flags, MAKELPARAM(at.x, at.y));
}

void CSchematicWnd::OnRButtonUp(UINT flags, POINT point) {
  if (CSynth* synth = GetSynth()) EditorSessionOf(*synth).ReleaseMouseCaptures();
  if (!m_guiCapture.IsEmpty()) {
    const CItemHandle captured = m_guiCapture;
    captured.Pointer().SendRButtonUp(m_view.ClientToView(SchematicWndMenusToF(point)), m_view.GetZoom());
    m_guiCapture = CItemHandle();
  }
  DispatchMouseMove(point, flags);
}

void CSchematicWnd::OnRButtonDblClk(UINT flags, POINT point) {
  const PointF view = m_view.ClientToView(SchematicWndMenusToF(point));
  const float z = m_view.GetZoom();
  CItemHandle item;
  const bool onItem = m_view.HitTestItem(view, item);
  if (onItem && m_dragMode == kIdle && !m_showLinkInfo && item.Pointer().HitTestGuiElement(view, z)) {
    if (m_guiCapture.IsEmpty()) m_guiCapture = item;
    item.Pointer().SendRButtonDown(view, z);
    item.Pointer().SendRButtonDblClk(view, z);
    return;
  }
  if (!onItem && RunMode() == 0 && OpenParentModule()) return;
  // The double-click stands for the second press: the press handling runs once for it (its
  // menu shows once).
  if (RunMode() == 0) OnRButtonDown(flags, point);
}

// --- hover ---

void CSchematicWnd::UpdateConnectorHover(POINT point) {
  const RectF before = GetConnectorInfoRect();
  CItemHandle item;
  int connector = -1;
  // While a pop-up holds the window disabled, it covers the pointer: no connector is hovered.
  if ((m_dragMode == kIdle || m_dragMode == kNewLink) && !IsLeftAltHeld() && m_hoverActionButton == -1 && IsWindowEnabled()) {
    const PointF view = m_view.ClientToView(SchematicWndMenusToF(point));
    const float z = m_view.GetZoom();
    // In the unlocked front panel of a selected module no connector is hovered.
    if (m_view.HitTestItem(view, item) && !item.Pointer().IsOnResizeHandle(view, z) &&
        !(IsPanelEditTarget(item) && CGuiEditLayer(item).HitPanel(view, z)))
      connector = item.Connectors().HitTestConnector(view, z);
  }
  if (connector >= 0) {
    if (!m_showConnectorInfo || !(m_hoverConnectorItem == item) || m_hoverConnector != connector) {
      ShowConnectorInfo(item, connector);
      m_connectorInfoPhase = 0;
    }
    // Idle, any connector can start a link (an input lifts its last one); during a new link only
    // an input that takes it shows the ring.
    const float z = m_view.GetZoom();
    m_hoverConnectorLinkable =
        m_dragMode == kIdle ||
        (item.Connectors().IsInputIndex(connector) &&
         m_view.Edits().CanLinkPoints(m_view.ClientToView(m_linkStart),
                                      item.Connectors().GetConnectorPosition(connector, z), false));
  } else if (m_showConnectorInfo) {
    ShowConnectorInfo(CItemHandle(), -1);
  } else {
    return;
  }
  RedrawClientArea(UnionOfAreas(before, GetConnectorInfoRect()));
}

void CSchematicWnd::UpdateLinkHover(POINT point) {
  CLink* candidate = nullptr;
  if (m_dragMode == kIdle && !IsLeftAltHeld() && m_hoverActionButton == -1 && !m_showConnectorInfo) {
    const PointF view = m_view.ClientToView(SchematicWndMenusToF(point));
    const float z = m_view.GetZoom();
    CItemHandle item;
    const bool overItem = m_view.HitTestItem(view, item);
    if (!(overItem && (m_view.IsSelected(item) || item.Pointer().IsOnResizeHandle(view, z) || IsOnCodeText(item, view))))
      candidate = HitTestLink(view);
  }
  const RectF before = GetHoverLinkRect();
  if (candidate) {
    // The readout stands beside the link's point nearest the pointer, ahead along the link.
    PointF nearest, normal;
    CLinkHandle(candidate).DistanceTo(m_view.ClientToView(SchematicWndMenusToF(point)), m_view.GetZoom(), &nearest, &normal);
    const PointF direction(-normal.Y, normal.X);
    const bool moved = nearest.X != m_hoverLinkPoint.X || nearest.Y != m_hoverLinkPoint.Y;
    m_hoverLinkPoint = nearest;
    m_hoverLinkDirection = direction;
    if (candidate == (m_showLinkInfo ? m_hoverLink : nullptr)) {
      if (moved && m_linkInfoPhase > 0.3f) RedrawClientArea(UnionOfAreas(before, GetHoverLinkRect()));
      return;
    }
  } else if (!m_showLinkInfo || !m_hoverLink) {
    return;
  }
  ShowLinkInfo(candidate);
  m_linkInfoPhase = 0;
  RedrawClientArea(UnionOfAreas(before, GetHoverLinkRect()));
}

void CSchematicWnd::UpdateLabelHover(POINT point) {
  CItemHandle target;
  int connector = -1;
  if (m_dragMode == kIdle && !IsLeftAltHeld() && m_hoverActionButton == -1 && !m_showConnectorInfo) {
    const PointF view = m_view.ClientToView(SchematicWndMenusToF(point));
    const float z = m_view.GetZoom();
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    CItemHandle item;
    if (m_view.HitTestItem(view, item, ctrl)) {
      if (item.Pointer().IsOnLabel(z, view) && (!item.GetLabel().IsEmpty() || ctrl))
        target = item;
      else if ((connector = m_view.HitTestRenameConnector(item, view, ctrl)) >= 0)
        target = item;
    }
  }
  if (target.IsEmpty() && !m_showEditMark) return;
  if (!target.IsEmpty() && m_showEditMark && m_editItem == target && m_editConnectorIndex == connector) return;
  if (m_showEditMark) RedrawEditMark();
  SetEditMark(target, connector, !target.IsEmpty());
  if (m_showEditMark) RedrawEditMark();
}
