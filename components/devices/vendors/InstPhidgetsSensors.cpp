/*
 * Connects seven kinds of Phidgets sensor boards to the component graph. Data takes two steps:
 * library callbacks, registered in SetHandlers, post sync events whose type is an output number,
 * and OnSyncEvent later keeps the value and fires that output, so the callbacks written out here
 * leave kept values alone. Control runs the other way: L2R_TriggerId gets the library from
 * DeviceInput, stops on null, and turns the input number into a channel and a setter call. That
 * arithmetic counts from input 2, so it relies on DeviceInput returning null for inputs 0 and 1. A
 * few outputs skip the events and ask the library at each pull.
 */
#include "components/devices/vendors/InstPhidgetsSensors.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "model/Connector.h"
#include "util/StringUtils.h"

namespace wb::phidgets {

// Finds the first listed gain not below the request and compares the distances to it and to its
// lower neighbour. At index k the neighbour has code k and the gain itself k + 1: 4 is 3 from 1
// and 4 from 8, giving code 1, while 12 is 4 from both 8 and 16, giving code 3. Requests below 1
// take code 1, those above 128 take code 6.
int BridgeGainCode(int gain) {
  static constexpr int kGains[] = {1, 8, 16, 32, 64, 128};
  if (gain <= 1) return 1;
  for (int k = 1; k < 6; ++k) {
    if (gain <= kGains[k]) return gain - kGains[k - 1] < kGains[k] - gain ? k : k + 1;
  }
  return 6;
}

CString TagText(const char* tag) {
  CString text;
  // The cast to unsigned char keeps a byte such as 0xab at two digits; as a negative char it would
  // be widened and print as ffffffab. A null tag gives an empty text.
  for (int i = 0; tag && i < 5 && tag[i]; ++i) text.AppendFormat("%02x", static_cast<unsigned char>(tag[i]));
  return text;
}

}  // namespace wb::phidgets

namespace {

// Payload of one GPS event. The position callback fills it by aggregate initialisation, so the
// order of the fields matters there.
struct Position {
  double latitude, longitude, altitude, heading, velocity;
};

bool IsAttachOrDetach(int type) { return type == wb::phidgets::kAttachEvent || type == wb::phidgets::kDetachEvent; }

// A change trigger is sent when it is at least 0 and either non-zero or coming through a link.
bool SendsChangeTrigger(float value, bool linked) { return value >= 0 && (value != 0 || linked); }

}  // namespace

WB_PHIDGETS_DEVICE(Temp, CPhidgetTemperatureSensor_create, 50, 60, 112)
WB_PHIDGETS_DEVICE(Accel, CPhidgetAccelerometer_create, 113, 126)
WB_PHIDGETS_DEVICE(Bridge, CPhidgetBridge_create, 59)
WB_PHIDGETS_DEVICE(Encoder, CPhidgetEncoder_create, 75, 79, 128)
WB_PHIDGETS_DEVICE(FreqCtr, CPhidgetFrequencyCounter_create, 53)
WB_PHIDGETS_DEVICE(GPS, CPhidgetGPS_create, 121)
WB_PHIDGETS_DEVICE(RFID, CPhidgetRFID_create, 48, 49)

// --- temperature ---

void CInstPhidgetsTemp::SetHandlers(const wb::phidgets::Api& api) {
  // The 2 and 4 are the first output and the number of channels, matching the range 2-5 that
  // OnSyncEvent passes on; change them together.
  api.CPhidgetTemperatureSensor_set_OnTemperatureChange_Handler(
      m_handle, &PostIndexedValue<CInstPhidgetsTemp, float, 2, 4, double>, Cell());
}

void CInstPhidgetsTemp::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const wb::phidgets::Api* api = DeviceInput(triggerId, inIndex);
  if (!api) return;
  if (inIndex <= 5) {
    const CString type = GetInput(inIndex)->GetString(triggerId);
    // The match is exact, so a lower-case letter or an empty text also ends at code 1. Input 3
    // holding "E" sets channel 1 to code 3.
    const int code = type == "J" ? 2 : type == "E" ? 3 : type == "T" ? 4 : 1;
    api->CPhidgetTemperatureSensor_setThermocoupleType(m_handle, inIndex - 2, code);
  } else if (inIndex <= 9) {
    const float value = InFloat(inIndex, triggerId);
    // When nothing is sent, the library keeps the trigger it has. An unlinked input at 0 therefore
    // changes nothing, while a linked 0 is sent as 0; input 8 addresses channel 2.
    if (SendsChangeTrigger(value, InLinked(inIndex)))
      api->CPhidgetTemperatureSensor_setTemperatureChangeTrigger(m_handle, inIndex - 6, value);
  }
}

