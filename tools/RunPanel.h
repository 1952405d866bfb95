// The front panel in `wirebench run`: mouse steps in the pixels of the panel's picture, delivered
// to the top module's front panel as a product's editor view delivers them, and the picture of
// the panel painted headless after the last step (8 pixels per grid unit, pixel (0, 0) at the
// panel's view origin, over transparency).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CInstCustom;
class CSynth;

namespace wb::tool {

struct PanelStep {
  enum Kind { Move, Down, Up, Click, Drag, Wheel } kind = Move;
  float x = 0, y = 0, x2 = 0, y2 = 0;  // pixels; Drag ends at (x2, y2); Wheel: x2 notches
};

// `move:X,Y`, `down:X,Y`, `up:X,Y`, `click:X,Y`, `drag:X1,Y1,X2,Y2`, `wheel:X,Y,N`. False (with
// the error) for a text that starts so but does not read; `matched` tells whether it did start so.
bool ParsePanelStep(const std::string& text, PanelStep& step, bool& matched, std::string& error);

struct PanelPicture {
  std::string path;        // empty: none
  int width = 0, height = 0;  // 0: the panel's own size
};

// Takes `--panel OUT.png` and `--panel-size WxH` at args[i] (moving i past the value); false
// when args[i] is neither, with error set when it was one but its value does not read.
bool ParsePanelOption(const std::vector<std::string>& args, size_t& i, PanelPicture& picture, std::string& error);

// `drop:X,Y,PATH[|PATH]...`: the files dragged over the panel at (X, Y) pixels, then dropped
// there. False (with the error) for a text that starts so but does not read.
struct PanelDrop {
  float x = 0, y = 0;
  std::vector<std::string> files;
};
bool ParsePanelDrop(const std::string& text, PanelDrop& drop, bool& matched, std::string& error);

// The messages a pointer step is made of, each a step of its own kind: a click is a press and a
// release at its point; a drag a press, moves of at most 4 pixels each (DragMoves) and a release
// at its end; the other steps are themselves. So a drag and the same press, moves and release
// are one thing.
std::vector<PanelStep> PanelStepParts(const PanelStep& step);
// The points that a drag from (x1, y1) to (x2, y2) moves through after its press, in steps of at
// most 4 pixels along each axis, the last at its end; none when it ends where it starts.
std::vector<std::pair<float, float>> DragMoves(float x1, float y1, float x2, float y2);

// Delivers the step's messages (PanelStepParts) one by one; `afterEach` runs after each, as the
// product's window runs its timer (which fires what a script asked for, its capture of the mouse
// among it) between the messages of a user's gesture. Throws std::runtime_error when the top
// module has no front panel.
void ApplyPanelStep(CInstCustom* top, const PanelStep& step, const std::function<void()>& afterEach = {});
void ApplyPanelDrop(CInstCustom* top, const PanelDrop& drop);
void PaintPanel(CInstCustom* top, const PanelPicture& picture);

// The headless window that stands for the product's editor window: the engine's schematic view
// shows the top module's front panel there at 8 pixels per grid unit from the panel's view
// origin, so that the panel's text fields and drop lists open their edits and menus in it. The
// engine owns it from then on.
void InstallPanelWindow(CSynth& synth, CInstCustom* top);
// `type:TEXT`: the characters into the open edit; false when none is open.
bool TypeIntoPanel(const std::string& text);
// A key pressed (and released) in the open edit; false when none is open.
bool KeyIntoPanel(unsigned vk);

}  // namespace wb::tool
