// CInstMathEvaluator (TypeIds::MathEvaluator): evaluates the arithmetic expression on input 0
// (a String) and sends its value from output 0 (a Float). Every variable name of the expression
// gets a Float input of its own, labelled with the name, inputs 1..n in ascending byte order of
// the names. A trigger on input 0 compiles the text anew; a trigger on a variable input only
// evaluates again. A text that does not compile gives 0. Inputs that fall off the end are kept
// as spares and come back, with their identity, when the names need them again; a linked input
// is never taken away (it shows "*n/a" when no name needs it). At most 255 variable inputs: a
// text with more names does not compile.
#pragma once

#include <vector>

#include "components/generic/MathEvaluator.h"
#include "components/logic/InstGrownBody.h"
#include "util/SparePins.h"

class CInstMathEvaluator : public CInstGrownBody {
 public:
  // Variable inputs a component can have (its record counts them in one byte).
  static constexpr int kMaxVariables = 255;

  CInstMathEvaluator(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstMathEvaluator() override;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  void AfterLoad() override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  bool Resize(Gdiplus::SizeF size) override;
  // Each variable's name beside its input (shortened with "..." to fit).
  void DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) override;

  float GetWidth() const { return m_width; }
  bool IsCompiled() const { return m_compiled; }
  size_t GetSpareCount() const { return m_spares.Count(); }

 private:
  float DefaultWidth() const;
  void PlaceOutputs();
  // Pulls the text with a fresh id and compiles it with only its own names as variables.
  void CompileText();
  // Grows the inputs to the variable count (spares first); with removeSurplus takes unlinked
  // inputs off the end while there are too many; then labels them.
  void AdjustInputs(bool removeSurplus);
  void BindAndEvaluate();

  MathEvaluator::Evaluator m_evaluator{true};
  float m_result = 0;
  bool m_compiled = false;
  wb::SparePins<CConnectorIn> m_spares;  // front: the most recently removed
};
