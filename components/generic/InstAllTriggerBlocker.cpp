// The trigger blocker and the trigger switch.
#include "components/generic/InstAllTriggerBlocker.h"

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"

using namespace ConnectorTypes;

CConnectorIn* CInstAllPassThrough::SourceFor(WORD outIndex, int type) const {
  return Serves(outIndex, type) ? GetInput(0) : nullptr;
}

// Defines one pull per row of WB_PASSED_PULLS, the same rows that declare them in the class, so a
// new row supplies both. Nothing is stored: a value is fetched from the input at each call, and
// the neutral value stands in when SourceFor gives null.
#define WB_PASSED_PULL(Type, Ret, Pull, InputPull, Neutral) \
  Ret CInstAllPassThrough::Pull(DWORD id, WORD o) {         \
    CConnectorIn* in = SourceFor(o, ConnectorTypes::Type);  \
    return in ? in->InputPull(id) : Neutral;                \
  }
WB_PASSED_PULLS(WB_PASSED_PULL)
#undef WB_PASSED_PULL
CFontInfo* CInstAllPassThrough::R2L_GetFont(DWORD id, float scale, WORD o) {
  // Written out because of the extra scale argument, which goes to the input unchanged.
  CConnectorIn* in = SourceFor(o, Font);
  return in ? in->R2L_GetFont(id, scale) : nullptr;
}

CInstAllTriggerBlocker::CInstAllTriggerBlocker(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllPassThrough(TypeIds::AllTriggerBlocker, typeId, parent, position) {
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllTriggerBlocker::GetSignatureTable() const {
  // Trigger is not among these types, whereas the switch's table has it.
  static const wb::SignatureTable rows = wb::UniformSignatures(
      {Template, Float, Int, String, Boolean, Point, Area, Colour, PaintTool, Font, StringFormat, Bitmap, FloatArray,
       IntArray, StringArray, PointArray},
      2);
  return rows;
}

CInstAllTriggerSwitch::CInstAllTriggerSwitch(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllPassThrough(TypeIds::AllTriggerSwitch, typeId, parent, position) {
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllTriggerSwitch::GetSignatureTable() const {
  // Built by hand because the connectors of a row differ: the Float row is {Float, Boolean,
  // Float}, so input 0 and output 0 change type together while input 1 stays Boolean.
  static const wb::SignatureTable rows = [] {
    wb::SignatureTable table;
    for (int t : {Template, Trigger, Float, Int, String, Boolean, Point, Area, Colour, PaintTool, Font, StringFormat,
                  Bitmap, FloatArray, IntArray, StringArray, PointArray})
      table.push_back({t, Boolean, t});
    return table;
  }();
  return rows;
}

void CInstAllTriggerSwitch::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 0) return;
  CConnectorIn* gate = GetInput(1);
  // The gate is read when the trigger arrives and with that trigger's id; a missing gate counts as
  // closed.
  if (!gate || !gate->GetBoolean(triggerId)) return;
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
}
