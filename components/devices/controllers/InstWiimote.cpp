/*
 * Drives Wii remotes through the libxwiimote library and the Nunchuk through its own event node.
 * CInstWiimote::Connect takes a free remote and wraps it in a CWiiRemote, which enters a shared
 * list under a number. Tick polls it, publishes buttons and motion, and fires the number output
 * last. The infrared and Nunchuk components hold no remote: given that number on input 0, they
 * look it up in the list and copy its state. The list holds plain pointers without a lock, so the
 * code relies on its users running on one thread.
 */
#include "components/devices/controllers/InstWiimote.h"

#include <dirent.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "catalogue/TypeIdNames.h"
#include "components/devices/DeviceLibraries.h"
#include "components/devices/DeviceSettings.h"
#include "components/devices/controllers/EvdevNode.h"
#include "model/Connector.h"

namespace {
// Left incomplete because the library owns their contents; only pointers to them are passed
// around.
struct xwii_monitor;
struct xwii_iface;

// One event of the library, as it lays it out.
struct XwiiEvent {
  timeval time;
  unsigned type;
  // The type field decides which member holds data: key for buttons, abs for acceleration and
  // infrared.
  union {
    struct {
      unsigned code, state;
    } key;
    struct {
      int32_t x, y, z;
    } abs[4];
    // Keeps the union at 128 bytes, more than the 48 of abs, since the library is told and may
    // fill the full size.
    uint8_t reserved[128];
  } v;
};

// The entries the remotes use, in the order of kWiimoteEntryNames.
struct XwiiApi {
  xwii_monitor* (*monitorNew)(bool, bool);
  char* (*monitorPoll)(xwii_monitor*);
  void (*monitorUnref)(xwii_monitor*);
  int (*ifaceNew)(xwii_iface**, const char*);
  void (*ifaceUnref)(xwii_iface*);
  int (*ifaceOpen)(xwii_iface*, unsigned);
  void (*ifaceClose)(xwii_iface*, unsigned);
  unsigned (*ifaceAvailable)(xwii_iface*);
  int (*ifaceDispatch)(xwii_iface*, XwiiEvent*, size_t);
  int (*ifaceRumble)(xwii_iface*, bool);
  int (*ifaceSetLed)(xwii_iface*, unsigned, bool);
};
// Name k belongs to pointer k of XwiiApi, 11 in each. Reordering one alone would call a function
// through the wrong signature.
constexpr const char* kWiimoteEntryNames[] = {"xwii_monitor_new",     "xwii_monitor_poll",   "xwii_monitor_unref",
                                       "xwii_iface_new",       "xwii_iface_unref",    "xwii_iface_open",
                                       "xwii_iface_close",     "xwii_iface_available", "xwii_iface_dispatch",
                                       "xwii_iface_rumble",    "xwii_iface_set_led"};

// Bits to be combined for opening; kIfaceCore also serves to test whether the remote is still
// there.
constexpr unsigned kIfaceCore = 0x1, kIfaceAccel = 0x2, kIfaceIr = 0x4, kIfaceWritable = 0x10000;
constexpr unsigned kEventKey = 0, kEventAccel = 1, kEventIr = 2, kEventWatch = 7;
// The remote's own button bits by the library's key codes (left, right, up, down, A, B, plus,
// minus, home, one, two).
constexpr unsigned kKeyBits[] = {0x0001, 0x0002, 0x0008, 0x0004, 0x0800, 0x0400, 0x0010, 0x1000, 0x8000, 0x0200, 0x0100};
// The bits of outputs 1..11: A, B, up, down, left, right, minus, plus, home, one, two.
constexpr unsigned kOutputBits[] = {0x0800, 0x0400, 0x0008, 0x0004, 0x0001, 0x0002, 0x1000, 0x0010, 0x8000, 0x0200, 0x0100};
// A raw reading of 100 counts as 1 g.
constexpr double kUnitsPerG = 100.0;
constexpr double kWiimoteDegrees = 180.0 / 3.14159265358979323846;

// The Nunchuk's input device as the kernel's driver makes it: the stick on ABS_HAT0X and
// ABS_HAT0Y (-120..120, up and right positive), the accelerometer on ABS_RX, ABS_RY and ABS_RZ
// (0 at rest, about 200 units per g) and the C and Z buttons as BTN_C and BTN_Z.
constexpr const char* kNunchukName = "Nintendo Wii Remote Nunchuk";
constexpr double kNunchukStickRange = 120.0, kNunchukUnitsPerG = 200.0;
// While a remote has no Nunchuk, the driver's folders are looked at again every 100 polls (1 s).
constexpr int kNunchukLookPolls = 100;

// Pitch and roll in degrees from an acceleration in g: a device lying flat, buttons up, reads 0
// and 0.
void Orientation(const double* a, float& pitch, float& roll) {
  // hypot is never negative, so pitch stays within -90..90, while roll covers -180..180. For (0,
  // 1, 0) pitch is 90 and roll 0; for (1, 0, 1) pitch is 0 and roll 45. An all-zero acceleration
  // gives 0 for both.
  pitch = static_cast<float>(std::atan2(a[1], std::hypot(a[0], a[2])) * kWiimoteDegrees);
  roll = static_cast<float>(std::atan2(a[0], a[2]) * kWiimoteDegrees);
}

// The event node of the Nunchuk plugged into the remote whose HID device folder libxwiimote
// names: the driver's input device of that name among the folder's input devices, and the node
// of its event folder in /dev/input. Empty while none is plugged.
std::string FindNunchukNode(const std::string& remote) {
  const std::string inputs = wb::devices::SystemPath(remote) + "/input";
  DIR* folder = opendir(inputs.c_str());
  if (!folder) return {};
  std::string node;
  // Once a node is found the loop ends without another readdir, so the first match wins.
  while (dirent* entry = node.empty() ? readdir(folder) : nullptr) {
    if (std::strncmp(entry->d_name, "input", 5) != 0) continue;
    const std::string device = inputs + "/" + entry->d_name;
    std::ifstream nameFile(device + "/name");
    std::string name;
    // getline drops the line end of the name file, so an exact comparison works.
    if (!std::getline(nameFile, name) || name != kNunchukName) continue;
    if (DIR* events = opendir(device.c_str())) {
      while (dirent* event = readdir(events)) {
        if (std::strncmp(event->d_name, "event", 5) != 0) continue;
        // The event folder's name is also the node's name: a folder event7 leads to
        // /dev/input/event7.
        node = wb::devices::SystemPath("/dev/input/" + std::string(event->d_name));
        break;
      }
      closedir(events);
    }
  }
  closedir(folder);
  return node;
}

// Connect takes a null result as no library and leaves everything as it was.
const XwiiApi* Xwii() {
  return wb::ResolvedApi<XwiiApi>(wb::DeviceLibraryFamily::Wiimote, kWiimoteEntryNames, true);
}

}  // namespace

