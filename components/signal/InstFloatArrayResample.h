// CInstFloatArrayResample (TypeIds::FloatArrayResample): resamples the float array of input 0 to
// input 1 elements by nearest neighbour (input 2 = 0), linear (1) or Catmull-Rom cubic (2 and
// above) interpolation; with input 3 the array is one period of a periodic signal. Without wrap
// the first and last results fall on the first and last source elements; with wrap the result
// covers exactly one period. A new array recomputes; a size, mode or wrap recomputes only when
// it changes. No array or size 0 gives an empty result and sends no trigger; a size above the
// largest array length (model/values/ArrayLength.h) is refused and the last result kept. Nothing
// is saved.
#pragma once

#include "components/generic/InstAfterLoadQueued.h"
#include "model/Inst.h"
#include "model/values/InstTypes.h"

class CInstFloatArrayResample : public wb::CInstAfterLoadQueued {
 public:
  using CInstAfterLoadQueued::CInstAfterLoadQueued;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  void AfterLoad() override;

 private:
  // Computes; true when the result is to be sent.
  bool Compute(DWORD triggerId);

  int m_size = 1;
  int m_mode = 0;
  bool m_wrap = false;
  wb::FloatArray m_result;
};
