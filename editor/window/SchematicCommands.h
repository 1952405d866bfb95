// The schematic window's commands: edits as undoable actions, the undo history, the action bar,
// the commands of its menus and keys on the selection. The window
// (editor/window/SchematicWnd.h) implements it; only the editor (run mode 0) runs commands.
#pragma once

#include <vector>

#include "platform/Window.h"

class CItemHandle;
class CSchematicAction;
class CUndoHistory;

class ISchematicCommands {
 public:
  virtual ~ISchematicCommands() = default;
  // --- edits ---
  // Takes the action: it and its clones for the synchronised copies of its module run as one
  // edit, through the undo history when one is attached, else at once (and are deleted then).
  // A null action only clears the hover and edit items.
  virtual void ExecuteAction(CSchematicAction* action) = 0;
  // The editing environment's history (not owned; null: edits run once and are gone). While one
  // is attached, Ctrl+Z undoes and Ctrl+Y or Ctrl+Shift+Z redoes before the window's own keys.
  virtual void SetUndoHistory(CUndoHistory* history) = 0;
  virtual CUndoHistory* GetUndoHistory() const = 0;
  virtual bool Undo() = 0;
  virtual bool Redo() = 0;
  // Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z while a history is attached; true when the key was one of
  // them. Only in the editor.
  virtual bool HandleUndoKey(UINT vk) = 0;
  // Items leave the schematic (deleted, or taken out by an edit): the window forgets every state
  // that names one of them or an item inside one (capture, sync pick, file drag, hover, rename,
  // hovered and replaced links), the rename edit closes without renaming, and following stops
  // where it shows or started at or below them.
  virtual void ForgetRemovedItems(const std::vector<CItemHandle>& removed) = 0;
  // New items become one edit, selected alone; the toolbox counts the components among them.
  virtual void CommitInsertedItems(std::vector<CItemHandle> items) = 0;
  // --- commands on the selection ---
  // The selection taken out as one edit, the hover forgotten; nothing selected (or only the
  // document's own module) is no edit.
  virtual void DeleteSelection() = 0;
  // The action bar's button at an index of the current bar runs its command; true when the view
  // must be repainted. Only the editor runs commands.
  virtual bool OnActionBarClick(int index) = 0;
  // The selected items into a new module (one edit); nothing without a selection.
  virtual void MakeModuleFromSelection() = 0;
  // With exactly one selected item: a module switches its property panel (the superseded one
  // for "Enable Property"), another component becomes a property; one edit each.
  virtual void TogglePropertyPanelState() = 0;
  virtual void ToggleFrontPanelState() = 0;
  // Tab and Shift+Tab: the next (previous) partner of a followed or selected wireless component,
  // else the next (previous) copy of the selected synchronised module or in-place editor.
  virtual void TabForward() = 0;
  virtual void TabBackward() = 0;
  // The first selected module with a regular panel switches between it and its minimised form.
  virtual void UseRegularPanel() = 0;
  // The one selected module exported as a program, its dialogs beside the window; only when the
  // program template was found at start-up.
  virtual void ExportSelectedModule() = 0;
  // After a question, every synchronised copy forgets its group (Ctrl+Shift+S in the window).
  virtual void ReleaseSynchronisation() = 0;
  // The client area in screen pixels (empty without a window): where dialogs of the window's
  // commands are placed beside.
  virtual RECT GetClientScreenRect() const = 0;
  // --- keys (SchematicWndKeys.cpp) ---
  // Who hears the keys: 0 the editor, 1 the PC keyboard as MIDI input (then the editor), 2 the
  // components of a product.
  virtual int GetKeyboardTarget() const = 0;
  // The editor's own keys; true when the key was used. Only in the editor.
  virtual bool HandleEditorKey(UINT vk, UINT repeat, UINT flags) = 0;
  // The arrow keys move the selection one grid unit, scrolling towards a selection outside the
  // window; an axis that would leave the schematic does not move.
  virtual void NudgeSelection(UINT vk) = 0;
  // Whether the last key-down was used by the window.
  virtual bool WasLastKeyUsed() const = 0;
};
