// Add, multiply, divide, modulo, max, min, atan2 and hypot.
#include "components/generic/InstAllArithmetic.h"

#include <climits>
#include <cmath>
#include <limits>

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"

using namespace ConnectorTypes;

namespace {

// The rows the members draw from, in this order; each member takes the rows marked for it.
enum RowSet : unsigned { kAll = 1, kNumeric = 2, kText = 4, kAreaNumber = 8, kAreaPoint = 16 };

// Pairs one signature with its RowSet mark, so a group of members shares a row instead of each
// member repeating it.
struct MarkedRow {
  unsigned sets;
  wb::Signature row;
};

// A row reads first operand, second operand, result, so {Float, IntArray, FloatArray} turns a
// float and an int list into a float list. A scalar Float with a scalar Int has no row of its own.
// The list is built at the first call, so it does not depend on the initialisation order of other
// statics.
const std::vector<MarkedRow>& AllRows() {
  // kAll: every member; kNumeric: all but atan2 and hypot; kText: add; kAreaNumber: add,
  // divide, multiply; kAreaPoint: add.
  static const std::vector<MarkedRow> rows{
      {kAll, {Template, Template, Template}},
      {kAll, {Float, Float, Float}},
      {kAll, {Float, FloatArray, FloatArray}},
      {kNumeric, {Float, IntArray, FloatArray}},
      {kNumeric, {Int, Int, Int}},
      {kNumeric, {Int, IntArray, IntArray}},
      {kNumeric, {Int, FloatArray, FloatArray}},
      {kText, {String, String, String}},
      {kText, {String, StringArray, StringArray}},
      {kAll, {FloatArray, FloatArray, FloatArray}},
      {kAll, {FloatArray, Float, FloatArray}},
      {kNumeric, {FloatArray, IntArray, FloatArray}},
      {kNumeric, {FloatArray, Int, FloatArray}},
      {kNumeric, {IntArray, IntArray, IntArray}},
      {kNumeric, {IntArray, Int, IntArray}},
      {kNumeric, {IntArray, Float, FloatArray}},
      {kNumeric, {IntArray, FloatArray, FloatArray}},
      {kText, {StringArray, StringArray, StringArray}},
      {kText, {StringArray, String, StringArray}},
      {kNumeric, {Point, Point, Point}},
      {kNumeric, {Point, Float, Point}},
      {kNumeric, {Point, Int, Point}},
      {kNumeric, {Float, Point, Point}},
      {kNumeric, {Int, Point, Point}},
      {kNumeric, {PointArray, PointArray, PointArray}},
      {kNumeric, {PointArray, FloatArray, PointArray}},
      {kNumeric, {PointArray, IntArray, PointArray}},
      {kNumeric, {PointArray, Point, PointArray}},
      {kNumeric, {PointArray, Float, PointArray}},
      {kNumeric, {PointArray, Int, PointArray}},
      {kNumeric, {FloatArray, PointArray, PointArray}},
      {kNumeric, {IntArray, PointArray, PointArray}},
      {kNumeric, {Point, PointArray, PointArray}},
      {kNumeric, {Float, PointArray, PointArray}},
      {kNumeric, {Int, PointArray, PointArray}},
      {kAreaNumber, {Area, Float, Area}},
      {kAreaNumber, {Area, Int, Area}},
      {kAreaPoint, {Area, Point, Area}},
      {kAreaNumber, {Float, Area, Area}},
      {kAreaNumber, {Int, Area, Area}},
      {kAreaPoint, {Point, Area, Area}},
  };
  return rows;
}

// Copies the rows that share a bit with sets, in the order of AllRows. kAll is a bit like the
// others and not a union of them, so each caller has to name it: RowsOf(kAll) gives the five rows
// marked kAll, while RowsOf(kNumeric) would lack {Float, Float, Float}.
wb::SignatureTable RowsOf(unsigned sets) {
  wb::SignatureTable table;
  for (const MarkedRow& r : AllRows())
    if (r.sets & sets) table.push_back(r.row);
  return table;
}

// Keeps the low 32 bits. The unsigned casts reduce modulo 2^32, so 2147483647 + 1, passed as
// 2147483648, comes back as -2147483648.
int Wrap(long long v) { return static_cast<int>(static_cast<unsigned>(static_cast<unsigned long long>(v))); }

// An area scaled by s about its centre.
Gdiplus::RectF Scaled(Gdiplus::RectF r, float s) {
  // Half of the lost size goes to the left and top. X 0 and width 10 scaled by 0.5 give X 2.5 and
  // width 5, with the centre still at 5; a factor of 0 gives X 5 and width 0.
  return Gdiplus::RectF(r.X + r.Width * (1 - s) / 2, r.Y + r.Height * (1 - s) / 2, r.Width * s, r.Height * s);
}

}  // namespace

