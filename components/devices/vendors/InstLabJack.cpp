/*
 * Runs a LabJack U3 as a component, through a driver library reached by a table of functions. Text
 * inputs are parsed into a channel or a timer configuration, which the device object stores and
 * sends to the hardware; the component then changes its pin types and redraws itself to match. On
 * each tick the device reads its inputs in one batch, and the component compares the results with
 * the values it last told and triggers the outputs that differ. Apart from the opening trigger at
 * input 0, inputs are ignored until the device is connected.
 */
#include "components/devices/vendors/InstLabJack.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/PrimitiveSymbol.h"
#include "engine/EditorSessionFace.h"
#include "engine/RedrawQueue.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/StyleTable.h"
#include "look/SymbolLook.h"
#include "look/SymbolParts.h"
#include "components/devices/DeviceLibraries.h"
#include "components/devices/PinTexts.h"
#include "components/devices/vendors/LabJackLibrary.h"
#include "model/Connector.h"
#include "util/StringUtils.h"

namespace wb::labjack {
namespace {

void SetBit(uint32_t& mask, int bit, bool on) {
  if (on) mask |= 1u << bit;
  else mask &= ~(1u << bit);
}

}  // namespace

// Changes only the channels the text names and keeps the rest of the current configuration. "DI5"
// makes channel 5 a digital input, "DO6" makes channel 6 a digital output, and a field that does
// not start with D is taken as analog.
ChannelConfig ParseChannelText(const CString& text, const ChannelConfig& current, bool fixedAnalog) {
  const std::vector<CString> tokens = CommaFields(text);
  ChannelConfig c = current;
  if (tokens.empty()) {
    // Without fields, all 20 channels become inputs; 15 marks channels 0 to 3 as analog. The
    // negative channels are kept.
    c.inputMask = 0xFFFFF;
    c.analogMask = fixedAnalog ? 15 : 0;
    return c;
  }
  for (const CString& token : tokens) {
    if (token.GetLength() < 2) continue;
    if (token[0] == 'D') {
      const int n = std::atoi(token.Mid(2).GetString());
      if (n < 0 || n >= kChannels) continue;
      SetBit(c.analogMask, n, false);
      SetBit(c.inputMask, n, token[1] == 'I');
      continue;
    }
    const int dash = token.Find('-');
    int n;
    if (dash >= 0) {
      // "AI4-SE" has its dash at 3, so one character, "4", is the channel and "SE" gives the
      // negative channel 31. A number above 15 is cut to 15 here, while one without a dash is
      // dropped by the range test below.
      n = std::min(std::atoi(token.Mid(2, std::max(dash - 2, 0)).GetString()), 15);
      const CString negative = token.Mid(dash + 1);
      if (n >= 0 && !negative.IsEmpty())
        c.negative[n] = static_cast<int16_t>(negative == "SP" ? 32 : negative == "SE" ? 31 : negative == "VR" ? 30 : std::atoi(negative.GetString()));
    } else {
      n = std::atoi(token.Mid(2).GetString());
    }
    if (n >= 0 && n <= 15) {
      // An analog channel is also marked as an input, because Poll reads only channels marked so.
      SetBit(c.analogMask, n, true);
      SetBit(c.inputMask, n, true);
    }
  }
  return c;
}

// Expects the number of timers, a clock, then a mode and a value for each timer.
// "1,48/4,PWM8,32768" gives one timer with divisor 4, clock base 26, mode 1 and value 32768. The
// pin offset and the number of counters come from outside the text and are held to 4..8 and 0..2.
TimerConfig ParseTimerText(const CString& text, int pinOffset, int counters) {
  const std::vector<CString> tokens = CommaFields(text);
  TimerConfig t;
  t.counters = std::clamp(counters, 0, 2);
  t.pinOffset = std::clamp(pinOffset, 4, 8);
  const int n = static_cast<int>(tokens.size());
  int timers = n > 0 ? std::min(std::atoi(tokens[0].GetString()), 2) : 0;
  if (timers < 1) timers = 0;
  // Two timers need six fields and one needs four. If two are asked for but only four or five
  // fields are there, the first timer is still set up.
  if (n < 2 * timers + 2) timers = timers == 2 && n >= 4 ? 1 : 0;
  t.timers = timers;
  bool divided = false;
  if (timers > 0) {
    const CString& clock = tokens[1];
    const int slash = clock.Find('/', 1);
    // A slash with nothing after it counts as no divisor.
    if (slash > 0 && !clock.Mid(slash + 1).IsEmpty()) {
      divided = true;
      t.divisor = std::min(std::atoi(clock.Mid(slash + 1).GetString()), 255);
    }
    // The longer prefixes must be tested first: "48" also starts with "4", and "12" with "1".
    if (StartsWith(clock, "48")) t.clockBase = divided ? 26 : 22;
    else if (StartsWith(clock, "4")) t.clockBase = divided ? 24 : 20;
    else if (StartsWith(clock, "12")) t.clockBase = divided ? 25 : 21;
    else if (StartsWith(clock, "1")) t.clockBase = divided ? 23 : 20;
    // The position in this table is the mode number handed to the driver, so the order must not
    // change.
    static constexpr const char* kModes[] = {"PWM16",       "PWM8",         "RISINGEDGES32",  "FALLINGEDGES32",
                                             "DUTYCYCLE",   "FIRMCOUNTER",  "FIRMCOUNTERDEBOUNCE", "FREQOUT",
                                             "QUAD",        "TIMERSTOP",    "SYSTIMERLOW",    "SYSTIMERHIGH",
                                             "RISINGEDGES16", "FALLINGEDGES16"};
    for (int k = 0; k < timers; ++k) {
      const CString& mode = tokens[static_cast<size_t>(2 + 2 * k)];
      size_t best = 0;
      for (int m = 0; m < static_cast<int>(std::size(kModes)); ++m) {
        // The longest matching name wins, since FIRMCOUNTER is also the start of
        // FIRMCOUNTERDEBOUNCE. A text that matches no name leaves the default mode.
        if (StartsWith(mode, kModes[m]) && std::strlen(kModes[m]) > best) {
          best = std::strlen(kModes[m]);
          t.modes[k] = m;
        }
      }
      t.values[k] = std::atof(tokens[static_cast<size_t>(3 + 2 * k)].GetString());
    }
  }
  // A divided clock occupies counter 0, so at most one counter is left and it has to be counter 1.
  if (divided && t.counters > 0) {
    t.counters = 1;
    t.counter1Only = true;
  }
  return t;
}

// Timers take the pins from the offset upwards and counters follow without a gap. The result is 0
// or 1 for a timer, 2 or 3 for a counter and -1 for a plain channel. With offset 4, one timer and
// two counters, channels 4, 5 and 6 give 0, 2 and 3; if only counter 1 is in use, channel 5 gives
// 3. Readings and resets use the same numbering.
int TimerCounterOf(int channel, const TimerConfig& t) {
  const int k = channel - t.pinOffset;
  if (k < 0 || k >= t.timers + t.counters) return -1;
  if (k < t.timers) return k;
  return t.counter1Only ? 3 : 2 + (k - t.timers);
}

CString TimerCounterLabel(int channel, const TimerConfig& t) {
  const int which = TimerCounterOf(channel, t);
  if (which < 0) return CString();
  return which < 2 ? FormatString("TIM%d", which) : FormatString("CTR%d", which - 2);
}

CLabJackDevice::CLabJackDevice(bool fixedAnalog) {
  if (!fixedAnalog) m_channels.analogMask = 0;
}

bool CLabJackDevice::Open(const CString& address) {
  const Api* api = GetApi(false);
  if (!api) return false;
  long handle = 0;
  // An empty address asks for the first device found; the "1" passed with it only fills the
  // argument.
  const bool first = address.IsEmpty();
  if (api->OpenLabJack(kDeviceU3, kConnectionUsb, first ? "1" : address.GetString(), first ? 1 : 0, &handle) == 0) {
    m_handle = handle;
    m_opened = true;
    api->ePut(m_handle, kIoPinConfigurationReset, 0, 0, 0);
  }
  return m_opened;
}

// Makes no library call: it forgets the handle, and the other methods then do nothing with the
// hardware because they test m_opened.
void CLabJackDevice::Stop() {
  m_opened = false;
  m_handle = 0;
}

void CLabJackDevice::SetAnalogConfig(const ChannelConfig& config) {
  // Stored even while closed. Only the analog mask goes to the device; the input mask stays here,
  // where Poll and WriteDigital look at it.
  m_channels = config;
  if (const Api* api = GetApi(false); api && m_opened)
    api->ePut(m_handle, kIoAnalogEnablePort, 0, static_cast<double>(m_channels.analogMask), 16);
}

void CLabJackDevice::ConfigureTimersCounters(const TimerConfig& config) {
  {
    std::lock_guard lock(m_resetLock);
    m_timers = config;
  }
  // Pins used by timers and counters must be digital, so their analog bits go before the timers
  // are set up. Nothing sets these bits again when a later configuration frees the pins; that
  // takes a new channel text.
  for (int k = 0; k < config.timers + config.counters; ++k) SetBit(m_channels.analogMask, config.pinOffset + k, false);
  const Api* api = GetApi(false);
  if (!api || !m_opened) return;
  api->ePut(m_handle, kIoAnalogEnablePort, 0, static_cast<double>(m_channels.analogMask), 16);
  long timers[2] = {config.timers > 0, config.timers > 1};
  long counters[2] = {0, 0};
  // When only counter 1 is usable, the single counter goes into the second place of the array.
  if (config.counter1Only) counters[1] = config.counters > 0;
  else counters[0] = config.counters > 0, counters[1] = config.counters > 1;
  long modes[2] = {config.modes[0], config.modes[1]};
  double values[2] = {config.values[0], config.values[1]};
  api->eTCConfig(m_handle, timers, counters, config.pinOffset, config.clockBase, config.divisor, modes, values, 0, 0);
}

// Queues a request for each plain input, runs them all with a single GoOne and then fetches the
// results by the same type and channel. Outputs and timer pins are not requested, so their stored
// states and voltages stay as they were.
void CLabJackDevice::Poll() {
  const Api* api = GetApi(false);
  if (!api || !m_opened) return;
  struct Request {
    long ioType, channel;
  };
  std::vector<Request> requests;
  for (int c = 0; c < kChannels; ++c) {
    if (TimerCounterOf(c, m_timers) >= 0 || !IsInput(c)) continue;
    if (IsAnalog(c)) {
      api->AddRequest(m_handle, kIoAnalogInputNegative, c, 0, m_channels.negative[c], 0);
      requests.push_back({kIoAnalogInputNegative, c});
    } else {
      api->AddRequest(m_handle, kIoDigitalBit, c, 0, 0, 0);
      requests.push_back({kIoDigitalBit, c});
    }
  }
  api->AddRequest(m_handle, kIoAnalogInput, kChannelTemperature, 0, 0, 0);
  api->GoOne(m_handle);
  for (const Request& r : requests) {
    double value = 0;
    api->GetResult(m_handle, r.ioType, r.channel, &value);
    if (r.ioType == kIoDigitalBit) m_states[r.channel] = value == 1.0;
    else m_analog[r.channel] = static_cast<float>(value);
  }
  double kelvin = 0;
  api->GetResult(m_handle, kIoAnalogInput, kChannelTemperature, &kelvin);
  // Kelvin to Celsius in whole offsets: 298 becomes 25.
  m_temperature = static_cast<float>(kelvin - 273);
  // Resets asked for while no timer or counter is set up stay noted until a poll that has one.
  if (m_timers.timers + m_timers.counters == 0) return;
  bool resets[4];
  {
    // The resets are copied and cleared under the lock, which is released before the driver call.
    // A reset asked for during that call therefore waits for the next poll and is not lost.
    std::lock_guard lock(m_resetLock);
    std::copy(std::begin(m_resets), std::end(m_resets), resets);
    std::fill(std::begin(m_resets), std::end(m_resets), false);
  }
  long readTimers[2] = {m_timers.timers > 0, m_timers.timers > 1};
  long resetTimers[2] = {resets[0], resets[1]};
  long readCounters[2] = {0, 0};
  if (m_timers.counter1Only) readCounters[1] = m_timers.counters > 0;
  else readCounters[0] = m_timers.counters > 0, readCounters[1] = m_timers.counters > 1;
  long resetCounters[2] = {resets[2], resets[3]};
  // The arrays start with the last values, so an entry the driver does not fill in keeps its old
  // reading.
  double timerValues[2] = {static_cast<double>(m_timerValues[0]), static_cast<double>(m_timerValues[1])};
  double counterValues[2] = {static_cast<double>(m_counterValues[0]), static_cast<double>(m_counterValues[1])};
  api->eTCValues(m_handle, readTimers, resetTimers, readCounters, resetCounters, timerValues, counterValues, 0, 0);
  for (int k = 0; k < 2; ++k) {
    m_timerValues[k] = static_cast<int>(timerValues[k]);
    m_counterValues[k] = static_cast<int>(counterValues[k]);
  }
}

void CLabJackDevice::WriteDac(int channel, float volts) {
  // Volts are limited to 0..5, so 7.5 is written as 5.
  if (const Api* api = GetApi(false); api && m_opened) api->eDAC(m_handle, channel, std::clamp(volts, 0.0f, 5.0f), 0, 0, 0);
}

void CLabJackDevice::WriteDigital(int channel, bool state) {
  // Writing a state would turn the pin into an output, so channels configured as inputs are left
  // alone.
  if (IsInput(channel)) return;
  if (const Api* api = GetApi(false); api && m_opened) api->eDO(m_handle, channel, state ? 1 : 0);
}

// Only notes the reset; the next Poll that reads timers or counters carries it out. Numbers
// outside 0..3 are ignored.
void CLabJackDevice::RequestReset(int which) {
  if (which < 0 || which > 3) return;
  std::lock_guard lock(m_resetLock);
  m_resets[which] = true;
}

}  // namespace wb::labjack

