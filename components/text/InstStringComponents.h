// The string components: find a text (CInstStringFind, TypeIds::StringFind), replace it
// (CInstStringReplace, TypeIds::StringReplace), overwrite characters (CInstStringOverride,
// TypeIds::StringOverride), cut at a position (CInstStringSplit, TypeIds::StringSplit), take a
// substring (CInstStringSubStr, TypeIds::StringSubStr), give a line break or tab
// (CInstStringSpecialCharacters, TypeIds::StringSpecialCharacters) and convert between code pages
// (CInstStringCharset, TypeIds::StringCharset). Each computes its answer from its inputs when its
// output is pulled; positions count bytes from 0.
#pragma once

#include "components/text/InstOnDemand.h"

class CInstStringFind : public wb::CInstOnDemand {
 public:
  using CInstOnDemand::CInstOnDemand;
  // Position of input 1 in input 0 (-1 when absent or empty); input 2 case-sensitive, input 3 the
  // last occurrence.
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
};

class CInstStringReplace : public wb::CInstOnDemand {
 public:
  using CInstOnDemand::CInstOnDemand;
  // Input 0 with input 1 replaced by input 2, every occurrence or (input 3) the first only.
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
};

class CInstStringOverride : public wb::CInstOnDemand {
 public:
  using CInstOnDemand::CInstOnDemand;
  // Input 0 with input 2 written over it from position input 1; never longer than input 0.
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
};

class CInstStringSplit : public wb::CInstOnDemand {
 public:
  CInstStringSplit(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstOnDemand(typeId, parent, position, 2) {}
  // Output 0 the part before position input 1, output 1 the rest.
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
};

class CInstStringSubStr : public wb::CInstOnDemand {
 public:
  using CInstOnDemand::CInstOnDemand;
  // Input 2 characters of input 0 from position input 1.
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
};

class CInstStringSpecialCharacters : public wb::CInstOnDemand {
 public:
  using CInstOnDemand::CInstOnDemand;
  // 1 "\n", 2 "\r", 3 "\t", anything else "\r\n".
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
};

class CInstStringCharset : public wb::CInstOnDemand {
 public:
  using CInstOnDemand::CInstOnDemand;
  // Input 0 converted from the code page named by input 1 to that named by input 2; the empty
  // text when both are the same or the conversion cannot be made.
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
};
