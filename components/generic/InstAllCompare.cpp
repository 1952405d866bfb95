/*
 * Nothing is kept between trigger and pull: the trigger is only forwarded, and the inputs are
 * compared when the output is read.
 */
#include "components/generic/InstAllCompare.h"

#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"

CInstAllCompare::CInstAllCompare(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllComparison(typeId, parent, position, ConnectorTypes::Boolean) {}

bool CInstAllCompare::R2L_GetBoolean(DWORD triggerId, WORD) { return CompareInputs(triggerId); }

void CInstAllCompare::L2R_TriggerId(DWORD triggerId, WORD) { GetOutput(0)->SendTrigger(triggerId); }

void CInstAllCompare::LoadData(CArchive& ar, int fileVersion) {
  // Both bounds are inclusive; versions outside them pass their own number on.
  LoadTypeRecord(ar, fileVersion >= 148 && fileVersion <= 151 ? 147 : fileVersion);
}
