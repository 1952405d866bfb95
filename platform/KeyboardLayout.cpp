#include "platform/KeyboardLayout.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cstring>

namespace {

struct KeyName {
  const char* name;
  UINT code;
};

const KeyName kKeyNames[] = {
#include "platform/VirtualKeyData.inc"
};

// The US layout's punctuation: the character without and with Shift, and its key.
struct LayoutKey {
  char plain, shifted;
  UINT vk;
};
const LayoutKey kPunctuation[] = {
    {';', ':', 0xBA}, {'=', '+', 0xBB}, {',', '<', 0xBC}, {'-', '_', 0xBD}, {'.', '>', 0xBE}, {'/', '?', 0xBF},
    {'`', '~', 0xC0}, {'[', '{', 0xDB}, {'\\', '|', 0xDC}, {']', '}', 0xDD}, {'\'', '"', 0xDE}, {' ', ' ', 0x20},
};
// Shift with a digit.
const char kShiftedDigits[] = ")!@#$%^&*(";

// The US layout's scan codes of the letters A to Z.
const unsigned char kLetterScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                            0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

struct ScanKey {
  UINT vk, scan;
};
// The other keys of the US layout with a scan code (the navigation keys without their prefix).
const ScanKey kOtherScanCodes[] = {
    {0x1B, 0x01}, {0xBD, 0x0C}, {0xBB, 0x0D}, {0x08, 0x0E}, {0x09, 0x0F}, {0xDB, 0x1A}, {0xDD, 0x1B}, {0x0D, 0x1C},
    {0x11, 0x1D}, {0xBA, 0x27}, {0xDE, 0x28}, {0xC0, 0x29}, {0x10, 0x2A}, {0xDC, 0x2B}, {0xBC, 0x33}, {0xBE, 0x34},
    {0xBF, 0x35}, {0x6A, 0x37}, {0x12, 0x38}, {0x20, 0x39}, {0x7A, 0x57}, {0x7B, 0x58}, {0x24, 0x47}, {0x26, 0x48},
    {0x21, 0x49}, {0x25, 0x4B}, {0x27, 0x4D}, {0x23, 0x4F}, {0x28, 0x50}, {0x22, 0x51}, {0x2D, 0x52}, {0x2E, 0x53},
};

// The kernel's key codes outside the set-1 range that have an extended scan code.
struct KernelKey {
  unsigned kernel;
  UINT scan;
};
const KernelKey kExtendedKernelKeys[] = {
    {96, 0x1C}, {97, 0x1D}, {98, 0x35}, {100, 0x38}, {102, 0x47}, {103, 0x48}, {104, 0x49}, {105, 0x4B},
    {106, 0x4D}, {107, 0x4F}, {108, 0x50}, {109, 0x51}, {110, 0x52}, {111, 0x53}, {125, 0x5B}, {126, 0x5C},
};
// The evdev driver's key codes are the kernel's plus this.
constexpr unsigned kEvdevOffset = 8;
// The kernel's codes 1 to 88 (Escape to F12) are the set-1 scan codes.
constexpr unsigned kLastSet1Kernel = 88;

}  // namespace

namespace wb {

const char* VirtualKeyName(UINT vk) {
  for (const KeyName& k : kKeyNames)
    if (k.code == vk) return k.name;
  return nullptr;
}

UINT VirtualKeyByName(const std::string& name) {
  // Only a code's first name counts: the names that share a code with an earlier one are not
  // in the table.
  for (const KeyName& k : kKeyNames)
    if (name == k.name) return VirtualKeyName(k.code) == k.name ? k.code : 0;
  return 0;
}

UINT VirtualKeyOfChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (std::isalpha(u)) return static_cast<UINT>(std::toupper(u));
  if (std::isdigit(u)) return u;
  if (const char* at = c ? std::strchr(kShiftedDigits, c) : nullptr) return static_cast<UINT>('0' + (at - kShiftedDigits));
  for (const LayoutKey& k : kPunctuation)
    if (k.plain == c || k.shifted == c) return k.vk;
  // The keypad's operators are typed by keys of their own, but VkKeyScanA answers the main keys.
  return 0xFF;
}

SHORT KeyScanOfChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  const UINT vk = VirtualKeyOfChar(c);
  if (!c || vk == 0xFF || !std::isprint(u)) return -1;
  const bool shifted = std::isupper(u) || std::strchr(kShiftedDigits, c) ||
                       std::any_of(std::begin(kPunctuation), std::end(kPunctuation),
                                   [c](const LayoutKey& k) { return k.shifted == c && k.plain != c; });
  return static_cast<SHORT>((shifted ? 0x100 : 0) | vk);
}

char CharOfVirtualKey(UINT vk) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<char>('a' + (vk - 'A'));
  if (vk >= '0' && vk <= '9') return static_cast<char>(vk);
  if (vk >= 0x60 && vk <= 0x69) return static_cast<char>('0' + (vk - 0x60));
  switch (vk) {
    case 0x6A: return '*';
    case 0x6B: return '+';
    case 0x6D: return '-';
    case 0x6E: return '.';
    case 0x6F: return '/';
    default: break;
  }
  for (const LayoutKey& k : kPunctuation)
    if (k.vk == vk) return k.plain;
  return 0;
}

UINT ScanCodeOfVirtualKey(UINT vk) {
  if (vk >= 'A' && vk <= 'Z') return kLetterScanCodes[vk - 'A'];
  if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
  if (vk == '0') return 0x0B;
  if (vk >= 0x70 && vk <= 0x79) return 0x3B + (vk - 0x70);  // F1 to F10
  for (const ScanKey& k : kOtherScanCodes)
    if (k.vk == vk) return k.scan;
  return 0;
}

UINT VirtualKeyOfScanCode(UINT scanCode) {
  for (UINT i = 0; i < 26; ++i)
    if (kLetterScanCodes[i] == scanCode) return 'A' + i;
  if (scanCode >= 0x02 && scanCode <= 0x0A) return '1' + (scanCode - 0x02);
  return scanCode == 0x0B ? '0' : 0;
}

UINT ScanCodeOfX11KeyCode(unsigned keycode) {
  if (keycode <= kEvdevOffset) return 0;
  const unsigned kernel = keycode - kEvdevOffset;
  if (kernel <= kLastSet1Kernel) return kernel;
  for (const KernelKey& k : kExtendedKernelKeys)
    if (k.kernel == kernel) return k.scan | kScanExtended;
  return 0;
}

unsigned X11KeyCodeOfScanCode(UINT scanCode) {
  if (scanCode & kScanExtended) {
    for (const KernelKey& k : kExtendedKernelKeys)
      if (k.scan == (scanCode & 0xFF)) return k.kernel + kEvdevOffset;
    return 0;
  }
  return scanCode >= 1 && scanCode <= kLastSet1Kernel ? scanCode + kEvdevOffset : 0;
}

}  // namespace wb
