// The module input: creation for its ids, its type record, labels, type adaptation and the
// stream-kind negotiation, unregistering and registering with its module.
#include "model/InstAllIn.h"

#include "catalogue/ConnectorTypes.h"
#include "catalogue/PrimitiveSymbol.h"
#include "model/InstCustom.h"
#include "model/ModuleIoTypes.h"
#include "platform/Archive.h"
#include "platform/Debug.h"
#include "platform/Resources.h"

using namespace ConnectorTypes;

CInstAllIn::CInstAllIn(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(138, parent, position), m_creationTypeId(static_cast<short>(typeId)) {
  if (typeId != 138) {
    const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
    if (row && row->presets.connectorType >= 0 && GetOutput(0)) {
      GetOutput(0)->SetType(row->presets.connectorType);
      m_typeFlags = wb::kIoFixed;
    }
  }
}

CInstAllIn::~CInstAllIn() {
  delete m_heldOuter;
  if (m_parent) m_parent->DetachInnerInput(this);
}

CInst* CInstAllIn::Create(ComponentTypeId typeId, CInstCustom* parent, Gdiplus::PointF position) {
  auto* component = new CInstAllIn(typeId, parent, position);
  if (parent) {
    parent->AttachInnerInput(component, component->OwnType());
    if (typeId != 138 && parent->GetParent()) parent->UpdateInputTypes();
  }
  return component;
}

CString CInstAllIn::GetName() { return wb::LoadStringResource(20111); }
CString CInstAllIn::GetDescription() { return wb::LoadStringResource(20110); }

int CInstAllIn::OwnType() const { return GetOutput(0) ? GetOutput(0)->GetType() : Template; }

CConnectorIn* CInstAllIn::OuterInput() const {
  return m_parent && m_inIndex >= 0 ? m_parent->GetInput(m_inIndex) : nullptr;
}

bool CInstAllIn::HasOwnStream() { return wb::IoHasOwnStream(OwnType(), m_typeFlags); }

void CInstAllIn::ReportUnattached(const char* text) { wb::LogOnce(text, text); }

// --- record: i32 connector type, u8 type flags, the long label (older files below) ---

void CInstAllIn::LoadData(CArchive& ar, int fileVersion) {
  if (fileVersion >= 145) {
    int type = 0;
    ar >> type >> m_typeFlags >> m_longLabel;
    if (GetOutput(0)) GetOutput(0)->SetType(MapOldConnectorType(type));
    return;
  }
  if (m_creationTypeId == 138) {
    BYTE type = 0;
    ar >> type;
    if (GetOutput(0)) GetOutput(0)->SetType(MapOldConnectorType(type));
    if (fileVersion >= 6) {
      ar >> m_typeFlags;
      if (fileVersion < 60 && m_typeFlags != 0) m_typeFlags = wb::kIoFixed;
    }
    if (fileVersion >= 11) ar >> m_longLabel;
  }
  // Until version 126 the short text was stored as the long label and the other way round.
  if (fileVersion <= 126 && !m_longLabel.IsEmpty()) std::swap(m_label, m_longLabel);
}

void CInstAllIn::SaveData(CArchive& ar) { ar << OwnType() << m_typeFlags << m_longLabel; }

// --- labels ---

void CInstAllIn::SetLabel(const CString& label) {
  wb::SplitIoLabel(label.GetString(), m_label, m_longLabel);
  if (CConnectorIn* outside = OuterInput()) outside->SetLabel(m_label);
}

Gdiplus::RectF CInstAllIn::GetLabelRect(Gdiplus::PointF position) {
  const float width = m_symbol ? m_symbol->GetBody().Width : 8.0f;
  return Gdiplus::RectF(position.X - 1.0f, position.Y - 1.5f, width - 1.0f, 2.0f);
}

// --- types ---

bool CInstAllIn::IsOutputTemplate(int i) { return CInst::IsOutputTemplate(i) || !(m_typeFlags & wb::kIoFixed); }
bool CInstAllIn::IsOutputStream(int i) { return CInst::IsOutputStream(i) || (m_typeFlags & wb::kIoAdaptiveStream); }
bool CInstAllIn::IsOutputStreamBoolean(int i) {
  return CInst::IsOutputStreamBoolean(i) || (m_typeFlags & wb::kIoAdaptiveStreamBoolean);
}
bool CInstAllIn::IsOutputStreamDouble(int i) {
  return CInst::IsOutputStreamDouble(i) || (m_typeFlags & wb::kIoAdaptiveStreamDouble);
}

wb::ConnectorTypeList CInstAllIn::GetOutputTypes(int i) {
  return i == 0 ? GetSelectableConnectorTypes() : wb::ConnectorTypeList();
}

int CInstAllIn::InnerExpectedType() {
  CConnectorOut* own = GetOutput(0);
  if (!own) return 0;
  const int type = own->L2R_GetInputType(NewTriggerId());
  return type == Template ? 0 : type;
}

void CInstAllIn::AdaptOutputTypes(int) {
  CConnectorOut* own = GetOutput(0);
  if (!own) return;
  CConnectorIn* outside = OuterInput();
  if (own->GetType() == Template) {
    if (const int type = InnerExpectedType()) {
      own->SetType(type);
      m_typeFlags = static_cast<BYTE>(m_typeFlags | wb::IoAdaptiveBitFor(type));
    }
  } else if (!own->HasLinks()) {
    int stream = 0;
    if (m_typeFlags & wb::kIoAdaptiveStream) stream = Stream;
    else if (m_typeFlags & wb::kIoAdaptiveStreamBoolean) stream = StreamBoolean;
    else if (m_typeFlags & wb::kIoAdaptiveStreamDouble) stream = StreamDouble;
    if (stream) {
      own->SetType(stream);
      if (outside) {
        outside->SetType(stream);
        outside->R2L_SetInOutType(NewTriggerId(), stream);
      }
    } else if (!(m_typeFlags & wb::kIoFixed) && !(outside && outside->HasLinks())) {
      own->SetType(Template);
      m_typeFlags = 0;
    }
  }
  if (m_parent && m_parent->GetParent()) m_parent->UpdateInputTypes();
}

void CInstAllIn::SetOutputType(int i, int type) {
  CConnectorOut* own = GetOutput(i);
  if (!own) return;
  m_typeFlags = wb::IoFlagsForChosenType(type);
  int result = type;
  if (type == Template && i == 0) {
    const int expected = InnerExpectedType();
    result = expected ? expected : Template;
  }
  own->SetType(result);
  if (i == 0 && (result == Stream || result == StreamBoolean || result == StreamDouble)) {
    own->L2R_ReLink2(NewTriggerId());
    if (own->GetType() == result)
      if (CConnectorIn* outside = OuterInput()) outside->R2L_SetInOutType(NewTriggerId(), result);
  }
  if (m_parent && m_parent->GetParent()) m_parent->UpdateInputTypes();
}

void CInstAllIn::R2L_SetInOutType(DWORD passId, int type, WORD) {
  const int result = wb::IoNegotiatedType(OwnType(), m_typeFlags, type);
  if (result == 0) return;
  if (GetOutput(0)) GetOutput(0)->SetType(result);
  if (CConnectorIn* outside = OuterInput()) {
    outside->SetType(result);
    outside->R2L_SetInOutType(passId, result);
  }
}

// --- unregistering and registering ---

void CInstAllIn::Unregister(CInst*) {
  if (m_inIndex < 0 || !m_parent || m_heldOuter) return;
  const int index = m_inIndex;
  m_heldOuter = m_parent->ReleaseInnerInput(this);
  m_inIndex = index;
}

void CInstAllIn::Register(CInst*) {
  if (m_inIndex < 0 || !m_heldOuter || !m_parent) return;
  CConnectorIn* outer = m_heldOuter;
  m_heldOuter = nullptr;
  m_parent->RestoreInnerInput(this, outer, m_inIndex);
}
