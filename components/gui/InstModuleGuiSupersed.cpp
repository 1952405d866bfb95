// The older front-panel kinds.
#include "components/gui/InstModuleGuiSupersed.h"

#include "catalogue/TypeIdNames.h"
#include "model/Connector.h"
#include "model/InstCustom.h"

CInstModuleGuiSupersed::CInstModuleGuiSupersed(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstModuleGui(typeId, parent, position, false) {
  if (m_parent) m_parent->AddPanel(this);
}

bool CInstModuleGuiSupersed::HasFrame() {
  if (m_propertyPanel) return true;
  CConnectorIn* noFrame = GetInput(3);
  // A missing input counts as false, so the frame stays.
  return !(noFrame && noFrame->GetBoolean(NewTriggerId()));
}

bool CInstModuleGuiSupersed::GetInput1Flag() {
  // Kind 400 has no frame input, so its flag sits one input earlier than in kind 16.
  CConnectorIn* input = GetInput(m_propertyPanel ? 3 : 4);
  return input && input->HasLinks() ? input->GetBoolean(NewTriggerId()) : m_input1Default;
}

void CInstModuleGuiSupersed::OnTrigger(DWORD triggerId, WORD inIndex) {
  CConnectorIn* input = GetInput(inIndex);
  if (!input) return;
  if (inIndex == 1) m_layout.view.X = input->GetFloat(triggerId);
  if (inIndex == 2) m_layout.view.Y = input->GetFloat(triggerId);
  if (inIndex == 3 && !m_propertyPanel) {
    const bool value = input->GetBoolean(NewTriggerId());
    // An unchanged value stops here, so the margins are applied and the sizes sent only when the
    // frame appears or goes.
    if (value == m_layout.hideFrame) return;
    m_layout.hideFrame = value;
    ApplyFrameMargins();
  }
}

void CInstModuleGuiSupersed::ApplyFrameMargins() {
  // The base does its work first, so that a receiver pulling the size during the send reads the
  // rectangle as it is afterwards.
  CInstModuleGui::ApplyFrameMargins();
  FireSize();
}

void CInstModuleGuiSupersed::SetContentRect(const Gdiplus::RectF& rect, bool updateFlags) {
  CInstModuleGui::SetContentRect(rect, updateFlags);
  if (updateFlags) FireSize();
}

void CInstModuleGuiSupersed::FireSize() {
  if (!IsEngineReady()) return;
  // Width and height go out as two waves with an id each; R2L_GetFloat reads the live rectangle,
  // so both are current at the first.
  for (int i = 1; i <= 2; ++i)
    if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(NewTriggerId());
}

float CInstModuleGuiSupersed::R2L_GetFloat(DWORD, WORD outIndex) {
  if (outIndex == 1) return m_layout.content.Width;
  if (outIndex == 2) return m_layout.content.Height;
  return 0.0f;
}
