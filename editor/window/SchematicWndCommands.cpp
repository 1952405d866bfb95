// The commands on the selection that the action bar's buttons run: each edit becomes one action
// (so one step of the undo history), and the hover over the bar decides which button a click
// runs.
#include <algorithm>

#include "editor/actions/Actions.h"
#include "editor/window/SchematicToolbox.h"
#include "editor/window/SchematicWnd.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/InstWireless.h"
#include "platform/RunMode.h"
#include "util/Folders.h"

using Gdiplus::RectF;

// Tracks the pointer over the action bar and runs the command of the button a click lands on. The
// hover keeps the button's index and, over the link button, computes the link proposals that a
// later click confirms, so hover and click share the auto-link state. A click looks up the
// button's kind and dispatches to a method that checks the run mode and the selection for itself
// before it hands an action to ExecuteAction. Picking modules to synchronise, stepping along
// wireless connections and exporting a module sit beside these.
void CSchematicWnd::UpdateActionBarHover(POINT point) {
  int index = -1;
  // During a drag mode, or with the left Alt key held, the index stays -1, so a button hovered
  // before is released just as if the pointer had left the bar.
  if (m_dragMode == kIdle && !IsLeftAltHeld())
    index = m_view.ActionBar().HitTestActionBar(
        m_view.ClientToView(Gdiplus::PointF(static_cast<float>(point.x), static_cast<float>(point.y))));
  // Moves within one button end here, so the proposal is computed once on entering the button and
  // nothing is redrawn.
  if (index == m_hoverActionButton) return;
  // Read before the branches below, because the link branch overwrites the proposals.
  const bool proposed = !m_autoLinkProposals.empty();
  if (index == -1) {
    SetHoverActionButton(-1, RectF());
    m_view.ActionBar().SetHoveredActionBarButton(-1);
    if (proposed) StopAutoLink();
    RedrawSelectionArea(0);
    return;
  }
  SetHoverActionButton(index, m_view.ViewToClientRect(m_view.ActionBar().GetActionBarButtonRect(index)));
  m_view.ActionBar().SetHoveredActionBarButton(index);
  if (m_view.ActionBar().GetActionBarButton(index) == kActionLinkSelected) {
    // "Link Selected" shows its proposal while the pointer rests on it; no timer runs.
    if (m_autoLinkTimer && GetSafeHwnd()) KillTimer(kAutoLinkTimer);
    m_autoLinkTimer = 0;
    // The list may come back empty; m_autoLinkOn then stays false and a click on the button does
    // nothing.
    m_autoLinkProposals = m_view.Edits().ProposeLinksForSelection();
    m_autoLinkReplaced = nullptr;
    m_autoLinkOn = !m_autoLinkProposals.empty();
    m_autoLinkCount = 4;
    SetAutoLinkLines();
  } else if (proposed) {
    StopAutoLink();
  }
  RedrawSelectionArea(0);
}

