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

// Scan codes are those of the PC keyboard's set 1, with kScanExtended for the keys that send the
// 0xE0 prefix (bit 8: bit 24 of a key message's lParam, where bits 16 to 23 hold the code).
constexpr UINT kScanExtended = 0x100;
// The scan code of a key on the US layout (MapVirtualKey, virtual key to scan code, without the
// prefix): the main block, the function keys and the navigation keys; 0 for others.
UINT ScanCodeOfVirtualKey(UINT vk);
// The letter or digit key at a scan code on the US layout; 0 for other codes. A layout whose
// letter and digit keys type other characters still names them so.
UINT VirtualKeyOfScanCode(UINT scanCode);
// An X key code of the evdev driver (the kernel's key code + 8) as a scan code: the kernel's
// codes of the main block, the function keys to F12 and the keypad are the set-1 codes; the
// navigation keys, the keypad's Enter and slash and the right-hand Ctrl and Alt are extended.
// 0 for other keys.
UINT ScanCodeOfX11KeyCode(unsigned keycode);
// The evdev X key code of a scan code (with kScanExtended); 0 for none.
unsigned X11KeyCodeOfScanCode(UINT scanCode);

}  // namespace wb
