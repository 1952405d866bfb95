// The module input: type adaptation and the stream-kind negotiation.
#include "model/InstAllIn.h"

#include "catalogue/ConnectorTypes.h"
#include "model/InstCustom.h"
#include "model/ModuleIoTypes.h"

using namespace ConnectorTypes;

// --- types ---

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
  UpdateParentTypes();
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
  UpdateParentTypes();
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

// --- mouse capture ---

void CInstAllIn::R2L_SetCapture(DWORD triggerId, CLink*, WORD) {
  if (CConnectorIn* outside = OuterConnector()) outside->R2L_SetCapture(triggerId);
}