// One connected remote and the state its events built.
class CWiiRemote {
 public:
  // Takes over the interface, already opened, and releases it in the destructor. The function
  // table is kept by reference and must outlive the remote.
  CWiiRemote(const XwiiApi& api, xwii_iface* iface, std::string path) : m_api(api), m_iface(iface), m_path(std::move(path)) {}
  ~CWiiRemote() {
    // Leaves the list first, so that no reader can find a remote whose interface is being closed.
    Leave();
    m_api.ifaceClose(m_iface, ~0u);
    m_api.ifaceUnref(m_iface);
  }
  CWiiRemote(const CWiiRemote&) = delete;
  CWiiRemote& operator=(const CWiiRemote&) = delete;

  // Reads every waiting event of the remote and of its Nunchuk; false when the remote went.
  bool Poll(bool& changed) {
    // A remote that has gone ends the poll before its Nunchuk is looked at.
    if (!PollRemote(changed)) return false;
    PollNunchuk(changed);
    return true;
  }
  // Dispatches until the library answers -EAGAIN, meaning nothing is waiting. Any other negative
  // result marks the remote as gone for good. A watch event sets the same mark but lets the loop
  // drain the remaining events before false is returned.
  bool PollRemote(bool& changed) {
    XwiiEvent event{};
    for (;;) {
      const int result = m_api.ifaceDispatch(m_iface, &event, sizeof event);
      if (result == -EAGAIN) return !m_gone;
      if (result < 0) return !(m_gone = true);
      // Set for any event, even one the switch passes over.
      changed = true;
      switch (event.type) {
        case kEventKey:
          // Key codes past the table are ignored. Code 4, the A button, sets or clears 0x0800.
          if (event.v.key.code < std::size(kKeyBits)) {
            if (event.v.key.state) buttons |= kKeyBits[event.v.key.code];
            else buttons &= ~kKeyBits[event.v.key.code];
          }
          break;
        case kEventAccel:
          accel[0] = event.v.abs[0].x / kUnitsPerG;
          accel[1] = event.v.abs[0].y / kUnitsPerG;
          accel[2] = event.v.abs[0].z / kUnitsPerG;
          break;
        case kEventIr:
          for (int d = 0; d < 4; ++d) {
            const auto& dot = event.v.abs[d];
            // The pair 1023, 1023 stands for no dot. Such a dot reads 0, 0, so visible must be
            // asked to tell it from one in the corner.
            visible[d] = dot.x != 1023 || dot.y != 1023;
            // Scales to 0..1 by the largest coordinates, 1023 across and 767 down: x = 512 gives
            // about 0.5.
            x[d] = visible[d] ? static_cast<float>(dot.x) / 1023.0f : 0.0f;
            y[d] = visible[d] ? static_cast<float>(dot.y) / 767.0f : 0.0f;
          }
          break;
        case kEventWatch:
          // The event says only that the set of interfaces changed; a missing core interface means
          // the remote itself went.
          if (!(m_api.ifaceAvailable(m_iface) & kIfaceCore)) m_gone = true;
          break;
        default: break;
      }
    }
  }
  // The Nunchuk's node is opened once the driver shows it, and dropped (its state cleared) when it
  // fails, as when the Nunchuk is pulled out.
  void PollNunchuk(bool& changed) {
    if (!m_nunchukNode) {
      // The count starts at 0, so the first poll looks at once. After a look it is 100, and the
      // next 100 polls return here before another look.
      if (m_nunchukWait-- > 0) return;
      m_nunchukWait = kNunchukLookPolls;
      const std::string node = FindNunchukNode(m_path);
      // A node that cannot be opened yet is tried again after the same wait. When it opens,
      // reading starts in this same poll.
      if (node.empty() || !(m_nunchukNode = wb::controllers::CEvdevNode::Open(node))) return;
    }
    const bool alive = m_nunchukNode->Read([&](const input_event& event) {
      const int value = event.value;
      if (event.type == EV_KEY && (event.code == BTN_C || event.code == BTN_Z)) {
        (event.code == BTN_C ? nunchuk.c : nunchuk.z) = value != 0;
      } else if (event.type == EV_ABS && (event.code == ABS_HAT0X || event.code == ABS_HAT0Y)) {
        // Full deflection is 120: a raw 60 gives 0.5, and 130 is held at 1. The index is 0 for X
        // and 1 for Y.
        nunchuk.stick[event.code - ABS_HAT0X] = std::clamp(value / kNunchukStickRange, -1.0, 1.0);
      } else if (event.type == EV_ABS && event.code >= ABS_RX && event.code <= ABS_RZ) {
        nunchuk.accel[event.code - ABS_RX] = value / kNunchukUnitsPerG;
      } else {
        // Other records, such as the sync marks between reports, do not count as a change.
        return;
      }
      changed = true;
    });
    if (alive) return;
    m_nunchukNode.reset();
    nunchuk = {};
    // Reports the clearing as a change, so that the component fires once more and readers see the
    // zeros.
    changed = true;
  }
  void SetLeds(unsigned bits) {
    // The library numbers the LEDs from 1, the bits from 0: bits 0x5 light LEDs 1 and 3.
    for (unsigned led = 1; led <= 4; ++led) m_api.ifaceSetLed(m_iface, led, (bits >> (led - 1)) & 1);
  }
  void SetRumble(bool on) { m_api.ifaceRumble(m_iface, on); }
  const std::string& Path() const { return m_path; }

