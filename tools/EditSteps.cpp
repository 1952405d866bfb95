/*
 * Turns step texts such as "rclick:10,20" or "key:Ctrl+A" into EditStep records: lists of window
 * messages, or a drop, a wait or a save. ReadEditSteps tries the forms one after another and takes
 * the first that fits, while one CInputState lives through the whole call and adds the messages to
 * the step at hand. Keys and buttons held by one step therefore still count in the next ones, in
 * the mouse flags, the system-key choice and the characters typed. Reading stops at the first bad
 * text with an error.
 */
#include "tools/EditSteps.h"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/KeyboardLayout.h"
#include "tools/RunPanel.h"

namespace wb::tool {

// Gives 0 for an unknown name, which the callers test for. Names match exactly, case included;
// only a single letter or digit may come in either case.
UINT EditKeyCode(const std::string& name) {
  static const struct {
    const char* name;
    UINT vk;
  } kNames[] = {{"Shift", VK_SHIFT},   {"Ctrl", VK_CONTROL},  {"Alt", VK_MENU},       {"Escape", VK_ESCAPE},
                {"Delete", VK_DELETE}, {"Tab", VK_TAB},       {"Space", VK_SPACE},    {"Return", VK_RETURN},
                {"Backspace", VK_BACK}, {"Left", VK_LEFT},    {"Right", VK_RIGHT},    {"Up", VK_UP},
                {"Down", VK_DOWN},     {"Home", VK_HOME},     {"End", VK_END},        {"PageUp", VK_PRIOR},
                {"PageDown", VK_NEXT}, {"Insert", VK_INSERT}};
  for (const auto& n : kNames)
    if (name == n.name) return n.vk;
  // The virtual keys of letters and digits equal their capital ASCII codes, so "a" and "A" both
  // give 0x41. A lone "F" is caught here as the letter, before the function keys.
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
    return static_cast<UINT>(std::toupper(static_cast<unsigned char>(name[0])));
  // The digit test keeps out the sign or space strtol would accept, and the end test refuses
  // trailing text: "F12" gives VK_F1 + 11, while "F13" and "F1x" give 0.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))) {
    char* end = nullptr;
    const long n = std::strtol(name.c_str() + 1, &end, 10);
    if (end && !*end && n >= 1 && n <= 12) return VK_F1 + static_cast<UINT>(n - 1);
  }
  return 0;
}

namespace {

// What the steps so far hold down; the flags of the next mouse message.
class CInputState {
 public:
  explicit CInputState(EditStep& step) : m_step(&step) {}
  // Must be called for each new step before any input is added, since only a pointer is kept and
  // the step must outlive its use.
  void SetStep(EditStep& step) { m_step = &step; }

