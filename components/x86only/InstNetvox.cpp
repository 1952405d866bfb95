/*
 * Links schematic components to ZigBee devices through one coordinator shared by the process. An
 * input's trigger is turned into a sync event, with its values read at that moment, and
 * OnSyncEvent does the library work later. A device must first connect, which looks up its address
 * and registers a callback on the end point found; the callback posts a notification, and the
 * component then reads its values again and triggers its outputs. Sensors, alarms and outlets add
 * their own readings and commands to this base. Opening the coordinator does not connect devices:
 * each waits for its own connect or check input.
 */
#include "components/x86only/InstNetvox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "components/devices/DeviceLibraries.h"
#include "engine/EnginePhases.h"
#include "engine/Synth.h"
#include "model/Connector.h"

using ZigbeeApi = wb::zigbee::Api;
using wb::zigbee::EndPoint;
using wb::zigbee::Node;

namespace {

// The coordinator: one per process, shared by every ZigBee component. Its state is written on
// the UI thread and read there and by the components' input handlers, under its lock.
struct CoordinatorState {
  // Guards the four fields below. It is not recursive, so no function that takes it may be called
  // while it is held.
  std::mutex lock;
  bool connected = false;
  CString status = "Not Connected";
  // Plain pointers without ownership: the device constructor adds itself and the destructor
  // removes itself, both under the lock.
  std::vector<CInstNetvox*> devices;  // every device component alive
  int coordinators = 0;               // coordinator components alive
};

CoordinatorState& Coordinator() {
  static CoordinatorState* state = new CoordinatorState;  // used by components to the end
  return *state;
}

bool CoordinatorConnected() {
  std::lock_guard lock(Coordinator().lock);
  return Coordinator().connected;
}

CString CoordinatorStatus() {
  std::lock_guard lock(Coordinator().lock);
  // The text is copied into the return value before the guard lets go, so a status change cannot
  // overlap the copy.
  return Coordinator().status;
}

// Closes an open coordinator: each device drops its end point (removing its callback) before
// the library forgets the nodes.
void CloseCoordinator(const ZigbeeApi* api) {
  // The list is copied so that the devices are told without the lock: NetworkClosed sends
  // triggers, and anything they reach that asks for the coordinator's status would otherwise wait
  // for a lock its own thread holds.
  std::vector<CInstNetvox*> devices;
  {
    std::lock_guard lock(Coordinator().lock);
    if (!Coordinator().connected) return;
    // Cleared before the devices are told, so a Connect made meanwhile finds no network, and a
    // second close returns at the test above.
    Coordinator().connected = false;
    Coordinator().status = "Not Connected";
    devices = Coordinator().devices;
  }
  for (CInstNetvox* device : devices) device->NetworkClosed();
  // The same pointer that Open gave to zb_initialize as its context.
  if (api) api->zb_invalidate(&Coordinator());
}

// The contexts of the callbacks that are added (each a component's sync owner record, holding a
// reference): a notification posts only for one of them, under the lock that their removal takes.
std::mutex& ContextLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::set<void*>& LiveContexts() {
  static std::set<void*>* contexts = new std::set<void*>;
  return *contexts;
}

// Called by the library with the component's sync owner as context. The value is carried along,
// but the handler of code -1 does not look at it: it reads the device's values again.
int NetvoxDeviceCallback(void* context, int, int, int value, int) {
  if (!context) return 0;
  std::lock_guard lock(ContextLock());
  // The post is made with the lock held. SetEndPoint erases the context under this lock before
  // releasing its reference, so a context found here still exists until the post is done.
  if (LiveContexts().count(context)) static_cast<CSyncOwner*>(context)->Post(new SyncEvent<int>(-1, value));
  return 0;
}

// The IEEE address text as the library takes it: 63 characters at most.
struct IeeeText {
  char text[64] = {};
};
IeeeText IeeeOf(const CString& address) {
  IeeeText ieee;
  // A longer address is cut to 63 characters, and the terminating zero is always written.
  std::snprintf(ieee.text, sizeof ieee.text, "%s", address.GetString());
  return ieee;
}
IeeeText IeeeOf(const ZigbeeApi* api, EndPoint* endPoint) {
  IeeeText ieee;
  api->zb_endpoint_ieee(endPoint, ieee.text, static_cast<int>(sizeof ieee.text));
  // Ends the text even when the library fills all 64 bytes.
  ieee.text[sizeof ieee.text - 1] = 0;
  return ieee;
}

// Codes 0 to 2 equal the input numbers, so a device posts the pin's index unchanged as the event
// code. Codes from 3 up are also input numbers and go to HandleInput; -1 cannot collide with a
// pin.
enum SyncType : int { kNotification = -1, kOpen = 0, kConnect = 1, kCheck = 2 };

}  // namespace

