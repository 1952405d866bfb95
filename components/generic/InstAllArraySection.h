// CInstAllArraySection (TypeIds::AllArraySection): when input 3 fires, copies a run of the array
// at input 0: input 1 elements from the start at input 2 (a negative length takes the run that
// ends just before the start), and triggers output 0, which gives that run. Saved.
#pragma once

#include "components/generic/InstAllArrayKind.h"

class CInstAllArraySection : public CInstAllArrayHeld {
 public:
  CInstAllArraySection(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  // Every record begins with the kind record.
  void LoadData(CArchive& ar, int fileVersion) override;
};
