// Wii remotes on the kernel's hid-wiimote driver, through libxwiimote loaded at run time (a
// missing library shows its message once at a connect and leaves the remote unconnected).
//
// CInstWiimote (TypeIds::Wiimote): input 0 connects the first remote the library's monitor lists
// that no other component holds; inputs 1..4 the LEDs, 5 rumble. Polled on the 10 ms ticker:
// outputs 1..11 the buttons A, B, up, down, left, right, minus, plus, home, one, two (each fired
// when it changes); 12 pitch and 13 roll in degrees, 14..16 acceleration X, Y, Z in g; 17 the
// remote's number, fired on every poll that brought a change (the infrared and Nunchuk components
// link to it). The driver gives acceleration in units of about 1/100 g without a per-remote
// calibration, so g = raw / 100; pitch = atan2(Y, hypot(X, Z)) and roll = atan2(X, Z), in
// degrees (a remote lying flat, buttons up, reads 0 and 0).
//
// A connected remote takes the smallest number no other remote holds and keeps it until its
// component disconnects it; the infrared and Nunchuk components look remotes up by number.
//
// CInstWiimoteIR (TypeIds::WiimoteIR): for the remote whose number reaches input 0 (looked up
// again when the links of input 0 change, output 0 fired), output 0 whether it exists, then per dot 1..4 visible, X and Y (0..1 of the camera's 1024 x 768).
// CInstWiiNunchuck (TypeIds::WiiNunchuck): output 0 whether the remote exists, then C, Z, the
// stick X and Y (-1..1, up and right positive), pitch, roll and acceleration X, Y, Z of its
// Nunchuk, taken when input 0 fires (C and Z fire when they change). libxwiimote 2 reports no
// Nunchuk events, so the remote reads the kernel driver's own input device of the Nunchuk through
// our evdev code: the input device named "Nintendo Wii Remote Nunchuk" under the remote's HID
// device folder in /sys (the device settings' "System Root" may stand for "/"). Its
// accelerometer gives about 200 units per g (g = raw / 200); pitch and roll as for the remote.
// Without a Nunchuk, or without a remote, the values are 0 and false.
#pragma once

#include <memory>

#include "components/logic/InstTickerBase.h"

class CWiiRemote;

class CInstWiimote : public CInstTickerBase<10> {
 public:
  static constexpr int kButtons = 11;

  CInstWiimote(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstWiimote() override;
  void AfterLoad() override;
  void Unregister(CInst* component) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  void Tick() override;

 private:
  enum WiiIn { kConnectIn, kFirstLedIn, kRumbleIn = 5 };
  static constexpr int kWiimoteConnectedOut = 0, kFirstButtonOut = 1, kFirstValueOut = 12, kNumberOut = 17;

  void Trigger(int output, DWORD triggerId);
  void Connect();
  void ApplyLeds(DWORD triggerId);
  void ApplyRumble(DWORD triggerId);
  void Drop();

  std::unique_ptr<CWiiRemote> m_remote;
  int m_number = 0;
  bool m_connected = false;
  bool m_buttons[kButtons] = {};
  float m_values[5] = {};  // pitch, roll, acceleration X, Y, Z
};

// What the infrared and Nunchuk readers share: input 0 the number of the remote they read, looked
// up at every read and when the links of input 0 change (output 0 fired); every output fires
// after loading.
class CInstWiiRemoteReader : public CInst {
 public:
  CInstWiiRemoteReader(int kindTypeId, CInstCustom* parent, Gdiplus::PointF position);
  void AfterLoad() override;
  void OnLinksChanged(int inIndex) override;

 protected:
  // The remote whose number input 0 gives for the trigger id; null, and m_found false, for none.
  const CWiiRemote* FindRemote(DWORD triggerId);

  bool m_found = false;
};

class CInstWiimoteIR : public CInstWiiRemoteReader {
 public:
  CInstWiimoteIR(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;

 private:
  bool m_visible[4] = {};
  float m_x[4] = {}, m_y[4] = {};
};

class CInstWiiNunchuck : public CInstWiiRemoteReader {
 public:
  CInstWiiNunchuck(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;

 private:
  bool m_c = false, m_z = false;
  float m_values[7] = {};  // stick X, Y, pitch, roll, acceleration X, Y, Z
};