// --- add ---

CInstAllAdd::CInstAllAdd(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllMaths3(TypeIds::AllAdd, typeId, parent, position) {
  // Called from this body, where virtual calls already reach the overrides of this class; during
  // the base constructor they would not.
  ApplyCreationPresets();
}
const wb::SignatureTable& CInstAllAdd::GetSignatureTable() const {
  static const wb::SignatureTable table = RowsOf(kAll | kNumeric | kText | kAreaNumber | kAreaPoint);
  return table;
}
// The sum is formed in 64 bits, where two ints cannot overflow, and is wrapped afterwards.
int CInstAllAdd::ComputeInt(int a, int b, bool, bool) { return Wrap(static_cast<long long>(a) + b); }
CString CInstAllAdd::ComputeString(const CString& a, const CString& b, bool, bool) {
  CString s = a;
  s += b;
  return s;
}
// Moves the position only; the size stays.
Gdiplus::RectF CInstAllAdd::ComputeAreaPoint(Gdiplus::RectF r, Gdiplus::PointF p) {
  return Gdiplus::RectF(r.X + p.X, r.Y + p.Y, r.Width, r.Height);
}
// The corner moves out by f and the size grows by 2f to cover both sides: (10, 10, 20, 20) with 2
// becomes (8, 8, 24, 24). A negative f shrinks the area, and past half its size the width or
// height turns negative.
Gdiplus::RectF CInstAllAdd::ComputeAreaFloat(Gdiplus::RectF r, float f) {
  return Gdiplus::RectF(r.X - f, r.Y - f, r.Width + 2 * f, r.Height + 2 * f);
}

// --- multiply ---

CInstAllMultiply::CInstAllMultiply(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllMaths3(TypeIds::AllMultiply, typeId, parent, position) {
  ApplyCreationPresets();
}
const wb::SignatureTable& CInstAllMultiply::GetSignatureTable() const {
  // Leaves out the text rows and the area with a point, for which this class overrides no Compute
  // method.
  static const wb::SignatureTable table = RowsOf(kAll | kNumeric | kAreaNumber);
  return table;
}
int CInstAllMultiply::ComputeInt(int a, int b, bool, bool) {
  // Multiplies as unsigned because signed overflow is undefined, while the low 32 bits are the
  // same either way: 65536 * 65536 gives 0, and -3 * 2 still gives -6.
  return static_cast<int>(static_cast<unsigned>(a) * static_cast<unsigned>(b));
}
Gdiplus::RectF CInstAllMultiply::ComputeAreaFloat(Gdiplus::RectF r, float f) { return Scaled(r, f); }

// --- divide ---

CInstAllDivide::CInstAllDivide(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllMaths3(TypeIds::AllDivide, typeId, parent, position) {
  ApplyCreationPresets();
}
const wb::SignatureTable& CInstAllDivide::GetSignatureTable() const {
  static const wb::SignatureTable table = RowsOf(kAll | kNumeric | kAreaNumber);
  return table;
}
float CInstAllDivide::ComputeFloat(float a, float b, bool, bool) {
  // The test also catches -0.0. The result is +infinity whatever a is, so 0 / 0 gives no NaN and
  // -1 / 0 gives no negative infinity.
  return b == 0.0f ? std::numeric_limits<float>::infinity() : a / b;
}
int CInstAllDivide::ComputeInt(int a, int b, bool, bool) {
  // Integer division by zero is undefined in C++, so this test has to come before the division.
  if (b == 0) return 0;
  if (a == INT_MIN && b == -1) return INT_MIN;  // the quotient does not fit: it wraps, no trap
  // Truncates towards zero: -7 / 2 is -3.
  return a / b;
}
// A divisor of 4 scales by 0.25, so a width of 20 becomes 5. The test for 0 keeps an infinite
// factor out of Scaled.
Gdiplus::RectF CInstAllDivide::ComputeAreaFloat(Gdiplus::RectF r, float f) { return Scaled(r, f == 0.0f ? 0.0f : 1 / f); }

// --- modulo ---

CInstAllModulo::CInstAllModulo(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllMaths3(TypeIds::AllModulo, typeId, parent, position) {
  ApplyCreationPresets();
}
const wb::SignatureTable& CInstAllModulo::GetSignatureTable() const {
  static const wb::SignatureTable table = RowsOf(kAll | kNumeric);
  return table;
}
// Without the test fmod would return NaN for a divisor of 0. With it, -7 modulo 3 is -1 and 7
// modulo -3 is 1.
float CInstAllModulo::ComputeFloat(float a, float b, bool, bool) { return b == 0.0f ? 0.0f : std::fmod(a, b); }
int CInstAllModulo::ComputeInt(int a, int b, bool, bool) {
  if (b == 0 || b == -1) return 0;  // x % -1 is 0 for every x, the most negative one included
  return a % b;
}

// --- max and min ---

template <bool Larger>
CInstAllExtreme<Larger>::CInstAllExtreme(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllMaths3(Larger ? TypeIds::AllMax : TypeIds::AllMin, typeId, parent, position) {
  ApplyCreationPresets();
}
template <bool Larger>
const wb::SignatureTable& CInstAllExtreme<Larger>::GetSignatureTable() const {
  static const wb::SignatureTable table = RowsOf(kAll | kNumeric);
  return table;
}
namespace {
// Whether b wins over a (a NaN wins nothing).
template <bool Larger, typename T>
bool AllExtremeBeats(T b, T a) {
  // The comparison is strict, so on a tie the first operand stays. A NaN as a stays too, since no
  // b compares as larger or smaller: the order of the operands matters there.
  return Larger ? b > a : b < a;
}
}  // namespace
template <bool Larger>
float CInstAllExtreme<Larger>::ComputeFloat(float a, float b, bool aValid, bool bValid) {
  // A side is invalid where its list has ended, and the other side is then taken without
  // comparing, so the filler value of the ended list cannot win.
  if (!aValid) return b;
  if (!bValid) return a;
  return AllExtremeBeats<Larger>(b, a) ? b : a;
}
template <bool Larger>
int CInstAllExtreme<Larger>::ComputeInt(int a, int b, bool aValid, bool bValid) {
  if (!aValid) return b;
  // Reached only with a valid a, which therefore stays when b is invalid.
  return bValid && AllExtremeBeats<Larger>(b, a) ? b : a;
}
// The header declares both instantiations extern, so other sources rely on the code generated
// here; without these two lines they would not link.
template class CInstAllExtreme<true>;
template class CInstAllExtreme<false>;

// --- atan2 and hypot ---

CInstAllAtan2::CInstAllAtan2(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllMaths3(TypeIds::AllAtan2, typeId, parent, position) {}
const wb::SignatureTable& CInstAllAtan2::GetSignatureTable() const {
  // Only the rows marked kAll: floats and float lists, besides the Template row.
  static const wb::SignatureTable table = RowsOf(kAll);
  return table;
}
// The second operand is the y and the first the x: a = 0 and b = 1 give pi / 2.
float CInstAllAtan2::ComputeFloat(float a, float b, bool, bool) { return std::atan2(b, a); }

CInstAllHypot::CInstAllHypot(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllMaths3(TypeIds::AllHypot, typeId, parent, position) {}
const wb::SignatureTable& CInstAllHypot::GetSignatureTable() const {
  static const wb::SignatureTable table = RowsOf(kAll);
  return table;
}
// The signs vanish in the squares: -3 and 4 give 5.
float CInstAllHypot::ComputeFloat(float a, float b, bool, bool) { return std::sqrt(a * a + b * b); }
