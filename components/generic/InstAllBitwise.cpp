// The bitwise and boolean members.
#include "components/generic/InstAllBitwise.h"

#include <cstring>

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"

using namespace ConnectorTypes;

namespace {
// The first file version whose records of these kinds hold their types.
constexpr int kTypesVersion = 170;

// A list on either side makes the output a list; only two single ints give a single Int.
const wb::SignatureTable kShiftRows{
    {Template, Template, Template}, {Int, Int, Int}, {Int, IntArray, IntArray}, {IntArray, IntArray, IntArray},
    {IntArray, Int, IntArray}};

// Shared by OR and XOR. Boolean pairs only with Boolean here, so these members offer no gate rows
// like those of AND. The table is built at the first call.
const wb::SignatureTable& LogicRows() {
  static const wb::SignatureTable rows{{Template, Template, Template}, {Int, Int, Int},           {Boolean, Boolean, Boolean},
                                       {Int, IntArray, IntArray},      {IntArray, IntArray, IntArray}, {IntArray, Int, IntArray}};
  return rows;
}
}  // namespace

void CInstAllBitwise::LoadData(CArchive& ar, int fileVersion) {
  wb::LoadTypesSince(*this, ar, fileVersion, kTypesVersion);
}

CInstAllAnd::CInstAllAnd(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllBitwise(TypeIds::AllAnd, typeId, parent, position) {
  m_booleanMode = true;
  // Called from this constructor's body because it resolves types through the virtual
  // GetSignatureTable, which reaches this class's rows only once the base constructors are done.
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllAnd::GetSignatureTable() const {
  // Where a Boolean meets another type, the output takes the other type, whichever side the
  // Boolean is on. Float, String, Point, Area and their lists appear only beside a Boolean, so two
  // floats, for example, have no row.
  static const wb::SignatureTable rows{
      {Template, Template, Template}, {Int, Int, Int},       {Boolean, Boolean, Boolean},  {Int, Boolean, Int},
      {Boolean, Int, Int},            {Float, Boolean, Float}, {Boolean, Float, Float},    {String, Boolean, String},
      {Boolean, String, String},      {Point, Boolean, Point}, {Boolean, Point, Point},    {Area, Boolean, Area},
      {Boolean, Area, Area},          {Int, IntArray, IntArray}, {IntArray, IntArray, IntArray}, {IntArray, Int, IntArray},
      {IntArray, Boolean, IntArray},  {Boolean, IntArray, IntArray}, {FloatArray, Boolean, FloatArray},
      {Boolean, FloatArray, FloatArray}, {StringArray, Boolean, StringArray}, {Boolean, StringArray, StringArray},
      {PointArray, Boolean, PointArray}, {Boolean, PointArray, PointArray}};
  return rows;
}

// Combines the bit patterns, not the numbers: an operand with all bits set leaves the other
// unchanged, and one with all bits clear gives 0.0f. Two ordinary numbers give no useful value:
// 1.0f and 2.0f share no set bits, so the result is 0.0f. The copies through memcpy reach the bits
// without breaking the aliasing rules.
float CInstAllAnd::ComputeFloat(float a, float b, bool, bool) {
  unsigned x, y;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  x &= y;
  float r;
  std::memcpy(&r, &x, 4);
  return r;
}

CInstAllOr::CInstAllOr(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllBitwise(TypeIds::AllOr, typeId, parent, position) {
  ApplyCreationPresets();
}
const wb::SignatureTable& CInstAllOr::GetSignatureTable() const { return LogicRows(); }

CInstAllXor::CInstAllXor(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllBitwise(TypeIds::AllXor, typeId, parent, position) {
  ApplyCreationPresets();
}
const wb::SignatureTable& CInstAllXor::GetSignatureTable() const { return LogicRows(); }

CInstAllShiftLeft::CInstAllShiftLeft(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllBitwise(TypeIds::AllShiftLeft, typeId, parent, position) {
  ApplyCreationPresets();
}
const wb::SignatureTable& CInstAllShiftLeft::GetSignatureTable() const { return kShiftRows; }

CInstAllShiftRight::CInstAllShiftRight(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllBitwise(TypeIds::AllShiftRight, typeId, parent, position) {
  ApplyCreationPresets();
}
// Both shifts accept the same rows and differ only in ComputeInt. The count is masked there, so 33
// shifts by 1 and 32 leaves the value as it is.
const wb::SignatureTable& CInstAllShiftRight::GetSignatureTable() const { return kShiftRows; }
