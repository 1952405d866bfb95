// CInstAllMaths3: the base of the type-adaptive two-operand maths components (two inputs, one
// output). Scalar pulls read both inputs in the output's form and call the member's compute
// operation; list pulls combine two lists, or a list and a scalar (broadcast), element by element
// into a result as long as the longer list, under the global engine mutex. Past the end of the
// shorter list that operand is its scalar value (0, 0.0, empty, (0, 0)) and its validity flag is
// false. Area and list results are cached per trigger id. In boolean mode (a member's choice) a
// true Boolean operand counts as the integer -1 and as the float whose bits are all ones, so that
// a bitwise operation keeps or clears the other operand whole.
#pragma once

#include "components/generic/InstAllMaths2.h"

class CInstAllMaths3 : public CInstAllBase {
 public:
  using CInstAllBase::CInstAllBase;

  // --- what a member computes ---
  virtual void PrepareCompute() {}
  // The integer is always the first argument, whichever input carried it.
  virtual CString ComputeStringInt(int n, const CString& s, bool nValid, bool sValid) { return CString(); }
  virtual CString ComputeString(const CString& a, const CString& b, bool aValid, bool bValid) { return CString(); }
  virtual float ComputeFloat(float a, float b, bool aValid, bool bValid) { return 0.0f; }
  virtual bool ComputeBoolean(bool a, bool b, bool aValid, bool bValid);
  virtual int ComputeInt(int a, int b, bool aValid, bool bValid);
  virtual Gdiplus::PointF ComputePoint(Gdiplus::PointF p, Gdiplus::PointF q, bool pValid, bool qValid);
  // The area is always the first argument, whichever input carried it.
  virtual Gdiplus::RectF ComputeAreaPoint(Gdiplus::RectF r, Gdiplus::PointF p);
  virtual Gdiplus::RectF ComputeAreaFloat(Gdiplus::RectF r, float f);

  // --- CInst ---
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool CanRetypeInput(int) override { return true; }
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  Gdiplus::PointF R2L_GetPoint(DWORD triggerId, WORD outIndex) override;
  Gdiplus::RectF* R2L_GetArea(DWORD triggerId, WORD outIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  wb::IntArray* R2L_GetIntArray(DWORD triggerId, WORD outIndex) override;
  wb::PointArray* R2L_GetPointArray(DWORD triggerId, WORD outIndex) override;
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;

  // --- operands ---
  // A Boolean input as 1.0 / 0.0 (boolean mode: all bits set / 0.0); any other as its float pull.
  float GetFloatOperand(int input, DWORD triggerId);
  // A Boolean input as 1 / 0 (boolean mode: -1 / 0); any other as its int pull.
  int GetIntOperand(int input, DWORD triggerId);

 protected:
  int InputType(int input) const;
  // The kernels: each fills the cache's list of its kind from the two operands.
  void ComputeFloatArray(DWORD triggerId);
  void ComputeIntArray(DWORD triggerId);
  void ComputePointArray(DWORD triggerId);
  void ComputeStringArray(DWORD triggerId);
  void ComputeStringIntArray(DWORD triggerId, int intInput);
  // The string kernel that fits the inputs' types.
  void ComputeStrings(DWORD triggerId);
  // The list output of the type: the cache's list of the kind, computed by the kernel once per
  // trigger id; null when the output is of another type.
  template <typename List>
  List* CachedList(DWORD triggerId, WORD outIndex, int type, wb::MathsResult::Kind kind,
                   void (CInstAllMaths3::*compute)(DWORD), List& (wb::MathsResult::*list)());

  wb::MathsResult m_result;
  bool m_booleanMode = false;
};