  // Takes the lowest free number from 1 up: with 1 and 3 in use, the next remote gets 2. Zero is
  // kept for a remote outside the list.
  int Join() {
    int n = 1;
    while (List().count(n)) ++n;
    List()[n] = this;
    return m_number = n;
  }
  // May be called again without harm to others, as the number is cleared after the first time.
  void Leave() {
    if (m_number) List().erase(m_number);
    m_number = 0;
  }
  // The pointer is borrowed and valid until the owning component drops the remote; a number nobody
  // holds, 0 included, gives null.
  static CWiiRemote* Find(int n) {
    const auto it = List().find(n);
    return it == List().end() ? nullptr : it->second;
  }
  // Lets Connect pass over a remote that belongs to another component.
  static bool Held(const std::string& path) {
    for (const auto& [n, remote] : List()) {
      if (remote->m_path == path) return true;
    }
    return false;
  }

  // State as last reported; the reader components copy from here without polling.
  unsigned buttons = 0;
  double accel[3] = {};
  bool visible[4] = {};
  float x[4] = {}, y[4] = {};
  // The Nunchuk's state: its buttons, the stick (-1..1) and acceleration in g; all 0 and false
  // without one.
  struct {
    bool c = false, z = false;
    double stick[2] = {};
    double accel[3] = {};
  } nunchuk;

