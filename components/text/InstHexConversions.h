// The character-code and hexadecimal converters: an integer to its character
// (CInstAsciiToString, TypeIds::AsciiToString) and back (CInstStringToAscii,
// TypeIds::StringToAscii), an integer to hexadecimal (CInstIntToHex, TypeIds::IntToHex) and back
// (CInstHexToInt, TypeIds::HexToInt), a text's bytes to hexadecimal (CInstStringToHex,
// TypeIds::StringToHex) and back (CInstHexToString, TypeIds::HexToString), binary digits to
// hexadecimal (CInstStringBinaryToHex, TypeIds::StringBinaryToHex) and hexadecimal to binary
// digits (CInstHexToBinary, TypeIds::HexToBinary). Each converts its input when its output is
// pulled; bytes count as unsigned values 0..255.
#pragma once

#include "components/text/InstOnDemand.h"

class CInstAsciiToString : public wb::CInstOnDemand {
 public:
  using CInstOnDemand::CInstOnDemand;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
};

class CInstStringToAscii : public wb::CInstOnDemand {
 public:
  using CInstOnDemand::CInstOnDemand;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
};

class CInstIntToHex : public wb::CInstOnDemand {
 public:
  using CInstOnDemand::CInstOnDemand;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
};

class CInstHexToInt : public wb::CInstOnDemand {
 public:
  using CInstOnDemand::CInstOnDemand;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
};

class CInstStringToHex : public wb::CInstOnDemand {
 public:
  using CInstOnDemand::CInstOnDemand;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
};

class CInstHexToString : public wb::CInstOnDemand {
 public:
  using CInstOnDemand::CInstOnDemand;
  // Pairs of hexadecimal digits as bytes, up to the first pair that reads as nothing or 0.
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
};

class CInstStringBinaryToHex : public wb::CInstOnDemand {
 public:
  using CInstOnDemand::CInstOnDemand;
  // Groups of eight binary digits counted from the right, each as two hexadecimal digits.
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
};

class CInstHexToBinary : public wb::CInstOnDemand {
 public:
  using CInstOnDemand::CInstOnDemand;
  // Pairs of hexadecimal digits, each as eight binary digits.
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
};
