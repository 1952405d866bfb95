// The steps of `wirebench edit`, read into the window messages that real input would queue: each
// pointer step begins with a move to its point, a drag moves in steps of at most 4 pixels and
// releases at its end, and the key-state flags of each mouse message follow the keys and buttons
// the earlier steps hold. Points are client pixels; a point outside the window is sent as it is,
// as to a window that holds the mouse capture.
#pragma once

#include <string>
#include <vector>

#include "platform/Window.h"

namespace wb::tool {

struct EditInput {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool screenPoint = false;  // lParam holds a client point the sender turns into a screen point
};

struct EditStep {
  enum Kind { Input, Wait, Save, Drop } kind = Input;
  std::vector<EditInput> inputs;  // Input
  unsigned waitMs = 0;            // Wait
  std::string path;               // Save
  // Drop: what another program drags to a client point and drops there: files, else a text.
  POINT at{};
  std::vector<std::string> files;
  std::string text;
};

// The shared pointer steps `move:X,Y`, `down:X,Y`, `up:X,Y`, `click:X,Y`, `drag:X1,Y1,X2,Y2`,
// `wheel:X,Y,N` (N notches, away from the user when positive), and `dblclick:X,Y`,
// `rdown:X,Y`, `rup:X,Y`, `rclick:X,Y`, `mdown:X,Y`, `mup:X,Y`; `key:KEYS` (names joined by "+",
// pressed in order and released in reverse), `keydown:NAME` and `keyup:NAME` (a key held across
// the steps between them: Shift, Ctrl and Alt, the left Alt key), `type:TEXT` (the characters of
// the text as typed, to the window with the focus), `wait:MS` and `save:PATH`. A pressed key that
// types (a letter, a digit without Shift, Space; neither Ctrl nor Alt held) gives its character
// right after it, as a display's keyboard does;
// `drop:X,Y,PATH[|PATH]...` and `droptext:X,Y,TEXT`: files or a text that another program drags
// onto the client point and drops there.
// Key names: Shift, Ctrl, Alt, a letter or digit, Escape, Delete, Tab, Space, Return, Backspace,
// Left, Right, Up, Down, Home, End, PageUp, PageDown, Insert, F1 .. F12. False with the error for
// a step that does not read.
bool ReadEditSteps(const std::vector<std::string>& texts, std::vector<EditStep>& steps, std::string& error);

// The virtual key of a key name; 0 for a name it does not know.
UINT EditKeyCode(const std::string& name);

}  // namespace wb::tool