float CInstPhidgetsTemp::R2L_GetFloat(DWORD triggerId, WORD outIndex) {
  if (outIndex != 1) return CInstPhidgets::R2L_GetFloat(triggerId, outIndex);
  // Without an attached board the library is not asked and the pull yields 0.
  const wb::phidgets::Api* api = m_attached ? Library() : nullptr;
  double ambient = 0;
  if (api) api->CPhidgetTemperatureSensor_getAmbientTemperature(m_handle, &ambient);
  return static_cast<float>(ambient);
}

// Output 1 lies outside this range because no callback here reports the ambient temperature.
void CInstPhidgetsTemp::OnSyncEvent(SyncEventBase* event) { OnReportEvent(event, 2, 5); }

// --- accelerometer ---

void CInstPhidgetsAccel::SetHandlers(const wb::phidgets::Api& api) {
  api.CPhidgetAccelerometer_set_OnAccelerationChange_Handler(
      m_handle, &PostIndexedValue<CInstPhidgetsAccel, float, 1, 3, double>, Cell());
}

// Inputs 2-4 map to axes 0-2. A negative value or one that is not a number fails the test in
// SendsChangeTrigger and leaves the axis as it was.
void CInstPhidgetsAccel::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const wb::phidgets::Api* api = DeviceInput(triggerId, inIndex);
  if (!api || inIndex > 4) return;
  const float value = InFloat(inIndex, triggerId);
  if (SendsChangeTrigger(value, InLinked(inIndex)))
    api->CPhidgetAccelerometer_setAccelerationChangeTrigger(m_handle, inIndex - 2, value);
}

void CInstPhidgetsAccel::OnSyncEvent(SyncEventBase* event) { OnReportEvent(event, 1, 3); }

// --- bridge ---

void CInstPhidgetsBridge::SetHandlers(const wb::phidgets::Api& api) {
  // Channel 0 becomes event type 1, and so output 1. The component is looked up through its cell
  // on each call, and nothing is posted when the lookup gives null.
  api.CPhidgetBridge_set_OnBridgeData_Handler(
      m_handle,
      [](wb::phidgets::Handle, void* user, int channel, double value) {
        if (auto* self = FromCell<CInstPhidgetsBridge>(user))
          self->PostSyncEvent(new SyncEvent<float>(channel + 1, static_cast<float>(value)));
        return 0;
      },
      Cell());
}

void CInstPhidgetsBridge::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const wb::phidgets::Api* api = DeviceInput(triggerId, inIndex);
  if (!api || inIndex > 10) return;
  if (inIndex == 2) {
    // Adding 0.5 before the truncation rounds to the nearest multiple of 8: 19 gives 2.875, so 16,
    // and 20 gives 3.0, so 24. The clamp then lifts 0 and negative rates to 8; both its bounds are
    // multiples of 8 themselves.
    const int rate = static_cast<int>(InInt(2, triggerId) * 0.125 + 0.5) * 8;
    api->CPhidgetBridge_setDataRate(m_handle, std::clamp(rate, 8, 1000));
  } else if (inIndex % 2 == 1) {
    // Enable and gain inputs alternate, so each channel owns an odd and the following even input:
    // 5 and 6 both belong to channel 1.
    api->CPhidgetBridge_setEnabled(m_handle, (inIndex - 3) / 2, InBool(inIndex, triggerId) ? 1 : 0);
  } else {
    api->CPhidgetBridge_setGain(m_handle, (inIndex - 4) / 2, wb::phidgets::BridgeGainCode(InInt(inIndex, triggerId)));
  }
}

void CInstPhidgetsBridge::OnSyncEvent(SyncEventBase* event) { OnReportEvent(event, 1, 4); }

// --- encoder ---

void CInstPhidgetsEncoder::SetHandlers(const wb::phidgets::Api& api) {
  // Encoder, time and change are packed into one text so that they arrive together in a single
  // event of type 3. OnSyncEvent takes them apart in this same order, so both places must change
  // together.
  api.CPhidgetEncoder_set_OnPositionChange_Handler(
      m_handle,
      [](wb::phidgets::Handle, void* user, int encoder, int time, int change) {
        if (auto* self = FromCell<CInstPhidgetsEncoder>(user))
          self->PostSyncEvent(new SyncEvent<CString>(3, FormatString("%d,%d,%d", encoder, time > 600000 ? 0 : time, change)));
        return 0;
      },
      Cell());
  api.CPhidgetEncoder_set_OnInputChange_Handler(m_handle, &PostDigitalInput<CInstPhidgetsEncoder, 7>, Cell());
}

