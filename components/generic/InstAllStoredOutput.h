// CInstAllStoredOutput: the base of the generic components whose output 0 answers from one value
// they hold (wb::StoredValue): the change detector, the selector and the last-input switch. A pull
// answers the held value only when output 0's current type is the pulled one and the value is of
// that kind; otherwise the type's empty answer (conversions to other types are the output
// connector's). Before answering, the member may refresh the value for the pull's trigger id.
#pragma once

#include "components/generic/InstAllBase.h"
#include "components/generic/StoredValue.h"

class CInstAllStoredOutput : public CInstAllBase {
 public:
  using CInstAllBase::CInstAllBase;

  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  Gdiplus::PointF R2L_GetPoint(DWORD triggerId, WORD outIndex) override;
  Gdiplus::ARGB* R2L_GetColor(DWORD triggerId, WORD outIndex) override;
  Gdiplus::RectF* R2L_GetArea(DWORD triggerId, WORD outIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  wb::IntArray* R2L_GetIntArray(DWORD triggerId, WORD outIndex) override;
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;
  wb::PointArray* R2L_GetPointArray(DWORD triggerId, WORD outIndex) override;

 protected:
  // Runs before a pull of output 0 of its current type is answered.
  virtual void RefreshForPull(DWORD) {}

  wb::StoredValue m_value;

 private:
  template <typename T>
  T* Answer(DWORD triggerId, WORD outIndex, int type);
};
