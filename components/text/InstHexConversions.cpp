// The character-code and hexadecimal converters.
#include "components/text/InstHexConversions.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The value sscanf reads from the text with "%X"; false when it reads nothing.
bool ReadHex(const char* text, unsigned& value) {
  value = 0;
  return std::sscanf(text, "%X", &value) == 1;
}

// Reads each pair of characters (2j and 2j+1, for j below half the length) with "%X" and calls
// take(read, value) with whether anything was read and the value; stops when take says false.
template <typename Take>
void ForEachHexPair(const CString& text, Take take) {
  for (int j = 0; j < text.GetLength() / 2; ++j) {
    unsigned value = 0;
    const bool read = ReadHex(text.Mid(2 * j, 2).GetString(), value);
    if (!take(read, value)) break;
  }
}

}  // namespace

CString CInstAsciiToString::R2L_GetString(DWORD triggerId, WORD) {
  return CString(static_cast<char>(InInt(0, triggerId) & 0xFF));
}

int CInstStringToAscii::R2L_GetInt(DWORD triggerId, WORD) {
  const CString text = InString(0, triggerId);
  return text.IsEmpty() ? 0 : static_cast<unsigned char>(text[0]);
}

CString CInstIntToHex::R2L_GetString(DWORD triggerId, WORD) {
  CString out;
  out.Format("%02X", static_cast<unsigned>(InInt(0, triggerId)));
  return out;
}

int CInstHexToInt::R2L_GetInt(DWORD triggerId, WORD) {
  unsigned value = 0;
  ReadHex(InString(0, triggerId).GetString(), value);
  return static_cast<int>(value);
}

CString CInstStringToHex::R2L_GetString(DWORD triggerId, WORD) {
  const CString text = InString(0, triggerId);
  CString out;
  for (char c : text.str()) out.AppendFormat("%02X", static_cast<unsigned char>(c));
  return out;
}

CString CInstHexToString::R2L_GetString(DWORD triggerId, WORD) {
  const CString text = InString(0, triggerId);
  CString out;
  ForEachHexPair(text, [&](bool read, unsigned value) {
    if (!read || value == 0) return false;
    out.AppendChar(static_cast<char>(value & 0xFF));
    return true;
  });
  return out;
}

CString CInstStringBinaryToHex::R2L_GetString(DWORD triggerId, WORD) {
  CString rest = InString(0, triggerId);
  CString out;
  while (!rest.IsEmpty()) {
    const int take = rest.GetLength() < 8 ? rest.GetLength() : 8;
    const CString group = rest.Right(take);
    int sum = 0;
    for (int k = 0; k < take; ++k) {
      const char digit[2] = {group[k], 0};
      sum = sum * 2 + static_cast<int>(std::strtol(digit, nullptr, 10));
    }
    CString byte;
    byte.Format("%02X", static_cast<unsigned>(sum));
    out = byte + out;
    rest.Truncate(rest.GetLength() - take);
  }
  return out;
}

CString CInstHexToBinary::R2L_GetString(DWORD triggerId, WORD) {
  const CString text = InString(0, triggerId);
  CString out;
  ForEachHexPair(text, [&](bool, unsigned value) {
    // A pair holds at most two digits or a sign and one, so the value is in -15..255 and its
    // binary digits fit a decimal int.
    int v = static_cast<int>(value);
    int digits = 0;
    int place = 1;
    for (; v != 0; v /= 2) {
      digits += place * (v % 2);
      place *= 10;
    }
    out.AppendFormat("%08d", digits);
    return true;
  });
  return out;
}
