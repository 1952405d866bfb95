// The two-operand arithmetic members on CInstAllMaths3 (floats in single precision, ints in 32-bit
// two's complement that wraps, points coordinate by coordinate, lists element by element with a
// scalar applying to every element):
//   CInstAllAdd (TypeIds::AllAdd): a + b; texts joined; an area grown by a number on every side,
//     or moved by a point.
//   CInstAllMultiply (TypeIds::AllMultiply): a × b; an area scaled by a number about its centre.
//   CInstAllDivide (TypeIds::AllDivide): a / b; a float divided by 0 is +infinity, an int 0; the
//     most negative int divided by -1 stays the most negative int; an area scaled by 1/f about its
//     centre (collapsed to its centre for 0).
//   CInstAllModulo (TypeIds::AllModulo): the remainder with the sign of a; 0 for a divisor 0, and
//     for the most negative int modulo -1.
//   CInstAllMax, CInstAllMin (TypeIds::AllMax, AllMin): the larger (smaller) operand; past the
//     end of the shorter list the other list's element.
//   CInstAllAtan2 (TypeIds::AllAtan2): atan2 of the second operand over the first, in radians.
//   CInstAllHypot (TypeIds::AllHypot): sqrt(a × a + b × b).
// Older ids of fixed types preset and pin the inputs (their type-id rows); some of their records
// carry no types.
#pragma once

#include "components/generic/InstAllMaths3.h"

class CInstAllAdd : public CInstAllMaths3 {
 public:
  CInstAllAdd(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  float ComputeFloat(float a, float b, bool, bool) override { return a + b; }
  int ComputeInt(int a, int b, bool, bool) override;
  CString ComputeString(const CString& a, const CString& b, bool, bool) override;
  Gdiplus::RectF ComputeAreaPoint(Gdiplus::RectF r, Gdiplus::PointF p) override;
  Gdiplus::RectF ComputeAreaFloat(Gdiplus::RectF r, float f) override;
};

class CInstAllMultiply : public CInstAllMaths3 {
 public:
  CInstAllMultiply(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  float ComputeFloat(float a, float b, bool, bool) override { return a * b; }
  int ComputeInt(int a, int b, bool, bool) override;
  Gdiplus::RectF ComputeAreaFloat(Gdiplus::RectF r, float f) override;
};

class CInstAllDivide : public CInstAllMaths3 {
 public:
  CInstAllDivide(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  float ComputeFloat(float a, float b, bool, bool) override;
  int ComputeInt(int a, int b, bool, bool) override;
  Gdiplus::RectF ComputeAreaFloat(Gdiplus::RectF r, float f) override;
};

class CInstAllModulo : public CInstAllMaths3 {
 public:
  CInstAllModulo(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  float ComputeFloat(float a, float b, bool, bool) override;
  int ComputeInt(int a, int b, bool, bool) override;
};

// The larger operand (Larger) or the smaller one.
template <bool Larger>
class CInstAllExtreme : public CInstAllMaths3 {
 public:
  CInstAllExtreme(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  float ComputeFloat(float a, float b, bool aValid, bool bValid) override;
  int ComputeInt(int a, int b, bool aValid, bool bValid) override;
};

using CInstAllMax = CInstAllExtreme<true>;
using CInstAllMin = CInstAllExtreme<false>;
extern template class CInstAllExtreme<true>;
extern template class CInstAllExtreme<false>;

class CInstAllAtan2 : public CInstAllMaths3 {
 public:
  CInstAllAtan2(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  float ComputeFloat(float a, float b, bool, bool) override;
};

class CInstAllHypot : public CInstAllMaths3 {
 public:
  CInstAllHypot(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  float ComputeFloat(float a, float b, bool, bool) override;
};
