// The one-operand maths base and the result cache the maths bases share.
#include "components/generic/InstAllMaths2.h"


#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"

using namespace ConnectorTypes;

namespace wb {

// Resetting the kind is what makes the cache empty: Holds then fails for each real kind, although
// the trigger id stays as it was. Pointers that earlier pulls handed out to the freed values are
// dangling afterwards.
void MathsResult::Free() {
  m_floats.reset();
  m_ints.reset();
  m_strings.reset();
  m_points.reset();
  m_area.reset();
  m_kind = kNone;
}

}  // namespace wb

// The named locals fix the call order as X, Y, Width, Height; as constructor arguments the four
// calls would run in an unspecified order, which matters to a ComputeFloat that keeps state.
Gdiplus::RectF CInstAllMaths2::ComputeArea(Gdiplus::RectF a) {
  const float x = ComputeFloat(a.X);
  const float y = ComputeFloat(a.Y);
  const float w = ComputeFloat(a.Width);
  const float h = ComputeFloat(a.Height);
  return Gdiplus::RectF(x, y, w, h);
}

void CInstAllMaths2::L2R_TriggerId(DWORD triggerId, WORD) { TriggerFirstOutput(triggerId); }

float CInstAllMaths2::R2L_GetFloat(DWORD id, WORD o) {
  if (!Serves(o, Float)) return 0.0f;
  // The operand is pulled before PrepareCompute, so no upstream work comes between the preparation
  // and the computation that relies on it.
  const float x = GetInput(0)->GetFloat(id);
  PrepareCompute();
  return ComputeFloat(x);
}

int CInstAllMaths2::R2L_GetInt(DWORD id, WORD o) {
  if (!Serves(o, Int)) return 0;
  // The input is pulled as an int, but the default ComputeInt goes through ComputeFloat: with a
  // halving operation 7 becomes 3.5 and then 3. Ints beyond 2^24 may be rounded on that way.
  const int x = GetInput(0)->GetInt(id);
  PrepareCompute();
  return ComputeInt(x);
}

CString CInstAllMaths2::R2L_GetString(DWORD id, WORD o) {
  if (!Serves(o, String)) return CString();
  const CString s = GetInput(0)->GetString(id);
  PrepareCompute();
  return ComputeString(s);
}

Gdiplus::PointF CInstAllMaths2::R2L_GetPoint(DWORD id, WORD o) {
  if (!Serves(o, Point)) return Gdiplus::PointF();
  const Gdiplus::PointF p = GetInput(0)->GetPoint(id);
  PrepareCompute();
  return ComputePoint(p);
}

Gdiplus::RectF* CInstAllMaths2::R2L_GetArea(DWORD id, WORD o) {
  if (!Serves(o, Area)) return nullptr;
  if (m_result.Holds(wb::MathsResult::kArea, id)) return &m_result.Area();
  // Setting the id and taking the Area storage before the pull makes Holds true at once, so a pull
  // that comes back here in the same wave gets the stored rectangle instead of recursing.
  m_result.SetTriggerId(id);
  Gdiplus::RectF& area = m_result.Area();
  const Gdiplus::RectF* pulled = GetInput(0)->GetArea(id);
  // A missing area is computed as (0, 0, 0, 0), so an operation that adds 1 still answers (1, 1,
  // 1, 1), not null.
  const Gdiplus::RectF a = pulled ? *pulled : Gdiplus::RectF();
  PrepareCompute();
  area = ComputeArea(a);
  return &area;
}

namespace {

// The list pull of a one-operand base: the input's list copied (empty when none arrives), then
// the element operation over it into the cache's storage of the kind.
template <typename List, typename Pull, typename Storage, typename Element>
List* MapList(wb::MathsResult& result, wb::MathsResult::Kind kind, DWORD id, Pull pull, Storage storage,
              CInstAllMaths2& owner, Element element) {
  // The storage comes as a callable because merely calling it switches the cache to this kind and
  // frees a value of another kind.
  if (result.Holds(kind, id)) return &storage();
  result.SetTriggerId(id);
  const List* pulled = pull();
  // The copy keeps the source intact while PrepareCompute runs and the output is cleared. Without
  // an input list the result is an empty list, not null.
  const List source = pulled ? *pulled : List();
  owner.PrepareCompute();
  List& out = storage();
  out.clear();
  out.reserve(source.size());
  for (const auto& x : source) out.push_back(element(x));
  return &out;
}

}  // namespace

wb::FloatArray* CInstAllMaths2::R2L_GetFloatArray(DWORD id, WORD o) {
  if (!Serves(o, FloatArray)) return nullptr;
  return MapList<wb::FloatArray>(
      m_result, wb::MathsResult::kFloats, id, [&] { return GetInput(0)->GetFloatArray(id); },
      [&]() -> wb::FloatArray& { return m_result.Floats(); }, *this, [&](float x) { return ComputeFloat(x); });
}

wb::IntArray* CInstAllMaths2::R2L_GetIntArray(DWORD id, WORD o) {
  if (!Serves(o, IntArray)) return nullptr;
  return MapList<wb::IntArray>(
      m_result, wb::MathsResult::kInts, id, [&] { return GetInput(0)->GetIntArray(id); },
      [&]() -> wb::IntArray& { return m_result.Ints(); }, *this, [&](int x) { return ComputeInt(x); });
}

wb::PointArray* CInstAllMaths2::R2L_GetPointArray(DWORD id, WORD o) {
  if (!Serves(o, PointArray)) return nullptr;
  return MapList<wb::PointArray>(
      m_result, wb::MathsResult::kPoints, id, [&] { return GetInput(0)->GetPointArray(id); },
      [&]() -> wb::PointArray& { return m_result.Points(); }, *this,
      [&](const Gdiplus::PointF& p) { return ComputePoint(p); });
}

wb::StringArray* CInstAllMaths2::R2L_GetStringArray(DWORD id, WORD o) {
  if (!Serves(o, StringArray)) return nullptr;
  return MapList<wb::StringArray>(
      m_result, wb::MathsResult::kStrings, id, [&] { return GetInput(0)->GetStringArray(id); },
      [&]() -> wb::StringArray& { return m_result.Strings(); }, *this,
      [&](const CString& s) { return ComputeString(s); });
}

namespace wb {

void LoadTypesSince(CInstAllBase& component, CArchive& ar, int fileVersion, int firstVersion) {
  // The qualified call bypasses virtual dispatch. A component whose LoadData override delegates
  // here would otherwise call itself without end.
  if (fileVersion >= firstVersion) component.CInstAllBase::LoadData(ar, fileVersion);
  else component.ResolveTypes(false, -1);
}

}  // namespace wb
