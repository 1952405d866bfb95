// Where the device components find their devices on Linux. The settings file (platform/Registry.h,
// the current user's hive) may name them under "Software\Halvercraft\Wirebench\Devices"; it is
// read afresh on every call, in every run mode, so a test or a user points a component at any
// node (a pseudo-terminal, a FIFO) without hardware:
//
// - value "COM<n>" (text): the path of serial port n. Ports without such a value follow one rule:
//   COM1..COM32 are /dev/ttyS0..31, COM33..64 /dev/ttyUSB0..31, COM65..96 /dev/ttyACM0..31,
//   COM97..128 /dev/rfcomm0..31. The port list gives the numbers of the named values whose path
//   exists, in the file's order, then the numbers of the rule's ports that are present
//   (ttyS only when the kernel knows a port type for it), in number order, each number once.
// - value "Racing Telemetry Port" (DWORD): the UDP port of the racing telemetry, 9120 without it.
// - value "System Root" (text): a folder that stands for "/" where a component looks up the
//   kernel's device folders (/sys) and nodes (/dev) of a device it found another way (a Wii
//   remote's Nunchuk); a test points it at a fake tree.
// - subkeys "HID\<k>", "Joystick\<k>", "Gamepad\<k>" (in subkey order): devices listed after
//   those the system shows, each with "Path" and for HID "HardwareId" (in the form
//   "HID\VID_04D8&PID_FD37&REV_1000"), "Product" and "Manufacturer", for controllers "Name".
#pragma once

#include <string>
#include <vector>

namespace wb::devices {

inline constexpr const char* kDevicesKey = "Software\\Halvercraft\\Wirebench\\Devices";

// The path of serial port n (empty for n < 1 or beyond the rule).
std::string ComPortPath(int n);
// The numbers of the serial ports present, as above.
std::vector<int> EnumerateComPorts();

// The text of value `name` of the devices key or of its subkey `subKey` ("" for the key itself).
std::string SettingText(const std::string& subKey, const char* name);
// An absolute path of /sys or /dev under the "System Root" folder; the path itself without one.
std::string SystemPath(const std::string& path);
// A DWORD value of the devices key, or `fallback`.
unsigned SettingDword(const char* name, unsigned fallback);
// The names of the subkeys of `subKey` (e.g. "HID"), in the file's order.
std::vector<std::string> SettingSubkeys(const std::string& subKey);

}  // namespace wb::devices
