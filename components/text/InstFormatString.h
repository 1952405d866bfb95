// CInstFormatString (TypeIds::FormatString): formats the value on input 0 into the printf-style
// format text on input 1. Only a format made of plain characters, "%%" and at most one conversion
// of a known kind (string, float or integer, with the Microsoft length prefixes) is formatted;
// the kind of that conversion decides whether input 0 is read as a float, an integer or a text.
// Any other format gives the empty text.
#pragma once

#include <optional>

#include "model/Inst.h"

namespace wb {
// The formatting itself, for the component and the fuzzing harness: the text the component
// shows for the format, with the value read by the function that fits the conversion's kind.
struct FormatValueSource {
  virtual ~FormatValueSource() = default;
  virtual double Float() = 0;
  virtual int Int() = 0;
  virtual CString Text() = 0;
};
CString FormatOneValue(const CString& format, FormatValueSource& value);
}  // namespace wb

class CInstFormatString : public CInst {
 public:
  using CInst::CInst;
  // Computes with the incoming id, then fires output 0 with it.
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  // The text of the last computation; the first pull computes.
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;

 private:
  void Compute(DWORD triggerId);

  std::optional<CString> m_text;
};
