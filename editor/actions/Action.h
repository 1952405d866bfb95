// The editor's actions: every change the schematic window makes to a schematic is one action
// object that can do, undo and redo its edit, knows what must hear of it afterwards, and can make
// a copy of itself for every synchronised copy of the module it was made in.
//
// An action runs in five phases, each for every action of one edit before the next phase starts:
// 0 the structural change, 1 wireless and type notices, 2 re-initialisation, 3 nothing, 4 the
// window and engine refresh (only the first action of an edit refreshes, so the engine is updated
// once). Directions: 0 do, 1 undo, 2 redo.
#pragma once

#include <type_traits>
#include <vector>

#include "editor/actions/ActionTable.h"
#include "editor/items/ItemHandle.h"
#include "platform/CString.h"

class CInst;
class CInstModuleGui;
class CSchematicView;

class CAction {
 public:
  CAction() = default;
  virtual ~CAction() = default;
  CAction(const CAction&) = delete;
  CAction& operator=(const CAction&) = delete;

  virtual int GetFamily() const { return 0; }
  virtual CString GetName() const = 0;
  void SetSuppressRefresh(bool on) { m_refreshSuppressed = on; }
  bool IsRefreshSuppressed() const { return m_refreshSuppressed; }
  // Whether phase 4 is skipped.
  virtual bool SkipRefresh() const { return m_refreshSuppressed; }
  virtual void Run(int direction, int phase) = 0;
  // The edit is in the schematic now (after a do or redo, not after an undo).
  bool IsApplied() const { return m_applied; }

 protected:
  bool m_applied = false;
  bool m_refreshSuppressed = false;
};

class CSchematicAction : public CAction {
 public:
  // The module open in the view (none without a view) is the action's module.
  explicit CSchematicAction(CSchematicView* view);

  // The row of the table of actions that describes this class (CActionOf answers it).
  virtual wb::ActionKind GetKind() const = 0;
  const wb::ActionRow& GetRow() const { return wb::ActionRowOf(GetKind()); }
  int GetFamily() const override { return GetRow().family; }
  CString GetName() const override;
  bool SkipRefresh() const override { return m_refreshSuppressed || m_syncCopy; }
  void Run(int direction, int phase) override;

  // The same edit inside `target`, a module of the source's sync group; null when none can be
  // made.
  virtual CSchematicAction* CloneForSyncCopy(const CItemHandle& source, const CItemHandle& target) const;
  void SetSyncCopy(bool on) { m_syncCopy = on; }
  bool IsSyncCopy() const { return m_syncCopy; }
  bool PropagatesToSyncCopies() const { return GetRow().propagates; }
  // With one item selected, that item is the module whose copies receive clones.
  bool UsesSelectedModule() const { return GetRow().usesSelectedModule; }
  virtual bool SkipWindowRefresh() const { return false; }
  // Phase 4 asks the engine to recompile.
  virtual bool NeedsRelink() const { return false; }
  virtual void Do(int direction, int phase) = 0;
  virtual void Undo(int direction, int phase) = 0;
  // A redo does the edit again, unless the action keeps what its do made.
  virtual void Redo(int direction, int phase) { Do(direction, phase); }
  virtual void Phase1(int direction, int phase) { (void)direction, (void)phase; }
  virtual void Phase2(int direction, int phase) { (void)direction, (void)phase; }

  CSchematicView* GetView() const { return m_view; }
  const CItemHandle& GetModule() const { return m_module; }

 protected:
  // The clone for a synchronised copy, its module found again in `target`.
  template <class Action>
  Action* InCopy(Action* clone, const CItemHandle& source, const CItemHandle& target) const {
    static_cast<CSchematicAction*>(clone)->m_module = RetargetItemHandle(m_module, source, target);
    return clone;
  }

  bool m_syncCopy = false;
  CSchematicView* m_view;
  CItemHandle m_module;
};

// The actions on front-panel items (family 2): their sync source is found from the module whose
// panel is being edited. After phase 4 (a sync copy's too, which skips the refresh), the panel
// that shows the edited item's panel and every panel above it drop their kept pictures, so that
// each is drawn again with the change.
class CSchematicGuiAction : public CSchematicAction {
 public:
  // `itemPanel`: the panel the edit changes (the first one for several); the panel its view input
  // shows it in is the first that is drawn again.
  CSchematicGuiAction(CSchematicView* view, CInst* itemPanel);
  void Run(int direction, int phase) override;

 private:
  CInstModuleGui* m_firstPanel;
};

// The base of the action of one kind: the base its family takes, and the kind.
template <wb::ActionKind Kind>
class CActionOf : public std::conditional_t<wb::ActionRowOf(Kind).family == 2, CSchematicGuiAction, CSchematicAction> {
 public:
  using Base = std::conditional_t<wb::ActionRowOf(Kind).family == 2, CSchematicGuiAction, CSchematicAction>;
  using Base::Base;
  wb::ActionKind GetKind() const final { return Kind; }
};

using ActionList = std::vector<CSchematicAction*>;

// Appends a clone of the action for every module below root (depth first, in contents order)
// synchronised with source; the source's own sub-modules are not searched.
void AddSyncCopies(ActionList& list, const CSchematicAction& action, const CItemHandle& source, const CItemHandle& root);
// Phases 0 to 4, each over the whole list in order.
void RunActionPhases(const ActionList& list, int direction);
// The module whose synchronised copies receive clones of the action (empty when none): the
// selected item for an action that uses it, else the nearest synchronised module at or above the
// open module (for front-panel item actions, at or above the module whose panel is edited).
CItemHandle ChooseSyncSource(const CSchematicAction& action, const CSchematicView& view, const CItemHandle& panelFocus);
