// The window's road for edits: every change becomes an action, repeated in the synchronised
// copies of its module, run through the attached undo history or at once.
#include "editor/actions/Actions.h"
#include "editor/actions/UndoHistory.h"
#include "editor/controls/ConnectorPopup.h"
#include "catalogue/TypeIdNames.h"
#include "editor/window/SchematicWnd.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/StateData.h"
#include "model/MultiLineStateData.h"
#include "model/StateEditNotify.h"
#include "components/generic/InstAllEdit.h"
#include "engine/GlobalEngineMutex.h"
#include "platform/Mutex.h"
#include <memory>
#include "editor/session/EditorSession.h"
#include "editor/session/FollowState.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/Link.h"
#include "platform/RunMode.h"

// Carries each edit of the window as an action into ExecuteEdit, together with the undo history,
// which may be null. Stale hover and edit handles are dropped first, even when the action is null.
// Callers repaint and refresh the navigation panels themselves afterwards, while undo and redo
// share one refresh. In-place edits reported by components and insertions from the toolbox end in
// ExecuteAction too. Since the window keeps handles and pointers to items between events, it also
// has a method to let go of those that are being removed.
void CSchematicWnd::ExecuteAction(CSchematicAction* action) {
  m_hoverItem = CItemHandle();
  m_editItem = CItemHandle();
  if (!action) return;
  ExecuteEdit(m_view, m_undoHistory, action, GetPanelEditFocus());
}

// False without a history or when the history takes no step; the view is refreshed only after a
// step was really taken.
bool CSchematicWnd::Undo() {
  if (!m_undoHistory || !m_undoHistory->Undo()) return false;
  AfterHistoryStep();
  return true;
}

bool CSchematicWnd::Redo() {
  if (!m_undoHistory || !m_undoHistory->Redo()) return false;
  AfterHistoryStep();
  return true;
}

void CSchematicWnd::AfterHistoryStep() {
  // A step back or forward changes the modules as an edit does: the navigator's and bookmarks'
  // thumbnails are drawn again from them, with the view.
  m_view.Navigation().RefreshPanels(1, true);
  Repaint(0);
}

// True means the key was an undo or redo key, even if there was nothing to step to: the comma
// drops the result of Undo or Redo.
bool CSchematicWnd::HandleUndoKey(UINT vk) {
  if (RunMode() != 0) return false;
  if (!m_undoHistory || !(GetKeyState(VK_CONTROL) & 0x8000)) return false;
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if (vk == 'Z' && !shift) return Undo(), true;
  // Ctrl+Y redoes with or without Shift, and Ctrl+Shift+Z does the same.
  if (vk == 'Y' || (vk == 'Z' && shift)) return Redo(), true;
  return false;
}

// Has to run while the removed items still exist, because it follows the parents of the held items
// and the ends of the held links.
void CSchematicWnd::ForgetRemovedItems(const std::vector<CItemHandle>& removed) {
  const auto goneInst = [&](const CInst* item) {
    // Climbs from the item through its parents, so removing a module also counts for everything
    // nested in it. A null item is never gone.
    for (const CInst* m = item; m; m = m->GetParent())
      for (const CItemHandle& r : removed)
        if (r.GetItem() == m) return true;
    return false;
  };
  const auto gone = [&](const CItemHandle& h) { return !h.IsEmpty() && goneInst(h.GetItem()); };
  // A link goes when the owner of either end goes; an end that is not connected is skipped.
  const auto goneLink = [&](const CLink* link) {
    return link && ((link->GetOutput() && goneInst(link->GetOutput()->GetOwner())) ||
                    (link->GetInput() && goneInst(link->GetInput()->GetOwner())));
  };
  if (gone(m_guiCapture)) m_guiCapture = CItemHandle();
  if (gone(m_syncSource)) {
    m_syncSource = CItemHandle();
    // Without its source the pick has nothing to synchronise with, so the window returns to idle.
    if (m_dragMode == kSyncPick) m_dragMode = kIdle;
  }
  if (gone(m_dragOverItem)) {
    m_dragOverItem = CItemHandle();
    m_dragOverAccepted = false;
  }
  if (gone(m_hoverItem)) m_hoverItem = CItemHandle();
  if (gone(m_hoverConnectorItem)) {
    m_hoverConnectorItem = CItemHandle();
    m_hoverConnector = -1;
    m_showConnectorInfo = false;
  }
  if (goneLink(m_hoverLink)) {
    m_hoverLink = nullptr;
    m_showLinkInfo = false;
  }
  if (goneLink(m_autoLinkReplaced)) m_autoLinkReplaced = nullptr;
  if (gone(m_editItem)) {
    // Closed without renaming: the item it names is leaving.
    m_editItem = CItemHandle();
    m_editConnectorIndex = -1;
    m_showEditMark = false;
    // Comes after m_editItem is emptied, so whatever the closing edit sets off finds no item to
    // rename.
    m_renameEdit.DestroyWindow();
  }
  if (CSynth* synth = GetSynth()) {
    // The follow state belongs to the editor session, not to this window. A walk is stopped when
    // either its source or its target goes.
    CFollowState& follow = EditorSessionOf(*synth).GetFollowState();
    if (goneInst(follow.wirelessSource) || goneInst(follow.wirelessTarget)) follow.StopWireless();
    if (goneInst(follow.syncSource) || goneInst(follow.syncTarget)) follow.StopSync();
  }
}