 private:
  // Built on first use and shared by all remotes. It owns none of them, which is why the
  // destructor must call Leave.
  static std::map<int, CWiiRemote*>& List() {
    static std::map<int, CWiiRemote*> remotes;
    return remotes;
  }
  const XwiiApi& m_api;
  xwii_iface* m_iface;
  std::string m_path;
  int m_number = 0;
  // Never reset: a remote that went is replaced by a new object on the next Connect.
  bool m_gone = false;
  std::unique_ptr<wb::controllers::CEvdevNode> m_nunchukNode;
  int m_nunchukWait = 0;  // polls until the next look for a Nunchuk
};

namespace {
// Nunchuk outputs: the two buttons, then the seven values from output 3. Output 0 tells whether
// the remote was found.
constexpr int kNunchukC = 1, kNunchukZ = 2, kNunchukFirstValue = 3;
}  // namespace

CInstWiimote::CInstWiimote(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstTickerBase<10>(TypeIds::Wiimote, parent, position) {
  QueueForAfterLoad();
}

// Defined here because CWiiRemote is a complete type here, as deleting the remote requires.
CInstWiimote::~CInstWiimote() = default;

void CInstWiimote::Trigger(int output, DWORD triggerId) {
  if (CConnectorOut* out = GetOutput(output)) out->SendTrigger(triggerId);
}

void CInstWiimote::AfterLoad() {
  for (int output = 0; output <= kNumberOut; ++output) Trigger(output, NewTriggerId());
}

// Destroying the remote takes it off the list, so its number is free for the next one to join.
void CInstWiimote::Drop() {
  m_remote.reset();
  m_number = 0;
}

void CInstWiimote::Unregister(CInst* component) {
  CInstTickerBase<10>::Unregister(component);
  Drop();
  m_connected = false;
  // Fires with m_number already 0, so a reader linked to this output looks again and finds no
  // remote.
  Trigger(kNumberOut, NewTriggerId());
}

// The library call sets all four LEDs, so a trigger on one LED input reads all of them. Input k
// gives bit k, and a missing connector leaves its LED off.
void CInstWiimote::ApplyLeds(DWORD triggerId) {
  if (!m_remote) return;
  unsigned bits = 0;
  for (int k = 0; k < 4; ++k) {
    CConnectorIn* in = GetInput(kFirstLedIn + k);
    if (in && in->GetBoolean(triggerId)) bits |= 1u << k;
  }
  m_remote->SetLeds(bits);
}

// A missing connector turns the rumble off.
void CInstWiimote::ApplyRumble(DWORD triggerId) {
  CConnectorIn* in = GetInput(kRumbleIn);
  if (m_remote) m_remote->SetRumble(in && in->GetBoolean(triggerId));
}

// Called on any trigger of the connect input, whose value is not read. It does nothing while
// connected.
void CInstWiimote::Connect() {
  if (m_connected) return;
  const XwiiApi* xwii = Xwii();
  if (!xwii) return;
  // After a failed poll the old remote is still held. Releasing it before the search takes its
  // path off the list, so the same remote can be found again.
  Drop();
  // The first remote the monitor lists that no other component holds.
  xwii_monitor* monitor = xwii->monitorNew(false, false);
  // Without a monitor the component stays unconnected, and no output fires.
  if (!monitor) return;
  while (char* path = xwii->monitorPoll(monitor)) {
    const std::string text = path;
    // Each polled path belongs to the caller and must be freed; the copy in text lives on.
    std::free(path);
    // After a remote is taken the loop still runs to the end of the list, which frees the
    // remaining paths.
    if (m_remote || CWiiRemote::Held(text)) continue;
    xwii_iface* iface = nullptr;
    if (xwii->ifaceNew(&iface, text.c_str()) != 0 || !iface) continue;
    // Asks for writing too, then settles for an interface that can only be read. If both fail, the
    // interface is released and the next path is tried.
    if (xwii->ifaceOpen(iface, kIfaceCore | kIfaceAccel | kIfaceIr | kIfaceWritable) != 0 &&
        xwii->ifaceOpen(iface, kIfaceCore | kIfaceAccel | kIfaceIr) != 0) {
      xwii->ifaceUnref(iface);
      continue;
    }
    // From here the CWiiRemote owns the interface and closes it.
    m_remote = std::make_unique<CWiiRemote>(*xwii, iface, text);
  }
  xwii->monitorUnref(monitor);
  if (!m_remote) return;
  // Lights all four LEDs; the inputs take over below only if the first LED input has links.
  m_remote->SetLeds(0xF);
  m_connected = true;
  // Joins before the trigger, so the number can be looked up by the time receivers run.
  m_number = m_remote->Join();
  const DWORD id = NewTriggerId();
  CConnectorIn* led = GetInput(kFirstLedIn);
  if (led && led->HasLinks()) ApplyLeds(id);
  CConnectorIn* rumble = GetInput(kRumbleIn);
  if (rumble && rumble->HasLinks()) ApplyRumble(id);
  Trigger(kWiimoteConnectedOut, id);
}

void CInstWiimote::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == kConnectIn) Connect();
  else if (inIndex >= kFirstLedIn && inIndex < kRumbleIn) ApplyLeds(triggerId);
  else if (inIndex == kRumbleIn) ApplyRumble(triggerId);
}

