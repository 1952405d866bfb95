// CInstFloatArrayDraw (type id 613): a float array drawn into as with a pen. While the pen input
// (3) is down, each apply trigger (input 4) joins the last (index, value) point and the new one
// (inputs 1 and 2) with a straight line through the array's elements; the pen going up ends the
// stroke. Input 0 sets the array's size; input 5 sets its content (the size kept, nothing fires).
// Output 0 is the array, which the record keeps.
#pragma once

#include <vector>

#include "model/Inst.h"

class CInstFloatArrayDraw : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  // i32 count, then the values. A count below 0 or beyond what the record holds is refused before
  // anything is allocated.
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 private:
  void Apply(DWORD triggerId);
  std::vector<float> m_array;
  int m_lastIndex = 0;
  float m_lastValue = 0.0f;
  bool m_lastPen = false;
  bool m_drawing = false;
};
