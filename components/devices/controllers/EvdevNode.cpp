/*
 * Finds the controllers of the machine and talks to one of them through evdev requests.
 * EnumerateControllers opens event nodes briefly to query them and closes them again, so an entry
 * holds a path and no descriptor. CEvdevNode::Open gives a node that owns its descriptor; its
 * constructor asks once for axis ranges and key codes, and Scale and ButtonIndex answer from that
 * copy. A caller polls Read and passes codes and values from the records to those two. Rumble
 * keeps one effect on the device, which the destructor removes before closing.
 */
#include "components/devices/controllers/EvdevNode.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "components/devices/DeviceFd.h"
#include "components/devices/DeviceSettings.h"

namespace wb::controllers {

namespace {

// Bit n lies in word n / kBits at position n % kBits. With 64-bit longs, BTN_GAMEPAD (0x130 = 304)
// is bit 48 of word 4.
bool HasBit(const unsigned long* bits, int n) {
  constexpr int kBits = 8 * sizeof(unsigned long);
  return (bits[n / kBits] >> (n % kBits)) & 1;
}

// The extra word covers a remainder of the division, so a bit for any code below KEY_CNT fits.
constexpr size_t kKeyLongs = KEY_CNT / (8 * sizeof(unsigned long)) + 1;

}  // namespace

CString ControllerGuid(const input_id& id, const std::string& path) {
  uint64_t hash = 0xcbf29ce484222325ull;
  // The unsigned char keeps path bytes above 127 from being sign-extended into the hash.
  for (unsigned char c : path) hash = (hash ^ c) * 0x100000001b3ull;
  return FormatString("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                      static_cast<unsigned>(id.vendor) << 16 | id.product, id.bustype, id.version,
                      unsigned(hash >> 56) & 0xFF, unsigned(hash >> 48) & 0xFF, unsigned(hash >> 40) & 0xFF,
                      unsigned(hash >> 32) & 0xFF, unsigned(hash >> 24) & 0xFF, unsigned(hash >> 16) & 0xFF,
                      unsigned(hash >> 8) & 0xFF, unsigned(hash) & 0xFF);
}

std::vector<ControllerEntry> EnumerateControllers(bool gamepadsOnly) {
  std::vector<ControllerEntry> list;
  std::vector<int> nodes;
  if (DIR* folder = opendir("/dev/input")) {
    while (dirent* entry = readdir(folder)) {
      if (std::strncmp(entry->d_name, "event", 5) == 0) nodes.push_back(std::atoi(entry->d_name + 5));
    }
    closedir(folder);
  }
  // readdir gives no useful order; sorting the numbers puts event2 before event10, which sorting
  // the names would not.
  std::sort(nodes.begin(), nodes.end());
  for (int node : nodes) {
    const std::string path = "/dev/input/event" + std::to_string(node);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    unsigned long keys[kKeyLongs] = {};
    input_id id{};
    char name[256] = {};
    // Both requests must succeed, or the node is left out of the list.
    const bool known = ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys) >= 0 && ioctl(fd, EVIOCGID, &id) >= 0;
    // The last byte of name is never offered to the kernel, so the text stays terminated; a failed
    // request leaves it empty.
    ioctl(fd, EVIOCGNAME(sizeof name - 1), name);
    ::close(fd);
    if (!known) continue;
    const bool gamepad = HasBit(keys, BTN_GAMEPAD);
    if (gamepadsOnly ? !gamepad : !(gamepad || HasBit(keys, BTN_JOYSTICK))) continue;
    list.push_back({path, CString(name), ControllerGuid(id, path), gamepad});
  }
  for (const char* kind : {"Joystick", "Gamepad"}) {
    const bool gamepad = std::strcmp(kind, "Gamepad") == 0;
    if (gamepadsOnly && !gamepad) continue;
    for (const std::string& key : wb::devices::SettingSubkeys(kind)) {
      const std::string sub = std::string(kind) + "\\" + key;
      const std::string path = wb::devices::SettingText(sub, "Path");
      if (path.empty()) continue;
      // These paths are not probed: the id is zero, and the kind comes from the settings key
      // alone.
      list.push_back({path, CString(wb::devices::SettingText(sub, "Name")), ControllerGuid(input_id{}, path), gamepad});
    }
  }
  return list;
}

std::unique_ptr<CEvdevNode> CEvdevNode::Open(const std::string& path) {
  const int fd = wb::devices::OpenDeviceNode(path);
  if (fd < 0) return nullptr;
  return std::unique_ptr<CEvdevNode>(new CEvdevNode(fd));
}

