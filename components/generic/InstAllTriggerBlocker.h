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

class CInstAllPassThrough : public CInstAllBase {
 public:
  using CInstAllBase::CInstAllBase;

  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  Gdiplus::RectF* R2L_GetArea(DWORD triggerId, WORD outIndex) override;
  CStringFormatInfo* R2L_GetStringFormat(DWORD triggerId, WORD outIndex) override;
  Gdiplus::PointF R2L_GetPoint(DWORD triggerId, WORD outIndex) override;
  wb::PointArray* R2L_GetPointArray(DWORD triggerId, WORD outIndex) override;
  Gdiplus::ARGB* R2L_GetColor(DWORD triggerId, WORD outIndex) override;
  CPaintTool* R2L_GetPaintTool(DWORD triggerId, WORD outIndex) override;
  CFontInfo* R2L_GetFont(DWORD triggerId, float scale, WORD outIndex) override;
  CSharedBitmap* R2L_GetBitmap(DWORD triggerId, WORD outIndex) override;
  wb::IntArray* R2L_GetIntArray(DWORD triggerId, WORD outIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;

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
