/*
 * Reads the device settings from the current user's registry store and turns them into serial port
 * paths, port numbers and plain values. A value that is absent or of the wrong type comes back as
 * empty text or as the caller's fallback, so callers need no error path. ComPortPath and
 * EnumerateComPorts share the kRule table, which keeps a listed number and the node it opens in
 * step.
 */
#include "components/devices/DeviceSettings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/RegistryStore.h"

namespace wb::devices {

namespace {

const CRegistryStore& DeviceSettingsStore() {
  static const CRegistryStore store("HKEY_CURRENT_USER");
  return store;
}

std::string KeyPath(const std::string& subKey) {
  std::string path = kDevicesKey;
  if (!subKey.empty()) path.append("\\").append(subKey);
  return path;
}

std::string TextOf(const RegistryValue& value) {
  // Only the two text types are accepted. The text is cut at the first NUL, so a stored terminator
  // does not become part of a path.
  if (value.type != 1 && value.type != 2) return {};
  std::string text(value.data.begin(), value.data.end());
  const size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  return text;
}

bool Exists(const std::string& path) {
  struct stat info{};
  return !path.empty() && stat(path.c_str(), &info) == 0;
}

struct RuleRange {
  const char* prefix;
  int first;  // the port number of node 0
};
constexpr RuleRange kRule[] = {{"ttyS", 1}, {"ttyUSB", 33}, {"ttyACM", 65}, {"rfcomm", 97}};
constexpr int kNodesPerRange = 32;

// A ttyS node exists for every possible port; the kernel gives a port type other than 0 only to
// ports that are there.
bool SerialNodePresent(const std::string& node) {
  if (node.rfind("ttyS", 0) != 0) return true;
  std::ifstream type("/sys/class/tty/" + node + "/type");
  int value = 0;
  return type >> value && value != 0;
}

// The number n of a value name "COM<n>" (any case), or 0.
int ComNumber(const std::string& name) {
  if (name.size() <= 3 || CRegistryStore::Lower(name.substr(0, 3)) != "com") return 0;
  int n = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    // The bound is tested before each further digit: n is at most 100000 here, so the next value
    // is at most 1000009 and cannot overflow. A single non-digit rejects the whole name.
    if (name[i] < '0' || name[i] > '9' || n > 100000) return 0;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

}  // namespace

std::string SettingText(const std::string& subKey, const char* name) {
  const auto value = DeviceSettingsStore().GetValue(KeyPath(subKey), name);
  return value ? TextOf(*value) : std::string();
}

std::string SystemPath(const std::string& path) {
  // Trailing slashes go because path brings its own: "/tmp/tree/" and "/sys/class" give
  // "/tmp/tree/sys/class". A root made only of slashes ends up empty and leaves path unchanged.
  std::string root = SettingText("", "System Root");
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root.empty() || path.empty() || path[0] != '/' ? path : root + path;
}

unsigned SettingDword(const char* name, unsigned fallback) {
  const auto value = DeviceSettingsStore().GetValue(kDevicesKey, name);
  if (!value || value->type != 4 || value->data.size() != 4) return fallback;
  // The bytes are stored lowest first: A0 23 00 00 gives 0x23A0, which is 9120. Each is made
  // unsigned before the shift, so the top byte cannot run into a sign bit.
  return unsigned(value->data[0]) | unsigned(value->data[1]) << 8 | unsigned(value->data[2]) << 16 |
         unsigned(value->data[3]) << 24;
}

std::vector<std::string> SettingSubkeys(const std::string& subKey) {
  return DeviceSettingsStore().SubKeys(KeyPath(subKey)).value_or(std::vector<std::string>());
}

std::string ComPortPath(int n) {
  if (n < 1) return {};
  char name[24];
  std::snprintf(name, sizeof name, "COM%d", n);
  std::string path = SettingText("", name);
  if (!path.empty()) return path;
  for (const RuleRange& range : kRule) {
    // Port 40 falls in 33..64 and gives /dev/ttyUSB7; port 129 lies past the last range and gives
    // an empty path.
    if (n >= range.first && n < range.first + kNodesPerRange)
      return "/dev/" + std::string(range.prefix) + std::to_string(n - range.first);
  }
  return {};
}

std::vector<int> EnumerateComPorts() {
  std::vector<int> ports, named;
  const auto values = DeviceSettingsStore().Values(kDevicesKey);
  if (values) {
    for (const auto& [name, value] : *values) {
      const int n = ComNumber(name);
      if (n <= 0) continue;
      // Noted before the path is tested, so a number whose named path does not exist is also left
      // out of the rule's scan below; ComPortPath would return the named path for it, not the
      // rule's node.
      named.push_back(n);
      // The search is needed because different names can give one number: "COM3" and "com03" are
      // both 3.
      if (Exists(TextOf(value)) && std::find(ports.begin(), ports.end(), n) == ports.end()) ports.push_back(n);
    }
  }
  for (const RuleRange& range : kRule) {
    for (int k = 0; k < kNodesPerRange; ++k) {
      const int n = range.first + k;
      const std::string node = std::string(range.prefix) + std::to_string(k);
      if (std::find(named.begin(), named.end(), n) != named.end()) continue;
      if (Exists("/dev/" + node) && SerialNodePresent(node)) ports.push_back(n);
    }
  }
  return ports;
}

}  // namespace wb::devices
