// CInstAllArrayFixedSize (TypeIds::AllArrayFixedSize): when input 3 fires, builds an array of
// the size at input 1 from the fill value at input 2, overlaid with the array at input 0 as far as
// it reaches, and triggers output 0, which gives that array until the next build. Saved.
#pragma once

#include "components/generic/InstAllArrayKind.h"

class CInstAllArrayFixedSize : public CInstAllArrayHeld {
 public:
  CInstAllArrayFixedSize(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
};
