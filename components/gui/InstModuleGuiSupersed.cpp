// The older front-panel kinds.
#include "components/gui/InstModuleGuiSupersed.h"

#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "model/Connector.h"

CInstModuleGuiSupersed::CInstModuleGuiSupersed(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position), m_propertyPanel(typeId == TypeIds::ModuleGuiSupersed_400) {
  const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
  if (row && row->presets.panelWidth)
    m_layout = wb::PanelLayout::WithOutline(row->presets.panelWidth, row->presets.panelHeight);
}

bool CInstModuleGuiSupersed::HasFrame() {
  if (m_propertyPanel) return true;
  CConnectorIn* noFrame = GetInput(3);
  return !(noFrame && noFrame->GetBoolean(NewTriggerId()));
}

bool CInstModuleGuiSupersed::PassesMouseMoves() {
  CConnectorIn* input = GetInput(m_propertyPanel ? 3 : 4);
  return input && input->HasLinks() ? input->GetBoolean(NewTriggerId()) : m_mouseMovesDefault;
}

void CInstModuleGuiSupersed::LoadData(CArchive& ar, int fileVersion) { m_layout.Load(ar, fileVersion, m_propertyPanel); }

void CInstModuleGuiSupersed::SaveData(CArchive& ar) { m_layout.Save(ar, HasFrame()); }

void CInstModuleGuiSupersed::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  CConnectorIn* input = GetInput(inIndex);
  if (!input) return;
  if (inIndex == 1) m_layout.view.X = input->GetFloat(triggerId);
  if (inIndex == 2) m_layout.view.Y = input->GetFloat(triggerId);
}

float CInstModuleGuiSupersed::R2L_GetFloat(DWORD, WORD outIndex) {
  if (outIndex == 1) return m_layout.content.Width;
  if (outIndex == 2) return m_layout.content.Height;
  return 0.0f;
}
