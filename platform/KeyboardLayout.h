// The keyboard as the editor names and reads it: the virtual keys by their Windows names (without
// "VK_"; letters and digits have none), and the US layout, which says which key types a printable
// character and which character a key types without modifiers. The X11 back end maps the
// keysyms of printable characters to virtual keys through the same layout.
#pragma once

#include <string>

#include "platform/Window.h"

namespace wb {

// The first name listed for the code; nullptr for none.
const char* VirtualKeyName(UINT vk);
// The code of a name (exact, upper case) that is the first listed for its code; 0 for none.
UINT VirtualKeyByName(const std::string& name);
// The key that types the character (the low byte of VkKeyScanA): letters their upper-case
// code, digits theirs, punctuation its OEM key; 0xFF when no key types it.
UINT VirtualKeyOfChar(char c);
// VkKeyScanA of a printable character: the key that types it in the low byte and 1 in the high
// byte when Shift must be held with it (upper-case letters, the shifted digits and punctuation);
// -1 when no key types it.
SHORT KeyScanOfChar(char c);
// The character the key types with no modifier held (ToAscii with an empty key state): letters
// in lower case; 0 for none.
char CharOfVirtualKey(UINT vk);

}  // namespace wb