// Reads the position and index position of the selected encoder again and fires outputs 2-6.
// Outputs 4 and 5 are not read here, so callers must set Kept(4) and Kept(5) as needed before the
// call.
void CInstPhidgetsEncoder::Refresh() {
  const wb::phidgets::Api* api = Library();
  if (!api || !m_handle) return;
  Kept(2).i = m_encoder;
  api->CPhidgetEncoder_getPosition(m_handle, m_encoder, &Kept(3).i);
  // The library writes to a copy that starts from the kept value, so a call that writes nothing
  // leaves the last index position in place; result 9 stores 0 instead.
  int index = Kept(6).i;
  Kept(6).i = api->CPhidgetEncoder_getIndexPosition(m_handle, m_encoder, &index) == 9 ? 0 : index;
  // Firing waits until everything is kept, so whoever reacts to output 2 by pulling output 3 gets
  // the position of the same encoder.
  for (int out = 2; out <= 6; ++out) Fire(out);
}

void CInstPhidgetsEncoder::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const wb::phidgets::Api* api = DeviceInput(triggerId, inIndex);
  if (!api || inIndex > 4) return;
  // A change event may have selected another encoder meanwhile, so input 2 is read again for each
  // of these inputs; enable and position then act on the encoder chosen there.
  m_encoder = InInt(2, triggerId);
  if (inIndex == 2) {
    // The kept change belonged to the earlier selection, so it is cleared before Refresh fires
    // output 4.
    Kept(4).i = 0;
    Refresh();
  } else if (inIndex == 3) {
    api->CPhidgetEncoder_setEnabled(m_handle, m_encoder, InBool(3, triggerId) ? 1 : 0);
  } else {
    // The position is written before Refresh, which reads it back from the library for output 3.
    api->CPhidgetEncoder_setPosition(m_handle, m_encoder, InInt(4, triggerId));
    Kept(4).i = 0;
    Refresh();
  }
}

void CInstPhidgetsEncoder::OnSyncEvent(SyncEventBase* event) {
  const int type = event->GetTypeCode();
  if (IsAttachOrDetach(type)) {
    CInstPhidgets::OnSyncEvent(event);
    if (const wb::phidgets::Api* api = Library(); api && m_handle)
      api->CPhidgetEncoder_getEncoderCount(m_handle, &Kept(1).i);
    Fire(1);
    Fire(2);
  } else if (type == 3) {
    // The cast below relies on type 3 carrying a CString, as the handler in SetHandlers posts it;
    // another payload under this type would be misread.
    std::vector<CString> parts;
    SplitString(static_cast<SyncEvent<CString>*>(event)->GetValue(), parts, ",", false, true);
    if (parts.size() < 3) return;
    // For "1,250,-4" encoder 1 becomes the selected one, output 5 holds 250 and output 4 holds -4.
    // All three are set before Refresh, which reads that encoder's position and fires them.
    m_encoder = std::atoi(parts[0].GetString());
    Kept(5).i = std::atoi(parts[1].GetString());
    Kept(4).i = std::atoi(parts[2].GetString());
    Refresh();
  } else if (type >= 7 && type <= 10 && StoreEvent(event)) {
    Fire(type);
  } else {
    CInstPhidgets::OnSyncEvent(event);
  }
}

// --- frequency counter ---

void CInstPhidgetsFreqCtr::SetHandlers(const wb::phidgets::Api& api) {
  // The two counts passed by the callback are ignored: the frequency is asked for here, and
  // OnCount fetches the totals.
  api.CPhidgetFrequencyCounter_set_OnCount_Handler(
      m_handle,
      [](wb::phidgets::Handle handle, void* user, int channel, int, int) {
        auto* self = FromCell<CInstPhidgetsFreqCtr>(user);
        const wb::phidgets::Api* lib = wb::phidgets::GetApi(false);
        if (!self || !lib) return 0;
        double frequency = 0;
        lib->CPhidgetFrequencyCounter_getFrequency(handle, channel, &frequency);
        self->OnCount(channel, static_cast<float>(frequency));
        return 0;
      },
      Cell());
}

