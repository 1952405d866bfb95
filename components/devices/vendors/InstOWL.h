// CInstOWL (TypeIds::OWL): an OWL energy monitor. The monitor's libraries are reached through a
// .NET bridge that has no Linux build, so the library check always fails: input 0 (start) shows
// the check's message once per process and the component stays not started. A read (input 1, or
// a change of the selected sensor id on input 2) before a start fires the outputs from output 1,
// or from output 0 when it was connected before; the status text keeps its value.
//
// Outputs: 0 the started flag, 1 the status text, 2 the sensor ids, 3 their values, 4 the value of
// the selected sensor (the first one's for id 0). The data text the bridge answers is read by
// ParseOwlData: a pair count, then id and value pairs, ending early at a pair without its value.
#pragma once

#include "components/devices/InstIOComponentBase.h"
#include "model/values/InstTypes.h"

namespace wb::owl {
struct Reading {
  IntArray ids;
  FloatArray values;
  float current = 0;
};
Reading ParseOwlData(const CString& text, int selectedId);
}  // namespace wb::owl

class CInstOWL : public CInstIOComponentBase {
 public:
  CInstOWL(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD, WORD) override { return m_started; }
  CString R2L_GetString(DWORD, WORD outIndex) override { return outIndex == 1 ? m_status : CString(); }
  wb::IntArray* R2L_GetIntArray(DWORD, WORD outIndex) override { return outIndex == 2 ? &m_reading.ids : nullptr; }
  wb::FloatArray* R2L_GetFloatArray(DWORD, WORD outIndex) override { return outIndex == 3 ? &m_reading.values : nullptr; }
  float R2L_GetFloat(DWORD, WORD outIndex) override { return outIndex == 4 ? m_reading.current : 0.0f; }
  void AfterLoad() override;
  DWORD GetRequiredLibraries() override;

 private:
  void FireFrom(int first, DWORD triggerId);
  bool m_connected = false;
  bool m_started = false;
  CString m_status = "Not Started";
  wb::owl::Reading m_reading;
};
