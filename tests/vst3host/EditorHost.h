// wbvst3host --editor SECONDS [--screenshot OUT.png]: the product's editor view in an X11 window
// of the host's own (on $DISPLAY), see EditorHost.cpp.
#pragma once

#include "vst3/Interfaces.h"

// 0 when every step could be taken; the steps' results are printed.
int RunEditor(vst3::IEditController* controller, double seconds, const char* screenshot);
