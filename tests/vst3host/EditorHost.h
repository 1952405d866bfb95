// wbvst3host --editor SECONDS [--screenshot OUT.png] [--inset N] [--offer-width W]: the product's
// editor view in an X11 window of the host's own (on $DISPLAY), or in a window N pixels inside it,
// see EditorHost.cpp.
#pragma once

#include <functional>
#include <string>

#include "vst3/Interfaces.h"

// Runs the product's audio for a time (seconds) and answers the peak level out (linear); the
// host calls it as wall time passes while the editor is open, so that the audio runs in real time.
using EditorAudio = std::function<float(double seconds)>;

// 0 when every step could be taken; the steps' results are printed, and while the view is open
// "editor level out: X dBFS" each half second (the peak of that half second) when audio is given.
// A window the user closes (or destroys) ends the run at once with 0, "editor closed by the user".
// With an inset the view goes into a window `inset` pixels inside the host's window from each edge.
// With an offered width the host lays the view out that wide once it is shown, as a host lays it
// out at the width of its own bar above it: its windows are filled with #FF00FF (so that what the
// product does not paint shows), resized and the width offered through onSize, whether or not the
// view may resize; then "offered: W x H, view W x H, window W x H" and a screenshot (OUT-offered.png).
// The host's window is titled "PLUGIN - wbvst3host editor" after the product's class name, and
// names its program (WM_CLASS "wbvst3host", "Wbvst3host"), machine and process (_NET_WM_PID).
int RunEditor(vst3::IEditController* controller, double seconds, const char* screenshot, const EditorAudio& audio = {},
              int inset = 0, int offeredWidth = 0, const std::string& plugin = std::string());
