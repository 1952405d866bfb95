// The front panel in `wirebench run`: mouse steps in the pixels of the panel's picture, delivered
// to the top module's front panel as a product's editor view delivers them, and the picture of
// the panel painted headless after the last step (8 pixels per grid unit, pixel (0, 0) at the
// panel's view origin, over transparency).
#pragma once

#include <string>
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

// Throws std::runtime_error when the top module has no front panel.
void ApplyPanelStep(CInstCustom* top, const PanelStep& step);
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