  WPARAM Flags() const {
    WPARAM flags = 0;
    if (m_shift) flags |= MK_SHIFT;
    if (m_ctrl) flags |= MK_CONTROL;
    if (m_left) flags |= MK_LBUTTON;
    if (m_right) flags |= MK_RBUTTON;
    if (m_middle) flags |= MK_MBUTTON;
    return flags;
  }
  void Mouse(UINT message, POINT at) {
    // The button state changes before Flags() is read, so a press carries its own button's flag
    // and a release no longer does, as Windows reports them.
    switch (message) {
      case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: m_left = true; break;
      case WM_LBUTTONUP: m_left = false; break;
      case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: m_right = true; break;
      case WM_RBUTTONUP: m_right = false; break;
      case WM_MBUTTONDOWN: m_middle = true; break;
      case WM_MBUTTONUP: m_middle = false; break;
      default: break;
    }
    m_step->inputs.push_back(EditInput{message, Flags(), MAKELPARAM(at.x, at.y), false});
  }
  void MoveTo(POINT at) { Mouse(WM_MOUSEMOVE, at); }
  void Wheel(POINT at, float notches) {
    // The signed distance goes in the high word and the flags in the low one: -1 notch gives -120,
    // masked to 0xFF88 so that its sign bits don't spill over. The true at the end sets the wheel
    // apart, as its message carries a screen point.
    const int delta = static_cast<int>(std::lround(notches * 120));
    m_step->inputs.push_back(
        EditInput{WM_MOUSEWHEEL, Flags() | (static_cast<WPARAM>(delta & 0xFFFF) << 16), MAKELPARAM(at.x, at.y), true});
  }
  void Key(UINT vk, bool down) {
    if (vk == VK_SHIFT) m_shift = down;
    if (vk == VK_CONTROL) m_ctrl = down;
    const bool altBefore = m_alt;
    if (vk == VK_MENU) m_alt = down;
    // While Alt is held (and for Alt itself) the keys arrive as system keys, with the context bit.
    const bool system = altBefore || m_alt;
    // The key's scan code as a keyboard with the US layout sends it; a key-down of a key held
    // already is its repeat (the previous-state bit).
    const bool repeat = down && m_held[vk & 0xFF];
    // Set only after the repeat test, which needs the state from before this key. The mask keeps
    // the index inside the 256 bits.
    m_held[vk & 0xFF] = down;
    // Repeat count 1 in the low word, scan code from bit 16; a release also sets bits 30 and 31.
    // With scan code 0x1E a first press gives 0x001E0001 and the release 0xC01E0001.
    LPARAM lParam = (down ? 1 : static_cast<LPARAM>(0xC0000001u)) | (static_cast<LPARAM>(ScanCodeOfVirtualKey(vk)) << 16) |
                    (repeat ? LPARAM{1} << 30 : 0);
    // Tests the state after this key, so the release of Alt itself is still a system key but has
    // no context bit.
    if (m_alt) lParam |= LPARAM{1} << 29;
    const UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    m_step->inputs.push_back(EditInput{message, vk, lParam, false});
    // A key that types gives its character after it, as the keyboard of a display does.
    if (down && !system && !m_ctrl)
      if (const char c = TypedCharacter(vk, m_shift))
        m_step->inputs.push_back(EditInput{WM_CHAR, static_cast<unsigned char>(c), lParam, false});
  }
  // The character a key types: letters (capitals with Shift), digits without Shift, Space; 0 for
  // the others.
  static char TypedCharacter(UINT vk, bool shift) {
    if (vk >= 'A' && vk <= 'Z') return static_cast<char>(shift ? vk : vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9' && !shift) return static_cast<char>(vk);
    return vk == VK_SPACE ? ' ' : 0;
  }

 private:
  EditStep* m_step;
  bool m_shift = false, m_ctrl = false, m_alt = false, m_left = false, m_right = false, m_middle = false;
  std::bitset<256> m_held;  // the keys down, by virtual key
};

POINT At(float x, float y) { return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))}; }

// Reads "X,Y" with nothing after it and writes the point only on success. The limit of 30000 keeps
// both coordinates inside the signed 16 bits that MAKELPARAM leaves each.
bool ReadPoint(const std::string& text, POINT& at) {
  char* end = nullptr;
  const float x = std::strtof(text.c_str(), &end);
  if (!end || *end != ',') return false;
  const char* rest = end + 1;
  const float y = std::strtof(rest, &end);
  if (!end || *end || end == rest || std::fabs(x) > 30000 || std::fabs(y) > 30000) return false;
  at = At(x, y);
  return true;
}

}  // namespace

