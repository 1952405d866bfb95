// The two-operand maths base.
#include "components/generic/InstAllMaths3.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "code/ConnectorTypeIds.h"
#include "engine/GlobalEngineMutex.h"
#include "model/Connector.h"
#include "platform/Mutex.h"

using namespace ConnectorTypes;

namespace {

// The bits are copied because converting the integer would give the number 4294967296.0 instead.
// The pattern is a NaN, so it only makes sense to bitwise operations: arithmetic on it gives NaN,
// and it compares unequal even to itself.
float AllOnesFloat() {
  const unsigned bits = 0xFFFFFFFFu;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A float list element as an int: nudged by 0.00001 away from zero, then truncated.
int NudgedInt(float x) { return wb::TruncateToInt(x >= 0 ? x + 0.00001f : x - 0.00001f); }

// One operand of a kernel: a list (an array operand) or a scalar broadcast to every position.
template <typename T>
struct Operand {
  // Stays empty for a scalar operand, so that At falls through to the scalar at every position.
  std::vector<T> list;
  // For an array operand this keeps its default value and serves as the filler past the end of the
  // list.
  T scalar{};
  bool array = false;
  // With the list {5, 6}, position 2 gives 0 and Valid says false; with the scalar 3, each
  // position gives 3 and Valid says true.
  T At(size_t i) const { return i < list.size() ? list[i] : scalar; }
  bool Valid(size_t i) const { return !array || i < list.size(); }
};

// The length comes from the lists alone. With an adding operation {1, 2, 3} and {10} give {11, 2,
// 3}, the last two with the second flag false; {1, 2, 3} and the scalar 10 give {11, 12, 13}. Two
// scalars, or an empty list and a scalar, give an empty result.
template <typename T, typename Compute>
void Combine(std::vector<T>& out, const auto& a, const auto& b, Compute compute) {
  const size_t n = std::max(a.list.size(), b.list.size());
  // Replaces whatever an earlier wave left in the cached list; the operands hold copies, so they
  // are not affected.
  out.assign(n, T{});
  for (size_t i = 0; i < n; ++i) out[i] = compute(a.At(i), b.At(i), a.Valid(i), b.Valid(i));
}

}  // namespace

bool CInstAllMaths3::ComputeBoolean(bool a, bool b, bool aValid, bool bValid) {
  // With -1 a bitwise complement of true is 0, which reads as false; the complement of 1 is -2,
  // which would still read as true.
  const int t = m_booleanMode ? -1 : 1;
  return ComputeInt(a ? t : 0, b ? t : 0, aValid, bValid) != 0;
}

int CInstAllMaths3::ComputeInt(int a, int b, bool aValid, bool bValid) {
  // Both ints pass through float: 7 and 2 under a division give 3.5 and then 3. A member that
  // needs exact results beyond 2^24 has to override this, as 16777217 already becomes 16777216.
  return wb::TruncateToInt(ComputeFloat(static_cast<float>(a), static_cast<float>(b), aValid, bValid));
}

// The coordinates are computed independently, x first, and both receive the validity flags of
// their whole points.
Gdiplus::PointF CInstAllMaths3::ComputePoint(Gdiplus::PointF p, Gdiplus::PointF q, bool pValid, bool qValid) {
  const float x = ComputeFloat(p.X, q.X, pValid, qValid);
  const float y = ComputeFloat(p.Y, q.Y, pValid, qValid);
  return Gdiplus::PointF(x, y);
}

// The point's X acts on the left edge and the width, its Y on the top edge and the height: (10,
// 20, 30, 40) multiplied by (2, 3) gives (20, 60, 60, 120).
Gdiplus::RectF CInstAllMaths3::ComputeAreaPoint(Gdiplus::RectF r, Gdiplus::PointF p) {
  const float x = ComputeFloat(r.X, p.X, true, true);
  const float y = ComputeFloat(r.Y, p.Y, true, true);
  const float w = ComputeFloat(r.Width, p.X, true, true);
  const float h = ComputeFloat(r.Height, p.Y, true, true);
  return Gdiplus::RectF(x, y, w, h);
}

// The number acts on the size as well as the position: adding 5 to (10, 20, 30, 40) gives (15, 25,
// 35, 45).
Gdiplus::RectF CInstAllMaths3::ComputeAreaFloat(Gdiplus::RectF r, float f) {
  const float x = ComputeFloat(r.X, f, true, true);
  const float y = ComputeFloat(r.Y, f, true, true);
  const float w = ComputeFloat(r.Width, f, true, true);
  const float h = ComputeFloat(r.Height, f, true, true);
  return Gdiplus::RectF(x, y, w, h);
}

int CInstAllMaths3::InputType(int input) const {
  CConnectorIn* in = GetInput(input);
  // A missing input reports type 0, which lets the callers ask for the type without a null check
  // of their own.
  return in ? in->GetType() : 0;
}

float CInstAllMaths3::GetFloatOperand(int input, DWORD id) {
  CConnectorIn* in = GetInput(input);
  if (!in) return 0.0f;
  // Booleans are converted here because the input's own float pull knows nothing of m_booleanMode.
  if (in->GetType() == Boolean) return in->GetBoolean(id) ? (m_booleanMode ? AllOnesFloat() : 1.0f) : 0.0f;
  return in->GetFloat(id);
}

int CInstAllMaths3::GetIntOperand(int input, DWORD id) {
  CConnectorIn* in = GetInput(input);
  if (!in) return 0;
  // In two's complement -1 has all bits set, which makes it the int counterpart of AllOnesFloat.
  if (in->GetType() == Boolean) return in->GetBoolean(id) ? (m_booleanMode ? -1 : 1) : 0;
  return in->GetInt(id);
}

void CInstAllMaths3::L2R_TriggerId(DWORD triggerId, WORD) { TriggerFirstOutput(triggerId); }

float CInstAllMaths3::R2L_GetFloat(DWORD id, WORD o) {
  if (!Serves(o, Float)) return 0.0f;
  const float a = GetFloatOperand(0, id);
  const float b = GetFloatOperand(1, id);
  PrepareCompute();
  // Both flags are true in scalar pulls, since no operand can run out as a shorter list does.
  return ComputeFloat(a, b, true, true);
}

int CInstAllMaths3::R2L_GetInt(DWORD id, WORD o) {
  if (!Serves(o, Int)) return 0;
  const int a = GetIntOperand(0, id);
  const int b = GetIntOperand(1, id);
  PrepareCompute();
  return ComputeInt(a, b, true, true);
}

bool CInstAllMaths3::R2L_GetBoolean(DWORD id, WORD o) {
  if (!Serves(o, Boolean)) return false;
  // The inputs are read as plain booleans here; ComputeBoolean applies the boolean mode when it
  // turns them into ints.
  const bool a = GetInput(0)->GetBoolean(id);
  const bool b = GetInput(1)->GetBoolean(id);
  PrepareCompute();
  return ComputeBoolean(a, b, true, true);
}

CString CInstAllMaths3::R2L_GetString(DWORD id, WORD o) {
  if (!Serves(o, String)) return CString();
  // Runs before the inputs are pulled here, unlike in the numeric pulls, so an override must not
  // depend on the operands having been fetched.
  PrepareCompute();
  auto isNumber = [&](int input) { return InputType(input) == Int || InputType(input) == Boolean; };
  // Input 0 is tested first: if both inputs are numbers, input 0 supplies the integer and input 1
  // is pulled as text. In either branch the text is pulled before the number.
  if (isNumber(0)) {
    const CString s = GetInput(1)->GetString(id);
    return ComputeStringInt(GetIntOperand(0, id), s, true, true);
  }
  if (isNumber(1)) {
    const CString s = GetInput(0)->GetString(id);
    return ComputeStringInt(GetIntOperand(1, id), s, true, true);
  }
  // Input 1 is pulled before input 0, yet the arguments keep the order of the inputs.
  const CString b = GetInput(1)->GetString(id);
  const CString a = GetInput(0)->GetString(id);
  return ComputeString(a, b, true, true);
}

Gdiplus::PointF CInstAllMaths3::R2L_GetPoint(DWORD id, WORD o) {
  if (!Serves(o, Point)) return Gdiplus::PointF();
  // Inputs of a type not handled below leave their point at (0, 0).
  Gdiplus::PointF p[2];
  for (int i = 0; i < 2; ++i) {
    const int type = InputType(i);
    if (type == Point) {
      p[i] = GetInput(i)->GetPoint(id);
    } else if (type == Float || type == Int || type == Boolean) {
      const float f = GetFloatOperand(i, id);
      // A number is spread over both coordinates, so 3 acts as (3, 3).
      p[i] = Gdiplus::PointF(f, f);
    }
  }
  PrepareCompute();
  return ComputePoint(p[0], p[1], true, true);
}

Gdiplus::RectF* CInstAllMaths3::R2L_GetArea(DWORD id, WORD o) {
  if (!Serves(o, Area)) return nullptr;
  if (m_result.Holds(wb::MathsResult::kArea, id)) return &m_result.Area();
  // The id is set and the storage taken before any pull, so that a pull returning here in the same
  // wave finds the cache filled and does not recurse.
  m_result.SetTriggerId(id);
  Gdiplus::RectF& result = m_result.Area();
  const int areaInput = InputType(0) == Area ? 0 : 1;
  const int other = 1 - areaInput;
  const Gdiplus::RectF* pulled = GetInput(areaInput)->GetArea(id);
  const Gdiplus::RectF area = pulled ? *pulled : Gdiplus::RectF();
  PrepareCompute();
  // Only a Point acts coordinate by coordinate. Any other operand is reduced to one float, a
  // Boolean according to the boolean mode.
  if (InputType(other) == Point) result = ComputeAreaPoint(area, GetInput(other)->GetPoint(id));
  else result = ComputeAreaFloat(area, GetFloatOperand(other, id));
  return &result;
}

// Works for each list kind through two member pointers: the kernel, and the accessor of the
// cache's list. The kernel must fill the list through that same accessor, because taking it is
// what marks the cache as holding the kind.
template <typename List>
List* CInstAllMaths3::CachedList(DWORD id, WORD o, int type, wb::MathsResult::Kind kind,
                                 void (CInstAllMaths3::*compute)(DWORD), List& (wb::MathsResult::*list)()) {
  if (!Serves(o, type)) return nullptr;
  if (!m_result.Holds(kind, id)) {
    m_result.SetTriggerId(id);
    // Runs once for the whole list and before the kernel pulls its operands, so work that depends
    // on an element belongs in the compute operation.
    PrepareCompute();
    (this->*compute)(id);
  }
  // The kind already matches here, so the accessor frees nothing and returns the list just filled
  // or kept from an earlier pull.
  return &(m_result.*list)();
}

wb::FloatArray* CInstAllMaths3::R2L_GetFloatArray(DWORD id, WORD o) {
  return CachedList(id, o, FloatArray, wb::MathsResult::kFloats, &CInstAllMaths3::ComputeFloatArray, &wb::MathsResult::Floats);
}

wb::IntArray* CInstAllMaths3::R2L_GetIntArray(DWORD id, WORD o) {
  return CachedList(id, o, IntArray, wb::MathsResult::kInts, &CInstAllMaths3::ComputeIntArray, &wb::MathsResult::Ints);
}

wb::PointArray* CInstAllMaths3::R2L_GetPointArray(DWORD id, WORD o) {
  return CachedList(id, o, PointArray, wb::MathsResult::kPoints, &CInstAllMaths3::ComputePointArray,
                    &wb::MathsResult::Points);
}

wb::StringArray* CInstAllMaths3::R2L_GetStringArray(DWORD id, WORD o) {
  // Passes the dispatcher instead of a kernel, because the inputs' types decide which of two
  // kernels builds a string list.
  return CachedList(id, o, StringArray, wb::MathsResult::kStrings, &CInstAllMaths3::ComputeStrings,
                    &wb::MathsResult::Strings);
}

// An IntArray at input 0 with text at input 1 goes to the integer kernel with 0, a StringArray
// with an Int at input 1 goes there with 1, and two texts go to ComputeStringArray. Input 0 wins
// when both sides are integers.
void CInstAllMaths3::ComputeStrings(DWORD id) {
  auto intSide = [&](int input) {
    const int t = InputType(input);
    return t == Int || t == Boolean || t == IntArray;
  };
  if (intSide(0)) ComputeStringIntArray(id, 0);
  else if (intSide(1)) ComputeStringIntArray(id, 1);
  else ComputeStringArray(id);
}

// --- kernels ---

void CInstAllMaths3::ComputeFloatArray(DWORD id) {
  // Held until the function returns, so the pulled lists are copied and the result is built
  // without interference from threads that take the same mutex.
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  Operand<float> op[2];
  for (int i = 0; i < 2; ++i) {
    CConnectorIn* in = GetInput(i);
    switch (InputType(i)) {
      case FloatArray:
        if (const wb::FloatArray* l = in->GetFloatArray(id)) op[i].list = *l;
        // Set even when the pull brings no list: the operand is then an empty list, invalid at
        // each position, and not a valid scalar 0.
        op[i].array = true;
        break;
      case IntArray:
        if (const wb::IntArray* l = in->GetIntArray(id))
          for (int v : *l) op[i].list.push_back(static_cast<float>(v));
        op[i].array = true;
        break;
      case Float:
      case Int:
      case Boolean: op[i].scalar = GetFloatOperand(i, id); break;
      // An operand of any other type stays a scalar 0 that counts as valid.
      default: break;
    }
  }
  // The cache's list is taken only after both operands are copied, because taking it frees a value
  // of another kind.
  Combine(m_result.Floats(), op[0], op[1],
          [&](float a, float b, bool av, bool bv) { return ComputeFloat(a, b, av, bv); });
}

void CInstAllMaths3::ComputeIntArray(DWORD id) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  Operand<int> op[2];
  for (int i = 0; i < 2; ++i) {
    CConnectorIn* in = GetInput(i);
    switch (InputType(i)) {
      case IntArray:
        if (const wb::IntArray* l = in->GetIntArray(id)) op[i].list = *l;
        op[i].array = true;
        break;
      case FloatArray:
        // The nudge absorbs rounding errors: 2.999995 becomes 3 where plain truncation would give
        // 2, while 2.5 still gives 2. From 256 on it is less than half the step between
        // neighbouring floats and has no effect.
        if (const wb::FloatArray* l = in->GetFloatArray(id))
          for (float v : *l) op[i].list.push_back(NudgedInt(v));
        op[i].array = true;
        break;
      case Int:
      // A Float scalar takes the input's own int pull; the nudge applies to list elements only.
      case Float: op[i].scalar = in->GetInt(id); break;
      // Goes through GetIntOperand so that true becomes -1 in boolean mode.
      case Boolean: op[i].scalar = GetIntOperand(i, id); break;
      default: break;
    }
  }
  Combine(m_result.Ints(), op[0], op[1], [&](int a, int b, bool av, bool bv) { return ComputeInt(a, b, av, bv); });
}

