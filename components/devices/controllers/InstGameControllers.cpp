/*
 * Connects evdev controllers to the inputs and outputs of three components. The list component
 * enumerates on a trigger, and its GUID texts are what the joystick matches when it opens a
 * device, while the gamepad picks by position in the gamepad list. Both device components own a
 * CEvdevNode while open. Their Tick reads the waiting records into raw state first, then updates
 * the values the outputs show and sends triggers, so a burst of events on one axis ends in one
 * trigger. The R2L methods answer from those stored values and never touch the device.
 */
#include "components/devices/controllers/InstGameControllers.h"

#include <algorithm>

#include "catalogue/TypeIdNames.h"
#include "components/devices/DeviceLibraries.h"
#include "model/Connector.h"
#include "util/StringUtils.h"

using wb::controllers::CEvdevNode;

namespace wb::controllers {
// Half speed gives 0.5 * 65535 = 32767.5, cut to 32767.
unsigned MotorSpeed(float value) { return static_cast<unsigned>(std::clamp(value, 0.0f, 1.0f) * 65535.0f); }
}  // namespace wb::controllers

// ---- the list ----

DWORD CInstDirectInputJoystickList::GetRequiredLibraries() { return wb::kNeedsGameControllers; }

// The arrays are rebuilt from scratch, so controllers that have gone drop out. Both outputs fire
// with one id after both arrays are complete; entry k of the names belongs to entry k of the
// GUIDs.
void CInstDirectInputJoystickList::L2R_TriggerId(DWORD, WORD inIndex) {
  if (inIndex != 0) return;
  m_names.clear();
  m_guids.clear();
  for (const auto& entry : wb::controllers::EnumerateControllers(false)) {
    m_names.push_back(entry.name);
    m_guids.push_back(entry.guid);
  }
  const DWORD id = NewTriggerId();
  for (int output = 0; output < 2; ++output) {
    if (CConnectorOut* out = GetOutput(output)) out->SendTrigger(id);
  }
}

// The returned pointer is to a member that the next trigger on input 0 clears and refills.
wb::StringArray* CInstDirectInputJoystickList::R2L_GetStringArray(DWORD, WORD outIndex) {
  wb::StringArray* list = outIndex == 0 ? &m_names : outIndex == 1 ? &m_guids : nullptr;
  return list && !list->empty() ? list : nullptr;
}

// ---- the joystick ----

namespace {
// Evdev axis codes of the eight DirectInput axes, in output order.
constexpr int kAxisCodes[CInstDirectInputJoystick::kAxes] = {ABS_X,  ABS_Y,  ABS_Z,        ABS_RX,
                                                            ABS_RY, ABS_RZ, ABS_THROTTLE, ABS_RUDDER};
// Output numbers: the axes take 2..9 and the hats 10..13, so kFirstHatOut must stay kFirstAxisOut
// + kAxes.
constexpr int kGameControllersOpenOut = 0, kButtonsOut = 1, kFirstAxisOut = 2, kFirstHatOut = 10;
}  // namespace

