// CInstOWL (TypeIds::OWL): an OWL energy monitor, reached through its bridge library
// (libtheowl.so, components/devices/vendors/OwlBridge.h) and the maker's libraries beside it.
//
// Input 0 (start): unless the family's libraries are all present (their message shows once per
// process), nothing happens. Otherwise the readings and the connected and started flags are
// cleared, the bridge's "init" decides started, the status becomes "Started" or "Not Started" and
// every output fires. Input 1 (read), or a change of the selected sensor id on input 2: when
// started, "available" decides connected ("Connected" or "Not Connected"; a failed call keeps the
// flag) and, when connected, "query" brings the data text ("Connected - Data read successfully",
// or "Connected - Waiting for OWL data" for an empty text or "0"; a failed query leaves
// "Connected" and no data); when not started, connected is cleared and the status kept. A read
// fires from output 0 when connected changed, else from output 1.
//
// The bridge is made (its entries resolved) at its first call and again after any failed call; a
// library without the bridge's entries sets the status "OWL DLLs Missing" and shows it, at every
// attempt. A call that fails leaves "Not Connected" (started) or "Not Started" as the status until
// the caller sets its own.
//
// Outputs: 0 the started flag, 1 the status text, 2 the sensor ids, 3 their values, 4 the value of
// the selected sensor (the first one's for id 0). The data text is read by ParseOwlData: a pair
// count, then id and value pairs, ending early at a pair without its value.
#pragma once

#include "components/devices/InstIOComponentBase.h"
#include "components/devices/vendors/OwlBridge.h"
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
  enum class Method { Init, Available, Query };
  // Calls a method of the bridge, making the bridge first when there is none: true when the call
  // succeeded, with its number (init, available) or its text (query).
  bool CallBridge(Method method, int* number, CString* text);
  void Start(DWORD triggerId);
  void Read(DWORD triggerId);
  void FireFrom(int first, DWORD triggerId);
  wb::owl::Bridge m_bridge{};
  bool m_bridgeMade = false;
  bool m_connected = false;
  bool m_started = false;
  CString m_status = "Not Started";
  wb::owl::Reading m_reading;
};
