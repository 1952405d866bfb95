#include "editor/actions/UndoHistory.h"

#include "editor/actions/AutoSaveTracker.h"
#include "editor/view/SchematicView.h"
#include "model/InstCustom.h"


CUndoHistory::~CUndoHistory() {
  // Newest first, so that an action that holds items of an older one is gone before them.
  DropRedo();
  while (!m_done.empty()) {
    Entry& entry = m_done.back();
    while (!entry.empty()) entry.pop_back();
    m_done.pop_back();
  }
}

void CUndoHistory::DropRedo() {
  // The entry undone first is the newest edit: an item it holds may lie in a module that an
  // older entry holds (an insert into a module whose own insert was undone after it).
  for (Entry& entry : m_redo)
    while (!entry.empty()) entry.pop_back();
  m_redo.clear();
}

void CUndoHistory::RunEntry(Entry& entry, int direction) {
  ActionList list;
  for (auto& action : entry) list.push_back(action.get());
  RunActionPhases(list, direction);
}

void CUndoHistory::Edited() {
  if (m_onEdited) m_onEdited();
}

bool CUndoHistory::Push(ActionList& list) {
  if (m_busy || list.empty()) return false;
  if (m_tracker) m_tracker->MarkModified();
  Entry entry;
  for (CSchematicAction* action : list) entry.emplace_back(action);
  list.clear();
  for (const Entry& dropped : m_redo)
    if (dropped.front().get() == m_marker) m_markerLost = true;
  DropRedo();
  m_busy = true;
  m_done.push_back(std::move(entry));
  RunEntry(m_done.back(), 0);
  m_busy = false;
  Edited();
  if (m_tracker) m_tracker->Restart(false);
  return true;
}

bool CUndoHistory::Undo() { return Replay(m_done, m_redo, 1); }

bool CUndoHistory::Redo() { return Replay(m_redo, m_done, 2); }

bool CUndoHistory::Replay(std::vector<Entry>& from, std::vector<Entry>& to, int direction) {
  if (m_busy || from.empty()) return false;
  m_busy = true;
  Entry entry = std::move(from.back());
  from.pop_back();
  RunEntry(entry, direction);
  to.push_back(std::move(entry));
  m_busy = false;
  if (m_tracker) m_tracker->MarkModified();
  Edited();
  return true;
}

CString CUndoHistory::GetUndoName() const { return m_done.empty() ? CString() : m_done.back().front()->GetName(); }
CString CUndoHistory::GetRedoName() const { return m_redo.empty() ? CString() : m_redo.back().front()->GetName(); }

void CUndoHistory::MarkSaved() {
  m_marker = Top();
  m_markerLost = false;
  Edited();
}

bool CUndoHistory::IsModified() const { return m_markerLost || Top() != m_marker; }

void CUndoHistory::MarkChangedOutside() {
  if (m_tracker) m_tracker->MarkModified();
  m_markerLost = true;
  Edited();
}

void ExecuteEdit(CSchematicView& view, CUndoHistory* history, CSchematicAction* action, const CItemHandle& panelFocus) {
  if (!action) return;
  ActionList list{action};
  view.Navigation().DisablePanelRefresh();
  CSynth* synth = view.GetSynth();
  if (action->PropagatesToSyncCopies() && synth) {
    const CItemHandle source = ChooseSyncSource(*action, view, panelFocus);
    // The copies are searched from the top of the source's tree: the engine's root module, or the
    // top of a module tree that is edited apart from it (the edit command's).
    CItemHandle top = source;
    while (!top.GetParent().IsEmpty()) top = top.GetParent();
    if (!source.IsEmpty()) AddSyncCopies(list, *action, source, top);
  }
  if (history) {
    // A refused edit is dropped unrun.
    if (!history->Push(list))
      for (CSchematicAction* refused : list) delete refused;
  } else {
    RunActionPhases(list, 0);
    for (CSchematicAction* done : list) delete done;
  }
  view.Navigation().EnablePanelRefresh();
}
