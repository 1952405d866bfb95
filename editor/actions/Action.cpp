/*
 * Carries an edit through its phases and finds the modules where it must be repeated.
 * ChooseSyncSource names the source module, AddSyncCopies appends marked clones to a list, and
 * RunActionPhases sends that list through Run, which hands phases 0 to 2 to each action's own
 * methods. The mark set on a clone is what later makes it skip the view and engine refresh in
 * phase 4.
 */
#include "editor/actions/Action.h"

#include <set>

#include "editor/view/SchematicView.h"
#include "editor/window/SchematicWnd.h"
#include "engine/AudioRoad.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "model/ModuleContents.h"

CSchematicAction::CSchematicAction(CSchematicView* view)
    : m_view(view), m_module(view ? CItemHandle(view->GetOpenModule()) : CItemHandle()) {}

namespace {

// The panel that a panel's view input shows it in (what that input delivers), or null.
CInstModuleGui* EnclosingPanel(CInst* panel) {
  CConnectorIn* view = panel ? panel->GetInput(0) : nullptr;
  return view ? view->R2L_GetViewObject(panel->NewTriggerId()) : nullptr;
}

}  // namespace

// The first panel is found once, here; the panels above it are looked up anew in phase 4, so the
// walk follows the links as they then stand.
CSchematicGuiAction::CSchematicGuiAction(CSchematicView* view, CInst* itemPanel)
    : CSchematicAction(view), m_firstPanel(EnclosingPanel(itemPanel)) {}

void CSchematicGuiAction::Run(int direction, int phase) {
  CSchematicAction::Run(direction, phase);
  if (phase != 4) return;
  // Each panel once: views linked in a ring end the walk instead of running it forever.
  std::set<CInstModuleGui*> seen;
  for (CInstModuleGui* panel = m_firstPanel; panel && seen.insert(panel).second; panel = EnclosingPanel(panel))
    panel->FreeCachedImages();
}

CString CSchematicAction::GetName() const { return CString(wb::ActionRowOf(GetKind()).name); }

// An action that keeps this answer, such as CSchematicActionChangeSync, gets no clones from
// AddSyncCopies.
CSchematicAction* CSchematicAction::CloneForSyncCopy(const CItemHandle&, const CItemHandle&) const { return nullptr; }

void CSchematicAction::Run(int direction, int phase) {
  switch (phase) {
    case 0:
      if (direction == 0) Do(direction, phase);
      if (direction == 1) Undo(direction, phase);
      if (direction == 2) Redo(direction, phase);
      // Set after the edit, so Do, Undo and Redo still see the state from before they ran.
      m_applied = direction != 1;
      return;
    case 1:
      Phase1(direction, phase);
      return;
    case 2:
      Phase2(direction, phase);
      return;
    case 4:
      break;
    default:
      return;
  }
  if (SkipRefresh() || !m_view) return;
  CSynth* synth = m_view->GetSynth();
  if (direction == 0) {
    if (!SkipWindowRefresh())
      if (CSchematicWnd* wnd = m_view->GetWindow()) wnd->Gestures().ResetHover();
  } else if (CInstCustom* module = m_module.AsModule()) {
    // Undo and redo show the module in which the edit was made.
    m_view->OpenModule(module, false);
  }
  // SkipWindowRefresh spares only the hover reset: the engine still takes the changes.
  if (synth) AudioRoadOf(*synth).ApplyChanges(NeedsRelink(), false, true);
}

void AddSyncCopies(ActionList& list, const CSchematicAction& action, const CItemHandle& source, const CItemHandle& root) {
  CInstCustom* module = root.AsModule();
  if (!module) return;
  for (CInst* component : module->GetContents()->GetComponents()) {
    const CItemHandle copy(component);
    // Skipping the source here also skips the descent below, so nothing inside it is searched.
    if (!copy.IsModule() || copy == source) continue;
    if (copy.Sync().IsSyncedWith(source)) {
      if (CSchematicAction* clone = action.CloneForSyncCopy(source, copy)) {
        clone->SetSyncCopy(true);
        list.push_back(clone);
      }
    }
    AddSyncCopies(list, action, source, copy);
  }
}

void RunActionPhases(const ActionList& list, int direction) {
  // Two actions A and B run as A0 B0 A1 B1 and so on, in list order for an undo too.
  for (int phase = 0; phase <= 4; ++phase)
    for (CSchematicAction* action : list) action->Run(direction, phase);
}

CItemHandle ChooseSyncSource(const CSchematicAction& action, const CSchematicView& view, const CItemHandle& panelFocus) {
  if (action.GetFamily() == 2) return panelFocus.Sync().GetSyncedModule();
  // With none or several items selected, the choice falls through to the open module.
  if (action.UsesSelectedModule() && view.GetSelection().size() == 1) return view.GetSelection().front();
  return CItemHandle(view.GetOpenModule()).Sync().GetSyncedModule();
}
