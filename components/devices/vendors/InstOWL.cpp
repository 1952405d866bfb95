/*
 * Reads an energy monitor through a bridge library and serves the results as component outputs. A
 * start asks the bridge whether it runs; a read asks for the connection, then for a data text that
 * is parsed into ids and values. Both finish the member state before they send triggers, because
 * the getters answer straight from those members. The table of bridge functions is resolved on
 * demand and given up after a failed call, so the next call resolves it again.
 */
#include "components/devices/vendors/InstOWL.h"

#include <cstdlib>
#include <vector>

#include "components/devices/DeviceLibraries.h"
#include "model/Connector.h"
#include "platform/MessageBox.h"
#include "util/StringUtils.h"

namespace wb::owl {

// With "2,10,1.5,11,2.5" and selected id 11, parts 1-2 and 3-4 form the pairs and current becomes
// 2.5; with id 0 it becomes 1.5, the first value. A count that is not a number reads as 0 and
// yields no pairs. If the selected id occurs twice, the later value wins.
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

bool ResolveBridge(void* library, Bridge& bridge) {
#define WB_OWL_BRIDGE_NAME(result, name, params) #name,
  // Name n is resolved into the n-th pointer of Bridge, which is filled as a plain pointer array,
  // so its members must keep the order of the entry list.
  static constexpr const char* kNames[] = {WB_OWL_BRIDGE_ENTRIES(WB_OWL_BRIDGE_NAME)};
#undef WB_OWL_BRIDGE_NAME
  // Resolving into a local leaves the caller's bridge untouched on failure.
  Bridge found{};
  if (!ResolveEntries(library, kNames, reinterpret_cast<void**>(&found))) return false;
  bridge = found;
  return true;
}

}  // namespace wb::owl

namespace {
constexpr const char* kBridgeMissing = "OWL DLLs Missing";
}  // namespace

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

bool CInstOWL::CallBridge(Method method, int* number, CString* text) {
  if (!m_bridgeMade) {
    if (!wb::owl::ResolveBridge(wb::OpenDeviceLibraries(wb::DeviceLibraryFamily::Owl), m_bridge)) {
      m_status = kBridgeMissing;
      AfxMessageBox(m_status.GetString(), MB_OK);
      return false;
    }
    m_bridgeMade = true;
  }
  int answer = 0;
  const char* data = nullptr;
  const int result = method == Method::Init        ? m_bridge.owl_init(&answer)
                     : method == Method::Available ? m_bridge.owl_available(&answer)
                                                   : m_bridge.owl_query(&data);
  if (result != 0) {
    // The next call makes the bridge again.
    m_status = m_started ? "Not Connected" : "Not Started";
    m_bridgeMade = false;
    return false;
  }
  if (number) *number = answer;
  if (text) *text = data ? CString(data) : CString();
  return true;
}

void CInstOWL::Start(DWORD triggerId) {
  if (!wb::CheckDeviceLibrary(wb::DeviceLibraryFamily::Owl)) return;
  m_reading = wb::owl::Reading();
  m_connected = m_started = false;
  int started = 0;
  if (CallBridge(Method::Init, &started, nullptr)) m_started = started == 1;
  m_status = m_started ? "Started" : "Not Started";
  FireFrom(0, triggerId);
}

void CInstOWL::Read(DWORD triggerId) {
  // Taken before anything changes, since the last line compares it to decide whether output 0
  // fires too.
  const bool wasConnected = m_connected;
  m_reading = wb::owl::Reading();
  if (m_started) {
    int connected = 0;
    if (CallBridge(Method::Available, &connected, nullptr)) m_connected = connected == 1;
    m_status = m_connected ? "Connected" : "Not Connected";
    CString data;
    if (m_connected && CallBridge(Method::Query, nullptr, &data)) {
      const bool waiting = data.IsEmpty() || data == "0";
      m_status = waiting ? "Connected - Waiting for OWL data" : "Connected - Data read successfully";
      // The text "0" also gets here and parses as a count of zero, which leaves the reading empty.
      if (!data.IsEmpty()) {
        CConnectorIn* selected = GetInput(2);
        m_reading = wb::owl::ParseOwlData(data, selected ? selected->GetInt(NewTriggerId()) : 0);
      }
    } else if (m_connected) {
      m_status = "Connected";  // the query failed: no data
    }
  } else {
    // Without a started bridge nothing is asked: not connected, the status text unchanged.
    m_connected = false;
  }
  FireFrom(m_connected != wasConnected ? 0 : 1, triggerId);
}

void CInstOWL::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (!m_synth) return;
  if (inIndex == 0) Start(triggerId);
  // A new sensor id triggers a full read, so its value comes from a fresh query and not from the
  // stored arrays.
  if (inIndex == 1 || inIndex == 2) Read(triggerId);
}
