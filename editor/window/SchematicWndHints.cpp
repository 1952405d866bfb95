// The cursor, the tooltip and the two status lines for the pointer's place, decided after every
// move and press: by the gesture under way, else by what lies under the pointer, first match
// first.
#include <cmath>

#include "editor/controls/EditAutoClose.h"
#include "editor/controls/GraphicsControlWnd.h"
#include "editor/items/LinkHandle.h"
#include "editor/window/SchematicWnd.h"
#include "look/GdiplusNames.h"
#include "model/Inst.h"
#include "platform/Resources.h"
#include "platform/RunMode.h"
#include "util/StringUtils.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// The high bit of GetKeyState says that the key is down; the low bit, which only tells its toggle
// state, is masked out.
bool SchematicWndHintsHeld(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

constexpr HCURSOR kLinkPointCursor = 5001, kOverBendPointCursor = 5002, kOverLinkCursor = 5003, kDenyCursor = 5004,
                  kPanningCursor = 5005, kPanReadyCursor = 5006, kNewLinkCursor = 5008, kNoLinkCursor = 5009,
                  kLinkCursor = 5010, kMoveCursor = 5012, kItemTipCursor = 5014, kPanelHandleCursor = 5017,
                  kAddCursor = 5018, kPropertiesCursor = 5020, kStraightenCursor = 5024, kSuggestionCursor = 5025;

const char kFrozenLinkTip[] =
    "Frozen Link\nLinks shown as dotted red lines have been frozen by the software because they form part of an "
    "infinite loop.\nIn most cases you should remove such links from your schematic. If more than one link is frozen "
    "it may be that only the link that feeds back needs to be removed, the others may then unfreeze when the next "
    "message passes through them";

}  // namespace

