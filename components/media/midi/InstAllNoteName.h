// The type-adaptive note-name conversions, each with one input and one output:
//   CInstAllToNoteName (TypeIds::AllToNoteName): an Int (or each element of an IntArray) to a
//     note name, "C-4" for 60, "C#4" for 61, "C--1" for 0; outside 0..127 the empty text.
//   CInstAllFromNoteName (TypeIds::AllFromNoteName): a String (or each element of a
//     StringArray) to a note number: a letter (c d e f g a b; anything else counts as C), an
//     optional "#" or "b", and one octave digit; "-" or nothing before it, or no digit, is octave
//     -1. Every name the other kind makes reads back as its number. Nothing is clamped.
// Single values are computed on every pull; lists once per trigger wave. A trigger at the input
// goes on from output 0.
#pragma once

#include <string>
#include <vector>

#include "components/generic/InstAllBase.h"
#include "model/values/InstTypes.h"

namespace wb {
// "C-4" for 60; empty outside 0..127.
CString NoteName(int note);
// The note number of a name (see above).
int NoteNumber(const char* text);
}  // namespace wb

// What both conversions share: their signature rows (the element type and its list type each way),
// the single value mapped on every pull and the list element by element once per trigger wave;
// the members map one element and answer the pulls of their output's types.
template <typename From, typename To>
class CInstAllNoteMap : public CInstAllBase {
 public:
  using CInstAllBase::CInstAllBase;

  const wb::SignatureTable& GetSignatureTable() const override;
  bool CanRetypeInput(int) override { return true; }
  bool CanRetypeOutput(int) override { return true; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

 protected:
  virtual To Map(const From& value) const = 0;
  // Input 0 mapped, or the neutral value.
  To One(DWORD triggerId, WORD outIndex);
  std::vector<To>* List(DWORD triggerId, WORD outIndex);

 private:
  DWORD m_listTriggerId = 0xFFFFFFFFu;
  std::vector<To> m_list;
};

class CInstAllToNoteName : public CInstAllNoteMap<int, CString> {
 public:
  CInstAllToNoteName(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override { return One(triggerId, outIndex); }
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override { return List(triggerId, outIndex); }

 protected:
  CString Map(const int& note) const override { return wb::NoteName(note); }
};

class CInstAllFromNoteName : public CInstAllNoteMap<CString, int> {
 public:
  CInstAllFromNoteName(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override { return One(triggerId, outIndex); }
  wb::IntArray* R2L_GetIntArray(DWORD triggerId, WORD outIndex) override { return List(triggerId, outIndex); }
  // Records before file version 170 hold no types: they are only settled again.
  void LoadData(CArchive& ar, int fileVersion) override;

 protected:
  int Map(const CString& name) const override { return wb::NoteNumber(name.GetString()); }
};