// On failure, the steps read before the bad text stay in the list.
bool ReadEditSteps(const std::vector<std::string>& texts, std::vector<EditStep>& steps, std::string& error) {
  // Only gives the state something to point at until the loop sets the first real step.
  EditStep scratch;
  CInputState state(scratch);
  for (const std::string& text : texts) {
    EditStep step;
    state.SetStep(step);
    PanelStep shared;
    PanelDrop drop;
    bool matched = false;
    if (ParsePanelDrop(text, drop, matched, error)) {
      step.kind = EditStep::Drop;
      step.at = At(drop.x, drop.y);
      // A step made only of inputs never sets its kind and keeps the default one.
      step.files = drop.files;
    } else if (matched) {
      // The text had this form but was malformed; stopping here keeps the parser's error from
      // being replaced by "unknown step".
      return false;
    } else if (text.rfind("droptext:", 0) == 0) {
      // X,Y, then the text (which may hold commas).
      const std::string rest = text.substr(9);
      // Only the first two commas split: "10,20,a,b" gives the point 10,20 and the text "a,b".
      // With no first comma, second is npos too and the step is refused.
      const size_t first = rest.find(','), second = first == std::string::npos ? first : rest.find(',', first + 1);
      if (second == std::string::npos || !ReadPoint(rest.substr(0, second), step.at)) {
        error = "step " + text + ": droptext: takes X,Y,TEXT in client pixels";
        return false;
      }
      step.kind = EditStep::Drop;
      step.text = rest.substr(second + 1);
    } else if (ParsePanelStep(text, shared, matched, error)) {
      const POINT a = At(shared.x, shared.y);
      // The pointer arrives before any button or wheel message, so a Move step needs nothing more
      // below.
      state.MoveTo(a);
      switch (shared.kind) {
        case PanelStep::Move: break;
        case PanelStep::Down: state.Mouse(WM_LBUTTONDOWN, a); break;
        case PanelStep::Up: state.Mouse(WM_LBUTTONUP, a); break;
        case PanelStep::Click:
          state.Mouse(WM_LBUTTONDOWN, a);
          state.Mouse(WM_LBUTTONUP, a);
          break;
        case PanelStep::Drag: {
          // Between the client pixels of its ends, as a drag on the panel in `wirebench run` moves.
          const POINT b = At(shared.x2, shared.y2);
          // Pressed before the moves, so that each of them carries MK_LBUTTON.
          state.Mouse(WM_LBUTTONDOWN, a);
          for (const auto& [x, y] : DragMoves(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x),
                                              static_cast<float>(b.y)))
            state.MoveTo(At(x, y));
          state.Mouse(WM_LBUTTONUP, b);
          break;
        }
        case PanelStep::Wheel: state.Wheel(a, shared.x2); break;
      }
    } else if (matched) {
      return false;
    } else if (text.rfind("key:", 0) == 0) {
      std::vector<UINT> keys;
      std::string rest = text.substr(4);
      while (!rest.empty()) {
        const size_t plus = rest.find('+');
        const UINT vk = EditKeyCode(rest.substr(0, plus));
        if (!vk) {
          error = "step " + text + ": unknown key " + rest.substr(0, plus);
          return false;
        }
        keys.push_back(vk);
        rest = plus == std::string::npos ? "" : rest.substr(plus + 1);
      }
      // Only an empty list reaches this; an empty name before a plus is already refused as an
      // unknown key.
      if (keys.empty()) {
        error = "step " + text + ": no key";
        return false;
      }
      // Pressed in the order written and released in reverse: "Ctrl+A" gives Ctrl down, A down, A
      // up, Ctrl up, so the modifier covers the whole stroke.
      for (UINT vk : keys) state.Key(vk, true);
      for (auto it = keys.rbegin(); it != keys.rend(); ++it) state.Key(*it, false);
    } else if (text.rfind("type:", 0) == 0) {
      // The characters a keyboard types, as the window layer gives them (WM_CHAR, printable only).
      const std::string typed = text.substr(5);
      for (const char c : typed) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 127) {
          error = "step " + text + ": only printable characters are typed";
          return false;
        }
        // Sent without key messages and whatever keys are held; the cast keeps bytes from 0x80 up
        // from turning negative.
        step.inputs.push_back(EditInput{WM_CHAR, static_cast<unsigned char>(c), 1, false});
      }
    } else if (text.rfind("keydown:", 0) == 0 || text.rfind("keyup:", 0) == 0) {
      // The fourth character tells "keydown:" from "keyup:". The key stays down for later steps
      // until a release, so "keydown:Shift" then "key:a" types "A".
      const bool down = text[3] == 'd';
      const std::string name = text.substr(down ? 8 : 6);
      const UINT vk = EditKeyCode(name);
      if (!vk) {
        error = "step " + text + ": unknown key " + name;
        return false;
      }
      state.Key(vk, down);
    } else if (text.rfind("wait:", 0) == 0) {
      char* end = nullptr;
      const long ms = std::strtol(text.c_str() + 5, &end, 10);
      // Comparing the end with the start refuses a bare "wait:", which strtol would read as 0.
      if (!end || *end || end == text.c_str() + 5 || ms < 0 || ms > 3600000) {
        error = "step " + text + ": wait: takes milliseconds (0 to 3600000)";
        return false;
      }
      step.kind = EditStep::Wait;
      step.waitMs = static_cast<unsigned>(ms);
    } else if (text.rfind("save:", 0) == 0 && text.size() > 5) {
      step.kind = EditStep::Save;
      step.path = text.substr(5);
    } else {
      static const struct {
        const char* prefix;
        std::vector<UINT> messages;
      } kPointer[] = {{"dblclick:", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
                      {"rdown:", {WM_RBUTTONDOWN}},
                      {"rup:", {WM_RBUTTONUP}},
                      {"rclick:", {WM_RBUTTONDOWN, WM_RBUTTONUP}},
                      {"mdown:", {WM_MBUTTONDOWN}},
                      {"mup:", {WM_MBUTTONUP}}};
      bool known = false;
      for (const auto& p : kPointer) {
        const std::string prefix = p.prefix;
        if (text.rfind(prefix, 0) != 0) continue;
        known = true;
        POINT a;
        if (!ReadPoint(text.substr(prefix.size()), a)) {
          error = "step " + text + ": " + prefix + " takes X,Y in client pixels";
          return false;
        }
        state.MoveTo(a);
        for (UINT message : p.messages) state.Mouse(message, a);
      }
      if (!known) {
        error = "unknown step " + text;
        return false;
      }
    }
    steps.push_back(std::move(step));
  }
  return true;
}

}  // namespace wb::tool