void CInstAllMaths3::ComputePointArray(DWORD id) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  Operand<Gdiplus::PointF> op[2];
  for (int i = 0; i < 2; ++i) {
    CConnectorIn* in = GetInput(i);
    switch (InputType(i)) {
      case PointArray:
        if (const wb::PointArray* l = in->GetPointArray(id)) op[i].list = *l;
        op[i].array = true;
        break;
      case FloatArray:
        // Each number becomes a point with equal coordinates: {2, 5} turns into (2, 2) and (5, 5),
        // matching the way a scalar is spread.
        if (const wb::FloatArray* l = in->GetFloatArray(id))
          for (float v : *l) op[i].list.emplace_back(v, v);
        op[i].array = true;
        break;
      case IntArray:
        if (const wb::IntArray* l = in->GetIntArray(id))
          for (int v : *l) op[i].list.emplace_back(static_cast<float>(v), static_cast<float>(v));
        op[i].array = true;
        break;
      case Point: op[i].scalar = in->GetPoint(id); break;
      case Float:
      case Int:
      case Boolean: {
        // GetFloatOperand covers the three scalar types, including the boolean mode's value for
        // true.
        const float f = GetFloatOperand(i, id);
        op[i].scalar = Gdiplus::PointF(f, f);
        break;
      }
      default: break;
    }
  }
  Combine(m_result.Points(), op[0], op[1], [&](Gdiplus::PointF a, Gdiplus::PointF b, bool av, bool bv) {
    return ComputePoint(a, b, av, bv);
  });
}

