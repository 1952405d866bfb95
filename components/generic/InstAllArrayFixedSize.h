// CInstAllArrayFixedSize (TypeIds::AllArrayFixedSize): when input 3 fires, builds an array of
// the size at input 1 from the fill value at input 2, overlaid with the array at input 0 as far as
// it reaches, and triggers output 0, which gives that array until the next build. Saved.
#pragma once

#include "components/generic/InstAllArrayKind.h"

class CInstAllArrayFixedSize : public CInstAllArrayKind {
 public:
  CInstAllArrayFixedSize(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool IsInputLinked(int) override { return false; }
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 protected:
  void DropData() override { m_array.Free(); }
  wb::GenericArray* ArrayForPull(DWORD, WORD outIndex) override { return outIndex == 0 ? &m_array : nullptr; }

 private:
  wb::GenericArray m_array;
};