// The index is the button's position in the bar and the kind picks the command. False comes back
// for no button, for a run mode other than 0 and for renaming, even though the rename has begun by
// then.
bool CSchematicWnd::OnActionBarClick(int index) {
  const int kind = m_view.ActionBar().GetActionBarButton(index);
  if (kind == -1) return false;
  // The highlight goes before the command runs. It stays for the two toggles, and while link
  // proposals stand.
  if (kind != kActionToggleShowInParent && kind != kActionToggleEditPanel && m_autoLinkProposals.empty()) {
    SetHoverActionButton(-1, RectF());
    m_view.ActionBar().SetHoveredActionBarButton(-1);
  }
  // Tested after the highlight is cleared, so a click in another run mode still releases the
  // button but runs no command.
  if (RunMode() != 0) return false;
  switch (kind) {
    case kActionDelete:
      DeleteSelection();
      return true;
    case kActionSetName:
      Repaint(0);
      if (m_view.GetSelection().empty()) return false;
      // With several items selected, the first one is renamed. The connector index of -1 says that
      // no connector is meant.
      m_editItem = m_view.GetSelection().front();
      m_editConnectorIndex = -1;
      BeginRename();
      return false;
    case kActionMoveIntoModule:
      OpenSelectedModule();
      return true;
    case kActionMakeModule:
      MakeModuleFromSelection();
      return true;
    case kActionLinkSelected:
      // The proposal the hover shows counts down from 4 and is then made as undoable links.
      if (m_autoLinkProposals.empty()) return true;
      m_autoLinkConfirmed = true;
      m_autoLinkOn = true;
      m_autoLinkCount = 4;
      // Another click starts over: the count is back at 4 and the old timer goes before a new one
      // runs a full period. Without a window handle the timer id is 0.
      if (m_autoLinkTimer && GetSafeHwnd()) KillTimer(kAutoLinkTimer);
      m_autoLinkTimer = GetSafeHwnd() ? SetTimer(kAutoLinkTimer, kAutoLinkPeriod) : 0;
      return true;
    case kActionAddToToolbox:
      if (m_toolbox) m_toolbox->AddToToolbox(m_view.GetSelection());
      return true;
    case kActionEnableProperty:
      TogglePropertyPanelState();
      return true;
    case kActionToggleFrontPanel:
      ToggleFrontPanelState();
      return true;
    case kActionToggleMinimize:
      UseRegularPanel();
      return true;
    case kActionToggleShowInParent: {
      // When any selected panel is shown in the parent, every shown one is hidden; else all are
      // shown: one undoable step.
      auto* action =
          new CSchematicActionChangeShowInParent(&m_view, m_view.GetSelection(), !m_view.ActionBar().AnyShowInParent());
      // An action that would change nothing must not become an undo step. It was never handed to
      // ExecuteAction, so it is deleted here.
      if (action->ChangesAnything())
        ExecuteAction(action);
      else
        delete action;
      RedrawSelectionArea(0);
      return true;
    }
    case kActionToggleEditPanel:
      m_view.ActionBar().ToggleEditPanelLock();
      RedrawSelectionArea(0);
      return true;
    case kActionCreatePlugin:
      m_view.ActionBar().CreatePluginFromSelection();
      return true;
    case kActionCreateStandalone:
      ExportSelectedModule();
      return true;
    case kActionFocusMode:
      // The application's main window shows the module's panel alone.
      if (const HWND main = wb::GetMainWindow()) ::SendMessage(main, WM_COMMAND, kMainCmdFocusMode, 0);
      return true;
    default:
      return true;
  }
}

void CSchematicWnd::MakeModuleFromSelection() {
  const std::vector<CItemHandle>& selection = m_view.GetSelection();
  if (RunMode() != 0 || selection.empty()) return;
  // One document module in the selection blocks the whole command, whereas DeleteSelection leaves
  // that module out and goes on with the rest.
  if (std::any_of(selection.begin(), selection.end(), [this](const CItemHandle& item) { return IsDocumentModule(item); }))
    return;
  ExecuteAction(new CSchematicActionMakeModule(&m_view));
  Repaint(0);
}

void CSchematicWnd::ToggleFrontPanelState() {
  if (RunMode() != 0 || m_view.GetSelection().size() != 1) return;
  const CItemHandle item = m_view.GetSelection().front();
  const int shown = item.Panels().ShowsPropertyPanel() ? 1 : 0;
  // The action gets both the old and the new state: a panel that shows now passes 1 and 0, a
  // hidden one 0 and 1.
  ExecuteAction(new CSchematicActionChangeFrontPanelState(&m_view, item, shown, !shown));
  Repaint(0);
  m_view.Navigation().RefreshPanels(1, true);
}

// Works on exactly one selected item. A module has its old property panel switched on or off; any
// other component goes through the action that makes a property of it.
void CSchematicWnd::TogglePropertyPanelState() {
  if (RunMode() != 0 || m_view.GetSelection().size() != 1) return;
  const CItemHandle item = m_view.GetSelection().front();
  if (item.IsModule()) {
    const int shown = item.Panels().ShowsOldPropertyPanel() ? 1 : 0;
    ExecuteAction(new CSchematicActionChangePropertyPanelState(&m_view, item, shown, !shown));
  } else {
    ExecuteAction(new CSchematicActionMakeProperty(&m_view, item));
  }
  Repaint(0);
  m_view.Navigation().RefreshPanels(1, true);
}