void CInstAllMaths3::ComputeStringArray(DWORD id) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  Operand<CString> op[2];
  for (int i = 0; i < 2; ++i) {
    CConnectorIn* in = GetInput(i);
    switch (InputType(i)) {
      case StringArray:
        if (const wb::StringArray* l = in->GetStringArray(id)) op[i].list = *l;
        op[i].array = true;
        break;
      case String: op[i].scalar = in->GetString(id); break;
      // Only text is read in this kernel; an input of another type acts as an empty string that
      // counts as valid.
      default: break;
    }
  }
  Combine(m_result.Strings(), op[0], op[1],
          [&](const CString& a, const CString& b, bool av, bool bv) { return ComputeString(a, b, av, bv); });
}

void CInstAllMaths3::ComputeStringIntArray(DWORD id, int intInput) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  const int textInput = 1 - intInput;
  Operand<int> n;
  // The array flag follows the answer of the pull, not the input's type: without a list the
  // operand remains a scalar, valid at each position.
  if (const wb::IntArray* l = GetInput(intInput)->GetIntArray(id)) {
    n.list = *l;
    n.array = true;
  }
  // IntArray also reaches this kernel, and its scalar must stay 0 as the filler past the list's
  // end.
  if (InputType(intInput) == Int || InputType(intInput) == Boolean) n.scalar = GetIntOperand(intInput, id);
  Operand<CString> s;
  if (const wb::StringArray* l = GetInput(textInput)->GetStringArray(id)) {
    s.list = *l;
    s.array = true;
  }
  if (InputType(textInput) == String) s.scalar = GetInput(textInput)->GetString(id);
  // The integer operand goes first whichever input it came from. With "a" at input 0 and {1, 2} at
  // input 1 the calls are ComputeStringInt(1, "a") and ComputeStringInt(2, "a").
  Combine(m_result.Strings(), n, s,
          [&](int a, const CString& b, bool av, bool bv) { return ComputeStringInt(a, b, av, bv); });
}
