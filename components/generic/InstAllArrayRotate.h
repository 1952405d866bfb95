// CInstAllArrayRotate (TypeIds::AllArrayRotate): when input 2 fires, rotates the array at input 0
// by the shift at input 1 (a positive shift moves elements to higher indexes, wrapping round) and
// triggers output 0, which gives the result. Saved; a result from an older file is computed again
// at the first pull.
#pragma once

#include "components/generic/InstAllArrayKind.h"

class CInstAllArrayRotate : public CInstAllArrayHeld {
 public:
  CInstAllArrayRotate(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;

 protected:
  wb::GenericArray* ArrayForPull(DWORD triggerId, WORD outIndex) override;

 private:
  bool m_recompute = false;
};
