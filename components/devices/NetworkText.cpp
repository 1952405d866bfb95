/*
 * Turns a text into the bytes to send, one byte per character or one per pair of hexadecimal
 * characters, using a digit lookup that answers -1 for other characters.
 */
#include "components/devices/NetworkText.h"

#include <algorithm>

namespace wb::network {

namespace {
int NetworkTextHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::vector<BYTE> BytesOfText(const CString& text, bool hex) {
  const int length = text.GetLength();
  const int count = std::min(hex ? length / 2 : length, kMaxSendBytes);
  std::vector<BYTE> bytes(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (!hex) {
      bytes[static_cast<size_t>(i)] = static_cast<BYTE>(text[i]);
      continue;
    }
    const int high = NetworkTextHexDigit(text[2 * i]), low = NetworkTextHexDigit(text[2 * i + 1]);
    // A bad first digit makes the byte 0, while a bad second digit leaves the first digit's value:
    // "4F" gives 79, "4x" gives 4 and "x4" gives 0.
    bytes[static_cast<size_t>(i)] = static_cast<BYTE>(high < 0 ? 0 : low < 0 ? high : high * 16 + low);
  }
  return bytes;
}

}  // namespace wb::network