// ---------------------------------------------------------------------------------------------

CInstNetvoxUSB::CInstNetvoxUSB(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstIOComponentBase(typeId, parent, position) {
  QueueForAfterLoad();
  std::lock_guard lock(Coordinator().lock);
  ++Coordinator().coordinators;
}

// The last coordinator component closes the coordinator (a schematic's end unregisters nothing).
CInstNetvoxUSB::~CInstNetvoxUSB() {
  bool last;
  {
    std::lock_guard lock(Coordinator().lock);
    // The count is lowered and tested in one locked step, but the closing waits until the lock is
    // free because CloseCoordinator takes it again.
    last = --Coordinator().coordinators == 0;
  }
  if (last) CloseCoordinator(wb::zigbee::GetApi(false));
}

DWORD CInstNetvoxUSB::GetRequiredLibraries() { return wb::kNeedsZigbee; }

bool CInstNetvoxUSB::IsInputLinked(int i) {
  CConnectorIn* in = GetInput(i);
  // Input 0, the open trigger, is reported as not linked even when it has links.
  return i > 0 && in && in->HasLinks();
}

void CInstNetvoxUSB::AfterLoad() {
  const DWORD id = NewTriggerId();
  for (CConnectorOut* out : GetOutputs())
    if (out) out->SendTrigger(id);
}

void CInstNetvoxUSB::L2R_TriggerId(DWORD, WORD inIndex) {
  if (inIndex == 0 && m_synth) PostSyncEvent(new SyncEventBase(kOpen));
}

void CInstNetvoxUSB::OnSyncEvent(SyncEventBase* event) {
  if (event->GetTypeCode() == kOpen) Open();
}

// An open closes the coordinator first; a failure leaves it closed, with the failure's status.
void CInstNetvoxUSB::Open() {
  if (!m_synth) return;
  const ZigbeeApi* api = wb::zigbee::GetApi(true);
  const DWORD fresh = NewTriggerId();
  if (!api) {
    std::lock_guard lock(Coordinator().lock);
    Coordinator().status = "Netvox DLLs Missing";
  } else {
    // Both settings are read under a new trigger id before the old coordinator is closed.
    const int first = GetInput(1)->GetInt(fresh), second = GetInput(2)->GetInt(fresh);
    CloseCoordinator(api);
    // A negative first setting, or a second one of zero or less, skips the initialization, and the
    // coordinator stays closed.
    if (second > 0 && first >= 0) {
      wb::zigbee::Settings settings;
      settings.first = first;
      settings.second = second;
      // Called without the lock, so threads asking for the status are not held up while the
      // library starts.
      const int result = api->zb_initialize(&settings, &Coordinator());
      {
        std::lock_guard lock(Coordinator().lock);
        Coordinator().connected = result == 0;
        Coordinator().status = result == 0    ? "Connected"
                               : result == -1 ? "Netvox DLLs Missing"
                               : result == -2 ? "Device Not Found"
                                              : "Not Connected";
      }
      // A newly opened coordinator starts with no nodes, so a device's next Connect has to find
      // its node again.
      if (result == 0) api->zb_clear_nodes();
    }
  }
  for (CConnectorOut* out : GetOutputs())
    if (out) out->SendTrigger(fresh);
}

void CInstNetvoxUSB::Unregister(CInst* component) {
  CInstIOComponentBase::Unregister(component);
  // The coordinator is shared, so taking out one coordinator component closes it for the whole
  // process, even when others remain. The count changes in the destructor, not here.
  CloseCoordinator(wb::zigbee::GetApi(false));
}

bool CInstNetvoxUSB::R2L_GetBoolean(DWORD, WORD) { return CoordinatorConnected(); }

CString CInstNetvoxUSB::R2L_GetString(DWORD, WORD outIndex) { return outIndex == 1 ? CoordinatorStatus() : CString(); }

// ---------------------------------------------------------------------------------------------

CInstNetvox::CInstNetvox(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstIOComponentBase(typeId, parent, position) {
  QueueForAfterLoad();
  std::lock_guard lock(Coordinator().lock);
  Coordinator().devices.push_back(this);
}

CInstNetvox::~CInstNetvox() {
  // Comes first so that the callback is removed and its context dropped while the component is
  // still whole.
  SetEndPoint(nullptr);
  {
    std::lock_guard lock(Coordinator().lock);
    auto& devices = Coordinator().devices;
    devices.erase(std::remove(devices.begin(), devices.end(), this), devices.end());
  }
  // A search retry still queued would reach a component that went.
  if (m_synth && !IsSynthClosing()) m_synth->CancelTimedEventsOf(this, true, {});
}

const ZigbeeApi* CInstNetvox::Library() const { return wb::zigbee::GetApi(false); }

DWORD CInstNetvox::GetRequiredLibraries() { return wb::kNeedsZigbee; }

bool CInstNetvox::IsInputLinked(int i) {
  CConnectorIn* in = GetInput(i);
  // Inputs 0 to 2 (address, connect and check) are reported as not linked even when they have
  // links.
  return i > 2 && in && in->HasLinks();
}

void CInstNetvox::AfterLoad() { SendOutputs(0, GetOutputCount()); }

// The reader runs just when there is both an end point and a library, so it may use m_endPoint
// without testing it. Otherwise the values are cleared. The outputs are triggered in both cases.
void CInstNetvox::ReadValues(int first, int count, const std::function<void(const ZigbeeApi&)>& read) {
  const ZigbeeApi* api = Library();
  if (m_endPoint && api) read(*api);
  else ClearValues();
  SendOutputs(first, count);
}

void CInstNetvox::SendOutputs(int first, int count) {
  const DWORD id = NewTriggerId();
  // The count may run past the last output. With 3 outputs, a call with first 2 and count 3
  // triggers output 2 and stops there.
  for (int i = first; i < first + count && i < GetOutputCount(); ++i)
    if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(id);
}

// A device taken out of the schematic lets go of its end point; it connects again when told.
void CInstNetvox::Unregister(CInst* component) {
  CInstIOComponentBase::Unregister(component);
  SetEndPoint(nullptr);
  // Set directly instead of through SetConnectionText, so a component leaving the schematic sends
  // no trigger for it.
  m_text = "Not Connected";
}

void CInstNetvox::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  // The first three inputs carry no value; the address is read later, in Connect. For the others
  // ReadInput takes the values now and packs them in the event, and a null result means the input
  // is ignored.
  if (inIndex <= 2) PostSyncEvent(new SyncEventBase(inIndex));
  else if (SyncEventBase* event = ReadInput(triggerId, inIndex)) PostSyncEvent(event);
}

void CInstNetvox::OnSyncEvent(SyncEventBase* event) {
  switch (event->GetTypeCode()) {
    case kNotification:
      UpdateValues();
      break;
    case kConnect:
      Connect();
      break;
    case kCheck:
      Check();
      break;
    // A trigger on the address input does nothing by itself: the new address is used at the next
    // connect or check.
    case kOpen:
      break;
    default:
      // HandleInput casts the event by its code, so the type ReadInput creates for an input must
      // match the one HandleInput expects for it.
      HandleInput(event->GetTypeCode(), event);
      break;
  }
}

// Moves the callback registration from the old end point to the new one. m_context is set just
// while a callback is registered, and it holds one reference to the sync owner.
void CInstNetvox::SetEndPoint(EndPoint* endPoint) {
  // The same end point without a context goes on, because it was stored while the library was
  // missing and still needs its callback.
  if (endPoint == m_endPoint && (!endPoint || m_context)) return;
  const ZigbeeApi* api = Library();
  if (m_context) {
    // The order matters: the library stops calling, then the context leaves the live set, and last
    // the reference is given up. Releasing earlier would let a late notification post to a freed
    // record.
    if (api && m_endPoint) api->zb_device_del_callback(m_endPoint, m_context);
    {
      std::lock_guard lock(ContextLock());
      LiveContexts().erase(m_context);
    }
    m_context->Release();
    m_context = nullptr;
  }
  m_endPoint = endPoint;
  if (!endPoint || !api) return;
  m_context = GetSyncOwner()->AddRef();
  {
    std::lock_guard lock(ContextLock());
    // Entered before the callback is added, or a notification arriving at once would be dropped.
    LiveContexts().insert(m_context);
  }
  api->zb_device_add_callback(endPoint, m_context, &NetvoxDeviceCallback);
}

void CInstNetvox::SetConnectionText(const CString& text) {
  // An unchanged text sends no trigger, so repeated connects with the same result stay quiet
  // downstream.
  if (text == m_text) return;
  m_text = text;
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
}

void CInstNetvox::NetworkClosed() {
  SetEndPoint(nullptr);
  if (IsSynthClosing()) {  // the schematic goes: nothing is sent
    m_text = "No Network Found";
    ClearValues();
    return;
  }
  SetConnectionText("No Network Found");
  // The end point is already gone, so this takes the clearing path of ReadValues and sends the
  // cleared values.
  UpdateValues();
}

void CInstNetvox::QueueRetry() {
  if (!m_synth) return;
  CEnginePhases& phases = PhasesOf(*m_synth);
  // Due 1.0 after the current event time. Index 0 marks it as the search retry that T_Event
  // accepts.
  auto* retry = new CTimedEventString(this, phases.GetEventTime() + 1.0);
  retry->m_index = 0;
  phases.QueueUiEvent(retry);
}

// Finds the node for the address input and settles both the end point and the connection text. It
// can be called at any time; with an unknown node it starts a search, or leaves a running one as
// it is.
void CInstNetvox::Connect() {
  const ZigbeeApi* api = Library();
  if (!m_synth) {
    SetEndPoint(nullptr);
    return;
  }
  if (!api || !CoordinatorConnected()) {
    SetEndPoint(nullptr);
    ClearValues();
    SetConnectionText("No Network Found");
    return;
  }
  CConnectorIn* address = GetInput(0);
  const IeeeText ieee = IeeeOf(address ? address->GetString(NewTriggerId()) : CString());
  CString next = m_text;
  EndPoint* found = nullptr;
  Node* node = api->zb_node_by_ieee(ieee.text);
  // Only the first miss asks the library to add the device and queues a retry. While the text is
  // "Searching", further calls just look the node up, which keeps a single chain of retries.
  if (!node && m_text != "Searching") {
    api->zb_add_device_by_ieee(ieee.text);
    QueueRetry();
    next = "Searching";
    m_retries = 0;
    // Looked up again at once, as the request may already have made the node known. The queued
    // retry then finds another text than "Searching" and ends.
    node = api->zb_node_by_ieee(ieee.text);
  }
  if (node) {
    if (api->zb_node_endpoint_count(node) >= 1) found = api->zb_node_endpoint(node, 0);
    if (!found) {
      next = "Not Found";
    } else if (m_text == "Lost Connection") {
      // Shown before the device is asked whether it is alive. If it does not answer, the text
      // returns to "Lost Connection" and the end point is dropped, so the next connect tries this
      // path again.
      SetConnectionText("Reconnecting");
      next = api->zb_check_device_alive(node, 3) == 0 ? "Connected" : "Lost Connection";
      if (next != "Connected") found = nullptr;
    } else {
      next = "Connected";
    }
  }
  SetEndPoint(found);
  SetConnectionText(next);
}

void CInstNetvox::Check() {
  Connect();
  const ZigbeeApi* api = Library();
  if (!m_endPoint || !api) return;
  Node* node = api->zb_node_by_ieee(IeeeOf(api, m_endPoint).text);
  // The end point is kept when the device does not answer. The text alone makes the next Connect
  // test the device again before calling it connected.
  if (!node || api->zb_check_device_alive(node, 3) != 0) SetConnectionText("Lost Connection");
  else api->zb_endpoint_refresh(m_endPoint, 0);
}

void CInstNetvox::T_Event(CTimedEventBase*, WORD inIndex) {
  // A connect, a closed network or a removal changes the text, so a retry that is still queued
  // then does nothing.
  if (inIndex != 0 || m_text != "Searching") return;
  Connect();
  // Misses are counted from the start of the search: the first 30 each queue another retry, and
  // the 31st ends it with "Not Found".
  if (m_endPoint) m_retries = 0;
  else if (++m_retries > 30) SetConnectionText("Not Found");
  else if (m_text == "Searching") QueueRetry();
}

void CInstNetvox::UpdateValues() {
  ReadValues(0, 2, [this](const ZigbeeApi& api) {
    // The power level belongs to the node, not the end point, so the node is looked up by the end
    // point's own address. If it is not found, the last level stays.
    if (Node* node = api.zb_node_by_ieee(IeeeOf(&api, m_endPoint).text)) m_power = api.zb_node_power_level(node);
  });
}

CString CInstNetvox::R2L_GetString(DWORD, WORD outIndex) { return outIndex == 0 ? m_text : CString(); }

int CInstNetvox::R2L_GetInt(DWORD, WORD outIndex) { return outIndex == 1 ? m_power : 0; }

// ---------------------------------------------------------------------------------------------

CInstNetvoxAlarmSecurity::CInstNetvoxAlarmSecurity(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstNetvox(typeId, parent, position) {}

void CInstNetvoxAlarmSecurity::ClearValues() {
  CInstNetvox::ClearValues();
  m_zoneType = "Unknown";
  m_heartbeat = 0;
  std::fill(std::begin(m_flags), std::end(m_flags), false);
}

void CInstNetvoxAlarmSecurity::UpdateValues() {
  static constexpr const char* kZoneTypes[] = {
      "Standard CIE",       "Motion Sensor",   "Contact Switch", "Fire Sensor",    "Water Sensor",
      "Gas Sensor",         "Personal Emergence", "Movement Sensor", "Remote Control", "Key Fob",
      "KeyPad",             "Standard Warning", "Invalid"};
  // Reads everything in one pass, including the power level that the base would take from the
  // node, so the base's UpdateValues is not called and each output is triggered once.
  ReadValues(0, GetOutputCount(), [this](const ZigbeeApi& api) {
    const int type = api.zb_ias_zone_type(m_endPoint);
    // The 13 names cover types 0 to 12; any other value keeps the previous name.
    if (type >= 0 && type < static_cast<int>(std::size(kZoneTypes))) m_zoneType = kZoneTypes[type];
    int32_t flags[3] = {}, power = 0;
    api.zb_ias_zone_status(m_endPoint, flags, &power);
    // A flag counts as set only when the library reports exactly 1.
    for (int i = 0; i < 3; ++i) m_flags[i] = flags[i] == 1;
    m_power = power;
    m_heartbeat = api.zb_ias_heartbeat_period(m_endPoint);
  });
}

SyncEventBase* CInstNetvoxAlarmSecurity::ReadInput(DWORD triggerId, WORD inIndex) {
  CConnectorIn* in = GetInput(inIndex);
  return in ? new SyncEvent<int>(inIndex, in->GetInt(triggerId)) : nullptr;
}

void CInstNetvoxAlarmSecurity::HandleInput(int input, SyncEventBase* event) {
  const ZigbeeApi* api = Library();
  if (input == 3 && m_endPoint && api)
    api->zb_ias_write_heartbeat_period(m_endPoint, static_cast<SyncEvent<int>*>(event)->GetValue());
}

CString CInstNetvoxAlarmSecurity::R2L_GetString(DWORD triggerId, WORD outIndex) {
  return outIndex == 2 ? m_zoneType : CInstNetvox::R2L_GetString(triggerId, outIndex);
}

int CInstNetvoxAlarmSecurity::R2L_GetInt(DWORD triggerId, WORD outIndex) {
  return outIndex == 3 ? m_heartbeat : CInstNetvox::R2L_GetInt(triggerId, outIndex);
}

bool CInstNetvoxAlarmSecurity::R2L_GetBoolean(DWORD, WORD outIndex) {
  // Outputs 4 to 6 map to flags 0 to 2; the range test comes first and keeps the index inside the
  // array.
  return outIndex >= 4 && outIndex <= 6 && m_flags[outIndex - 4];
}

// ---------------------------------------------------------------------------------------------

namespace {
using ReportSettings = std::array<int, 3>;  // minimum and maximum interval, reportable change
}

CInstNetvoxSensor::CInstNetvoxSensor(int typeId, CInstCustom* parent, Gdiplus::PointF position, int cluster,
                                     int dataType)
    : CInstNetvox(typeId, parent, position), m_cluster(cluster), m_dataType(dataType) {}

// A trigger on any of inputs 3 to 5 sends all three settings together as code 3, because the
// device takes them in one record. A missing connector leaves its setting at 0.
SyncEventBase* CInstNetvoxSensor::ReadInput(DWORD triggerId, WORD inIndex) {
  if (inIndex > 5) return nullptr;
  ReportSettings settings{};
  for (int i = 0; i < 3; ++i)
    if (CConnectorIn* in = GetInput(3 + i)) settings[static_cast<size_t>(i)] = in->GetInt(triggerId);
  return new SyncEvent<ReportSettings>(3, settings);
}

// The attribute reporting configuration record of the cluster's first attribute (little-endian).
void CInstNetvoxSensor::HandleInput(int input, SyncEventBase* event) {
  const ZigbeeApi* api = Library();
  if (input != 3 || !m_endPoint || !api) return;
  const ReportSettings& settings = static_cast<SyncEvent<ReportSettings>*>(event)->GetValue();
  uint8_t record[20] = {};
  record[4] = static_cast<uint8_t>(m_dataType);
  // The intervals are cut to 16 bits: 70000 would be sent as 4464.
  const uint16_t minimum = static_cast<uint16_t>(settings[0]), maximum = static_cast<uint16_t>(settings[1]);
  const uint32_t change = static_cast<uint32_t>(settings[2]);
  // Copied byte by byte because the fields lie in a plain byte array. A minimum of 10 and a
  // maximum of 300 fill bytes 6 to 9 with 0A 00 2C 01; bytes not written stay zero.
  std::memcpy(record + 6, &minimum, 2);
  std::memcpy(record + 8, &maximum, 2);
  std::memcpy(record + 12, &change, 4);
  api->zb_endpoint_configure_report(m_endPoint, m_cluster, 1, record);
}

CInstNetvoxLightSensor::CInstNetvoxLightSensor(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstNetvoxSensor(typeId, parent, position, 0x0400, 0x21) {}

void CInstNetvoxLightSensor::ClearValues() {
  CInstNetvox::ClearValues();
  m_brightness = 0;
}

void CInstNetvoxLightSensor::UpdateValues() {
  // The base triggers outputs 0 and 1 and the call below those from 2 up, so no output is
  // triggered twice. Without an end point both calls clear the values, which does no harm.
  CInstNetvox::UpdateValues();
  ReadValues(2, GetOutputCount(),
             [this](const ZigbeeApi& api) { m_brightness = api.zb_light_brightness(m_endPoint); });
}

int CInstNetvoxLightSensor::R2L_GetInt(DWORD triggerId, WORD outIndex) {
  return outIndex == 2 ? m_brightness : CInstNetvox::R2L_GetInt(triggerId, outIndex);
}

CInstNetvoxTempSensor::CInstNetvoxTempSensor(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstNetvoxSensor(typeId, parent, position, 0x0402, 0x29) {}

void CInstNetvoxTempSensor::ClearValues() {
  CInstNetvox::ClearValues();
  m_temperature = m_humidity = 0;
  m_ultraviolet = 0;
}

void CInstNetvoxTempSensor::UpdateValues() {
  CInstNetvox::UpdateValues();
  ReadValues(2, GetOutputCount(), [this](const ZigbeeApi& api) {
    m_temperature = api.zb_temperature(m_endPoint);
    m_humidity = api.zb_humidity(m_endPoint);
    m_ultraviolet = api.zb_ultraviolet(m_endPoint);
  });
}

int CInstNetvoxTempSensor::R2L_GetInt(DWORD triggerId, WORD outIndex) {
  return outIndex == 4 ? m_ultraviolet : CInstNetvox::R2L_GetInt(triggerId, outIndex);
}

float CInstNetvoxTempSensor::R2L_GetFloat(DWORD, WORD outIndex) {
  return outIndex == 2 ? m_temperature : outIndex == 3 ? m_humidity : 0.0f;
}

// ---------------------------------------------------------------------------------------------

CInstNetvoxPowerOutlet::CInstNetvoxPowerOutlet(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstNetvox(typeId, parent, position) {}

void CInstNetvoxPowerOutlet::ClearValues() {
  CInstNetvox::ClearValues();
  m_on = false;
  m_current = m_voltage = m_powerUse = 0;
  m_energy = 0;
}

void CInstNetvoxPowerOutlet::UpdateValues() {
  CInstNetvox::UpdateValues();
  ReadValues(2, GetOutputCount(), [this](const ZigbeeApi& api) {
    // Any result other than 1, such as an error code, reads as off.
    m_on = api.zb_outlet_status(m_endPoint) == 1;
    m_current = api.zb_outlet_current(m_endPoint);
    m_voltage = api.zb_outlet_voltage(m_endPoint);
    m_powerUse = api.zb_outlet_power(m_endPoint);
    m_energy = api.zb_outlet_energy(m_endPoint);
  });
}

SyncEventBase* CInstNetvoxPowerOutlet::ReadInput(DWORD triggerId, WORD inIndex) {
  CConnectorIn* in = GetInput(inIndex);
  // The Boolean is read when the trigger arrives and travels as 1 or 0, so a later change of the
  // input does not alter this command.
  if (inIndex == 3 && in) return new SyncEvent<int>(3, in->GetBoolean(triggerId) ? 1 : 0);
  if (inIndex == 4) return new SyncEventBase(4);
  return nullptr;
}

// Commands do not touch m_on: the output shows the new state once UpdateValues has read it back
// from the device.
void CInstNetvoxPowerOutlet::HandleInput(int input, SyncEventBase* event) {
  const ZigbeeApi* api = Library();
  if (!m_endPoint || !api) return;
  if (input == 3) {
    // The cast belongs in this branch alone, since the toggle's event is a plain SyncEventBase
    // without a value.
    if (static_cast<SyncEvent<int>*>(event)->GetValue()) api->zb_outlet_turn_on(m_endPoint);
    else api->zb_outlet_turn_off(m_endPoint);
  } else if (input == 4) {
    api->zb_outlet_toggle(m_endPoint);
  }
}

int CInstNetvoxPowerOutlet::R2L_GetInt(DWORD triggerId, WORD outIndex) {
  switch (outIndex) {
    case 3:
      return m_current;
    case 4:
      return m_voltage;
    case 5:
      return m_powerUse;
    default:
      // Output 1, the power level, comes from the base, which returns 0 for other indexes.
      return CInstNetvox::R2L_GetInt(triggerId, outIndex);
  }
}

float CInstNetvoxPowerOutlet::R2L_GetFloat(DWORD, WORD outIndex) { return outIndex == 6 ? m_energy : 0.0f; }

bool CInstNetvoxPowerOutlet::R2L_GetBoolean(DWORD, WORD outIndex) { return outIndex == 2 && m_on; }