void CInstWiimote::Tick() {
  if (!m_remote || !m_connected) return;
  bool changed = false;
  if (!m_remote->Poll(changed)) {
    // The remote object is kept here and released by the next Connect or by Unregister.
    m_connected = false;
    Trigger(kWiimoteConnectedOut, NewTriggerId());
    return;
  }
  // Without an event nothing fires, not even the value outputs.
  if (!changed) return;
  const DWORD id = NewTriggerId();
  for (int k = 0; k < kButtons; ++k) {
    const bool pressed = (m_remote->buttons & kOutputBits[k]) != 0;
    if (pressed == m_buttons[k]) continue;
    // Stored before the trigger, so a receiver asking back at once gets the new state.
    m_buttons[k] = pressed;
    Trigger(kFirstButtonOut + k, id);
  }
  const double* a = m_remote->accel;
  Orientation(a, m_values[0], m_values[1]);
  // m_values holds pitch, roll, then acceleration x, y and z in g.
  for (int k = 0; k < 3; ++k) m_values[2 + k] = static_cast<float>(a[k]);
  const DWORD values = NewTriggerId();
  for (int output = kFirstValueOut; output < kNumberOut; ++output) Trigger(output, values);
  // Comes last, when the remote's state is complete; readers linked to the number output refresh
  // from it now.
  Trigger(kNumberOut, NewTriggerId());
}

bool CInstWiimote::R2L_GetBoolean(DWORD, WORD outIndex) {
  if (outIndex == kWiimoteConnectedOut) return m_connected;
  // The range test comes before the array access, so other outputs read false.
  return outIndex >= kFirstButtonOut && outIndex < kFirstValueOut && m_buttons[outIndex - kFirstButtonOut];
}

int CInstWiimote::R2L_GetInt(DWORD, WORD outIndex) { return outIndex == kNumberOut ? m_number : 0; }

float CInstWiimote::R2L_GetFloat(DWORD, WORD outIndex) {
  return outIndex >= kFirstValueOut && outIndex < kNumberOut ? m_values[outIndex - kFirstValueOut] : 0.0f;
}

// ---- the readers of a remote ----

