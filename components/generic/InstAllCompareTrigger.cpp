/*
 * The comparison runs inside the trigger call, and its result decides whether that same id goes on
 * or stops here.
 */
#include "components/generic/InstAllCompareTrigger.h"

#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"

CInstAllCompareTrigger::CInstAllCompareTrigger(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllComparison(typeId, parent, position, ConnectorTypes::Trigger) {}

void CInstAllCompareTrigger::L2R_TriggerId(DWORD triggerId, WORD) {
  if (CompareInputs(triggerId)) GetOutput(0)->SendTrigger(triggerId);
}
