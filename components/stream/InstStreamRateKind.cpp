// The stream kinds that follow the sample rate: taking the data again.
#include "components/stream/InstStreamRateKind.h"

void CInstStreamRateKind::AfterLoad() {
  CInstStreamKind::AfterLoad();
  Refresh();
}

void CInstStreamRateKind::Register(CInst* component) {
  CInstListening::Register(component);
  Refresh();
}
