// Game controllers on Linux's event devices (evdev). The list holds the event nodes of
// /dev/input the kernel marks as joysticks (a key from BTN_JOYSTICK) or gamepads (a key from
// BTN_GAMEPAD), in node order, then the controllers the device settings name (subkeys
// "Joystick\<k>" and "Gamepad\<k>" with "Path" and "Name"; components/devices/DeviceSettings.h).
// Joysticks list both kinds; gamepads only gamepads.
//
// Each controller's instance GUID text is made from its evdev id: Data1 = vendor << 16 | product,
// Data2 = bus type, Data3 = version, Data4 = the 64-bit FNV-1a hash of the node's path (big
// endian), so two equal controllers differ; a node that answers no evdev request (a FIFO
// standing in for a device) has id 0 and only the hash.
//
// A node is read as input_event records (short reads gathered). Where the node answers the
// evdev requests, axes are scaled from their reported range and buttons are the device's keys
// from BTN_JOYSTICK up, then those from BTN_MISC; where it does not, axes arrive as -32768..32767
// (gamepad triggers 0..255) and buttons are the key codes from BTN_JOYSTICK (0x120) up.
#pragma once

#include <linux/input.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/CString.h"

namespace wb::controllers {

struct ControllerEntry {
  std::string path;
  CString name, guid;
  bool gamepad = false;
};

// Joysticks (and gamepads) or gamepads only, as above.
std::vector<ControllerEntry> EnumerateControllers(bool gamepadsOnly);
CString ControllerGuid(const input_id& id, const std::string& path);

class CEvdevNode {
 public:
  static std::unique_ptr<CEvdevNode> Open(const std::string& path);
  ~CEvdevNode();
  CEvdevNode(const CEvdevNode&) = delete;
  CEvdevNode& operator=(const CEvdevNode&) = delete;

  // Hands every whole record waiting to `event`; false when the node failed (unplugged).
  bool Read(const std::function<void(const input_event&)>& event);
  // An absolute axis value scaled to [low, high]; a node without ranges gives `value` clamped.
  int Scale(int code, int value, int low, int high) const;
  // The button index of a key code (-1 for none of the first 32).
  int ButtonIndex(int code) const;
  // Plays a rumble of two magnitudes (0..65535) on a node that has force feedback.
  void Rumble(unsigned strong, unsigned weak);

 private:
  explicit CEvdevNode(int fd);

  int m_fd;
  bool m_evdev = false;
  input_absinfo m_abs[ABS_CNT] = {};
  bool m_hasAbs[ABS_CNT] = {};
  std::vector<int> m_buttons;  // key codes in button order (evdev nodes)
  std::vector<unsigned char> m_gathered;
  int m_effect = -1;
};

// Hundredths of a degree clockwise from up for a hat's x and y (each -1, 0 or 1); 0xFFFFFFFF
// when centred.
unsigned HatAngle(int x, int y);

}  // namespace wb::controllers
