// CInstAllStoredOutput: the base of the generic components whose output 0 answers from one value
// they hold (wb::StoredValue): the change detector, the selector and the last-input switch. A pull
// answers the held value only when output 0's current type is the pulled one and the value is of
// that kind; otherwise the type's empty answer (conversions to other types are the output
// connector's). Before answering, the member may refresh the value for the pull's trigger id.
#pragma once

#include "components/generic/InstAllBase.h"
#include "components/generic/StoredValue.h"

// The pulls output 0 answers from the held value, one line each: the connector type, the type of
// the value held for it, and the pull. Copy answers a copy (Empty without a value), Pointer the
// held value itself (null without one).
#define WB_STORED_OUTPUT_PULLS(Copy, Pointer)                   \
  Copy(Boolean, bool, R2L_GetBoolean, false)                    \
  Copy(Int, int, R2L_GetInt, 0)                                 \
  Copy(Float, float, R2L_GetFloat, 0.0f)                        \
  Copy(String, CString, R2L_GetString, CString())               \
  Copy(Point, Gdiplus::PointF, R2L_GetPoint, Gdiplus::PointF()) \
  Pointer(Colour, Gdiplus::ARGB, R2L_GetColor)                  \
  Pointer(Area, Gdiplus::RectF, R2L_GetArea)                    \
  Pointer(FloatArray, wb::FloatArray, R2L_GetFloatArray)        \
  Pointer(IntArray, wb::IntArray, R2L_GetIntArray)              \
  Pointer(StringArray, wb::StringArray, R2L_GetStringArray)     \
  Pointer(PointArray, wb::PointArray, R2L_GetPointArray)

class CInstAllStoredOutput : public CInstAllBase {
 public:
  using CInstAllBase::CInstAllBase;

#define WB_STORED_COPY(Type, Value, Pull, Empty) Value Pull(DWORD triggerId, WORD outIndex) override;
#define WB_STORED_POINTER(Type, Value, Pull) Value* Pull(DWORD triggerId, WORD outIndex) override;
  WB_STORED_OUTPUT_PULLS(WB_STORED_COPY, WB_STORED_POINTER)
#undef WB_STORED_COPY
#undef WB_STORED_POINTER

 protected:
  // Runs before a pull of output 0 of its current type is answered.
  virtual void RefreshForPull(DWORD) {}

  wb::StoredValue m_value;

 private:
  template <typename T>
  T* Answer(DWORD triggerId, WORD outIndex, int type);
};