// Only decides and shows nothing, so RefreshStatusLines can ask again without touching the cursor
// or the tooltip. The result starts as an arrow without texts, and each matching case returns at
// once, so the order of the tests is their priority.
CSchematicWnd::CHints CSchematicWnd::DecideHints(POINT point) const {
  CHints h;
  h.cursor = IDC_ARROW;
  RECT client;
  GetClientRect(&client);
  // The right and bottom edges are outside, as usual for a RECT: in a window 500 wide, x 499 is
  // inside and 500 is not.
  const bool inside = point.x >= client.left && point.x < client.right && point.y >= client.top && point.y < client.bottom;
  const PointF at(static_cast<float>(point.x), static_cast<float>(point.y));
  const PointF view = m_view.ClientToView(at);
  const float z = m_view.GetZoom();
  const bool editing = RunMode() == 0;
  switch (m_dragMode) {
    case kPanning: h.cursor = kPanningCursor; return h;
    case kMovingItems: {
      POINT screen = point;
      ClientToScreen(&screen);
      // Inside the window the move cursor needs the mouse capture, while components being inserted
      // show the add cursor without it. Outside, the test is the one EndMoveByRelease uses for a
      // drop on the toolbox, so the cursor tells in advance whether the drop will be taken.
      if (inside)
        h.cursor = m_movedItemsInserted ? kAddCursor : m_captured ? kMoveCursor : IDC_ARROW;
      else
        h.cursor = !m_movedItemsInserted && IsPointOverToolbox(point) && m_view.AnySelectedIsModule() ? kAddCursor
                                                                                                      : kDenyCursor;
      if (!m_overToolbox && m_autoLinkEnabled)
        h.text = "Auto link by holding connectors opposite each other. Right-click to create the link immediately";
      return h;
    }
    case kNewLink: {
      CItemHandle item;
      int connector = -1;
      // Tested first, so a connector that cannot take the link shows the refusal and not the link
      // cursor. The flag comes from DragNewLink, which has to have run for this pointer position.
      if (!m_linkTargetValid)
        h.cursor = kNoLinkCursor;
      else if (m_view.HitTestConnector(view, item, connector))
        h.cursor = kLinkCursor;
      else
        h.cursor = m_suggestionImage ? kSuggestionCursor : kNewLinkCursor;
      return h;
    }
    case kMovingLinkPoint:
    case kMovingPanelItems: h.cursor = kLinkPointCursor; return h;
    // The text stays empty, which lets AddSelectionStatus report what the band has selected so
    // far.
    case kRubberBand:
    case kPanelRubberBand: return h;
    case kResizingItem: h.cursor = IDC_SIZENWSE; return h;
    // A panel's left or right edge sizes across, its top or bottom edge up and down.
    case kResizingPanel: h.cursor = (m_guiHandleKind & (1 | 4)) ? IDC_SIZEWE : IDC_SIZENS; return h;
    // An item's top-left or bottom-right corner sizes along one diagonal, the other two along the other.
    case kResizingPanelItem: h.cursor = (m_guiItemHandleKind & (1 | 8)) ? IDC_SIZENWSE : IDC_SIZENESW; return h;
    case kPanelUnit:
    case kPanelAlignment: h.cursor = kPanelHandleCursor; return h;
    default: break;
  }
  const bool ctrl = SchematicWndHintsHeld(VK_CONTROL), shift = SchematicWndHintsHeld(VK_SHIFT);
  // Left Alt goes before everything under the pointer, but not before a gesture that is already
  // running.
  if (IsLeftAltHeld()) {
    h.cursor = kPanReadyCursor;
    return h;
  }
  if (m_showLinkInfo && m_hoverLink) {
    const CLinkHandle link(m_hoverLink);
    h.text = "Click and drag to bend the link; CTRL+Click to delete; SHIFT+Click to straighten; CTRL+SHIFT+Click to "
             "toggle triggers";
    if (link.IsFrozen()) {
      h.tip = kFrozenLinkTip;
      // A square of 6 pixels around the pointer: at (100, 50) it runs from (97, 47) to (103, 53).
      h.tipRect = RectF(at.X - 3, at.Y - 3, 6, 6);
    }
    // The cursors follow what PressLink would do. Ctrl+Shift keeps the arrow on a link that can
    // block triggers, and Shift alone shows straightening only if there are bend points. Ctrl
    // alone matches no branch and keeps the arrow. The remaining cases show the bend cursors,
    // including Ctrl+Shift on a link that cannot block triggers.
    if (ctrl && shift && LinkCanBlockTriggers(m_hoverLink))
      h.cursor = IDC_ARROW;
    else if (shift && !ctrl && link.HasBendPoints())
      h.cursor = kStraightenCursor;
    else if (!ctrl || shift)
      h.cursor = link.FindBendPoint(view, z) >= 0 ? kOverBendPointCursor : kOverLinkCursor;
    return h;
  }
  if (m_hoverActionButton != -1) {
    const std::vector<int> kinds = m_view.ActionBar().GetActionBarButtons();
    // The hovered index may be past the end of the list just fetched; it then becomes -1 instead
    // of reading beyond the vector.
    const int kind = m_hoverActionButton < static_cast<int>(kinds.size()) ? kinds[static_cast<size_t>(m_hoverActionButton)] : -1;
    // One resource string carries both status lines: the part before the first line break is the
    // title and the rest is the text.
    SplitAtFirst(wb::LoadStringResource(static_cast<UINT>(GetActionBarButtonHintId(kind))), "\n", h.title, h.text);
    h.tip = GetActionBarButtonName(kind);
    h.tipRect = m_hoverRect;
    return h;
  }
  CItemHandle item;
  // Over empty space the arrow stays and no text is set, so the status lines fall to the
  // selection.
  if (!m_view.HitTestItem(view, item)) return h;
  const RectF itemRect = m_view.ViewToClientRect(item.GetRect(z));
  if (item.HasResizeHandle() && item.Pointer().IsOnResizeHandle(view, z)) {
    h.cursor = IDC_SIZENWSE;
    return h;
  }
  if (item.Pointer().IsOnPanelSwitch(view, z)) {
    h.cursor = kPropertiesCursor;
    const bool shown = item.Panels().HasSupersededGui();
    h.text = shown ? "Click to hide the module properties"
                   : "Click to show the module properties, CTRL + click to pin properties open";
    h.tip = shown ? "Hide Module Properties" : "Show Module Properties";
    const RectF r = item.GetRect(z);
    // The switch's area is two grid units square and starts three units from the right edge and
    // two from the bottom. For a component of 160 by 80 at the origin and zoom 8 it begins at
    // (136, 64) and measures 16 by 16.
    h.tipRect = m_view.ViewToClientRect(RectF(r.X + r.Width - 3 * z, r.Y + r.Height - 2 * z, 2 * z, 2 * z));
    return h;
  }
  // The panel view of a selected component keeps the plain arrow while editing. With RunMode()
  // other than 0, or when the component is not selected, the tests below go on to its interface
  // elements.
  if (editing && item.Pointer().IsInPanelView(view, z) && m_view.IsSelected(item)) return h;
  // The label tests after this block are reached only while editing, with an edit item set and its
  // mark showing; every other situation is settled inside.
  if (!editing || m_editItem.IsEmpty() || !m_showEditMark) {
    if (item.Pointer().HitTestGuiElement(view, z)) {
      // An element without position info keeps the arrow but still ends the search, so the
      // component's own tip does not appear over it.
      if (const CMousePositionInfo* info = item.Pointer().GetMousePositionInfo(view, z)) {
        h.cursor = static_cast<HCURSOR>(GetCursorResourceId(info->m_cursor));
        if (!info->m_hint.IsEmpty()) {
          h.tip = info->m_hint;
          h.tipRect = itemRect;
        }
      }
      return h;
    }
    // Outside editing only interface elements give hints; connectors, moving and component info
    // are left out.
    if (!editing) return h;
    if (m_showConnectorInfo) {
      h.cursor = m_hoverConnector >= 0 ? kLinkCursor : kNoLinkCursor;
      // The pin's name and what it is, over its hot rectangle.
      h.tip = m_hoverConnectorItem.Connectors().GetConnectorHint(m_hoverConnector);
      h.tipRect = m_view.ViewToClientRect(m_hoverConnectorItem.Connectors().GetConnectorHotRect(m_hoverConnector, z));
    } else if (m_captured) {
      h.cursor = kMoveCursor;
    } else {
      h.cursor = kItemTipCursor;
      h.tip = item.GetInfoText();
      h.tipRect = itemRect;
    }
    return h;
  }
  // A label with text offers the text cursor directly, while an empty one does so only with Ctrl
  // held, so that a blank spot does not look editable by itself.
  if (item.Pointer().IsOnLabel(z, view) && (!m_editItem.GetLabel().IsEmpty() || ctrl)) {
    h.cursor = IDC_IBEAM;
    h.text = "Click to set or change the name for the component. You can then tab between name fields";
    return h;
  }
  if (m_view.IsSelected(item)) {
    // Stops at the first connector whose label area holds the pointer. Areas without width are
    // skipped, and so are empty labels unless Ctrl is held.
    for (int i = 0; i < item.Connectors().GetConnectorCount(); ++i) {
      const RectF label = m_view.GetLongLabelRect(item, i);
      if (label.Width <= 0 || !label.Contains(view) || (item.Connectors().GetConnectorLabel(i).IsEmpty() && !ctrl))
        continue;
      h.cursor = IDC_IBEAM;
      h.text = "Click to set or change the name for the connector.";
      break;
    }
  }
  return h;
}

