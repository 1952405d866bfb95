// The bases of the type-adaptive maths components. CInstAllMaths2 serves one-operand members
// (one input, one output): every pull on the output pulls input 0 in the same form, runs
// PrepareCompute once and applies the member's compute operation to the value, to both
// coordinates of a point, to the four fields of an area, or to every element of a list. Area and
// list results are cached per trigger id (a wave computes them once) and belong to the
// component until its next computation. A trigger at the input goes on from output 0; the
// member's signature rows and CInstAllBase decide the types, and a pull on an output whose type
// is not the pull's answers the neutral value without pulling anything.
#pragma once

#include <memory>

#include "components/generic/InstAllBase.h"
#include "model/ValueConversion.h"
#include "model/values/InstTypes.h"

namespace wb {

// The cached area or list result of a maths base: one value of one kind at a time.
class MathsResult {
 public:
  enum Kind { kNone = 0, kFloats = 1, kInts = 2, kStrings = 3, kPoints = 4, kArea = 5 };

  // Whether the cache holds a result of the kind computed for the trigger id.
  bool Holds(Kind kind, DWORD triggerId) const { return m_kind == kind && m_triggerId == triggerId; }
  void SetTriggerId(DWORD triggerId) { m_triggerId = triggerId; }
  // Makes the cache hold the kind (another kind's value is freed first) and answers its storage.
  FloatArray& Floats() { return *Take(kFloats, m_floats); }
  IntArray& Ints() { return *Take(kInts, m_ints); }
  StringArray& Strings() { return *Take(kStrings, m_strings); }
  PointArray& Points() { return *Take(kPoints, m_points); }
  Gdiplus::RectF& Area() { return *Take(kArea, m_area); }
  Kind GetKind() const { return m_kind; }
  void Free();

 private:
  template <typename T>
  T* Take(Kind kind, std::unique_ptr<T>& slot) {
    if (m_kind != kind) Free();
    if (!slot) slot = std::make_unique<T>();
    m_kind = kind;
    return slot.get();
  }

  Kind m_kind = kNone;
  DWORD m_triggerId = 0xFFFFFFFFu;
  std::unique_ptr<FloatArray> m_floats;
  std::unique_ptr<IntArray> m_ints;
  std::unique_ptr<StringArray> m_strings;
  std::unique_ptr<PointArray> m_points;
  std::unique_ptr<Gdiplus::RectF> m_area;
};

}  // namespace wb

class CInstAllMaths2 : public CInstAllBase {
 public:
  using CInstAllBase::CInstAllBase;

  // --- what a member computes ---
  virtual void PrepareCompute() {}
  virtual float ComputeFloat(float x) { return 0.0f; }
  virtual int ComputeInt(int x) { return wb::TruncateToInt(ComputeFloat(static_cast<float>(x))); }
  virtual CString ComputeString(const CString& s) { return CString(); }
  virtual Gdiplus::PointF ComputePoint(Gdiplus::PointF p) { return Gdiplus::PointF(ComputeFloat(p.X), ComputeFloat(p.Y)); }
  virtual Gdiplus::RectF ComputeArea(Gdiplus::RectF a);

  // --- CInst ---
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool CanRetypeInput(int) override { return true; }
  bool CanRetypeOutput(int) override { return true; }
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  Gdiplus::PointF R2L_GetPoint(DWORD triggerId, WORD outIndex) override;
  Gdiplus::RectF* R2L_GetArea(DWORD triggerId, WORD outIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  wb::IntArray* R2L_GetIntArray(DWORD triggerId, WORD outIndex) override;
  wb::PointArray* R2L_GetPointArray(DWORD triggerId, WORD outIndex) override;
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;

 protected:
  wb::MathsResult m_result;
};

namespace wb {
// The record of a kind whose files before firstVersion hold no types: from firstVersion on
// CInstAllBase's record, before it nothing (the types are only settled again).
void LoadTypesSince(CInstAllBase& component, CArchive& ar, int fileVersion, int firstVersion);
}  // namespace wb
