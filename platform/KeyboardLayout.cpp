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

}  // namespace wb