CInstDirectInputJoystick::CInstDirectInputJoystick(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstTickerBase<10>(TypeIds::DirectInputJoystick, parent, position), m_buttons(kButtons, 0) {
  // 32768 is the middle of 0..65535. Current and shown values start equal, so the first Tick fires
  // nothing for axes and hats that have not moved.
  for (int k = 0; k < kAxes; ++k) m_axes[k] = m_shownAxes[k] = 32768;
  std::fill(std::begin(m_hats), std::end(m_hats), 0xFFFFFFFFu);
  std::fill(std::begin(m_shownHats), std::end(m_shownHats), 0xFFFFFFFFu);
  QueueForAfterLoad();
}

DWORD CInstDirectInputJoystick::GetRequiredLibraries() { return wb::kNeedsGameControllers; }

void CInstDirectInputJoystick::Trigger(int output, DWORD triggerId) {
  if (CConnectorOut* out = GetOutput(output)) out->SendTrigger(triggerId);
}

void CInstDirectInputJoystick::AfterLoad() {
  for (int output = kGameControllersOpenOut; output < kFirstHatOut + kHats; ++output) Trigger(output, NewTriggerId());
}

// Dropping the node closes the device; a Tick that still comes finds no node and returns.
void CInstDirectInputJoystick::Unregister(CInst* component) {
  CInstTickerBase<10>::Unregister(component);
  m_node.reset();
}

// With a GUID, the first entry that matches decides, even if its node cannot be opened. With an
// empty one, entries that fail to open are passed over. The previous node is released before the
// search in either case.
bool CInstDirectInputJoystick::OpenDevice(const CString& guid) {
  m_node.reset();
  for (const auto& entry : wb::controllers::EnumerateControllers(false)) {
    if (!guid.IsEmpty() && entry.guid.CompareNoCase(guid) != 0) continue;
    m_node = CEvdevNode::Open(entry.path);
    if (m_node || !guid.IsEmpty()) break;  // without a GUID: the first that opens
  }
  return m_node != nullptr;
}

void CInstDirectInputJoystick::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 1) return;
  CConnectorIn* openIn = GetInput(1);
  const bool open = openIn && openIn->GetBoolean(triggerId);
  // A repeated open or close changes nothing and fires nothing. The GUID input is read only on the
  // step from closed to open, so a new GUID takes effect after closing and opening again.
  if (open == m_open) return;
  if (!open) {
    m_open = false;
    m_node.reset();
  } else {
    CConnectorIn* guidIn = GetInput(0);
    const CString text = guidIn ? guidIn->GetString(triggerId) : CString();
    GUID guid{};
    // Parsing and formatting the text again brings it to one spelling before the comparison. Text
    // that is no GUID leaves the joystick closed rather than falling back to the first controller.
    m_open = (text.IsEmpty() || ParseGuid(text, guid)) && OpenDevice(text.IsEmpty() ? CString() : GuidToString(guid));
  }
  // Also fires when opening failed; the output then reads false.
  Trigger(kGameControllersOpenOut, NewTriggerId());
}

void CInstDirectInputJoystick::Tick() {
  if (!m_open || !m_node) return;
  const bool read = m_node->Read([this](const input_event& e) {
    if (e.type == EV_ABS) {
      for (int k = 0; k < kAxes; ++k) {
        // Scale clamps to -32768..32767, and the offset moves that to 0..65535, the form in which
        // m_axes is kept.
        if (e.code == kAxisCodes[k]) m_axes[k] = m_node->Scale(e.code, e.value, -32768, 32767) + 32768;
      }
      if (e.code >= ABS_HAT0X && e.code <= ABS_HAT3Y) {
        // Hat codes run in pairs, X then Y: ABS_HAT1Y is ABS_HAT0X + 3, so hat 3 / 2 = 1 and part
        // 3 % 2 = 1.
        const int hat = (e.code - ABS_HAT0X) / 2;
        m_hatXY[hat][(e.code - ABS_HAT0X) % 2] = m_node->Scale(e.code, e.value, -1, 1);
        // An event carries one axis, so the other half of the direction comes from m_hatXY as last
        // seen.
        m_hats[hat] = wb::controllers::HatAngle(m_hatXY[hat][0], m_hatXY[hat][1]);
      }
    } else if (e.type == EV_KEY) {
      const int index = m_node->ButtonIndex(e.code);
      // ButtonIndex returns at most 31, which matches the kButtons entries here. Any nonzero
      // value, key repeat included, counts as pressed.
      if (index >= 0) m_buttonState[index] = e.value ? 1 : 0;
    }
  });
  if (!read) return;  // a failed poll skips the tick
  // All outputs changed in this poll share one id. Each shown value is stored before its trigger,
  // so that a receiver asking back at once gets the new one.
  const DWORD id = NewTriggerId();
  for (int k = 0; k < kAxes; ++k) {
    if (m_axes[k] == m_shownAxes[k]) continue;
    m_shownAxes[k] = m_axes[k];
    Trigger(kFirstAxisOut + k, id);
  }
  for (int k = 0; k < kHats; ++k) {
    if (m_hats[k] == m_shownHats[k]) continue;
    m_shownHats[k] = m_hats[k];
    Trigger(kFirstHatOut + k, id);
  }
  bool changed = false;
  for (int k = 0; k < kButtons; ++k) {
    // No early exit: the whole array must be copied before the single trigger for all buttons.
    changed |= m_buttons[static_cast<size_t>(k)] != m_buttonState[k];
    m_buttons[static_cast<size_t>(k)] = m_buttonState[k];
  }
  if (changed) Trigger(kButtonsOut, id);
}

bool CInstDirectInputJoystick::R2L_GetBoolean(DWORD, WORD outIndex) { return outIndex == kGameControllersOpenOut && m_open; }

