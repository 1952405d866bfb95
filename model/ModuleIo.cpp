// What module inputs and outputs share: the creation preset, the record and the label, the
// outer connector, and unregistering and registering with the module.
#include "model/ModuleIo.h"

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIds.h"
#include "model/Connector.h"
#include "model/InstAllIn.h"
#include "model/InstAllOut.h"
#include "model/InstCustom.h"
#include "platform/Archive.h"
#include "platform/Debug.h"

template <ModuleSide S>
CModuleIo<S>::CModuleIo(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(kTypeId, parent, position), m_creationTypeId(static_cast<short>(typeId)) {
  if (typeId == kTypeId) return;
  const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
  if (row && row->presets.connectorType >= 0 && OwnConnector()) {
    OwnConnector()->SetType(row->presets.connectorType);
    m_typeFlags = wb::kIoFixed;
  }
}

template <ModuleSide S>
CModuleIo<S>::~CModuleIo() {
  delete m_heldOuter;
  if (m_parent) m_parent->DetachInner(this);
}

template <ModuleSide S>
typename CModuleIo<S>::Own* CModuleIo<S>::OwnConnector() const {
  if constexpr (kInputSide)
    return GetOutput(0);
  else
    return GetInput(0);
}

template <ModuleSide S>
int CModuleIo<S>::OwnType() const {
  return OwnConnector() ? OwnConnector()->GetType() : ConnectorTypes::Template;
}

template <ModuleSide S>
typename CModuleIo<S>::Outer* CModuleIo<S>::OuterConnector() const {
  if (!m_parent || m_index < 0) return nullptr;
  if constexpr (kInputSide)
    return m_parent->GetInput(m_index);
  else
    return m_parent->GetOutput(m_index);
}

template <ModuleSide S>
bool CModuleIo<S>::HasOwnStream() {
  return wb::IoHasOwnStream(OwnType(), m_typeFlags);
}

template <ModuleSide S>
void CModuleIo<S>::ReportUnattached(const char* text) {
  wb::LogOnce(text, text);
}

template <ModuleSide S>
void CModuleIo<S>::Load(CArchive& ar, int fileVersion) {
  CInst::Load(ar, fileVersion);
  m_typeFlags = wb::IoFlagsAsLoaded(OwnType(), m_typeFlags);
}

template <ModuleSide S>
void CModuleIo<S>::SaveData(CArchive& ar) {
  ar << OwnType() << m_typeFlags << m_longLabel;
}

template <ModuleSide S>
void CModuleIo<S>::SetLabel(const CString& label) {
  wb::SplitIoLabel(label.GetString(), m_label, m_longLabel);
  if (Outer* outside = OuterConnector()) outside->SetLabel(m_label);
}

template <ModuleSide S>
void CModuleIo<S>::Unregister(CInst*) {
  if (m_index < 0 || !m_parent || m_heldOuter) return;
  const int index = m_index;
  m_heldOuter = m_parent->ReleaseInner(this);
  m_index = index;
}

template <ModuleSide S>
void CModuleIo<S>::Register(CInst*) {
  if (m_index < 0 || !m_heldOuter || !m_parent) return;
  Outer* outer = m_heldOuter;
  m_heldOuter = nullptr;
  m_parent->RestoreInner(this, outer, m_index);
}

template class CModuleIo<ModuleSide::Input>;
template class CModuleIo<ModuleSide::Output>;