// Posts frequency, time and count of a channel as events 1-3 or 4-6. It is called from the library
// callback as well as from the reset input, so it posts events and does not touch kept values.
// Channels other than 0 and 1 are refused, as they would give types outside outputs 1-6.
void CInstPhidgetsFreqCtr::OnCount(int channel, float frequency) {
  const wb::phidgets::Api* api = wb::phidgets::GetApi(false);
  if (!api || channel < 0 || channel > 1) return;
  long long count = 0, time = 0;
  api->CPhidgetFrequencyCounter_getTotalCount(m_handle, channel, &count);
  api->CPhidgetFrequencyCounter_getTotalTime(m_handle, channel, &time);
  PostSyncEvent(new SyncEvent<float>(3 * channel + 1, frequency));
  // The low 32 bits are reinterpreted as a signed int, so a total of 3000000000 shows as
  // -1294967296, and one of 4294967297 as 1.
  PostSyncEvent(new SyncEvent<int>(3 * channel + 2, static_cast<int>(static_cast<unsigned long long>(time) & 0xFFFFFFFFu)));
  PostSyncEvent(new SyncEvent<int>(3 * channel + 3, static_cast<int>(static_cast<unsigned long long>(count) & 0xFFFFFFFFu)));
}

void CInstPhidgetsFreqCtr::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const wb::phidgets::Api* api = DeviceInput(triggerId, inIndex);
  if (!api || inIndex > 9) return;
  const int channel = inIndex >= 6 ? 1 : 0;
  // Subtracting 4 folds the second channel's inputs 6-9 onto 2-5: input 8 is channel 1 with case
  // 4, the time-out.
  switch (inIndex - 4 * channel) {
    case 2:
      api->CPhidgetFrequencyCounter_setEnabled(m_handle, channel, InBool(inIndex, triggerId) ? 1 : 0);
      break;
    case 3: {
      const int v = InInt(inIndex, triggerId);
      // Input values map to filter codes as 0 or less to 1, 1 to 2, and anything larger to 3.
      api->CPhidgetFrequencyCounter_setFilter(m_handle, channel, v == 1 ? 2 : v > 1 ? 3 : 1);
      break;
    }
    case 4:
      api->CPhidgetFrequencyCounter_setTimeout(m_handle, channel, InLinked(inIndex) ? InInt(inIndex, triggerId) : 1000);
      break;
    case 5:
      // The reset comes first so that OnCount reads the totals as they stand after it; the
      // frequency is reported as 0.
      api->CPhidgetFrequencyCounter_reset(m_handle, channel);
      OnCount(channel, 0);
      break;
    default:
      break;
  }
}

float CInstPhidgetsFreqCtr::R2L_GetFloat(DWORD triggerId, WORD outIndex) {
  // For outputs 1 and 4 the posted frequency serves to fire the output; the value pulled as a
  // float is asked from the library here.
  if (outIndex != 1 && outIndex != 4) return CInstPhidgets::R2L_GetFloat(triggerId, outIndex);
  const wb::phidgets::Api* api = m_handle ? Library() : nullptr;
  double frequency = 0;
  if (api) api->CPhidgetFrequencyCounter_getFrequency(m_handle, outIndex == 4 ? 1 : 0, &frequency);
  return static_cast<float>(frequency);
}

void CInstPhidgetsFreqCtr::OnSyncEvent(SyncEventBase* event) { OnReportEvent(event, 1, 6); }

// --- GPS ---

void CInstPhidgetsGPS::SetHandlers(const wb::phidgets::Api& api) {
  api.CPhidgetGPS_set_OnPositionChange_Handler(
      m_handle,
      [](wb::phidgets::Handle handle, void* user, double latitude, double longitude, double altitude) {
        auto* self = FromCell<CInstPhidgetsGPS>(user);
        const wb::phidgets::Api* lib = wb::phidgets::GetApi(false);
        if (!self || !lib) return 0;
        // The callback brings no heading or velocity, so both are asked for now and travel with
        // the position in one event. They start at 0, which stays if a call writes nothing.
        Position p{latitude, longitude, altitude, 0, 0};
        lib->CPhidgetGPS_getHeading(handle, &p.heading);
        lib->CPhidgetGPS_getVelocity(handle, &p.velocity);
        self->PostSyncEvent(new SyncEvent<Position>(2, p));
        return 0;
      },
      Cell());
  api.CPhidgetGPS_set_OnPositionFixStatusChange_Handler(
      m_handle,
      [](wb::phidgets::Handle, void* user, int status) {
        if (auto* self = FromCell<CInstPhidgetsGPS>(user)) self->PostSyncEvent(new SyncEvent<bool>(1, status == 1));
        return 0;
      },
      Cell());
}