float CInstDirectInputJoystick::R2L_GetFloat(DWORD, WORD outIndex) {
  if (!m_open) return 0.0f;
  if (outIndex >= kFirstAxisOut && outIndex < kFirstHatOut) {
    // Dividing by 32767 puts 0 at -1 and 32768 just above 0; 65535 comes out slightly over 1,
    // which the clamp cuts off.
    return std::clamp(static_cast<float>(m_shownAxes[outIndex - kFirstAxisOut]) / 32767.0f - 1.0f, -1.0f, 1.0f);
  }
  if (outIndex >= kFirstHatOut && outIndex < kFirstHatOut + kHats) {
    const unsigned raw = m_shownHats[outIndex - kFirstHatOut];
    // The centred mark 0xFFFFFFFF lies above 35999 and becomes -1; a raw 4500 becomes 45.
    return raw > 35999 ? -1.0f : static_cast<float>(raw) / 100.0f;
  }
  return 0.0f;
}

wb::IntArray* CInstDirectInputJoystick::R2L_GetIntArray(DWORD, WORD outIndex) {
  return outIndex == kButtonsOut ? &m_buttons : nullptr;
}

// ---- the gamepad ----

namespace {
// XInput's button bits in output order, and the evdev keys of each.
constexpr unsigned kButtonBits[CInstXBox360::kButtons] = {0x1000, 0x2000, 0x4000, 0x8000, 0x0001, 0x0002, 0x0004,
                                                          0x0008, 0x0100, 0x0200, 0x0010, 0x0020, 0x0040, 0x0080};
// Runs parallel to kButtonBits, so both tables must be changed together. Entry 8, BTN_TL, sets bit
// 0x0100 and shows on output 1 + 8 = 9.
constexpr int kButtonKeys[CInstXBox360::kButtons] = {BTN_SOUTH,       BTN_EAST,       BTN_NORTH,     BTN_WEST,
                                                     BTN_DPAD_UP,     BTN_DPAD_DOWN,  BTN_DPAD_LEFT, BTN_DPAD_RIGHT,
                                                     BTN_TL,          BTN_TR,         BTN_START,     BTN_SELECT,
                                                     BTN_THUMBL,      BTN_THUMBR};
}  // namespace

CInstXBox360::CInstXBox360(int, CInstCustom* parent, Gdiplus::PointF position)
    : CInstTickerBase<10>(TypeIds::XBox360, parent, position) {
  QueueForAfterLoad();
}

DWORD CInstXBox360::GetRequiredLibraries() { return wb::kNeedsGameControllers; }

void CInstXBox360::Trigger(int output, DWORD triggerId) {
  if (CConnectorOut* out = GetOutput(output)) out->SendTrigger(triggerId);
}

void CInstXBox360::AfterLoad() {
  for (int output = 0; output < kPadOutputs; ++output) Trigger(output, NewTriggerId());
}

// The user index input is reported as not linked even when it has links; the range check leaves it
// out.
bool CInstXBox360::IsInputLinked(int i) {
  CConnectorIn* in = GetInput(i);
  return i >= kConnectIn && i <= kRightMotorIn && in && in->HasLinks();
}

// One effect carries both magnitudes, so a trigger on either motor input reads both. A missing
// connector counts as 0.
void CInstXBox360::ApplyVibration(DWORD triggerId) {
  if (!m_node) return;
  CConnectorIn* left = GetInput(kLeftMotorIn);
  CConnectorIn* right = GetInput(kRightMotorIn);
  m_node->Rumble(wb::controllers::MotorSpeed(left ? left->GetFloat(triggerId) : 0.0f),
                 wb::controllers::MotorSpeed(right ? right->GetFloat(triggerId) : 0.0f));
}

// Does nothing while connected, so a new user index takes effect only after a disconnect. The
// connected output fires after a failed attempt too, then reading false.
void CInstXBox360::Connect(DWORD triggerId) {
  if (m_connected) return;
  CConnectorIn* userIn = GetInput(kUserIn);
  const int user = userIn ? userIn->GetInt(triggerId) : 0;
  const auto pads = wb::controllers::EnumerateControllers(true);
  // A negative index or one past the end of the list gives no node.
  m_node = user >= 0 && user < static_cast<int>(pads.size()) ? CEvdevNode::Open(pads[static_cast<size_t>(user)].path)
                                                              : nullptr;
  m_connected = m_node != nullptr;
  if (m_connected) {
    // Clears what an earlier connection left behind. m_flags is kept, so the first Tick sees
    // buttons that were down then as released and fires their outputs.
    m_word = 0;
    std::fill(std::begin(m_thumbs), std::end(m_thumbs), 0);
    std::fill(std::begin(m_triggers), std::end(m_triggers), 0);
    if (IsInputLinked(kLeftMotorIn) || IsInputLinked(kRightMotorIn)) ApplyVibration(triggerId);
  }
  Trigger(kConnectedOut, NewTriggerId());
}

