// The edits of the hovered link: the commands of the link menu (acting where the menu was opened)
// and the Ctrl and Ctrl+Shift clicks. Each edit is one action through ExecuteAction.
#include "editor/actions/Actions.h"
#include "editor/items/LinkHandle.h"
#include "editor/window/SchematicWnd.h"
#include "model/Link.h"
#include "platform/RunMode.h"

using Gdiplus::PointF;

namespace {

PointF SchematicWndLinkCommandsToF(POINT p) { return PointF(static_cast<float>(p.x), static_cast<float>(p.y)); }

}  // namespace

void CSchematicWnd::SetLinkMenuStates(CMenu& menu) const {
  const CLinkHandle handle(m_hoverLink);
  const bool onPoint = handle.FindBendPoint(m_view.ClientToView(SchematicWndLinkCommandsToF(m_pressPoint)), m_view.GetZoom()) >= 0;
  menu.EnableItem(kCmdAddLinkPoint, !onPoint);
  menu.EnableItem(kCmdRemoveLinkPoint, onPoint);
  menu.EnableItem(kCmdClearLinkPoints, handle.HasBendPoints());
  menu.CheckItem(kCmdToggleLinkStraight, !handle.IsForcedStraight());
  menu.EnableItem(kCmdToggleLinkStraight, handle.HasBendPoints());
  menu.CheckItem(kCmdToggleLinkTriggers, handle.IsBlockingTriggers());
  menu.EnableItem(kCmdToggleLinkTriggers, LinkCanBlockTriggers(m_hoverLink));
}

void CSchematicWnd::OnLinkCommand(UINT id) {
  if (RunMode() != 0) return;
  switch (id) {
    case kCmdAddLinkPoint: OnAddLinkPoint(); break;
    case kCmdToggleLinkStraight: OnToggleLinkStraight(); break;
    case kCmdDeleteLink: OnDeleteLink(); break;
    case kCmdRemoveLinkPoint: OnRemoveLinkPoint(); break;
    case kCmdClearLinkPoints: OnClearLinkPoints(); break;
    case kCmdToggleLinkTriggers: OnToggleLinkTriggers(); break;
    default: break;
  }
}

// After a menu command that changed the link: both pictures are made anew and shown, and the
// navigator and bookmark strips laid out again.
void CSchematicWnd::RefreshAfterLinkCommand() {
  Repaint(0);
  m_view.Navigation().RefreshPanels(1, true);
}

void CSchematicWnd::OnAddLinkPoint() {
  if (!m_hoverLink) return;
  const CLinkHandle handle(m_hoverLink);
  const float z = m_view.GetZoom();
  const PointF at = m_view.ClientToView(SnapDragPoint(m_pressPoint, false));
  const std::vector<PointF> before = handle.GetBendPoints(z);
  // A point that no stretch of the curve passes under adds nothing; the edit is made all the same.
  handle.InsertBendPoint(at, z);
  ExecuteAction(new CSchematicActionChangeLinkPoints(&m_view, handle, before, handle.GetBendPoints(z)));
  RefreshAfterLinkCommand();
}

void CSchematicWnd::OnToggleLinkStraight() {
  const CLinkHandle handle(m_hoverLink);
  if (!handle.HasBendPoints()) return;
  ExecuteAction(new CSchematicActionChangeLinkForcedStraight(&m_view, handle, !handle.IsForcedStraight()));
  RefreshAfterLinkCommand();
}

void CSchematicWnd::OnDeleteLink() {
  DeleteHoverLink();
  RefreshAfterLinkCommand();
}

void CSchematicWnd::OnRemoveLinkPoint() {
  const CLinkHandle handle(m_hoverLink);
  const float z = m_view.GetZoom();
  const int i = handle.FindBendPoint(m_view.ClientToView(SchematicWndLinkCommandsToF(m_pressPoint)), z);
  if (i < 0) return;
  const std::vector<PointF> before = handle.GetBendPoints(z);
  handle.RemoveBendPoint(i);
  ExecuteAction(new CSchematicActionChangeLinkPoints(&m_view, handle, before, handle.GetBendPoints(z)));
  RefreshAfterLinkCommand();
}

void CSchematicWnd::OnClearLinkPoints() {
  const CLinkHandle handle(m_hoverLink);
  if (!handle.HasBendPoints()) return;
  ExecuteAction(new CSchematicActionChangeLinkPoints(&m_view, handle, handle.GetBendPoints(m_view.GetZoom()), {}));
  RefreshAfterLinkCommand();
}

void CSchematicWnd::OnToggleLinkTriggers() {
  if (!LinkCanBlockTriggers(m_hoverLink)) return;
  const CLinkHandle handle(m_hoverLink);
  ExecuteAction(new CSchematicActionChangeLinkBlockingTriggers(&m_view, handle, !handle.IsBlockingTriggers()));
  RefreshAfterLinkCommand();
}

namespace {

// Both ends of the link belong to components.
bool BothEndsOnItems(CLink* link) {
  const CLinkHandle handle(link);
  return link && !handle.GetOutputItem().IsEmpty() && !handle.GetInputItem().IsEmpty();
}

}  // namespace

void CSchematicWnd::DeleteHoverLink() {
  HideLinkInfo();
  if (BothEndsOnItems(m_hoverLink)) {
    CLink* link = m_hoverLink;
    m_hoverLink = nullptr;
    ExecuteAction(new CSchematicActionDeleteLink(&m_view, CLinkRecord(link)));
  }
  m_view.Navigation().RefreshPanels(0, true);
}

void CSchematicWnd::ToggleHoverLinkTriggers() {
  HideLinkInfo();
  if (BothEndsOnItems(m_hoverLink)) {
    const CLinkHandle handle(m_hoverLink);
    ExecuteAction(new CSchematicActionChangeLinkBlockingTriggers(&m_view, handle, !handle.IsBlockingTriggers()));
  }
  m_view.Navigation().RefreshPanels(0, true);
}
