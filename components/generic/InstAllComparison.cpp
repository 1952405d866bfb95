/*
 * The creation id is reduced to its kind, whose variant fixes the operator for the life of the
 * component. CompareInputs then pulls both inputs by input 0's type: single values go through
 * Ordered, lists through Elements with Fails as the test for a pair. The signature table follows
 * the same split, offering the types that can only be equal or unequal to Equal alone.
 */
#include "components/generic/InstAllComparison.h"

#include <cstring>

#include "catalogue/TypeIds.h"
#include "code/ConnectorTypeIds.h"
#include "components/generic/StoredValue.h"
#include "model/Connector.h"

namespace {

using wb::CompareOperator;

// An id without a row, or whose row names no saved-as id, is its own kind.
int AllComparisonKindOf(int typeId) {
  const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
  return row && row->savedAs ? row->savedAs : typeId;
}

// A missing row or an unlisted variant gives Equal.
CompareOperator OperatorOf(int kindTypeId) {
  const wb::TypeIdRow* row = wb::FindTypeIdRow(kindTypeId);
  const char* v = row ? row->presets.variant : "";
  if (!std::strcmp(v, "lt")) return CompareOperator::Less;
  if (!std::strcmp(v, "lte")) return CompareOperator::LessEq;
  if (!std::strcmp(v, "gt")) return CompareOperator::Greater;
  if (!std::strcmp(v, "gte")) return CompareOperator::GreaterEq;
  return CompareOperator::Equal;
}

// An ordered comparison of two values; NaN floats make every comparison false.
template <typename T>
bool Ordered(CompareOperator op, const T& a, const T& b) {
  switch (op) {
    case CompareOperator::Equal: return a == b;
    case CompareOperator::Less: return a < b;
    case CompareOperator::LessEq: return a <= b;
    case CompareOperator::Greater: return a > b;
    case CompareOperator::GreaterEq: return a >= b;
  }
  return false;
}

// Whether an element pair fails the operator: the opposite ordered comparison, so a NaN pair
// never fails an ordered operator.
template <typename T>
bool Fails(CompareOperator op, const T& a, const T& b) {
  // Lists and single values therefore treat NaN differently: NaN < 1 is false as a single float,
  // but the list {NaN} < {1} holds, because NaN >= 1 is false and the pair does not fail. Under
  // Equal a NaN pair does fail.
  switch (op) {
    case CompareOperator::Equal: return !(a == b);
    case CompareOperator::Less: return a >= b;
    case CompareOperator::LessEq: return a > b;
    case CompareOperator::Greater: return b >= a;
    case CompareOperator::GreaterEq: return b > a;
  }
  return true;
}

// A null list on either side gives false, while two empty lists give true, since no pair can fail.
// Under Less, {1, 5} against {2, 6} holds; {1, 7} against {2, 6} stops at the second pair, as 7 >=
// 6.
template <typename T, typename Fail>
bool Elements(const std::vector<T>* a, const std::vector<T>* b, Fail fail) {
  if (!a || !b || a->size() != b->size()) return false;
  for (size_t i = 0; i < a->size(); ++i)
    if (fail((*a)[i], (*b)[i])) return false;
  return true;
}

bool SamePoint(const Gdiplus::PointF& a, const Gdiplus::PointF& b) { return a.X == b.X && a.Y == b.Y; }

}  // namespace

