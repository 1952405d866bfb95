// What module inputs and outputs share: the creator and the creation preset, the records and the
// label, the selectable types, the outer connector, and unregistering and registering with the
// module.
#include "model/ModuleIo.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIds.h"
#include "model/Connector.h"
#include "model/InstAllIn.h"
#include "model/InstAllOut.h"
#include "model/InstCustom.h"
#include "platform/Archive.h"
#include "platform/Debug.h"

// Implements both sides of a module's boundary once, with kInputSide choosing at compile time
// which connector is the component's own and which is the parent's. Create constructs the
// component first, so that a preset type is in place before the parent attaches it and settles its
// types. From then on m_index and m_heldOuter carry the state: a held pointer means the outer
// connector is out of the module, and a negative index turns the boundary operations into no-ops.
template <ModuleSide S>
CModuleIo<S>::CModuleIo(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(kTypeId, parent, position), m_creationTypeId(static_cast<short>(typeId)) {
  // The plain id has no preset, so its flags stay 0 and the own connector stays adaptive.
  if (typeId == kTypeId) return;
  const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
  if (row && row->presets.connectorType >= 0 && OwnConnector()) {
    OwnConnector()->SetType(row->presets.connectorType);
    m_typeFlags = wb::kIoFixed;
  }
}

template <ModuleSide S>
CInst* CModuleIo<S>::Create(ComponentTypeId typeId, CInstCustom* parent, Gdiplus::PointF position) {
  auto* component = new Inner(typeId, parent, position);
  if (parent) {
    parent->AttachInner(component, component->OwnType());
    if (typeId != kTypeId) component->UpdateParentTypes();
  }
  return component;
}

template <ModuleSide S>
CModuleIo<S>::~CModuleIo() {
  // Null unless the component is unregistered; a held connector is owned here.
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
void CModuleIo<S>::TakeOverFrom(CModuleIo& other) {
  m_creationTypeId = other.m_creationTypeId;
  m_longLabel = other.m_longLabel;
  m_label = other.m_label;
  m_typeFlags = other.m_typeFlags;
  m_index = other.m_index;
  m_heldOuter = other.m_heldOuter;
  // Ownership moves with the pointer; left in both components, the connector would be deleted
  // twice.
  other.m_heldOuter = nullptr;
  // With -1 the other no longer reaches the outer connector, and its Unregister and Register do
  // nothing.
  other.m_index = -1;
}

template <ModuleSide S>
void CModuleIo<S>::UpdateParentTypes() {
  if (!m_parent || !m_parent->GetParent()) return;
  if constexpr (kInputSide)
    m_parent->UpdateInputTypes();
  else
    m_parent->UpdateOutputTypes();
}

template <ModuleSide S>
wb::ConnectorTypeList CModuleIo<S>::GetInputTypes(int i) {
  if constexpr (kInputSide) return CInst::GetInputTypes(i);
  return i == 0 ? GetSelectableConnectorTypes() : wb::ConnectorTypeList();
}

template <ModuleSide S>
wb::ConnectorTypeList CModuleIo<S>::GetOutputTypes(int i) {
  if constexpr (!kInputSide) return CInst::GetOutputTypes(i);
  return i == 0 ? GetSelectableConnectorTypes() : wb::ConnectorTypeList();
}

template <ModuleSide S>
void CModuleIo<S>::Load(CArchive& ar, int fileVersion) {
  CInst::Load(ar, fileVersion);
  // Needs both the type and the flags, so it has to follow the base load.
  m_typeFlags = wb::IoFlagsAsLoaded(OwnType(), m_typeFlags);
}

template <ModuleSide S>
void CModuleIo<S>::SaveData(CArchive& ar) {
  // LoadData reads these in the same order and widths from version 145 on.
  ar << OwnType() << m_typeFlags << m_longLabel;
}

template <ModuleSide S>
void CModuleIo<S>::LoadData(CArchive& ar, int fileVersion) {
  if (fileVersion >= 145) {
    int type = 0;
    ar >> type >> m_typeFlags >> m_longLabel;
    if (OwnConnector()) OwnConnector()->SetType(MapOldConnectorType(type));
    return;
  }
  // Other ids stored no type here; theirs came from the constructor's preset.
  if (m_creationTypeId == kTypeId) {
    // The variable's width decides how many bytes are read, so it must match the side's old
    // layout.
    std::conditional_t<kInputSide, BYTE, int> type = 0;
    ar >> type;
    if (OwnConnector()) OwnConnector()->SetType(MapOldConnectorType(type));
    if (fileVersion >= 6) {
      ar >> m_typeFlags;
      // Other bits had no meaning yet: a stored 2 becomes 1, not an adaptive stream.
      if (fileVersion < 60 && m_typeFlags != 0) m_typeFlags = wb::kIoFixed;
    }
    if (kInputSide && fileVersion >= 11) ar >> m_longLabel;
  }
  if constexpr (kInputSide) {
    // An empty long label is not swapped, which would leave the component without its label.
    if (fileVersion <= 126 && !m_longLabel.IsEmpty()) std::swap(m_label, m_longLabel);
  } else {
    const char* text = m_label.GetString();
    if (const char* marker = std::strstr(text, "{$ss$}")) {
      // The marker is six characters long: "In{$ss$}Audio" gives the long label "Audio" and the
      // label "In". The long label is taken first because text points into m_label, which the next
      // line replaces.
      m_longLabel = CString(marker + 6);
      m_label = CString(text, static_cast<int>(marker - text));
    }
  }
}

template <ModuleSide S>
void CModuleIo<S>::SetLabel(const CString& label) {
  wb::SplitIoLabel(label.GetString(), m_label, m_longLabel);
  if (Outer* outside = OuterConnector()) outside->SetLabel(m_label);
}

template <ModuleSide S>
void CModuleIo<S>::Unregister(CInst*) {
  // A second call while the connector is already held changes nothing.
  if (m_index < 0 || !m_parent || m_heldOuter) return;
  const int index = m_index;
  m_heldOuter = m_parent->ReleaseInner(this);
  // Set again after the release, because Register needs the old index and refuses a negative one.
  m_index = index;
}

template <ModuleSide S>
void CModuleIo<S>::Register(CInst*) {
  if (m_index < 0 || !m_heldOuter || !m_parent) return;
  Outer* outer = m_heldOuter;
  // Cleared before the connector is handed back, so that the destructor cannot delete one the
  // module has again.
  m_heldOuter = nullptr;
  m_parent->RestoreInner(this, outer, m_index);
}

// The member bodies are only in this source file, so both sides are instantiated here to match the
// header's extern declarations.
template class CModuleIo<ModuleSide::Input>;
template class CModuleIo<ModuleSide::Output>;