void CSchematicWnd::UseRegularPanel() {
  if (RunMode() != 0 || m_view.GetSelection().empty()) return;
  // Only the first selected item is switched, and one without a regular panel is left alone with
  // no undo step.
  const CItemHandle item = m_view.GetSelection().front();
  if (!item.Panels().HasRegularPanel()) return;
  // Between the regular front panel shown in the schematic and the minimised form: the file
  // keeps which one shows, so it is an undoable edit.
  ExecuteAction(new CSchematicActionToggleMinimize(&m_view, item));
  Repaint(0);
}

// Starts the pick only from the idle mode, so it cannot replace a drag under way. The source is
// kept in m_syncSource until the pick ends; ForgetRemovedItems ends it when the source is removed.
bool CSchematicWnd::BeginSyncPick(const CItemHandle& source) {
  if (RunMode() != 0 || !source.IsModule() || m_dragMode != kIdle) return false;
  m_syncSource = source;
  m_dragMode = kSyncPick;
  return true;
}

// Toggles the one selected module against the source: one already synced with it leaves the group,
// one that can sync with it joins. Anything else changes nothing.
void CSchematicWnd::ApplySyncPick() {
  const std::vector<CItemHandle>& selection = m_view.GetSelection();
  if (RunMode() != 0 || m_syncSource.IsEmpty() || selection.size() != 1 || !selection.front().IsModule()) return;
  const CItemHandle picked = selection.front();
  if (picked == m_syncSource) return;  // the source is in its own group already
  // The action keeps the pick running (it skips the window's refresh, which would end it).
  if (picked.Sync().IsSyncedWith(m_syncSource)) {
    m_view.Navigation().FlashSelection();
    // The sync id 0 takes the picked module out of its group.
    ExecuteAction(new CSchematicActionChangeSync(&m_view, {picked}, 0, true));
  } else if (picked.Sync().CanSyncWith(m_syncSource)) {
    // Must come before GetSyncId below: a source that is in no group yet needs an id of its own to
    // pass on.
    m_syncSource.Sync().EnsureSyncId();
    m_view.Navigation().FlashSelection();
    ExecuteAction(new CSchematicActionChangeSync(&m_view, {picked}, m_syncSource.Sync().GetSyncId(), true));
  }
}

void CSchematicWnd::ExportSelectedModule() {
  if (RunMode() != 0 || !ExecutableTemplatePresent() || m_view.GetSelection().size() != 1) return;
  const CItemHandle item = m_view.GetSelection().front();
  if (item.IsModule()) item.ExportExecutable(GetClientScreenRect());
}

// Converts the two corners separately. A client area of 800 by 600 whose corner lies at 100, 50 on
// the screen gives 100, 50, 900, 650; without a window the rectangle is all zeros.
RECT CSchematicWnd::GetClientScreenRect() const {
  if (!GetSafeHwnd()) return RECT{};
  RECT client{};
  GetClientRect(&client);
  POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
  ClientToScreen(&topLeft);
  ClientToScreen(&bottomRight);
  return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CSchematicWnd::TabStep(bool reverse) {
  if (RunMode() != 0) return;
  const std::vector<CItemHandle>& selection = m_view.GetSelection();
  CItemHandle from;
  if (!m_view.Follow().IsFollowingWireless()) {
    // The wireless walk starts only from a single selected wireless item; any other selection
    // takes the ordinary step to the next or previous item.
    if (selection.size() != 1 || !(selection.front().GetItem()->GetWirelessKind() & wb::kWireless)) {
      reverse ? m_view.Follow().FollowPrevious(CItemHandle()) : m_view.Follow().FollowNext(CItemHandle());
      return;
    }
    from = selection.front();
  }
  // When a wireless walk is already running, from is still empty here, and the walk goes on from
  // its own state instead of from the selection.
  reverse ? m_view.Follow().FollowWirelessPrevious(from) : m_view.Follow().FollowWirelessNext(from);
  Repaint(0);
}