// m_connected goes false before the triggers, so receivers that ask back read false and 0 on all
// outputs. Tick also comes here when the node fails.
void CInstXBox360::Disconnect() {
  m_connected = false;
  m_node.reset();
  const DWORD id = NewTriggerId();
  for (int output = 0; output < kPadOutputs; ++output) Trigger(output, id);
}

void CInstXBox360::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == kConnectIn) {
    CConnectorIn* in = GetInput(kConnectIn);
    if (in && in->GetBoolean(triggerId)) Connect(triggerId);
    else if (m_connected) Disconnect();
  } else if (inIndex == kLeftMotorIn || inIndex == kRightMotorIn) {
    ApplyVibration(triggerId);
  }
}

void CInstXBox360::Tick() {
  if (!m_connected || !m_node) return;
  const bool read = m_node->Read([this](const input_event& e) {
    if (e.type == EV_KEY) {
      for (int k = 0; k < kButtons; ++k) {
        // Keys update m_word bit by bit; outputs are left to the comparison after the read.
        if (e.code != kButtonKeys[k]) continue;
        if (e.value) m_word |= kButtonBits[k];
        else m_word &= ~kButtonBits[k];
      }
    } else if (e.type == EV_ABS) {
      switch (e.code) {
        case ABS_X: m_thumbs[0] = m_node->Scale(e.code, e.value, -32768, 32767); break;
        // Negating -32768 gives 32768, one more than the range allows, hence the min.
        case ABS_Y: m_thumbs[1] = std::min(-m_node->Scale(e.code, e.value, -32768, 32767), 32767); break;
        case ABS_RX: m_thumbs[2] = m_node->Scale(e.code, e.value, -32768, 32767); break;
        case ABS_RY: m_thumbs[3] = std::min(-m_node->Scale(e.code, e.value, -32768, 32767), 32767); break;
        case ABS_Z: m_triggers[0] = m_node->Scale(e.code, e.value, 0, 255); break;
        case ABS_RZ: m_triggers[1] = m_node->Scale(e.code, e.value, 0, 255); break;
        case ABS_HAT0X:
          // Both directions of the pair are cleared first, so moving straight from left to right
          // cannot leave both set. A pad that reports as keys sets the same bits through
          // kButtonKeys.
          m_word &= ~0x000Cu;
          if (e.value) m_word |= e.value < 0 ? 0x0004u : 0x0008u;
          break;
        case ABS_HAT0Y:
          m_word &= ~0x0003u;
          if (e.value) m_word |= e.value < 0 ? 0x0001u : 0x0002u;
          break;
        default: break;
      }
    }
  });
  // Returns without showing the events gathered in this poll, as the outputs already read 0 and
  // false.
  if (!read) {
    Disconnect();
    return;
  }
  const DWORD id = NewTriggerId();
  for (int k = 0; k < kButtons; ++k) {
    const bool pressed = (m_word & kButtonBits[k]) != 0;
    if (pressed == m_flags[k]) continue;
    m_flags[k] = pressed;
    Trigger(kFirstPadButtonOut + k, id);
  }
  // -32768 / 32767 falls just below -1 and is raised to -1. The sticks fill m_values 0..3 and the
  // triggers 4 and 5, the order of outputs 15..20.
  for (int k = 0; k < 4; ++k) m_values[k] = std::max(static_cast<float>(m_thumbs[k]) / 32767.0f, -1.0f);
  for (int k = 0; k < 2; ++k) m_values[4 + k] = static_cast<float>(m_triggers[k]) / 255.0f;
  for (int output = kFirstAnalogOut; output < kPadOutputs; ++output) Trigger(output, id);
}

bool CInstXBox360::R2L_GetBoolean(DWORD, WORD outIndex) {
  if (!m_connected) return false;
  if (outIndex == kConnectedOut) return true;
  // Output 1 + k reads m_flags[k]; the range test comes first and keeps the index within the 14
  // flags.
  return outIndex >= kFirstPadButtonOut && outIndex < kFirstAnalogOut && m_flags[outIndex - kFirstPadButtonOut];
}

float CInstXBox360::R2L_GetFloat(DWORD, WORD outIndex) {
  if (!m_connected || outIndex < kFirstAnalogOut || outIndex >= kPadOutputs) return 0.0f;
  return m_values[outIndex - kFirstAnalogOut];
}
