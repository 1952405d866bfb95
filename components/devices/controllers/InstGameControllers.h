// The game controllers on evdev (components/devices/controllers/EvdevNode.h), polled on the
// central 10 ms ticker on the UI thread; an output fires only when its value changed (the six
// gamepad analog outputs on every poll).
//
// CInstDirectInputJoystickList (TypeIds::DirectInputJoystickList): on a trigger, the product
// names (output 0) and instance GUID texts (output 1) of the controllers; no arrays while the list
// is empty.
//
// CInstDirectInputJoystick (TypeIds::DirectInputJoystick): input 0 an instance GUID text (empty:
// the first controller), input 1 open. Outputs: 0 open, 1 the 32 buttons (1 pressed), 2..9 the
// axes X, Y, Z, Rx, Ry, Rz and two sliders (throttle, rudder) as -1..1 from 0..65535, 10..13 the
// hats in degrees clockwise from up (-1 centred).
//
// CInstXBox360 (TypeIds::XBox360): the gamepad of user index k (input 0) is the k-th gamepad
// listed; input 1 connects, inputs 2 and 3 the left (strong) and right (weak) rumble motors,
// 0..1. Outputs: 0 connected, 1..14 the buttons A, B, X, Y, pad up, down, left, right, shoulders
// left and right, start, back, thumbs left and right, 15..20 the thumb sticks (X, Y of the left,
// then of the right; Y upwards, so evdev's downward Y is negated) as -1..1 and the triggers 0..1.
// A node that fails (unplugged) disconnects it. Evdev needs no library: the check passes.
#pragma once

#include <memory>

#include "components/devices/controllers/EvdevNode.h"
#include "components/logic/InstTickerBase.h"
#include "model/values/InstTypes.h"

class CInstDirectInputJoystickList : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;
  bool IsInputLinked(int) override { return false; }
  DWORD GetRequiredLibraries() override;

 private:
  wb::StringArray m_names, m_guids;
};

class CInstDirectInputJoystick : public CInstTickerBase<10> {
 public:
  static constexpr int kAxes = 8, kHats = 4, kButtons = 32;

  CInstDirectInputJoystick(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void AfterLoad() override;
  void Unregister(CInst* component) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  wb::IntArray* R2L_GetIntArray(DWORD triggerId, WORD outIndex) override;
  bool IsInputLinked(int) override { return false; }
  DWORD GetRequiredLibraries() override;
  void Tick() override;

 private:
  void Trigger(int output, DWORD triggerId);
  bool OpenDevice(const CString& guid);

  std::unique_ptr<wb::controllers::CEvdevNode> m_node;
  bool m_open = false;
  int m_axes[kAxes] = {};          // 0..65535
  unsigned m_hats[kHats] = {};     // hundredths of a degree
  int m_hatXY[kHats][2] = {};
  int m_buttonState[kButtons] = {};
  int m_shownAxes[kAxes] = {};
  unsigned m_shownHats[kHats] = {};
  wb::IntArray m_buttons;
};

class CInstXBox360 : public CInstTickerBase<10> {
 public:
  static constexpr int kButtons = 14, kAnalog = 6;

  CInstXBox360(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void AfterLoad() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  bool IsInputLinked(int i) override;
  DWORD GetRequiredLibraries() override;
  void Tick() override;

 private:
  enum PadIn { kUserIn, kConnectIn, kLeftMotorIn, kRightMotorIn };
  static constexpr int kConnectedOut = 0, kFirstPadButtonOut = 1, kFirstAnalogOut = 15, kPadOutputs = 21;

  void Trigger(int output, DWORD triggerId);
  void Connect(DWORD triggerId);
  void Disconnect();
  void ApplyVibration(DWORD triggerId);

  std::unique_ptr<wb::controllers::CEvdevNode> m_node;
  bool m_connected = false;
  // The controller's state as XInput gives it.
  unsigned m_word = 0;
  int m_thumbs[4] = {};
  int m_triggers[2] = {};
  bool m_flags[kButtons] = {};
  float m_values[kAnalog] = {};
};

namespace wb::controllers {
// A motor speed 0..65535 from a value clamped to 0..1, truncated.
unsigned MotorSpeed(float value);
}  // namespace wb::controllers
