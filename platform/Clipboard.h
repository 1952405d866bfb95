// The clipboard, read through the window layer: the X11 back end asks the CLIPBOARD selection's
// owner for the content in a MIME type (waiting at most a second for each part of the answer);
// the headless back end has no clipboard and answers nothing.
//
// Text goes through the process's text store as well: a copied text is kept there (and offered
// by the back end when it can own the clipboard), and reading a text asks the back end first
// (UTF8_STRING, then "text/plain;charset=utf-8", then STRING) and the store when it has none. So
// headless, copy and paste meet inside the process. A picture (PNG) goes the same way; the store
// holds the last of the two that was put there.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace wb {

// The largest clipboard content taken, in bytes; a larger answer counts as none.
constexpr size_t kMaxClipboardBytes = size_t{64} << 20;

// The clipboard's content as the MIME type (for example "image/png"); false, with `out` empty,
// when the clipboard holds nothing of that type, its owner does not answer in time, or there is
// no clipboard.
bool ReadClipboard(const char* mimeType, std::vector<BYTE>& out);

// The clipboard's text as ANSI (Windows-1252) text; false, with `text` empty, when it holds none.
bool GetClipboardText(std::string& text);
// Puts an ANSI text on the clipboard; false, with the clipboard unchanged, for a text larger than
// kMaxClipboardBytes (a cut then keeps its text rather than lose the part that would not fit).
bool SetClipboardText(const std::string& text);
// Whether the clipboard offers a text (the Edit menu's Paste).
bool HasClipboardText();
// Puts a picture, the bytes of a PNG file, on the clipboard (offered as image/png); false, with
// the clipboard unchanged, for one larger than kMaxClipboardBytes.
bool SetClipboardPicture(const std::vector<BYTE>& png);

}  // namespace wb
