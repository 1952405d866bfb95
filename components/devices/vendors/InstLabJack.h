// The LabJack U3 components, polled on the 10 ms ticker through the maker's UD driver
// (components/devices/vendors/LabJackLibrary.h); every driver call runs on the UI thread.
//
// CInstLabJack (TypeIds::LabJack): channels 0-3 are fixed analog outputs 2-5; channels 4-19 have a
// digital-output input (11-26) and an output (6-21). CInstLabJackLV (TypeIds::LabJackLV): all
// twenty channels alike, inputs 11-30 and outputs 2-21, none analog at first.
//
// Inputs: 0 opens (only while closed; the driver's pin configuration is reset at every open, the
// component keeps its masks), 1 address (empty: the first device), 2 channel text ("AI0-SE,DI4,
// DO5": analog inputs with their negative channel, digital inputs and outputs) applied by 3, 4
// timer pin offset (4-8), 5 timer text ("2,48/10,PWM16,32768,DUTYCYCLE,0": timers, clock with
// its divisor, a mode and a value per timer) and 6 counters (0-2), applied by 7, 8 a reset at
// the next poll (1 timer 0, 2 timer 1, 3 counter 0, 4 counter 1), 9-10 the DACs (0-5 V).
// Outputs: 0 connected, 1 the internal temperature in degrees C (kelvin - 273), then one per
// channel: its analog value, digital state or timer/counter value. A configuration retypes the
// channel pins by direction: an input channel's input pin and an output channel's output pin take
// the disabled Float or Boolean type (49, 50), timers and counters carry Int; the component is
// drawn again when its module is on show.
#pragma once

#include <cstdint>
#include <mutex>

#include "components/devices/InstIOComponentBase.h"

namespace wb::labjack {

constexpr int kChannels = 20;

struct ChannelConfig {
  uint32_t analogMask = 15;       // bits 0-19: the channel is an analog input
  uint32_t inputMask = 0xFFFFF;   // bits 0-19: the channel is an input
  int16_t negative[16] = {31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31};
};

// The masks after the channel text, from the current ones (`fixedAnalog`: the variant whose
// channels 0-3 are analog by default).
ChannelConfig ParseChannelText(const CString& text, const ChannelConfig& current, bool fixedAnalog);

struct TimerConfig {
  int timers = 0, counters = 0, pinOffset = 4;
  int clockBase = 20, divisor = 0;
  int modes[2] = {0, 0};
  double values[2] = {0, 0};
  bool counter1Only = false;
};
TimerConfig ParseTimerText(const CString& text, int pinOffset, int counters);

// What a channel is to the timers and counters: -1 none, else 0/1 a timer, 2/3 counter 0/1.
int TimerCounterOf(int channel, const TimerConfig& config);
// The label of a channel's output: "TIM%d", "CTR%d", or empty for the pin's own.
CString TimerCounterLabel(int channel, const TimerConfig& config);

// The device link: the handle, the masks and the last values.
class CLabJackDevice {
 public:
  explicit CLabJackDevice(bool fixedAnalog);
  bool Open(const CString& address);
  void Stop();
  bool IsOpen() const { return m_opened; }
  void SetAnalogConfig(const ChannelConfig& config);
  void ConfigureTimersCounters(const TimerConfig& config);
  void Poll();
  void WriteDac(int channel, float volts);
  void WriteDigital(int channel, bool state);
  void RequestReset(int which);  // 0 timer 0, 1 timer 1, 2 counter 0, 3 counter 1

  const ChannelConfig& Channels() const { return m_channels; }
  const TimerConfig& Timers() const { return m_timers; }
  bool State(int channel) const { return m_states[channel] != 0; }
  float Analog(int channel) const { return channel < 16 ? m_analog[channel] : 0.0f; }
  float Temperature() const { return m_temperature; }
  int TimerCounterValue(int which) const { return which < 2 ? m_timerValues[which] : m_counterValues[which - 2]; }
  bool IsInput(int channel) const { return (m_channels.inputMask >> channel) & 1; }
  bool IsAnalog(int channel) const { return channel < 16 && ((m_channels.analogMask >> channel) & 1); }

 private:
  bool m_opened = false;
  long m_handle = 0;
  ChannelConfig m_channels;
  TimerConfig m_timers;
  uint8_t m_states[kChannels] = {};
  float m_analog[16] = {};
  float m_temperature = 0;
  int m_timerValues[2] = {}, m_counterValues[2] = {};
  std::mutex m_resetLock;
  bool m_resets[4] = {};
};

}  // namespace wb::labjack

class CInstLabJack : public CInstIOComponentTickerBase {
 public:
  CInstLabJack(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstLabJack() override;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  void Unregister(CInst* component) override;
  void AfterLoad() override;
  DWORD GetRequiredLibraries() override;
  bool IsInputLinked(int i) override;
  void Tick() override;
  // The channel pin labels of this component's configuration: the side a channel does not use in
  // the alternate colours, a timer's or counter's output as "TIM%d" / "CTR%d".
  void DrawBody(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::RectF* clip,
                int flags) override;
  // The channel numbers beside the channel rows.
  void DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) override;

  const wb::labjack::CLabJackDevice& Device() const { return m_device; }

 protected:
  CInstLabJack(int typeId, CInstCustom* parent, Gdiplus::PointF position, bool fixedAnalog);

 private:
  int FirstChannelPin() const { return m_fixedAnalog ? 4 : 0; }
  int DigitalInputPin(int channel) const { return 11 + channel - FirstChannelPin(); }
  void ApplyChannelText(DWORD triggerId);
  void ApplyTimerText(DWORD triggerId);
  void Retype(int firstChannel, int lastChannel);
  void Redraw();

  bool m_fixedAnalog;
  wb::labjack::CLabJackDevice m_device;
  bool m_connected = false;
  float m_temperature = 0;
  bool m_states[wb::labjack::kChannels] = {};
  float m_analog[wb::labjack::kChannels] = {};
  int m_counts[4] = {};
};

class CInstLabJackLV : public CInstLabJack {
 public:
  CInstLabJackLV(int typeId, CInstCustom* parent, Gdiplus::PointF position);
};