CInstLabJack::CInstLabJack(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstLabJack(typeId, parent, position, true) {}

CInstLabJack::CInstLabJack(int typeId, CInstCustom* parent, Gdiplus::PointF position, bool fixedAnalog)
    : CInstIOComponentTickerBase(typeId, parent, position), m_fixedAnalog(fixedAnalog), m_device(fixedAnalog) {
  QueueForAfterLoad();
}

CInstLabJackLV::CInstLabJackLV(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstLabJack(typeId, parent, position, false) {}

CInstLabJack::~CInstLabJack() { m_device.Stop(); }

DWORD CInstLabJack::GetRequiredLibraries() { return wb::kNeedsLabJack; }

bool CInstLabJack::IsInputLinked(int i) {
  CConnectorIn* in = GetInput(i);
  return i != 0 && in && in->HasLinks();
}

// The device and m_connected fall together, so a later Tick sees no difference and does not
// trigger output 0.
void CInstLabJack::Unregister(CInst* component) {
  CInstIOComponentTickerBase::Unregister(component);
  m_device.Stop();
  m_connected = false;
}

void CInstLabJack::AfterLoad() {
  const DWORD id = NewTriggerId();
  for (CConnectorOut* out : GetOutputs())
    if (out) out->SendTrigger(id);
}

// Gives both pins of each channel the type that fits its present use. The input type is also a
// gate: L2R_TriggerId writes a channel only while its input is Boolean, so a channel that is an
// input or is counted cannot be written. On the output side, counting goes before analog.
void CInstLabJack::Retype(int firstChannel, int lastChannel) {
  const wb::labjack::TimerConfig& t = m_device.Timers();
  for (int c = std::max(firstChannel, FirstChannelPin()); c <= lastChannel; ++c) {
    CConnectorIn* in = GetInput(DigitalInputPin(c));
    CConnectorOut* out = GetOutput(2 + c);
    if (!in || !out) continue;
    const bool counted = wb::labjack::TimerCounterOf(c, t) >= 0;
    const bool analog = m_device.IsAnalog(c);
    if (m_device.IsInput(c)) {
      in->SetType(analog ? ConnectorTypes::FloatDisabled : ConnectorTypes::BooleanDisabled);
      out->SetType(counted ? ConnectorTypes::Int : analog ? ConnectorTypes::Float : ConnectorTypes::Boolean);
    } else if (counted) {
      in->SetType(ConnectorTypes::BooleanDisabled);
      out->SetType(ConnectorTypes::Int);
    } else {
      in->SetType(ConnectorTypes::Boolean);
      out->SetType(ConnectorTypes::BooleanDisabled);
    }
  }
}

namespace {

// The label of a pin row: labels sit centred on their pin, 2 * row + 3 grid units down.
CGOStdPrimitiveLabel* LabelOfPin(const std::vector<CGOStdPrimitiveLabel*>& labels, float pinY) {
  // Row 4 lies at 2 * 4 + 3 = 11, so a pin at 11 finds it; the half unit allows for rounding.
  for (CGOStdPrimitiveLabel* label : labels)
    if (std::abs(2.0f * static_cast<float>(label->GetRow()) + 3.0f - pinY) < 0.5f) return label;
  return nullptr;
}

}  // namespace

// Adapts the symbol's labels to the channels just for this drawing. The changed labels are
// collected, because the overrides have to be cleared again once the base class has drawn them.
void CInstLabJack::DrawBody(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::RectF* clip,
                            int flags) {
  const CPrimitiveSymbol* symbol = GetSymbol();
  if (!symbol) return CInstIOComponentTickerBase::DrawBody(g, position, zoom, clip, flags);
  const auto inputLabels = wb::SymbolPinLabelItems(*symbol, true);
  const auto outputLabels = wb::SymbolPinLabelItems(*symbol, false);
  const auto& inputs = symbol->GetInputs();
  const auto& outputs = symbol->GetOutputs();
  const wb::labjack::TimerConfig& t = m_device.Timers();
  std::vector<CGOStdPrimitiveLabel*> changed;
  for (int c = FirstChannelPin(); c < wb::labjack::kChannels; ++c) {
    const size_t in = static_cast<size_t>(DigitalInputPin(c)), out = static_cast<size_t>(2 + c);
    CGOStdPrimitiveLabel* inLabel = in < inputs.size() ? LabelOfPin(inputLabels, inputs[in]->m_y) : nullptr;
    CGOStdPrimitiveLabel* outLabel = out < outputs.size() ? LabelOfPin(outputLabels, outputs[out]->m_y) : nullptr;
    const CString counted = wb::labjack::TimerCounterLabel(c, t);
    // The flag is set on the side a channel does not use: the output label of a plain output, the
    // input label of the others. A timer or counter passes its own text, such as TIM0, to the
    // output label.
    const bool plainOutput = !m_device.IsInput(c) && counted.IsEmpty();
    if (outLabel) {
      outLabel->SetDrawOverride(plainOutput, counted);
      changed.push_back(outLabel);
    }
    if (inLabel && !plainOutput) {
      inLabel->SetDrawOverride(true, CString());
      changed.push_back(inLabel);
    }
  }
  CInstIOComponentTickerBase::DrawBody(g, position, zoom, clip, flags);
  for (CGOStdPrimitiveLabel* label : changed) label->ClearDrawOverride();
}

void CInstLabJack::DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF p, float zoom) {
  wb::DrawOutputPinTexts(*this, g, p, zoom, 2, wb::labjack::kChannels, [](int c) { return FormatString("%d", c); });
}

void CInstLabJack::Redraw() {
  // Redraws only while the module that holds this component is the one being shown.
  if (m_synth && m_parent && SessionOf(*m_synth).GetCurrentModule() == m_parent)
    RedrawsOf(*m_synth).RedrawImmediately(this, nullptr);
}

void CInstLabJack::ApplyChannelText(DWORD triggerId) {
  const wb::labjack::ChannelConfig& now = m_device.Channels();
  const wb::labjack::ChannelConfig next =
      wb::labjack::ParseChannelText(GetInput(2)->GetString(triggerId), now, m_fixedAnalog);
  // A text that changes nothing ends here, without a driver call, new pin types or a redraw.
  if (next.analogMask == now.analogMask && next.inputMask == now.inputMask &&
      std::equal(std::begin(next.negative), std::end(next.negative), std::begin(now.negative)))
    return;
  m_device.SetAnalogConfig(next);
  Retype(0, wb::labjack::kChannels - 1);
  Redraw();
}

void CInstLabJack::ApplyTimerText(DWORD triggerId) {
  const wb::labjack::TimerConfig t =
      wb::labjack::ParseTimerText(GetInput(5)->GetString(triggerId), GetInput(4)->GetInt(triggerId),
                                  GetInput(6)->GetInt(triggerId));
  m_device.ConfigureTimersCounters(t);
  // Timers and counters start at channel 8 at the latest and take at most four pins, so 4 to 11
  // covers each place they can occupy.
  if (m_fixedAnalog) Retype(4, 11);
  else Retype(0, wb::labjack::kChannels - 1);
  Redraw();
}

void CInstLabJack::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == 0) {
    if (m_device.IsOpen() || !wb::labjack::GetApi(true)) return;
    const DWORD fresh = NewTriggerId();
    m_device.Stop();
    CConnectorIn* address = GetInput(1);
    if (!m_device.Open(address ? address->GetString(fresh) : CString())) return;
    // Must be set before the inputs are triggered, since triggers at other inputs are dropped
    // while it is false. Inputs from 9 on are triggered so that the analog and digital outputs
    // take their present values; the channel and timer texts wait for their own triggers.
    m_connected = true;
    for (int i = 9; i < GetInputCount(); ++i) GetInput(i)->SendTrigger(fresh);
    GetOutput(0)->SendTrigger(fresh);
    return;
  }
  if (!m_connected) return;
  switch (inIndex) {
    case 3:
      ApplyChannelText(triggerId);
      return;
    case 7:
      ApplyTimerText(triggerId);
      return;
    case 8:
      // The input counts from 1: 1 and 2 reset the timers, 3 and 4 the counters.
      m_device.RequestReset(GetInput(8)->GetInt(triggerId) - 1);
      return;
    case 9:
    case 10:
      m_device.WriteDac(inIndex - 9, GetInput(inIndex)->GetFloat(triggerId));
      return;
    default:
      break;
  }
  if (inIndex >= 11) {
    CConnectorIn* in = GetInput(inIndex);
    // Input 11 belongs to the first channel that has a pin. If that is channel 4, input 13 writes
    // channel 13 - 11 + 4 = 6.
    if (in && in->GetType() == ConnectorTypes::Boolean) m_device.WriteDigital(inIndex - 11 + FirstChannelPin(), in->GetBoolean(triggerId));
  }
}

