// The view loops.
#include "components/gui/ViewLoop.h"

#include <chrono>
#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "platform/Archive.h"

using namespace ConnectorTypes;

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock does not jump when the system time is set, so the limit measures real elapsed
// time.
Clock::time_point LimitFromNow(bool shortLimit, int longSeconds) {
  return Clock::now() + std::chrono::seconds(shortLimit ? 5 : longSeconds);
}

// The type at the far end of an input's first link (0 without one).
int LinkedSourceType(CInst* component, int input) {
  CConnectorIn* in = component->GetInput(input);
  return in && in->HasLinks() ? in->GetFirstLinkSourceType() : 0;
}

// What output 1's links want (0 when none says).
int WantedByLinks(CInst* component) {
  CConnectorOut* out = component->GetOutput(1);
  const int wanted = out ? out->L2R_GetInputType(component->NewTriggerId()) : 0;
  // Template says nothing about the wanted type, so it is treated like no answer.
  return wanted == Template ? 0 : wanted;
}

bool ViewLoopAllowed(const wb::ConnectorTypeList& list, int type) {
  for (int t : list)
    if (t == type) return true;
  return false;
}

void SetPinType(CConnectorBase* pin, int type) {
  if (pin) pin->SetType(type);
}

void ViewLoopFire(CInst* component, int output, DWORD triggerId) {
  if (CConnectorOut* out = component->GetOutput(output)) out->SendTrigger(triggerId);
}

int ArrayOf(int element) {
  switch (element) {
    case String: return StringArray;
    case Float: return FloatArray;
    case Int: return IntArray;
    case Point: return PointArray;
    // An element type that is not settled leaves the array input as Template too.
    default: return Template;
  }
}

int ViewLoopElementOf(int array) {
  switch (array) {
    case StringArray: return String;
    case FloatArray: return Float;
    case IntArray: return Int;
    case PointArray: return Point;
    // 0 marks a type that is not one of the four arrays; UpdateTypes relies on it to refuse such a
    // source.
    default: return 0;
  }
}

}  // namespace

// --- shared ---

void CInstViewLoopBase::LoadData(CArchive& ar, int) {
  int type = Template;
  ar >> type;
  // The saved number is mapped before it is checked, so types stored under older numbering can
  // still match the list.
  type = MapOldConnectorType(type);
  // The value goes before the type is replaced, because the two must always agree; see
  // R2L_GetFloat of the array loop.
  DropValue();
  // Output 1 carries the value type itself, so its list decides what is valid. Anything else
  // becomes Template, and UpdateTypes then tries to settle it from the links.
  m_type = ViewLoopAllowed(GetOutputTypes(1), type) ? type : Template;
  UpdateTypes();
}

void CInstViewLoopBase::SaveData(CArchive& ar) { ar << m_type; }

void CInstViewLoopBase::SetValueType(int type) {
  // Setting the same type again keeps the current value.
  if (type != m_type) DropValue();
  m_type = type;
  UpdateTypes();
}

void CInstViewLoopBase::SetInputType(int i, int type) {
  // The input's type need not be the value type: for the array loop, FloatArray on input 1 sets
  // the value type Float.
  if (CanRetypeInput(i) && ViewLoopAllowed(GetInputTypes(i), type)) SetValueType(ValueTypeOfInput(type));
}

void CInstViewLoopBase::SetOutputType(int i, int type) {
  if (CanRetypeOutput(i) && ViewLoopAllowed(GetOutputTypes(i), type)) SetValueType(type);
}

void CInstViewLoopBase::AdaptInputTypes(int inputIndex) {
  if (CanRetypeInput(inputIndex)) UpdateTypes();
}

void CInstViewLoopBase::AdaptOutputTypes(int outputIndex) {
  if (outputIndex == 1) UpdateTypes();
}

// --- counting ---

