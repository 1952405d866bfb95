// CInstAllComparison: the base of the two comparison kinds, CInstAllCompare (a Boolean output
// pulled afresh) and CInstAllCompareTrigger (a trigger sent when the comparison holds). Both
// inputs share one type; the operator (=, <, <=, >, >=) is the kind's, named by the variant of its
// type id. Equal also compares colours, areas, points and point lists; the ordered operators give
// false for those. Comparisons are exact: floats without tolerance (a NaN makes a single float
// comparison false), texts case-sensitive in byte order, false before true; two lists compare
// element by element and only when their counts agree.
#pragma once

#include "components/generic/InstAllBase.h"

namespace wb {
enum class CompareOperator { Equal, Less, LessEq, Greater, GreaterEq };
}

class CInstAllComparison : public CInstAllBase {
 public:
  // The kind is the saved-as id of the creation id; its variant names the operator. The output
  // is Boolean or Trigger.
  CInstAllComparison(int typeId, CInstCustom* parent, Gdiplus::PointF position, int outputType);

  const wb::SignatureTable& GetSignatureTable() const override;
  bool CanRetypeInput(int i) override { return i == 0 || i == 1; }

  wb::CompareOperator GetOperator() const { return m_operator; }
  // The comparison of input 0 (A) with input 1 (B) by input 0's type, both pulled with the id.
  bool CompareInputs(DWORD triggerId);

 private:
  wb::CompareOperator m_operator = wb::CompareOperator::Equal;
  int m_outputType;
};
