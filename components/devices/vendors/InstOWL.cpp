#include "components/devices/vendors/InstOWL.h"

#include <cstdlib>
#include <vector>

#include "components/devices/DeviceLibraries.h"
#include "model/Connector.h"
#include "util/StringUtils.h"

namespace wb::owl {

Reading ParseOwlData(const CString& text, int selectedId) {
  std::vector<CString> parts;
  SplitString(text, parts, ",", false, true);
  Reading r;
  if (parts.empty()) return r;
  const int pairs = std::atoi(parts[0].GetString());
  for (int i = 0; i < pairs; ++i) {
    const size_t id = 1 + 2 * static_cast<size_t>(i), value = id + 1;
    if (value >= parts.size()) break;
    r.ids.push_back(std::atoi(parts[id].GetString()));
    r.values.push_back(static_cast<float>(std::atof(parts[value].GetString())));
    if (r.ids.back() == selectedId || (selectedId == 0 && i == 0)) r.current = r.values.back();
  }
  return r;
}

}  // namespace wb::owl

CInstOWL::CInstOWL(int typeId, CInstCustom* parent, Gdiplus::PointF position) : CInstIOComponentBase(typeId, parent, position) {
  QueueForAfterLoad();
}

DWORD CInstOWL::GetRequiredLibraries() { return wb::kNeedsOwl; }

void CInstOWL::FireFrom(int first, DWORD triggerId) {
  for (int i = first; i < GetOutputCount(); ++i) GetOutput(i)->SendTrigger(triggerId);
}

void CInstOWL::AfterLoad() {
  for (int i = 0; i < GetOutputCount(); ++i) GetOutput(i)->SendTrigger(NewTriggerId());
}

void CInstOWL::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (!m_synth) return;
  if (inIndex == 0) {
    // The bridge's libraries cannot be present here: the check shows its message once and the
    // component stays not started.
    wb::CheckDeviceLibrary(wb::DeviceLibraryFamily::Owl);
    return;
  }
  if (inIndex != 1 && inIndex != 2) return;
  const bool wasConnected = m_connected;
  m_reading = wb::owl::Reading();
  // Without a started bridge nothing is asked: not connected, the status text unchanged.
  m_connected = false;
  FireFrom(m_connected != wasConnected ? 0 : 1, triggerId);
}
