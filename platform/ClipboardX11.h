// The X11 back end's clipboard reading (platform/ClipboardX11.cpp).
#pragma once

#include <vector>

#include "platform/WinTypes.h"

typedef struct _XDisplay Display;

namespace wb {

// The CLIPBOARD selection converted to the MIME type; false when there is no owner, it refuses
// the type, does not answer in time, or answers more than kMaxClipboardBytes.
bool ReadX11Clipboard(Display* display, const char* mimeType, std::vector<BYTE>& out);

}  // namespace wb
