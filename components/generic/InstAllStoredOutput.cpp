/*
 * Expands the header's pull list into one override per type, each going through Answer, which
 * checks the output's type, lets the member refresh and then reads the held value.
 */
#include "components/generic/InstAllStoredOutput.h"

#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"

template <typename T>
T* CInstAllStoredOutput::Answer(DWORD triggerId, WORD outIndex, int type) {
  CConnectorOut* out = GetOutput(outIndex);
  // A pull of another type leaves here, before RefreshForPull can change the held value.
  if (!out || out->GetType() != type) return nullptr;
  RefreshForPull(triggerId);
  return m_value.Get<T>();
}

#define WB_STORED_COPY(Type, Value, Pull, Empty)                \
  Value CInstAllStoredOutput::Pull(DWORD t, WORD o) {           \
    const Value* v = Answer<Value>(t, o, ConnectorTypes::Type); \
    return v ? *v : Empty;                                      \
  }
#define WB_STORED_POINTER(Type, Value, Pull) \
  Value* CInstAllStoredOutput::Pull(DWORD t, WORD o) { return Answer<Value>(t, o, ConnectorTypes::Type); }
WB_STORED_OUTPUT_PULLS(WB_STORED_COPY, WB_STORED_POINTER)
#undef WB_STORED_COPY
#undef WB_STORED_POINTER