CEvdevNode::CEvdevNode(int fd) : m_fd(fd) {
  input_id id{};
  m_evdev = ioctl(m_fd, EVIOCGID, &id) >= 0;
  if (!m_evdev) return;
  for (int code = 0; code < ABS_CNT; ++code) {
    // An axis whose range is empty counts as absent, which keeps Scale from dividing by zero.
    m_hasAbs[code] = ioctl(m_fd, EVIOCGABS(code), &m_abs[code]) >= 0 && m_abs[code].maximum > m_abs[code].minimum;
  }
  unsigned long keys[kKeyLongs] = {};
  if (ioctl(m_fd, EVIOCGBIT(EV_KEY, sizeof keys), keys) >= 0) {
    // Position in m_buttons is the button index, so the order of these two loops matters. On a
    // gamepad whose lowest key here is BTN_SOUTH, that key gets index 0, and keys from BTN_MISC
    // follow after the last of this range.
    for (int code = BTN_JOYSTICK; code < KEY_CNT; ++code) {
      if (HasBit(keys, code)) m_buttons.push_back(code);
    }
    for (int code = BTN_MISC; code < BTN_JOYSTICK; ++code) {
      if (HasBit(keys, code)) m_buttons.push_back(code);
    }
  }
}

CEvdevNode::~CEvdevNode() {
  if (m_effect >= 0) ioctl(m_fd, EVIOCRMFF, m_effect);
  ::close(m_fd);
}

// Reads until the node has nothing more to give. An interrupted read also returns true and leaves
// the rest to the next call; end of file and other errors return false. The callback must not
// destroy the node, since the loop goes on using m_gathered.
bool CEvdevNode::Read(const std::function<void(const input_event&)>& event) {
  for (;;) {
    unsigned char buffer[64 * sizeof(input_event)];
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    if (n == 0) return false;
    m_gathered.insert(m_gathered.end(), buffer, buffer + n);
    size_t used = 0;
    for (; used + sizeof(input_event) <= m_gathered.size(); used += sizeof(input_event)) {
      input_event record;
      std::memcpy(&record, m_gathered.data() + used, sizeof record);
      event(record);
    }
    // Bytes of an incomplete record stay for the next read. With 24-byte records, 30 bytes give
    // one record and leave 6.
    m_gathered.erase(m_gathered.begin(), m_gathered.begin() + static_cast<long>(used));
  }
}

int CEvdevNode::Scale(int code, int value, int low, int high) const {
  if (code >= 0 && code < ABS_CNT && m_hasAbs[code]) {
    const input_absinfo& abs = m_abs[code];
    // The 64-bit arithmetic keeps wide ranges from overflowing. For a range of 0..255, value 128
    // scaled to -32768..32767 gives -32768 + 128 * 65535 / 255 = 128.
    const long long span = static_cast<long long>(abs.maximum) - abs.minimum;
    value = static_cast<int>(low + (static_cast<long long>(value) - abs.minimum) * (high - low) / span);
  }
  return std::clamp(value, low, high);
}

int CEvdevNode::ButtonIndex(int code) const {
  if (!m_evdev) return code >= BTN_JOYSTICK && code < BTN_JOYSTICK + 32 ? code - BTN_JOYSTICK : -1;
  const auto at = std::find(m_buttons.begin(), m_buttons.end(), code);
  const long index = at - m_buttons.begin();
  return at != m_buttons.end() && index < 32 ? static_cast<int>(index) : -1;
}

void CEvdevNode::Rumble(unsigned strong, unsigned weak) {
  if (!m_evdev) return;
  ff_effect effect{};
  effect.type = FF_RUMBLE;
  // The first call passes id -1, which asks the kernel for a new effect; it writes the id back,
  // and later calls update that same effect instead of using up another slot.
  effect.id = static_cast<short>(m_effect);
  effect.u.rumble.strong_magnitude = static_cast<unsigned short>(std::min(strong, 65535u));
  effect.u.rumble.weak_magnitude = static_cast<unsigned short>(std::min(weak, 65535u));
  if (ioctl(m_fd, EVIOCSFF, &effect) < 0) return;
  m_effect = effect.id;
  input_event play{};
  play.type = EV_FF;
  play.code = static_cast<unsigned short>(m_effect);
  // Playing with value 0 stops the effect, so two zero magnitudes silence the motors.
  play.value = strong || weak ? 1 : 0;
  [[maybe_unused]] const ssize_t written = ::write(m_fd, &play, sizeof play);
}

unsigned HatAngle(int x, int y) {
  // Reduces both to their sign, so that the table index below is in range for other values too.
  x = (x > 0) - (x < 0);
  y = (y > 0) - (y < 0);
  static constexpr unsigned kAngles[3][3] = {
      {31500, 27000, 22500},  // x = -1: y = -1, 0, 1
      {0, 0xFFFFFFFFu, 18000},
      {4500, 9000, 13500},
  };
  // The row is x + 1 and the column y + 1, with negative y pointing up: x = 1, y = -1 gives 4500,
  // which is 45 degrees.
  return kAngles[x + 1][y + 1];
}

}  // namespace wb::controllers
