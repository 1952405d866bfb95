// The window's road for edits: every change becomes an action, repeated in the synchronised
// copies of its module, run through the attached undo history or at once.
#include "editor/actions/Actions.h"
#include "editor/actions/UndoHistory.h"
#include "catalogue/TypeIdNames.h"
#include "editor/window/SchematicWnd.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/StateData.h"
#include "platform/RunMode.h"

void CSchematicWnd::ExecuteAction(CSchematicAction* action) {
  m_hoverItem = CItemHandle();
  m_editItem = CItemHandle();
  if (!action) return;
  ExecuteEdit(m_view, m_undoHistory, action, GetPanelEditFocus());
}

bool CSchematicWnd::Undo() {
  if (!m_undoHistory || !m_undoHistory->Undo()) return false;
  Repaint(0);
  return true;
}

bool CSchematicWnd::Redo() {
  if (!m_undoHistory || !m_undoHistory->Redo()) return false;
  Repaint(0);
  return true;
}

bool CSchematicWnd::HandleUndoKey(UINT vk) {
  if (RunMode() != 0) return false;
  if (!m_undoHistory || !(GetKeyState(VK_CONTROL) & 0x8000)) return false;
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if (vk == 'Z' && !shift) return Undo(), true;
  if (vk == 'Y' || (vk == 'Z' && shift)) return Redo(), true;
  return false;
}

void CSchematicWnd::DeleteSelection() {
  if (RunMode() != 0) return;
  std::vector<CItemHandle> items = m_view.GetSelection();
  ExecuteAction(new CSchematicActionDeleteItems(&m_view, items));
  m_linkInfoPhase = 0;
  m_showLinkInfo = false;
  m_hoverLink = nullptr;
  m_hoverConnectorItem = CItemHandle();
  m_hoverConnector = -1;
  m_showConnectorInfo = false;
  m_connectorInfoPhase = 0;
  Repaint(0);
  m_view.RefreshPanels(1, true);
  if (m_toolbox) m_toolbox->RedrawItems();
}

bool CSchematicWnd::PushChangeData(CInst* item, CStateData* data) {
  if (!item || !data || RunMode() != 0) return false;
  ExecuteAction(new CSchematicActionChangeData(&m_view, CItemHandle(item), item->GetData(), data, false));
  Repaint(0);
  m_view.RefreshPanels(0, false);
  return true;
}

bool CSchematicWnd::InsertToolboxItem(const CToolboxItemKey& key) {
  if (RunMode() != 0 || !GetSynth()) return false;
  CInstCustom* open = m_view.GetOpenModule();
  if (!open) return false;
  const int typeId = key.IsModuleFile() ? TypeIds::Custom : key.typeId;
  if (m_view.CanInsertItem(typeId) == 0) return false;
  const float z = m_view.GetZoom();
  const Gdiplus::PointF at(m_view.GetInsertPoint().X * z, m_view.GetInsertPoint().Y * z);
  CItemHandle made;
  if (key.IsModuleFile()) {
    if (!m_toolbox) return false;
    CInst* module = m_toolbox->InstantiateModuleFile(key.location, open, at.X, at.Y, z);
    if (!module) return false;
    made = CItemHandle(module);
    open->RebuildConnectors();
  } else {
    made = m_view.CreateItem(at, key.typeId);
    if (made.IsEmpty()) return false;
  }
  std::vector<CItemHandle> items{made};
  ExecuteAction(new CSchematicActionAddItems(&m_view, items));
  m_view.ClearSelection();
  m_view.SetSelected(made, true);
  Repaint(0);
  if (m_toolbox && !key.IsModuleFile()) m_toolbox->NoteItemUsed(key.typeId);
  return true;
}