bool CInstLabJack::R2L_GetBoolean(DWORD, WORD outIndex) {
  if (outIndex == 0) return m_connected;
  const int c = outIndex - 2;
  if (c < FirstChannelPin() || c >= wb::labjack::kChannels) return false;
  // Only a plain digital input shows its state; analog, counted and output channels read as false.
  return m_device.IsInput(c) && !m_device.IsAnalog(c) && wb::labjack::TimerCounterOf(c, m_device.Timers()) < 0 &&
         m_states[c];
}

float CInstLabJack::R2L_GetFloat(DWORD, WORD outIndex) {
  if (outIndex == 1) return m_temperature;
  const int c = outIndex - 2;
  return c >= 0 && c < 16 && m_device.IsInput(c) && m_device.IsAnalog(c) ? m_analog[c] : 0.0f;
}

int CInstLabJack::R2L_GetInt(DWORD, WORD outIndex) {
  const int which = wb::labjack::TimerCounterOf(outIndex - 2, m_device.Timers());
  return which >= 0 ? m_counts[which] : 0;
}

// Tells a change of connection before anything else, then polls and compares. Each value is stored
// before its trigger, because the getters answer from the component's copies and not from the
// device.
void CInstLabJack::Tick() {
  if (m_device.IsOpen() != m_connected) {
    m_connected = m_device.IsOpen();
    GetOutput(0)->SendTrigger(NewTriggerId());
  }
  if (!m_device.IsOpen()) return;
  m_device.Poll();
  const DWORD id = NewTriggerId();
  if (m_device.Temperature() != m_temperature) {
    m_temperature = m_device.Temperature();
    GetOutput(1)->SendTrigger(id);
  }
  for (int c = 0; c < wb::labjack::kChannels; ++c) {
    CConnectorOut* out = GetOutput(2 + c);
    if (!out) continue;
    // Counted channels are compared by their count alone, using the shared timer and counter
    // numbering.
    const int which = wb::labjack::TimerCounterOf(c, m_device.Timers());
    if (which >= 0) {
      if (m_device.TimerCounterValue(which) != m_counts[which]) {
        m_counts[which] = m_device.TimerCounterValue(which);
        out->SendTrigger(id);
      }
    } else if (m_device.State(c) != m_states[c]) {
      m_states[c] = m_device.State(c);
      out->SendTrigger(id);
    } else if (m_device.Analog(c) != m_analog[c]) {
      m_analog[c] = m_device.Analog(c);
      out->SendTrigger(id);
    }
  }
}
