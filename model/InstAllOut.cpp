// The module output: type adaptation, the stream-kind negotiation and relinking.
#include "model/InstAllOut.h"

#include "catalogue/ConnectorTypes.h"
#include "model/InstCustom.h"
#include "model/ModuleIoTypes.h"

using namespace ConnectorTypes;

namespace {
bool IsStreamType(int type) { return type == Stream || type == StreamBoolean || type == StreamDouble; }
}  // namespace

CInstAllOut::CInstAllOut(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CModuleIo(typeId, parent, position) {
  QueueForAfterLoad();
}

// --- types ---

void CInstAllOut::AdaptInputTypes(int) {
  CConnectorIn* own = GetInput(0);
  if (!own) return;
  CConnectorOut* outside = OuterConnector();
  const int far = own->GetFirstLinkSourceType();
  if (own->GetType() == Template && far != 0 && far != Template) {
    own->SetType(far);
    m_typeFlags = static_cast<BYTE>(m_typeFlags | wb::IoAdaptiveBitFor(far));
  } else if (!(m_typeFlags & wb::kIoFixed) && !own->HasLinks() && !(outside && outside->HasLinks())) {
    own->SetType(Template);
    m_typeFlags = 0;
  }
  UpdateParentTypes();
}

void CInstAllOut::ApplyType(int i, int type) {
  CConnectorIn* own = GetInput(i);
  if (!own) return;
  int result = type;
  if (type == Template && i == 0) {
    const int far = own->GetFirstLinkSourceType();
    if (far != 0) result = far;
  }
  own->SetType(result);
  if (IsStreamType(type))
    if (CConnectorOut* outside = OuterConnector()) outside->L2R_ReLink2(NewTriggerId());
  UpdateParentTypes();
}

void CInstAllOut::SetInputType(int i, int type) {
  m_typeFlags = wb::IoFlagsForChosenType(type);
  ApplyType(i, type);
}

void CInstAllOut::RetypeStream(int type) { ApplyType(0, type); }

void CInstAllOut::R2L_SetInOutType(DWORD passId, int type, WORD) {
  if (passId == m_setTypePass) return;
  m_setTypePass = passId;
  const bool streamSide = IsStreamType(OwnType()) ||
                          (m_typeFlags & (wb::kIoAdaptiveStream | wb::kIoAdaptiveStreamBoolean | wb::kIoAdaptiveStreamDouble));
  if (!streamSide) return;
  CConnectorIn* own = GetInput(0);
  if (own) own->SetType(type);
  if (CConnectorOut* outside = OuterConnector()) outside->SetType(type);
  if (own) own->R2L_SetInOutType(passId, type);
}

void CInstAllOut::L2R_ReLink2(DWORD passId, WORD) {
  if (passId == m_passId) return;
  m_passId = passId;
  if (HasOwnStream()) {
    if (CConnectorIn* own = GetInput(0)) own->R2L_SetInOutType(NewTriggerId(), own->GetType());
  } else if (CConnectorOut* outside = OuterConnector()) {
    outside->L2R_ReLink2(passId);
  }
}

bool CInstAllOut::L2R_StreamIsActive(DWORD passId, WORD) {
  if (passId == m_streamActivePass) return m_streamActiveAnswer != 0;
  m_streamActivePass = passId;
  CConnectorOut* outside = OuterConnector();
  m_streamActiveAnswer = outside && outside->L2R_StreamIsActive(passId) ? 1 : 0;
  return m_streamActiveAnswer != 0;
}

void CInstAllOut::AfterLoad() {
  if (HasOwnStream() && m_synth) L2R_ReLink2(NewTriggerId(), 0);
}