void CInstPhidgetsGPS::L2R_TriggerId(DWORD triggerId, WORD inIndex) { CInstPhidgets::L2R_TriggerId(triggerId, inIndex); }

void CInstPhidgetsGPS::OnSyncEvent(SyncEventBase* event) {
  const int type = event->GetTypeCode();
  if (type == 1 && StoreEvent(event)) {
    Fire(1);
  } else if (auto* e = type == 2 ? dynamic_cast<SyncEvent<Position>*>(event) : nullptr) {
    const Position& p = e->GetValue();
    // This is the order of outputs 2-6, not of the struct: velocity goes to output 5 and heading
    // to output 6.
    const double values[] = {p.latitude, p.longitude, p.altitude, p.velocity, p.heading};
    for (int k = 0; k < 5; ++k) Kept(2 + k).f = static_cast<float>(values[k]);
    // All five values are kept before the first trigger leaves, and the outputs share one trigger
    // id, which marks them as one change.
    const DWORD id = NewTriggerId();
    for (int out = 2; out <= 6; ++out) GetOutput(out)->SendTrigger(id);
  } else {
    CInstPhidgets::OnSyncEvent(event);
  }
}

// --- RFID ---

void CInstPhidgetsRFID::SetHandlers(const wb::phidgets::Api& api) {
  // Presence is posted before the text, so output 2 is handled before output 3. TagText builds its
  // own string during the callback, so the event does not hold on to the library's tag pointer.
  api.CPhidgetRFID_set_OnTag2_Handler(
      m_handle,
      [](wb::phidgets::Handle, void* user, char* tag, int) {
        if (auto* self = FromCell<CInstPhidgetsRFID>(user)) {
          self->PostSyncEvent(new SyncEvent<bool>(2, true));
          self->PostSyncEvent(new SyncEvent<CString>(3, wb::phidgets::TagText(tag)));
        }
        return 0;
      },
      Cell());
  api.CPhidgetRFID_set_OnTagLost2_Handler(
      m_handle,
      [](wb::phidgets::Handle, void* user, char*, int) {
        if (auto* self = FromCell<CInstPhidgetsRFID>(user)) {
          // A lost tag takes the same two steps, so the text is emptied along with the presence.
          self->PostSyncEvent(new SyncEvent<bool>(2, false));
          self->PostSyncEvent(new SyncEvent<CString>(3, CString()));
        }
        return 0;
      },
      Cell());
}

void CInstPhidgetsRFID::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  // These act attached or not (the library refuses them while no board is there).
  const wb::phidgets::Api* api = DeviceInput(triggerId, inIndex, true);
  if (!api) return;
  switch (inIndex) {
    case 2:
      // Output 1 shows the state asked for, without reading it back; the next attach or detach
      // event replaces it with what the library reports.
      Kept(1).b = InBool(2, triggerId);
      api->CPhidgetRFID_setAntennaOn(m_handle, Kept(1).b ? 1 : 0);
      Fire(1);
      break;
    case 3:
      api->CPhidgetRFID_setLEDOn(m_handle, InBool(3, triggerId) ? 1 : 0);
      break;
    case 4:
    case 5:
      api->CPhidgetRFID_setOutputState(m_handle, inIndex - 4, InBool(inIndex, triggerId) ? 1 : 0);
      break;
    default:
      break;
  }
}

void CInstPhidgetsRFID::OnSyncEvent(SyncEventBase* event) {
  const int type = event->GetTypeCode();
  if (IsAttachOrDetach(type)) {
    CInstPhidgets::OnSyncEvent(event);
    if (const wb::phidgets::Api* api = Library(); api && m_handle) {
      // Starting from 0 and comparing with 1 makes the antenna count as off when the call writes
      // nothing or gives some other value.
      int on = 0;
      api->CPhidgetRFID_getAntennaOn(m_handle, &on);
      Kept(1).b = on == 1;
    }
    Fire(1);
  } else if ((type == 2 || type == 3) && StoreEvent(event)) {
    Fire(type);
  } else {
    CInstPhidgets::OnSyncEvent(event);
  }
}
