// CUndoHistory: the undo history the editing environment attaches to a schematic window. Each
// edit is one entry: the action and its clones for the synchronised copies, in the order they ran.
// Undo runs an entry's actions in direction 1, redo in direction 2, phase by phase over the whole
// entry. While an undo or redo runs the history is busy and refuses pushes (an action's own
// notifications cannot push a second edit into it). The saved mark remembers which entry was on
// top when the schematic was last saved, so the window can show whether it is modified.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "editor/actions/Action.h"

class CAutoSaveTracker;

class CUndoHistory {
 public:
  // The tracker (not owned; may be null) hears of every edit.
  explicit CUndoHistory(CAutoSaveTracker* tracker = nullptr) : m_tracker(tracker) {}
  // Deletes every action it holds (their destructors free what is out of the schematic).
  ~CUndoHistory();
  CUndoHistory(const CUndoHistory&) = delete;
  CUndoHistory& operator=(const CUndoHistory&) = delete;

  // Takes the actions and runs them (direction 0); the redo entries are deleted. False, the
  // actions untouched and still the caller's, while busy.
  bool Push(ActionList& list);
  // False when there is nothing to undo (redo) or the history is busy.
  bool Undo();
  bool Redo();
  bool CanUndo() const { return !m_done.empty(); }
  bool CanRedo() const { return !m_redo.empty(); }
  bool IsBusy() const { return m_busy; }
  // The display name of the action on top of the undo (redo) side; empty when there is none.
  CString GetUndoName() const;
  CString GetRedoName() const;
  size_t GetUndoCount() const { return m_done.size(); }

  // The schematic was saved now / whether it differs from the last save.
  void MarkSaved();
  bool IsModified() const;
  // The schematic changed outside the history (a control turned on a panel that the schematic
  // shows): modified until the next save, since no undo goes back to the saved state.
  void MarkChangedOutside();

  // Called after every push, undo and redo (the window tells the main window that it was edited).
  void SetEditedHandler(std::function<void()> handler) { m_onEdited = std::move(handler); }

 private:
  using Entry = std::vector<std::unique_ptr<CSchematicAction>>;
  void RunEntry(Entry& entry, int direction);
  // Deletes the redo entries, newest edit first.
  void DropRedo();
  // Undo (direction 1) or redo (2): runs the last entry of `from` and moves it onto `to`.
  bool Replay(std::vector<Entry>& from, std::vector<Entry>& to, int direction);
  void Edited();
  const CAction* Top() const { return m_done.empty() ? nullptr : m_done.back().front().get(); }

  CAutoSaveTracker* m_tracker;
  std::vector<Entry> m_done;
  std::vector<Entry> m_redo;
  // The first action of the entry on top at the last save (null: an empty undo side); the saved
  // state is out of reach once its entry is deleted, or once the schematic changed outside the
  // history.
  const CAction* m_marker = nullptr;
  bool m_markerLost = false;
  bool m_busy = false;
  std::function<void()> m_onEdited;
};

// One edit: the action and its clones for the synchronised copies of its module (the copies of
// panelFocus for a front-panel item action), through the history when there is one, else run at
// once and deleted. Takes the action.
void ExecuteEdit(CSchematicView& view, CUndoHistory* history, CSchematicAction* action, const CItemHandle& panelFocus);
