// Two-operand maths members on CInstAllMaths3, for floats, ints, points and their lists, a scalar
// applying to every element:
//   CInstAllSubtract (TypeIds::AllSubtract): input 0 minus input 1 (ints wrap around); with an
//     area on either input, a number shrinks it by that much on every side and a point moves it
//     by minus the point.
//   CInstAllPow (TypeIds::AllPow): input 1 raised to the power of input 0 (input 1 is the base);
//     on ints the float power truncated toward zero (outside the int range: INT_MIN).
#pragma once

#include "components/generic/InstAllMaths3.h"

class CInstAllSubtract : public CInstAllMaths3 {
 public:
  CInstAllSubtract(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  const wb::SignatureTable& GetSignatureTable() const override;
  float ComputeFloat(float a, float b, bool, bool) override { return a - b; }
  int ComputeInt(int a, int b, bool, bool) override;
  Gdiplus::RectF ComputeAreaFloat(Gdiplus::RectF r, float f) override;
  Gdiplus::RectF ComputeAreaPoint(Gdiplus::RectF r, Gdiplus::PointF p) override;
};

class CInstAllPow : public CInstAllMaths3 {
 public:
  CInstAllPow(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  const wb::SignatureTable& GetSignatureTable() const override;
  float ComputeFloat(float a, float b, bool, bool) override;
  void LoadData(CArchive& ar, int fileVersion) override;
};

namespace wb {
// The 32 rows of the numeric two-operand members (Template, Float, Int, their lists, Point and
// PointArray, each with the scalars and lists it combines with).
const SignatureTable& NumericMaths3Signatures();
}  // namespace wb
