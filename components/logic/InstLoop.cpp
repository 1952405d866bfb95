// The counted loop and the if-then-else lookup.
#include "components/logic/InstLoop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "catalogue/ConnectorTypes.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "platform/Time.h"

using namespace ConnectorTypes;

namespace {
// The types the counter may take; Template stands for undecided.
bool Allowed(int type) { return type == Float || type == Int || type == Template; }
bool LoopLinked(CInst* component, int index) {
  CConnectorIn* input = component->GetInput(index);
  return input && input->HasLinks();
}
// A number input's value in the loop's number type.
template <typename T>
T LoopNumber(CConnectorIn* input, DWORD triggerId) {
  if constexpr (std::is_same_v<T, int>) return input->GetInt(triggerId);
  else return input->GetFloat(triggerId);
}
// The loop's time limits, in ms.
constexpr std::uint64_t kShortLimitMs = 5000;
constexpr std::uint64_t kLongLimitMs = 300000;
}  // namespace

bool CInstLoop::IntMode() const { return m_type == Int; }

// Decides only while the type is Template: inputs 0, 1 and 2 are asked in that order, then what
// output 0 is linked to, and the first Float or Int wins. With input 0 undecided and an Int source
// at input 1, all four number pins become Int. A type once decided stays, whatever is linked
// later, until it is set by hand.
void CInstLoop::ResolveType() {
  if (m_type == Template) {
    for (int i = 0; i <= 2 && m_type == Template; ++i) {
      CConnectorIn* input = GetInput(i);
      const int t = input ? input->GetFirstLinkSourceType() : Template;
      if (t != Template && t != 0 && Allowed(t)) m_type = t;
    }
    if (m_type == Template) {
      if (CConnectorOut* output = GetOutput(0)) {
        const int t = output->L2R_GetInputType(NewTriggerId());
        if (t != Template && t != 0 && Allowed(t)) m_type = t;
      }
    }
  }
  for (int i = 0; i <= 2; ++i)
    if (CConnectorIn* input = GetInput(i)) input->SetType(m_type);
  if (CConnectorOut* output = GetOutput(0)) output->SetType(m_type);
}

void CInstLoop::AdaptInputTypes(int inputIndex) {
  if (inputIndex >= 0 && inputIndex <= 2) ResolveType();
}

void CInstLoop::AdaptOutputTypes(int outputIndex) {
  if (outputIndex == 0) ResolveType();
}

wb::ConnectorTypeList CInstLoop::GetInputTypes(int i) {
  return i >= 0 && i <= 2 ? wb::ConnectorTypeList{Float, Int, Template} : wb::ConnectorTypeList{};
}

wb::ConnectorTypeList CInstLoop::GetOutputTypes(int i) {
  return i == 0 ? wb::ConnectorTypeList{Float, Int, Template} : wb::ConnectorTypeList{};
}

// Setting Template is allowed and reopens the choice: ResolveType looks at the links again at
// once.
void CInstLoop::SetInputType(int i, int type) {
  if (i < 0 || i > 2 || !Allowed(type)) return;
  m_type = type;
  ResolveType();
}

void CInstLoop::SetOutputType(int i, int type) {
  if (i != 0 || !Allowed(type)) return;
  m_type = type;
  ResolveType();
}

void CInstLoop::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 4) return;
  if (m_running) return;  // a trigger coming back from inside the loop: refused
  m_index = 0;
  auto fire = [&](int output) {
    if (CConnectorOut* out = GetOutput(output)) out->SendTrigger(NewTriggerId());
  };
  CConnectorIn* startIn = GetInput(0);
  CConnectorIn* stepIn = GetInput(1);
  CConnectorIn* endIn = GetInput(2);
  CConnectorIn* shortIn = GetInput(3);
  // The limit and the numbers are read once before the first step, so changes made by the loop's
  // own body do not alter the running loop.
  const bool shortLimit = shortIn && shortIn->GetBoolean(triggerId);
  const std::uint64_t limit = wb::MonotonicMilliseconds() + (shortLimit ? kShortLimitMs : kLongLimitMs);
  // Both modes run the same loop on their own number type.
  auto run = [&](auto start, auto step, auto end, auto set) {
    // A loop with nothing to do leaves here without firing output 3. Start 0, step 1, end 3 runs
    // with 0, 1 and 2; start 5 with end 5 runs nothing. The step must not be 0, which runAs sees
    // to.
    if (step > 0 ? start >= end : start <= end) return;
    m_running = true;
    bool first = true;
    // The end is exclusive in both directions: start 3, step -1, end 0 runs with 3, 2 and 1.
    for (auto value = start; step > 0 ? value < end : value > end; value += step) {
      set(value);
      m_index = first ? 0 : m_index + 1;
      first = false;
      fire(2);
      // Tested after the firing, so a loop that starts makes at least one step, and a slow step is
      // not cut short. Output 3 fires after a timeout too.
      if (wb::MonotonicMilliseconds() >= limit) break;
    }
    // Cleared before output 3 fires, so a link from there back to input 4 can start a new run.
    m_running = false;
    fire(3);
  };
  // The mode's numbers (T) read from the inputs; a linked step of 0 runs nothing. Wide is the
  // type the loop counts in.
  auto runAs = [&](auto zero, auto& kept, auto wide) {
    using T = decltype(zero);
    // Output 0 answers 0 after a trigger that runs no step; otherwise it keeps the last value the
    // loop ran with, 2 for the run from 0 to 3.
    kept = zero;
    // An unlinked step input counts as 1, whatever value the input would give.
    T step = 1;
    if (LoopLinked(this, 1)) {
      step = LoopNumber<T>(stepIn, triggerId);
      if (step == zero) return;
    }
    const T start = startIn ? LoopNumber<T>(startIn, triggerId) : zero;
    const T end = endIn ? LoopNumber<T>(endIn, triggerId) : zero;
    // Narrowing back to T loses nothing in Int mode, as only values from start up to but not
    // including end are stored.
    run(wide(start), wide(step), wide(end), [&](auto v) { kept = static_cast<T>(v); });
  };
  // In 64 bits: a count toward the largest i32 ends instead of wrapping.
  if (IntMode()) runAs(0, m_int, [](int v) { return static_cast<long long>(v); });
  else runAs(0.0f, m_float, [](float v) { return v; });
}