void CInstViewLoop::L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                                      const Gdiplus::RectF* clip, int flags, WORD) {
  // A pass can cause another draw of this component. Without this guard that draw would restart
  // the loop inside itself and overwrite the index and the counter.
  if (m_looping) return;
  m_index = 0;
  const bool ints = m_type == Int;
  auto value = [&](int input, double unlinked) -> double {
    CConnectorIn* in = GetInput(input);
    // Only the step has a default for a missing link; start and end are read from their inputs
    // even when unlinked.
    if (!in || (input == 2 && !in->HasLinks())) return unlinked;
    return ints ? static_cast<double>(in->GetInt(triggerId)) : static_cast<double>(in->GetFloat(triggerId));
  };
  if (ints) m_int = 0; else m_float = 0.0f;
  const double step = value(2, 1.0);
  // A step of 0 would never reach the end. This return and the one for an empty range leave index
  // and counter at 0, and output 4 does not fire.
  if (step == 0.0) return;
  const double start = value(1, 0.0), end = value(3, 0.0);
  // The end is exclusive and the step's sign gives the direction: 0 to 3 by 1 runs 0, 1, 2, and 3
  // to 0 by -1 runs 3, 2, 1.
  if ((step > 0 && start >= end) || (step < 0 && start <= end)) return;
  const Clock::time_point limit = LimitFromNow(InBool(4, triggerId), 60);
  m_looping = true;
  // The index is raised at the start of each pass, so -1 makes the first pass 0.
  m_index = -1;
  // Ints count in ints, floats in f32 as the counter keeps them.
  int intValue = static_cast<int>(start);
  float floatValue = static_cast<float>(start);
  const int intStep = static_cast<int>(step), intEnd = static_cast<int>(end);
  const float floatStep = static_cast<float>(step), floatEnd = static_cast<float>(end);
  while (ints ? (intStep > 0 ? intValue < intEnd : intValue > intEnd)
              : (floatStep > 0 ? floatValue < floatEnd : floatValue > floatEnd)) {
    // Value and index are in place before output 3 fires, as its receivers may already read them.
    if (ints) m_int = intValue; else m_float = floatValue;
    ++m_index;
    // Output 3 and the draw share one id, so both belong to the same pass, and the next pass gets
    // a new one.
    const DWORD u = NewTriggerId();
    ViewLoopFire(this, 3, u);
    DrawBelow(u, g, offset, scale, clip, flags);
    if (ints) intValue += intStep; else floatValue += floatStep;
    // The time is checked after the pass, so at least one pass is drawn and a pass is not cut off
    // halfway.
    if (Clock::now() >= limit) break;
  }
  // The guard is released before output 4 fires, so a draw caused by that trigger is not dropped.
  // Counter and index keep the values of the last pass.
  m_looping = false;
  ViewLoopFire(this, 4, NewTriggerId());
}

// Reading output 1 as the type it does not carry gives 0, not a converted value; the same holds
// for R2L_GetInt.
float CInstViewLoop::R2L_GetFloat(DWORD, WORD outIndex) { return outIndex == 1 && m_type != Int ? m_float : 0.0f; }

int CInstViewLoop::R2L_GetInt(DWORD, WORD outIndex) {
  if (outIndex == 2) return m_index;
  return outIndex == 1 && m_type == Int ? m_int : 0;
}

wb::ConnectorTypeList CInstViewLoop::GetInputTypes(int i) {
  return i >= 1 && i <= 3 ? wb::ConnectorTypeList{Float, Int, Template} : wb::ConnectorTypeList{};
}

wb::ConnectorTypeList CInstViewLoop::GetOutputTypes(int i) {
  return i == 1 ? wb::ConnectorTypeList{Float, Int, Template} : wb::ConnectorTypeList{};
}

void CInstViewLoop::UpdateTypes() {
  // The first input with a usable source type wins, and the loop ends as soon as the type is
  // settled. Output 1's links are asked only if no input decides.
  for (int i = 1; i <= 3 && m_type == Template; ++i) {
    const int far = LinkedSourceType(this, i);
    if (far != Template && ViewLoopAllowed(GetInputTypes(i), far)) m_type = far;
  }
  if (m_type == Template) {
    const int wanted = WantedByLinks(this);
    if (ViewLoopAllowed(GetOutputTypes(1), wanted)) m_type = wanted;
  }
  // Start, step, end and the counter share one type, so all four pins are set together, also when
  // it is still Template.
  for (int i = 1; i <= 3; ++i) SetPinType(GetInput(i), m_type);
  SetPinType(GetOutput(1), m_type);
}

// --- walking an array ---

