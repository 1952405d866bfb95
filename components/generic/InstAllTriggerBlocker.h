// The type-adaptive pass-throughs that separate a value from its triggers. Both answer every
// pull on output 0 by pulling input 0 at that moment with the caller's trigger id (the neutral
// value while the output's type is not the pull's); output 0 always has input 0's type.
//   CInstAllTriggerBlocker (TypeIds::AllTriggerBlocker): passes no trigger on; older ids preset
//     and pin input 0 (Float, String, Int, Boolean).
//   CInstAllTriggerSwitch (TypeIds::AllTriggerSwitch): passes a trigger arriving at input 0 on
//     while its Boolean input 1 is true; a trigger at input 1 goes nowhere. Typed Trigger it
//     carries triggers only (every pull gives the neutral value). Input 1 cannot be retyped.
#pragma once

#include "components/generic/InstAllBase.h"

// The pulls a pass-through answers from input 0, one line each: the connector type, the pull, how
// input 0 is pulled and the answer without an input (the font pull, which takes a scale, is
// declared by hand).
#define WB_PASSED_PULLS(X)                                                               \
  X(Boolean, bool, R2L_GetBoolean, GetBoolean, false)                                    \
  X(Int, int, R2L_GetInt, GetInt, 0)                                                     \
  X(Float, float, R2L_GetFloat, GetFloat, 0.0f)                                          \
  X(String, CString, R2L_GetString, GetString, CString())                                \
  X(Area, Gdiplus::RectF*, R2L_GetArea, GetArea, nullptr)                                \
  X(StringFormat, CStringFormatInfo*, R2L_GetStringFormat, R2L_GetStringFormat, nullptr) \
  X(Point, Gdiplus::PointF, R2L_GetPoint, GetPoint, Gdiplus::PointF())                   \
  X(PointArray, wb::PointArray*, R2L_GetPointArray, GetPointArray, nullptr)              \
  X(Colour, Gdiplus::ARGB*, R2L_GetColor, GetColour, nullptr)                            \
  X(PaintTool, CPaintTool*, R2L_GetPaintTool, R2L_GetPaintTool, nullptr)                 \
  X(Bitmap, CSharedBitmap*, R2L_GetBitmap, GetBitmap, nullptr)                           \
  X(IntArray, wb::IntArray*, R2L_GetIntArray, GetIntArray, nullptr)                      \
  X(FloatArray, wb::FloatArray*, R2L_GetFloatArray, GetFloatArray, nullptr)              \
  X(StringArray, wb::StringArray*, R2L_GetStringArray, GetStringArray, nullptr)

class CInstAllPassThrough : public CInstAllBase {
 public:
  using CInstAllBase::CInstAllBase;

#define WB_PASSED_PULL(Type, Ret, Pull, InputPull, Neutral) Ret Pull(DWORD triggerId, WORD outIndex) override;
  WB_PASSED_PULLS(WB_PASSED_PULL)
#undef WB_PASSED_PULL
  CFontInfo* R2L_GetFont(DWORD triggerId, float scale, WORD outIndex) override;

 private:
  // Input 0 when output outIndex exists and has the type; else null.
  CConnectorIn* SourceFor(WORD outIndex, int type) const;
};

class CInstAllTriggerBlocker : public CInstAllPassThrough {
 public:
  CInstAllTriggerBlocker(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  const wb::SignatureTable& GetSignatureTable() const override;
  bool CanRetypeInput(int) override { return true; }
  bool CanRetypeOutput(int) override { return true; }
};

class CInstAllTriggerSwitch : public CInstAllPassThrough {
 public:
  CInstAllTriggerSwitch(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  const wb::SignatureTable& GetSignatureTable() const override;
  bool CanRetypeInput(int i) override { return i == 0; }
  bool CanRetypeOutput(int) override { return true; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
};
