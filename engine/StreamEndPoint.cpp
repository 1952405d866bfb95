// The poly end-point flood through a component that joins its stream connectors.
#include "engine/StreamEndPoint.h"

#include "model/Connector.h"
#include "model/Inst.h"
#include "model/Link.h"

void FloodPolyEndPoints(CInst& component, DWORD& lastPass, DWORD passId, CStreamEndPoints* collector,
                        bool cameForward, int firstInput) {
  // The mark is set before any link is followed, so a walk that returns here through a loop stops
  // instead of recursing forever; a new flood needs a different passId.
  if (passId == lastPass) return;
  lastPass = passId;
  auto outputs = [&] {
    for (CConnectorOut* output : component.GetOutputs())
      for (CLink* link : output->GetLinks()) link->L2R_GetPolyStreamEndPoints(passId, collector);
  };
  // With firstInput 1, input 0 is skipped; at or above the input count, none is walked.
  auto inputs = [&] {
    for (int i = firstInput; i < component.GetInputCount(); ++i) component.GetInput(i)->R2L_GetPolyStreamEndPoints(passId, collector);
  };
  if (cameForward) {
    outputs();
    inputs();
  } else {
    inputs();
    outputs();
  }
}
