// The message hook and the keyboard hook that the start-up installs on the UI thread: the wheel
// goes to the window of ours under the pointer rather than to the one it was sent to, and a held
// Shift, Ctrl or Alt gives one key-down, not a stream of repeats.
#pragma once

#include "platform/Window.h"

namespace wb {

void InstallInputHooks();
void RemoveInputHooks();

// A wheel message goes to the window under the pointer, with the pointer's position, when that
// window is ours and another than its own, no window holds the capture and no other program's
// window lies over the point. Other messages are left alone.
void RetargetWheel(MSG& msg);
// A key-down of Shift, Ctrl or Alt whose key was down already (the previous-state bit set, the
// transition bit clear).
bool IsModifierRepeat(const MSG& msg);

}  // namespace wb