template <typename T, typename Array>
void CInstViewArrayLoop::Walk(Array* array, DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                              const Gdiplus::RectF* clip, int flags) {
  // With nothing to walk, the element of an earlier draw is removed, so output 1 reads as empty or
  // zero afterwards.
  if (!array || array->empty()) {
    m_index = 0;
    m_element.reset();
    return;
  }
  // The passes run on a copy, because the triggers and draws inside them may make the source
  // change or rebuild its array.
  const std::vector<T> copy(array->begin(), array->end());
  const bool reverse = InBool(2, triggerId);
  const Clock::time_point limit = LimitFromNow(InBool(3, triggerId), 300);
  const int n = static_cast<int>(copy.size());
  for (int i = 0; i < n; ++i) {
    // The index is the element's place in the array, not the pass number: three elements in
    // reverse give 2, 1, 0.
    m_index = reverse ? n - 1 - i : i;
    m_element = copy[static_cast<size_t>(m_index)];
    const DWORD u = NewTriggerId();
    ViewLoopFire(this, 3, u);
    DrawBelow(u, g, offset, scale, clip, flags);
    if (Clock::now() >= limit) break;
  }
}

void CInstViewArrayLoop::L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                                           const Gdiplus::RectF* clip, int flags, WORD) {
  if (m_looping) return;
  // The guard is set before the input is read, so a draw caused by fetching the array is dropped
  // as well.
  m_looping = true;
  CConnectorIn* in = GetInput(1);
  if (in) {
    switch (m_type) {
      case String: Walk<CString>(in->GetStringArray(triggerId), triggerId, g, offset, scale, clip, flags); break;
      case Float: Walk<float>(in->GetFloatArray(triggerId), triggerId, g, offset, scale, clip, flags); break;
      case Int: Walk<int>(in->GetIntArray(triggerId), triggerId, g, offset, scale, clip, flags); break;
      case Point: Walk<Gdiplus::PointF>(in->GetPointArray(triggerId), triggerId, g, offset, scale, clip, flags); break;
      default: break;
    }
  }
  m_looping = false;
  // Output 4 fires after each walk, even when the array was empty or the type is still Template;
  // the counting loop stays silent when it has no pass.
  ViewLoopFire(this, 4, NewTriggerId());
}

float CInstViewArrayLoop::R2L_GetFloat(DWORD, WORD outIndex) {
  // std::get throws if the variant holds another type. The check of m_type is enough only because
  // the element is dropped whenever a settled type changes.
  return outIndex == 1 && m_type == Float && m_element ? std::get<float>(*m_element) : 0.0f;
}

int CInstViewArrayLoop::R2L_GetInt(DWORD, WORD outIndex) {
  if (outIndex == 2) return m_index;
  return outIndex == 1 && m_type == Int && m_element ? std::get<int>(*m_element) : 0;
}

CString CInstViewArrayLoop::R2L_GetString(DWORD, WORD outIndex) {
  return outIndex == 1 && m_type == String && m_element ? std::get<CString>(*m_element) : CString();
}

Gdiplus::PointF CInstViewArrayLoop::R2L_GetPoint(DWORD, WORD outIndex) {
  return outIndex == 1 && m_type == Point && m_element ? std::get<Gdiplus::PointF>(*m_element) : Gdiplus::PointF();
}

wb::ConnectorTypeList CInstViewArrayLoop::GetInputTypes(int i) {
  return i == 1 ? wb::ConnectorTypeList{FloatArray, IntArray, StringArray, PointArray, Template} : wb::ConnectorTypeList{};
}

wb::ConnectorTypeList CInstViewArrayLoop::GetOutputTypes(int i) {
  return i == 1 ? wb::ConnectorTypeList{Float, Int, String, Point, Template} : wb::ConnectorTypeList{};
}

int CInstViewArrayLoop::ValueTypeOfInput(int type) const { return type == Template ? Template : ViewLoopElementOf(type); }

void CInstViewArrayLoop::UpdateTypes() {
  if (m_type == Template) {
    const int far = LinkedSourceType(this, 1);
    // The source must be on the input's list and have an element type; Template passes the list
    // but has none.
    if (far != Template && ViewLoopAllowed(GetInputTypes(1), far) && ViewLoopElementOf(far)) m_type = ViewLoopElementOf(far);
  }
  if (m_type == Template) {
    const int wanted = WantedByLinks(this);
    if (ViewLoopAllowed(GetOutputTypes(1), wanted)) m_type = wanted;
  }
  // Input and output differ by one level: with the value type Int, input 1 becomes IntArray and
  // output 1 Int.
  SetPinType(GetInput(1), ArrayOf(m_type));
  SetPinType(GetOutput(1), m_type);
}
