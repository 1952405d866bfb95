// Key state and key events.
#include "components/gui/KeyInput.h"

#include <algorithm>
#include <cstdlib>

#include "model/Connector.h"
#include "platform/KeyboardLayout.h"
#include "platform/Window.h"

namespace {
// Answers whether a named key is held, and turns keyboard events into triggers. The key state
// component stores nothing: each pull reads the name and the key anew. The event components cache
// their enable flag and filter after loading and at each trigger, and Take judges a key by that
// cache. It stores the key's data before firing, because receivers pull it back through R2L_GetInt
// and R2L_GetString.
constexpr int kControl = 0x11, kShift = 0x10, kAlt = 0x12;
}  // namespace

int CInstIsKeyPressed::KeyOfName(const CString& name) {
  const char* text = name.GetString();
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  // strtol stops at the first character that is no digit, so "65 x" gives 65; "300" and "-5" give
  // 0. A plain "0" goes on and is looked up as a character.
  if (end != text && n != 0) return n > 0 && n <= 0xFF ? static_cast<int>(n) : 0;
  if (name.IsEmpty()) return 0;
  CString upper = name;
  upper.MakeUpper();
  if (upper.Find("CTRL") >= 0 || upper.Find("CONTROL") >= 0) return kControl;
  if (upper.Find("SHIFT") >= 0) return kShift;
  if (upper.Find("ALT") >= 0) return kAlt;
  // Only characters typed with Shift held name a key (an upper-case letter its own key).
  const char c = upper[0];
  const UINT vk = wb::VirtualKeyOfChar(c);
  if (vk == 0xFF || vk == 0) return 0;
  return wb::CharOfVirtualKey(vk) != c ? static_cast<int>(vk) : 0;
}

bool CInstIsKeyPressed::R2L_GetBoolean(DWORD triggerId, WORD) {
  CConnectorIn* in = GetInput(0);
  const int key = KeyOfName(in ? in->GetString(triggerId) : CString());
  // The high bit means down; the low bit, which holds the toggle state, is left out.
  return key > 0 && (GetKeyState(key) & 0x8000) != 0;
}

void CInstIsKeyPressed::L2R_TriggerId(DWORD triggerId, WORD) {
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}

CInstKeyEvent::CInstKeyEvent(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstListening(typeId, parent, position) {
  QueueForAfterLoad();
}

void CInstKeyEvent::ReadInputs(DWORD triggerId) {
  CConnectorIn* enabled = GetInput(0);
  CConnectorIn* filter = GetInput(1);
  m_enabled = enabled && enabled->GetBoolean(triggerId);
  const wb::IntArray* keys = filter ? filter->GetIntArray(triggerId) : nullptr;
  if (keys) m_filter = *keys;
  else m_filter.clear();
}

bool CInstKeyEvent::Take(BYTE character, UINT virtualKey, UINT repeatCount, UINT flags) {
  if (!m_enabled) return false;
  const int key = static_cast<int>(virtualKey);
  if (!m_filter.empty() && std::find(m_filter.begin(), m_filter.end(), key) == m_filter.end()) return false;
  m_character = CString(static_cast<char>(character));
  m_key = key;
  m_repeat = static_cast<int>(repeatCount);
  // Keeps the low 15 bits: 0xC01E becomes 0x401E.
  m_flags = static_cast<int>(flags & 0x7FFF);
  if (!m_synth) return true;
  const DWORD t = NewTriggerId();
  for (WORD i = 0; i < 4; ++i)
    if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(t);
  return true;
}

int CInstKeyEvent::R2L_GetInt(DWORD, WORD outIndex) {
  switch (outIndex) {
    case 0: return m_key;
    case 1: return m_repeat;
    case 2: return m_flags;
    default: return 0;
  }
}

CString CInstKeyEvent::R2L_GetString(DWORD, WORD outIndex) { return outIndex == 3 ? m_character : CString(); }
