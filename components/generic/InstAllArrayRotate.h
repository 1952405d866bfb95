// CInstAllArrayRotate (TypeIds::AllArrayRotate): when input 2 fires, rotates the array at input 0
// by the shift at input 1 (a positive shift moves elements to higher indexes, wrapping round) and
// triggers output 0, which gives the result. Saved; a result from an older file is computed again
// at the first pull.
#pragma once

#include "components/generic/InstAllArrayKind.h"

class CInstAllArrayRotate : public CInstAllArrayKind {
 public:
  CInstAllArrayRotate(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool IsInputLinked(int) override { return false; }
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 protected:
  void DropData() override { m_result.Free(); }
  wb::GenericArray* ArrayForPull(DWORD triggerId, WORD outIndex) override;

 private:
  wb::GenericArray m_result;
  bool m_recompute = false;
};
