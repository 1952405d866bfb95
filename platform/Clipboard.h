// The clipboard, read through the window layer: the X11 back end asks the CLIPBOARD selection's
// owner for the content in a MIME type (waiting at most a second for each part of the answer);
// the headless back end has no clipboard and answers nothing.
#pragma once

#include <vector>

#include "platform/WinTypes.h"

namespace wb {

// The largest clipboard content taken, in bytes; a larger answer counts as none.
constexpr size_t kMaxClipboardBytes = size_t{64} << 20;

// The clipboard's content as the MIME type (for example "image/png"); false, with `out` empty,
// when the clipboard holds nothing of that type, its owner does not answer in time, or there is
// no clipboard.
bool ReadClipboard(const char* mimeType, std::vector<BYTE>& out);

}  // namespace wb
