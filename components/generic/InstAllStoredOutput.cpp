#include "components/generic/InstAllStoredOutput.h"

#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"

template <typename T>
T* CInstAllStoredOutput::Answer(DWORD triggerId, WORD outIndex, int type) {
  CConnectorOut* out = GetOutput(outIndex);
  if (!out || out->GetType() != type) return nullptr;
  RefreshForPull(triggerId);
  return m_value.Get<T>();
}

bool CInstAllStoredOutput::R2L_GetBoolean(DWORD t, WORD o) {
  const bool* v = Answer<bool>(t, o, ConnectorTypes::Boolean);
  return v && *v;
}
int CInstAllStoredOutput::R2L_GetInt(DWORD t, WORD o) {
  const int* v = Answer<int>(t, o, ConnectorTypes::Int);
  return v ? *v : 0;
}
float CInstAllStoredOutput::R2L_GetFloat(DWORD t, WORD o) {
  const float* v = Answer<float>(t, o, ConnectorTypes::Float);
  return v ? *v : 0.0f;
}
CString CInstAllStoredOutput::R2L_GetString(DWORD t, WORD o) {
  const CString* v = Answer<CString>(t, o, ConnectorTypes::String);
  return v ? *v : CString();
}
Gdiplus::PointF CInstAllStoredOutput::R2L_GetPoint(DWORD t, WORD o) {
  const Gdiplus::PointF* v = Answer<Gdiplus::PointF>(t, o, ConnectorTypes::Point);
  return v ? *v : Gdiplus::PointF();
}
Gdiplus::ARGB* CInstAllStoredOutput::R2L_GetColor(DWORD t, WORD o) {
  return Answer<Gdiplus::ARGB>(t, o, ConnectorTypes::Colour);
}
Gdiplus::RectF* CInstAllStoredOutput::R2L_GetArea(DWORD t, WORD o) {
  return Answer<Gdiplus::RectF>(t, o, ConnectorTypes::Area);
}
wb::FloatArray* CInstAllStoredOutput::R2L_GetFloatArray(DWORD t, WORD o) {
  return Answer<wb::FloatArray>(t, o, ConnectorTypes::FloatArray);
}
wb::IntArray* CInstAllStoredOutput::R2L_GetIntArray(DWORD t, WORD o) {
  return Answer<wb::IntArray>(t, o, ConnectorTypes::IntArray);
}
wb::StringArray* CInstAllStoredOutput::R2L_GetStringArray(DWORD t, WORD o) {
  return Answer<wb::StringArray>(t, o, ConnectorTypes::StringArray);
}
wb::PointArray* CInstAllStoredOutput::R2L_GetPointArray(DWORD t, WORD o) {
  return Answer<wb::PointArray>(t, o, ConnectorTypes::PointArray);
}