// Any other code returns false with the result untouched. A shown tip needs only a redraw; the two
// edit codes carry a record in lParam.
bool CSchematicWnd::OnNotify(WPARAM code, LPARAM lParam, LRESULT* result) {
  if (code != kNotifyStateEdited && code != kNotifyTextEdited && code != kNotifyTipShown) return false;
  *result = 0;
  if (code == kNotifyTipShown) {
    RenderAll();
    return true;
  }
  auto* record = reinterpret_cast<CStateEditNotify*>(lParam);
  if (!record) return true;
  // The record itself is freed here only for a text edit; for a state edit it stays with the
  // sender.
  std::unique_ptr<CStateEditNotify> owned(code == kNotifyTextEdited ? record : nullptr);
  // Both states are owned here for either code. They are released into an action when there is a
  // change and freed on every other way out.
  std::unique_ptr<CStateData> before(record->oldState), after(record->newState);
  if (!record->component) return true;
  if (code == kNotifyStateEdited) {
    const auto* a = dynamic_cast<const CEditStateData*>(before.get());
    const auto* b = dynamic_cast<const CEditStateData*>(after.get());
    // Only a different text makes an undo step; closing the edit unchanged, or a state of another
    // type, makes none.
    if (a && b && a->m_text != b->m_text)
      ExecuteAction(new CSchematicActionChangeData(&m_view, CItemHandle(record->component), before.release(),
                                                   after.release(), record->relink));
    // The edit asked to move on: the mouse capture is dropped and the next item is followed, or
    // the previous one with Shift held.
    if (record->next) {
      RenderAll();
      m_guiCapture = CItemHandle();
      if (GetKeyState(VK_SHIFT) & 0x8000)
        m_view.Follow().FollowPrevious(CItemHandle(record->component));
      else
        m_view.Follow().FollowNext(CItemHandle(record->component));
    } else {
      Repaint(0);
    }
    m_view.Navigation().RefreshPanels(1, true);
    return true;
  }
  RenderAll();
  const auto* a = dynamic_cast<const CMultiLineStateData*>(before.get());
  const auto* b = dynamic_cast<const CMultiLineStateData*>(after.get());
  // The line flags and the top line count as well, so scrolling alone is enough to make an undo
  // step.
  const bool same = a && b && a->m_text == b->m_text && a->m_lineFlags == b->m_lineFlags && a->m_topLine == b->m_topLine;
  if (a && b && !same) {
    // The engine's lock is held while the action runs and let go at the end of this block, before
    // the repaint.
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    ExecuteAction(new CSchematicActionChangeData(&m_view, CItemHandle(record->component), before.release(), after.release(),
                                                 record->click));
  }
  Repaint(0);
  m_view.Navigation().RefreshPanels(1, true);
  return true;
}

bool CSchematicWnd::IsDocumentModule(const CItemHandle& item) const {
  // The first test matters: with no document module set, a handle whose GetItem() is null would
  // otherwise match.
  return m_documentModule && item.GetItem() == m_documentModule;
}

void CSchematicWnd::DeleteSelection() {
  if (RunMode() != 0) return;
  // A copy, so the document module can be left out of the deletion without touching the view's
  // selection.
  std::vector<CItemHandle> items = m_view.GetSelection();
  std::erase_if(items, [this](const CItemHandle& item) { return IsDocumentModule(item); });
  // Nothing to delete is no edit: the history gets no step and the schematic stays unmodified.
  if (items.empty()) return;
  ExecuteAction(new CSchematicActionDeleteItems(&m_view, items));
  HideInfoPanels();
  Repaint(0);
  m_view.Navigation().RefreshPanels(1, true);
  if (m_toolbox) m_toolbox->RedrawItems();
}