// Applies the decision. The selection status is added before the main window is notified, so the
// hints kept in m_lastHints are the texts really shown; RefreshStatusLines compares against them.
void CSchematicWnd::UpdateCursorAndHints(POINT point) {
  if (!GetSynth()) return;  // nothing shown, nothing to tell
  CHints h = DecideHints(point);
  ::SetCursor(h.cursor);
  AddSelectionStatus(h);
  wb::NotifyMainWindow(GetSafeHwnd(), h.text, h.title, false);
  // A tip needs both a text and an area to belong to; if either is missing, a tooltip left from
  // the previous position is hidden.
  if (h.tip.IsEmpty() || h.tipRect.Width <= 1.1920929e-7f || h.tipRect.Height <= 1.1920929e-7f) {
    m_toolTip.Hide();
  } else {
    const RECT r{static_cast<LONG>(std::lround(h.tipRect.X)), static_cast<LONG>(std::lround(h.tipRect.Y)),
                 static_cast<LONG>(std::lround(h.tipRect.GetRight())), static_cast<LONG>(std::lround(h.tipRect.GetBottom()))};
    m_toolTip.SetTip(h.tip, r);
  }
  m_cursor = GetCursor();
  m_lastHints = h;
  OnHintsShown(h);
}

// For changes that happen without a pointer move, such as a new selection. It decides again for
// the last dispatched point, and only while no gesture runs, since a gesture sets its own hints.
void CSchematicWnd::RefreshStatusLines() {
  if (!GetSynth() || !GetSafeHwnd() || m_dragMode != kIdle) return;
  CHints h = DecideHints(m_lastDispatched);
  AddSelectionStatus(h);
  // Unchanged texts are not sent again.
  if (h.text == m_lastHints.text && h.title == m_lastHints.title) return;
  wb::NotifyMainWindow(GetSafeHwnd(), h.text, h.title, false);
  // The cursor and the tooltip stay as the last move decided them.
  m_lastHints.text = h.text;
  m_lastHints.title = h.title;
  OnHintsShown(m_lastHints);
}

