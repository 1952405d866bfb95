// Subtract and power.
#include "components/generic/InstAllSubtract.h"

#include <cmath>

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"

using namespace ConnectorTypes;

namespace {
// The first file version whose power record holds its types.
constexpr int kPowTypesVersion = 170;

// Built once and shared by reference. Each row gives the types of input 0, input 1 and the output;
// an int combined with a float list gives a float list, and a point combined with a number stays a
// point.
const wb::SignatureTable& NumericRows() {
  static const wb::SignatureTable rows{
      {Template, Template, Template},
      {Float, Float, Float}, {Float, FloatArray, FloatArray}, {Float, IntArray, FloatArray},
      {Int, Int, Int}, {Int, IntArray, IntArray}, {Int, FloatArray, FloatArray},
      {FloatArray, FloatArray, FloatArray}, {FloatArray, Float, FloatArray}, {FloatArray, IntArray, FloatArray},
      {FloatArray, Int, FloatArray},
      {IntArray, IntArray, IntArray}, {IntArray, Int, IntArray}, {IntArray, Float, FloatArray},
      {IntArray, FloatArray, FloatArray},
      {Point, Point, Point}, {Point, Float, Point}, {Point, Int, Point}, {Point, Point, Point}, {Float, Point, Point},
      {Int, Point, Point},
      {PointArray, PointArray, PointArray}, {PointArray, FloatArray, PointArray}, {PointArray, IntArray, PointArray},
      {PointArray, Point, PointArray}, {PointArray, Float, PointArray}, {PointArray, Int, PointArray},
      {FloatArray, PointArray, PointArray}, {IntArray, PointArray, PointArray}, {Point, PointArray, PointArray},
      {Float, PointArray, PointArray}, {Int, PointArray, PointArray},
  };
  return rows;
}
}  // namespace

const wb::SignatureTable& wb::NumericMaths3Signatures() { return NumericRows(); }

CInstAllSubtract::CInstAllSubtract(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllMaths3(TypeIds::AllSubtract, typeId, parent, position) {
  // In this constructor body a virtual call already reaches this class's GetSignatureTable; during
  // the base constructor it would not.
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllSubtract::GetSignatureTable() const {
  static const wb::SignatureTable rows = [] {
    // A copy, so the six area rows added below stay out of the shared table that power also uses.
    wb::SignatureTable table = wb::NumericMaths3Signatures();
    for (const wb::Signature& row : wb::SignatureTable{{Area, Float, Area}, {Area, Int, Area}, {Area, Point, Area},
                                                       {Float, Area, Area}, {Int, Area, Area}, {Point, Area, Area}})
      table.push_back(row);
    return table;
  }();
  return rows;
}

int CInstAllSubtract::ComputeInt(int a, int b, bool, bool) {
  // Signed overflow is undefined in C++, so the difference is taken unsigned and wraps:
  // -2147483648 minus 1 gives 2147483647.
  return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b));
}

Gdiplus::RectF CInstAllSubtract::ComputeAreaFloat(Gdiplus::RectF r, float f) {
  // The corner moves in by f and the size loses 2f, which keeps the centre: 10, 10, 100, 50 with f
  // = 5 becomes 15, 15, 90, 40. A negative f enlarges the area, and nothing stops the size going
  // below zero.
  return Gdiplus::RectF(r.X + f, r.Y + f, r.Width - 2 * f, r.Height - 2 * f);
}

Gdiplus::RectF CInstAllSubtract::ComputeAreaPoint(Gdiplus::RectF r, Gdiplus::PointF p) {
  return Gdiplus::RectF(r.X - p.X, r.Y - p.Y, r.Width, r.Height);
}

CInstAllPow::CInstAllPow(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllMaths3(TypeIds::AllPow, typeId, parent, position) {
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllPow::GetSignatureTable() const { return wb::NumericMaths3Signatures(); }

// The operands are swapped for std::pow: a = 3 and b = 2 gives 2 to the power of 3, which is 8. A
// negative base with a fractional exponent gives NaN.
float CInstAllPow::ComputeFloat(float a, float b, bool, bool) { return std::pow(b, a); }

// The version limit is passed along because older power records do not hold the types.
void CInstAllPow::LoadData(CArchive& ar, int fileVersion) { wb::LoadTypesSince(*this, ar, fileVersion, kPowTypesVersion); }