CInstWiiRemoteReader::CInstWiiRemoteReader(int kindTypeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(kindTypeId, parent, position) {
  QueueForAfterLoad();
}

void CInstWiiRemoteReader::AfterLoad() {
  for (int output = 0; output < GetOutputCount(); ++output) GetOutput(output)->SendTrigger(NewTriggerId());
}

// Looks the number up again so that output 0 tells the truth about the new link; the other values
// wait for the next trigger.
void CInstWiiRemoteReader::OnLinksChanged(int) {
  FindRemote(NewTriggerId());
  GetOutput(0)->SendTrigger(NewTriggerId());
}

// The pointer is not stored, because the remote can go between two triggers; only m_found remains
// for output 0.
const CWiiRemote* CInstWiiRemoteReader::FindRemote(DWORD triggerId) {
  CConnectorIn* in = GetInput(0);
  const CWiiRemote* remote = CWiiRemote::Find(in ? in->GetInt(triggerId) : 0);
  m_found = remote != nullptr;
  return remote;
}

// ---- infrared dots ----

CInstWiimoteIR::CInstWiimoteIR(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstWiiRemoteReader(TypeIds::WiimoteIR, parent, position) {}

void CInstWiimoteIR::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 0) return;
  const CWiiRemote* remote = FindRemote(triggerId);
  bool was[4];
  // Keeps the former visibility, needed below to notice a dot that has just vanished.
  std::copy(std::begin(m_visible), std::end(m_visible), was);
  for (int d = 0; d < 4; ++d) {
    m_visible[d] = remote && remote->visible[d];
    m_x[d] = remote ? remote->x[d] : 0.0f;
    m_y[d] = remote ? remote->y[d] : 0.0f;
  }
  GetOutput(0)->SendTrigger(triggerId);
  for (int d = 0; d < 4; ++d) {
    // Skips a dot hidden both now and before. A visible dot fires each time, and one that has just
    // gone fires once more, with zeros.
    if (!m_visible[d] && m_visible[d] == was[d]) continue;
    // Dot d has outputs 3d + 1 to 3d + 3: visible, x, y. Dot 1 uses 4, 5 and 6.
    for (int k = 1; k <= 3; ++k) GetOutput(3 * d + k)->SendTrigger(triggerId);
  }
}

bool CInstWiimoteIR::R2L_GetBoolean(DWORD, WORD outIndex) {
  if (outIndex == 0) return m_found;
  // Outputs 1, 4, 7 and 10 leave remainder 1; output 10 gives dot 9 / 3 = 3, the last one.
  return outIndex % 3 == 1 && outIndex <= 10 && m_visible[(outIndex - 1) / 3];
}

float CInstWiimoteIR::R2L_GetFloat(DWORD, WORD outIndex) {
  if (outIndex < 1 || outIndex > 12 || outIndex % 3 == 1) return 0.0f;
  const int d = (outIndex - 1) / 3;
  // Output 11 is x and output 12 is y of dot 3.
  return outIndex % 3 == 2 ? m_x[d] : m_y[d];
}

// ---- Nunchuk ----

CInstWiiNunchuck::CInstWiiNunchuck(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstWiiRemoteReader(TypeIds::WiiNunchuck, parent, position) {}

void CInstWiiNunchuck::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 0) return;
  const CWiiRemote* remote = FindRemote(triggerId);
  GetOutput(0)->SendTrigger(triggerId);
  // Without a remote, everything is cleared before the triggers go out, so no receiver reads a mix
  // of old and new. A remote without a Nunchuk takes the normal path below, with zero state.
  if (!remote) {
    m_c = m_z = false;
    std::fill(std::begin(m_values), std::end(m_values), 0.0f);
    for (int output = 1; output < GetOutputCount(); ++output) GetOutput(output)->SendTrigger(triggerId);
    return;
  }
  const auto& nunchuk = remote->nunchuk;
  // The buttons fire only when they change, unlike the values, which fire on every trigger.
  if (nunchuk.c != m_c) {
    m_c = nunchuk.c;
    GetOutput(kNunchukC)->SendTrigger(triggerId);
  }
  if (nunchuk.z != m_z) {
    m_z = nunchuk.z;
    GetOutput(kNunchukZ)->SendTrigger(triggerId);
  }
  m_values[0] = static_cast<float>(nunchuk.stick[0]);
  m_values[1] = static_cast<float>(nunchuk.stick[1]);
  // Fills entries 2 and 3, pitch and roll, between the stick and the acceleration. Entry k shows
  // on output 3 + k, so acceleration x, entry 4, is output 7.
  Orientation(nunchuk.accel, m_values[2], m_values[3]);
  for (int k = 0; k < 3; ++k) m_values[4 + k] = static_cast<float>(nunchuk.accel[k]);
  for (int output = kNunchukFirstValue; output < GetOutputCount(); ++output) GetOutput(output)->SendTrigger(triggerId);
}

bool CInstWiiNunchuck::R2L_GetBoolean(DWORD, WORD outIndex) {
  if (outIndex == 0) return m_found;
  return outIndex == kNunchukC ? m_c : outIndex == kNunchukZ && m_z;
}

float CInstWiiNunchuck::R2L_GetFloat(DWORD, WORD outIndex) {
  // The subtraction is done in int, so the outputs before the values give a negative k: output 1
  // gives -2 and reads 0.
  const int k = outIndex - kNunchukFirstValue;
  return k >= 0 && k < static_cast<int>(std::size(m_values)) ? m_values[k] : 0.0f;
}