CInstAllComparison::CInstAllComparison(int typeId, CInstCustom* parent, Gdiplus::PointF position, int outputType)
    : CInstAllBase(AllComparisonKindOf(typeId), typeId, parent, position),
      m_operator(OperatorOf(AllComparisonKindOf(typeId))),
      m_outputType(outputType) {
  // GetSignatureTable answers from m_operator and m_outputType, so whatever consults it here needs
  // both set first.
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllComparison::GetSignatureTable() const {
  using namespace ConnectorTypes;
  auto rows = [](std::initializer_list<int> types, int out) {
    wb::SignatureTable table;
    for (int t : types) table.push_back({t, t, out});
    return table;
  };
  // Built once and shared by all instances. The order matters to the index below: Boolean output
  // before Trigger, and within each the Equal table before the ordered one.
  static const wb::SignatureTable tables[4] = {
      rows({Template, Float, Int, String, Boolean, FloatArray, IntArray, StringArray, Colour, Area, Point, PointArray},
           Boolean),
      rows({Template, Float, Int, String, Boolean, FloatArray, IntArray, StringArray}, Boolean),
      rows({Template, Float, Int, String, Boolean, FloatArray, IntArray, StringArray, Colour, Area, Point, PointArray},
           Trigger),
      rows({Template, Float, Int, String, Boolean, FloatArray, IntArray, StringArray}, Trigger),
  };
  const int ordered = m_operator == wb::CompareOperator::Equal ? 0 : 1;
  // A Greater comparison with a Trigger output takes 2 + 1, the last table.
  return tables[(m_outputType == ConnectorTypes::Trigger ? 2 : 0) + ordered];
}

bool CInstAllComparison::CompareInputs(DWORD id) {
  using namespace ConnectorTypes;
  CConnectorIn* a = GetInput(0);
  CConnectorIn* b = GetInput(1);
  if (!a || !b) return false;
  const CompareOperator op = m_operator;
  const bool equalOnly = op == CompareOperator::Equal;
  // Only input 0's type is asked, so input 1 must share it; a type without a case, such as
  // Template, compares as false.
  switch (a->GetType()) {
    case Float: {
      const float vb = b->GetFloat(id), va = a->GetFloat(id);
      return Ordered(op, va, vb);
    }
    case Int: {
      const int vb = b->GetInt(id), va = a->GetInt(id);
      return Ordered(op, va, vb);
    }
    case String: {
      const CString vb = b->GetString(id), va = a->GetString(id);
      // CompareTexts gives a signed result, so testing it against 0 with the same operator orders
      // the texts.
      return Ordered(op, wb::CompareTexts(va, vb), 0);
    }
    case Boolean: {
      const bool vb = b->GetBoolean(id), va = a->GetBoolean(id);
      return Ordered(op, static_cast<int>(va), static_cast<int>(vb));
    }
    case Point: {
      const Gdiplus::PointF vb = b->GetPoint(id), va = a->GetPoint(id);
      return equalOnly && SamePoint(va, vb);
    }
    case Colour: {
      // Each colour is copied out before the next pull, and a null one counts as kNoColour, so two
      // null colours are equal.
      const Gdiplus::ARGB* pa = a->GetColour(id);
      const Gdiplus::ARGB va = pa ? *pa : wb::kNoColour;
      const Gdiplus::ARGB* pb = b->GetColour(id);
      const Gdiplus::ARGB vb = pb ? *pb : wb::kNoColour;
      return equalOnly && va == vb;
    }
    case Area: {
      // A null area counts as an empty rectangle at the origin.
      const Gdiplus::RectF* pa = a->GetArea(id);
      const Gdiplus::RectF va = pa ? *pa : Gdiplus::RectF();
      const Gdiplus::RectF* pb = b->GetArea(id);
      const Gdiplus::RectF vb = pb ? *pb : Gdiplus::RectF();
      return equalOnly && va.X == vb.X && va.Y == vb.Y && va.Width == vb.Width && va.Height == vb.Height;
    }
    case FloatArray: {
      const wb::FloatArray* vb = b->GetFloatArray(id);
      const wb::FloatArray* va = a->GetFloatArray(id);
      return Elements(va, vb, [op](float x, float y) { return Fails(op, x, y); });
    }
    case IntArray: {
      const wb::IntArray* vb = b->GetIntArray(id);
      const wb::IntArray* va = a->GetIntArray(id);
      return Elements(va, vb, [op](int x, int y) { return Fails(op, x, y); });
    }
    case StringArray: {
      const wb::StringArray* vb = b->GetStringArray(id);
      const wb::StringArray* va = a->GetStringArray(id);
      return Elements(va, vb, [op](const CString& x, const CString& y) { return Fails(op, wb::CompareTexts(x, y), 0); });
    }
    case PointArray: {
      // Leaves before either list is pulled, as points have no order.
      if (!equalOnly) return false;
      const wb::PointArray* va = a->GetPointArray(id);
      const wb::PointArray* vb = b->GetPointArray(id);
      return Elements(va, vb, [](const Gdiplus::PointF& x, const Gdiplus::PointF& y) { return !SamePoint(x, y); });
    }
    default: return false;
  }
}
