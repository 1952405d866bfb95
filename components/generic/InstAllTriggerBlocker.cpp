// The trigger blocker and the trigger switch.
#include "components/generic/InstAllTriggerBlocker.h"

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"

using namespace ConnectorTypes;

CConnectorIn* CInstAllPassThrough::SourceFor(WORD outIndex, int type) const {
  return Serves(outIndex, type) ? GetInput(0) : nullptr;
}

bool CInstAllPassThrough::R2L_GetBoolean(DWORD id, WORD o) {
  CConnectorIn* in = SourceFor(o, Boolean);
  return in && in->GetBoolean(id);
}
int CInstAllPassThrough::R2L_GetInt(DWORD id, WORD o) {
  CConnectorIn* in = SourceFor(o, Int);
  return in ? in->GetInt(id) : 0;
}
float CInstAllPassThrough::R2L_GetFloat(DWORD id, WORD o) {
  CConnectorIn* in = SourceFor(o, Float);
  return in ? in->GetFloat(id) : 0.0f;
}
CString CInstAllPassThrough::R2L_GetString(DWORD id, WORD o) {
  CConnectorIn* in = SourceFor(o, String);
  return in ? in->GetString(id) : CString();
}
Gdiplus::RectF* CInstAllPassThrough::R2L_GetArea(DWORD id, WORD o) {
  CConnectorIn* in = SourceFor(o, Area);
  return in ? in->GetArea(id) : nullptr;
}
CStringFormatInfo* CInstAllPassThrough::R2L_GetStringFormat(DWORD id, WORD o) {
  CConnectorIn* in = SourceFor(o, StringFormat);
  return in ? in->R2L_GetStringFormat(id) : nullptr;
}
Gdiplus::PointF CInstAllPassThrough::R2L_GetPoint(DWORD id, WORD o) {
  CConnectorIn* in = SourceFor(o, Point);
  return in ? in->GetPoint(id) : Gdiplus::PointF();
}
wb::PointArray* CInstAllPassThrough::R2L_GetPointArray(DWORD id, WORD o) {
  CConnectorIn* in = SourceFor(o, PointArray);
  return in ? in->GetPointArray(id) : nullptr;
}
Gdiplus::ARGB* CInstAllPassThrough::R2L_GetColor(DWORD id, WORD o) {
  CConnectorIn* in = SourceFor(o, Colour);
  return in ? in->GetColour(id) : nullptr;
}
CPaintTool* CInstAllPassThrough::R2L_GetPaintTool(DWORD id, WORD o) {
  CConnectorIn* in = SourceFor(o, PaintTool);
  return in ? in->R2L_GetPaintTool(id) : nullptr;
}
CFontInfo* CInstAllPassThrough::R2L_GetFont(DWORD id, float scale, WORD o) {
  CConnectorIn* in = SourceFor(o, Font);
  return in ? in->R2L_GetFont(id, scale) : nullptr;
}
CSharedBitmap* CInstAllPassThrough::R2L_GetBitmap(DWORD id, WORD o) {
  CConnectorIn* in = SourceFor(o, Bitmap);
  return in ? in->GetBitmap(id) : nullptr;
}
wb::IntArray* CInstAllPassThrough::R2L_GetIntArray(DWORD id, WORD o) {
  CConnectorIn* in = SourceFor(o, IntArray);
  return in ? in->GetIntArray(id) : nullptr;
}
wb::FloatArray* CInstAllPassThrough::R2L_GetFloatArray(DWORD id, WORD o) {
  CConnectorIn* in = SourceFor(o, FloatArray);
  return in ? in->GetFloatArray(id) : nullptr;
}
wb::StringArray* CInstAllPassThrough::R2L_GetStringArray(DWORD id, WORD o) {
  CConnectorIn* in = SourceFor(o, StringArray);
  return in ? in->GetStringArray(id) : nullptr;
}

CInstAllTriggerBlocker::CInstAllTriggerBlocker(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllPassThrough(TypeIds::AllTriggerBlocker, typeId, parent, position) {
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllTriggerBlocker::GetSignatureTable() const {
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
  if (!gate || !gate->GetBoolean(triggerId)) return;
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
}
