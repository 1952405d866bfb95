// CInstAllArrayListBase: the queue and the stack. Input 0 is the value; a trigger at input 1
// pushes it (the queue at the back, the stack on top, both in front of nothing else), input 2
// pops element 0 (the queue's front, the stack's top), input 3 empties the list and input 4
// replaces it by the incoming array. Output 0 gives element 0, output 1 the count, output 2 the
// whole list; all three fire after every change. The list is saved, element 0 first.
#pragma once

#include "components/generic/InstAllArrayKind.h"

class CInstAllArrayListBase : public CInstAllArrayHeld {
 public:
  CInstAllArrayListBase(int kindTypeId, int typeId, CInstCustom* parent, Gdiplus::PointF position, bool stack);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  // Linking an array source to input 4 replaces the list at once.
  bool IsInputLinked(int i) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  Gdiplus::PointF R2L_GetPoint(DWORD triggerId, WORD outIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;

 protected:
  // Element 0 when output 0 is asked for the kind's element and the list has one.
  const wb::ArrayElement* Front(WORD outIndex, int kind);

  bool m_stack;

 private:
  wb::ArrayElement m_front;
};