int CInstLoop::R2L_GetInt(DWORD, WORD outIndex) {
  // The index is an integer in both modes; the counter is answered here only in Int mode, and by
  // R2L_GetFloat otherwise.
  if (outIndex == 1) return m_index;
  if (outIndex == 0 && IntMode()) return m_int;
  return 0;
}

float CInstLoop::R2L_GetFloat(DWORD, WORD outIndex) {
  return outIndex == 0 && !IntMode() ? m_float : 0.0f;
}

void CInstLoop::LoadData(CArchive& ar, int) {
  ar >> m_type >> m_index >> m_float >> m_int;
  // Stored type numbers are mapped to the current ones before the check; one that is still not
  // allowed becomes Template and is decided by the links.
  m_type = MapOldConnectorType(m_type);
  if (!Allowed(m_type)) m_type = Template;
  ResolveType();
}

void CInstLoop::SaveData(CArchive& ar) { ar << m_type << m_index << m_float << m_int; }

// --- CInstIfThenElse ---

CString CInstIfThenElse::R2L_GetString(DWORD triggerId, WORD) {
  // Read first because it is the answer for each way out: a missing list, as well as no entry that
  // holds.
  CConnectorIn* elseIn = GetInput(5);
  const CString otherwise = elseIn ? elseIn->GetString(triggerId) : CString();
  CConnectorIn* ifIn = GetInput(3);
  CConnectorIn* thenIn = GetInput(4);
  wb::StringArray* ifs = ifIn ? ifIn->GetStringArray(triggerId) : nullptr;
  if (!ifs) return otherwise;
  const wb::StringArray ifCopy = *ifs;  // the answering component keeps its list for one wave only
  wb::StringArray* thens = thenIn ? thenIn->GetStringArray(triggerId) : nullptr;
  if (!thens) return otherwise;
  const wb::StringArray thenCopy = *thens;
  CString op = GetInput(2) ? GetInput(2)->GetString(triggerId) : CString();
  CString mode = GetInput(0) ? GetInput(0)->GetString(triggerId) : CString();
  op.MakeLower();
  mode.MakeLower();
  CConnectorIn* valueIn = GetInput(1);
  // Entries without a partner are ignored: with 3 "if" and 2 "then" entries the third "if" is not
  // tried.
  const size_t n = std::min(ifCopy.size(), thenCopy.size());
  // The value stands left of the operator: with "<", value 5 and entries 3, 10 and 20, the second
  // entry is the first to hold. An operator text not listed, the empty one included, means
  // equality.
  auto holds = [&](auto value, auto entry) {
    if (op == "<") return value < entry;
    if (op == "<=") return value <= entry;
    if (op == ">=") return value >= entry;
    if (op == ">") return value > entry;
    return value == entry;
  };
  // An entry that does not begin with a number is read as 0 by strtol, so the value 0 equals "abc"
  // in this mode.
  if (mode == "int") {
    const int value = valueIn ? valueIn->GetInt(triggerId) : 0;
    for (size_t k = 0; k < n; ++k)
      if (holds(static_cast<long>(value), std::strtol(ifCopy[k].GetString(), nullptr, 10))) return thenCopy[k];
  } else if (mode == "float") {
    const float value = valueIn ? valueIn->GetFloat(triggerId) : 0.0f;
    for (size_t k = 0; k < n; ++k)
      if (holds(value, std::strtof(ifCopy[k].GetString(), nullptr))) return thenCopy[k];
  } else {
    // Each mode other than "int" and "float" compares texts by character codes, so "10" is less
    // than "9" here.
    const CString value = valueIn ? valueIn->GetString(triggerId) : CString();
    const std::string v(value.GetString(), static_cast<size_t>(value.GetLength()));
    for (size_t k = 0; k < n; ++k) {
      const std::string e(ifCopy[k].GetString(), static_cast<size_t>(ifCopy[k].GetLength()));
      if (holds(v, e)) return thenCopy[k];
    }
  }
  return otherwise;
}

void CInstIfThenElse::L2R_TriggerId(DWORD triggerId, WORD) {
  // Nothing is looked up on a trigger; the lookup runs when the output's text is asked for.
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
}