// The item's present state is read here as the old one, so call this before changing the item;
// data is the new state. On false, data was not passed on and is still the caller's.
bool CSchematicWnd::PushChangeData(CInst* item, CStateData* data) {
  if (!item || !data || RunMode() != 0) return false;
  ExecuteAction(new CSchematicActionChangeData(&m_view, CItemHandle(item), item->GetData(), data, false));
  Repaint(0);
  m_view.Navigation().RefreshPanels(0, false);
  return true;
}

// True says only that the command was passed on, not what came of it. The leading :: below is
// needed because this member hides the free function of the same name.
bool CSchematicWnd::ExecuteConnectorCommand(CInst* item, int connector, const CString& command) {
  if (!item || RunMode() != 0) return false;
  ::ExecuteConnectorCommand(this, CItemHandle(item), connector, command);
  return true;
}

bool CSchematicWnd::InsertToolboxItem(const CToolboxItemKey& key) {
  // Inserts in a row without a pointer move stack below the last one; else at the pointer.
  const float z = m_view.GetZoom();
  Gdiplus::PointF at = m_view.ClientToView(
      Gdiplus::PointF(static_cast<float>(m_pointerPoint.x), static_cast<float>(m_pointerPoint.y)));
  // Stacking needs an earlier insertion and exactly one selected item, which is the one
  // InsertToolboxItemAt left selected.
  if (m_insertedOnce && m_view.GetSelection().size() == 1) {
    const Gdiplus::RectF below = m_view.GetSelection().front().GetRect(z);
    const bool module = key.IsModuleFile() || key.typeId == TypeIds::Custom;
    // One zoom unit below the last item and one to the right, or two for modules. With a zoom of
    // 10, an item at X 100 with its bottom at 60 puts a component at 110, 70 and a module at 120,
    // 70.
    at = Gdiplus::PointF(below.X + (module ? 2 * z : z), below.GetBottom() + z);
  }
  if (!InsertToolboxItemAt(key, at)) return false;
  if (m_toolbox) m_toolbox->RedrawItems();
  m_insertedOnce = true;
  return true;
}

// The point is in view coordinates. False means nothing was inserted and no action was run; on
// success the new item is the whole selection.
bool CSchematicWnd::InsertToolboxItemAt(const CToolboxItemKey& key, Gdiplus::PointF at) {
  if (RunMode() != 0 || !GetSynth()) return false;
  CInstCustom* open = m_view.GetOpenModule();
  if (!open) return false;
  // A module file is checked as a custom module, since its key names a file and not a component
  // type.
  const int typeId = key.IsModuleFile() ? TypeIds::Custom : key.typeId;
  // Items made from a file: module files and SDK module libraries.
  const bool fromFile = key.IsModuleFile() || key.location.GetKind() != CModuleFileLocation::kNone;
  if (m_view.Edits().CanInsertItem(typeId) == 0) return false;
  const float z = m_view.GetZoom();
  // A module input or output made here grows the open module's panel for its connector.
  CModulePlace before;
  // Taken before the item is made, as the old place could not be read afterwards; the action
  // receives it along with the items.
  before.Take(CItemHandle(open));
  CItemHandle made;
  if (fromFile) {
    if (!m_toolbox) return false;
    CInst* component = m_toolbox->InstantiateItem(key, open, at.X, at.Y, z);
    if (!component) return false;
    made = CItemHandle(component);
    open->RebuildConnectors();
  } else {
    made = m_view.Edits().CreateItem(at, key.typeId);
    if (made.IsEmpty()) return false;
  }
  std::vector<CItemHandle> items{made};
  RenewSyncIds(items);
  ExecuteAction(new CSchematicActionAddItems(&m_view, items, before));
  m_view.ClearSelection();
  m_view.SetSelected(made, true);
  Repaint(0);
  // The navigator's and bookmarks' pictures of the module show the new component.
  m_view.Navigation().RefreshPanels(1, true);
  // Use is counted by component type, so module files are left out.
  if (m_toolbox && !key.IsModuleFile()) m_toolbox->NoteItemUsed(key.typeId);
  return true;
}
