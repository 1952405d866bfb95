// The module input: creation, the older layouts of its type record, the label's place, type
// adaptation and the stream-kind negotiation.
#include "model/InstAllIn.h"

#include "catalogue/ConnectorTypes.h"
#include "catalogue/PrimitiveSymbol.h"
#include "model/InstCustom.h"
#include "model/ModuleIoTypes.h"
#include "platform/Archive.h"
#include "platform/Debug.h"

using namespace ConnectorTypes;

CInst* CInstAllIn::Create(ComponentTypeId typeId, CInstCustom* parent, Gdiplus::PointF position) {
  auto* component = new CInstAllIn(typeId, parent, position);
  if (parent) {
    parent->AttachInner(component, component->OwnType());
    if (typeId != kTypeId && parent->GetParent()) parent->UpdateInputTypes();
  }
  return component;
}

// --- record (the older layouts; the current one is written by CModuleIo) ---

void CInstAllIn::LoadData(CArchive& ar, int fileVersion) {
  if (fileVersion >= 145) {
    int type = 0;
    ar >> type >> m_typeFlags >> m_longLabel;
    if (GetOutput(0)) GetOutput(0)->SetType(MapOldConnectorType(type));
    return;
  }
  if (m_creationTypeId == kTypeId) {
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

// --- labels ---

Gdiplus::RectF CInstAllIn::GetLabelRect(Gdiplus::PointF position) {
  const float width = m_symbol ? m_symbol->GetBody().Width : 8.0f;
  return Gdiplus::RectF(position.X - 1.0f, position.Y - 1.5f, width - 1.0f, 2.0f);
}

// --- types ---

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
  CConnectorIn* outside = OuterConnector();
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
      if (CConnectorIn* outside = OuterConnector()) outside->R2L_SetInOutType(NewTriggerId(), result);
  }
  if (m_parent && m_parent->GetParent()) m_parent->UpdateInputTypes();
}

void CInstAllIn::R2L_SetInOutType(DWORD passId, int type, WORD) {
  const int result = wb::IoNegotiatedType(OwnType(), m_typeFlags, type);
  if (result == 0) return;
  if (GetOutput(0)) GetOutput(0)->SetType(result);
  if (CConnectorIn* outside = OuterConnector()) {
    outside->SetType(result);
    outside->R2L_SetInOutType(passId, result);
  }
}
