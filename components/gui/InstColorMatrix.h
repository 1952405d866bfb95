// The colour matrix, the 5 x 5 matrix (row-major, a colour taken as the row vector
// (r, g, b, a, 1)) by which pictures are drawn with changed colours:
//   CInstColorMatrix (TypeIds::ColorMatrix): parses 25 comma-separated numbers, read row by
//     row, from the text pulled through input 1 when a trigger arrives there (input 0 is never
//     read) and after loading; output 1 says whether the text was valid and is sent a fresh
//     trigger id after every parse. Each component parses into a buffer of its own that starts
//     as the identity, and a text that fails leaves the matrix as it was.
//   CInstColorMatrixSet (TypeIds::ColorMatrixSet): overwrites one element (row and column 0..4)
//     of the matrix that passes through it, in the matrix its source handed out.
#pragma once

#include "model/Inst.h"
#include "platform/gdiplus/GdiplusFlat.h"

namespace wb {
// Parses a matrix text: 25 numbers (an optional sign, digits before or after a decimal point or
// both, an optional exponent with at least one digit), each followed by a comma that may be left
// out after the last one; blanks anywhere between them. Each number is read as atof reads its
// characters. Whether the whole text was one such matrix; `matrix` is written only then.
bool ParseColourMatrixText(const CString& text, Gdiplus::ColorMatrix& matrix);
Gdiplus::ColorMatrix IdentityColourMatrix();
}  // namespace wb

class CInstColorMatrix : public CInst {
 public:
  CInstColorMatrix(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void AfterLoad() override;
  Gdiplus::ColorMatrix* R2L_GetColorMatrix(DWORD triggerId, WORD outIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override { return outIndex == 1 && m_valid; }

 private:
  void Parse(DWORD triggerId);
  Gdiplus::ColorMatrix m_matrix;
  Gdiplus::ColorMatrix m_answer;
  bool m_valid = false;
};

class CInstColorMatrixSet : public CInst {
 public:
  CInstColorMatrixSet(int typeId, CInstCustom* parent, Gdiplus::PointF position) : CInst(typeId, parent, position) {}
  Gdiplus::ColorMatrix* R2L_GetColorMatrix(DWORD triggerId, WORD outIndex) override;
};
