/*
 * Supplies two message filters and registers or clears them as a pair: one redirects a wheel
 * message by editing it in place, the other only reports whether a key message is a repeat.
 */
#include "platform/InputHooks.h"

#include "platform/WindowBackend.h"

namespace wb {

void RetargetWheel(MSG& msg) {
  if (msg.message != WM_MOUSEWHEEL) return;
  POINT at;
  if (!GetCursorPos(&at) || GetCapture()) return;
  const HWND under = WindowFromPoint(at);
  if (!under || under == msg.hwnd || GetWindowBackend().IsForeignWindowAt(at)) return;
  msg.hwnd = under;
  // The mask keeps a negative x out of the high word, which holds y: x = -5 goes in as 0xFFFB.
  msg.lParam = static_cast<LPARAM>((static_cast<DWORD>(at.y) << 16) | (static_cast<DWORD>(at.x) & 0xFFFF));
}

bool IsModifierRepeat(const MSG& msg) {
  constexpr LPARAM kPreviousState = LPARAM{1} << 30, kTransition = LPARAM{1} << 31;
  return (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) &&
         (msg.wParam == VK_SHIFT || msg.wParam == VK_CONTROL || msg.wParam == VK_MENU) &&
         (msg.lParam & kPreviousState) && !(msg.lParam & kTransition);
}

void InstallInputHooks() { SetMessageHooks(RetargetWheel, IsModifierRepeat); }

void RemoveInputHooks() { SetMessageHooks(nullptr, nullptr); }

}  // namespace wb