// Fills the status lines only when the pointer's place gave no text. The tip is tried first,
// unless a title is already set, and the selection is described only if that leaves the text
// empty.
void CSchematicWnd::AddSelectionStatus(CHints& h) const {
  if (h.text.IsEmpty()) {
    if (h.title.IsEmpty()) SplitAtFirst(h.tip, "\n", h.title, h.text);
    const std::vector<CItemHandle>& selection = m_view.GetSelection();
    if (h.text.IsEmpty() && !selection.empty()) {
      const float z = m_view.GetZoom();
      char buffer[160];
      if (selection.size() > 1) {
        std::snprintf(buffer, sizeof buffer, "%d Components Selected", static_cast<int>(selection.size()));
        h.text = buffer;
      } else if (const CItemHandle& one = selection.front(); one.IsModule()) {
        if (one.Panels().HasFrontPanel()) {
          // Asked for at scale 1, so the size comes in grid squares and the zoom turns it into
          // pixels: 20 by 10 at zoom 8 reads "160 x 80 pixels (20 x 10 grid squares)".
          const RectF panel = one.Panels().GetGuiRect(1.0f);
          h.title = "1 Module Selected";
          std::snprintf(buffer, sizeof buffer, "%d x %d pixels (%d x %d grid squares)",
                        static_cast<int>(std::lround(panel.Width * z)), static_cast<int>(std::lround(panel.Height * z)),
                        static_cast<int>(std::lround(panel.Width)), static_cast<int>(std::lround(panel.Height)));
          h.text = buffer;
        } else {
          h.text = "1 Module Selected";
        }
      } else if (m_view.Follow().IsFollowingWireless()) {
        int count = 0;
        bool input = false;
        // Index 0 stands for the component the following started from and higher ones for the
        // connected ends, which are of the opposite kind. With input true, index 2 and count 5,
        // the title names a wireless output and the text is "2 of 5". A count of 0 is tested
        // first, since the index then points to no link.
        const int index = m_view.Follow().GetFollowWirelessIndex(&count, &input);
        if (count == 0) {
          h.text = "No wireless links for selected";
        } else if (index == 0) {
          h.text = CString("Source wireless ") + (input ? "input" : "output") + " selected";
        } else {
          h.title = CString("Connected wireless ") + (input ? "output" : "input") + " selected";
          std::snprintf(buffer, sizeof buffer, "%d of %d", index, count);
          h.text = buffer;
        }
      } else {
        h.title = "Selected Component: " + one.GetItem()->GetName();
        h.text = one.GetTypeHelp();
      }
    }
  }
}
