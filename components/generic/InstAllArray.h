// CInstAllArray (TypeIds::AllArray): an array that triggers edit. Input 0 is the value, input 1
// the index; a trigger at input 2 sets the element at the index (growing the array with default
// elements), input 3 clears it (no array afterwards), input 4 replaces it by the incoming array,
// input 5 inserts before the index and input 6 removes the element there. Output 0 gives the
// array, output 1 fires when an element changed, output 2 gives the count. The array is saved.
#pragma once

#include "components/generic/InstAllArrayKind.h"

class CInstAllArray : public CInstAllArrayHeld {
 public:
  CInstAllArray(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  // Linking an array source to input 4 copies its array at once.
  bool IsInputLinked(int i) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
};
