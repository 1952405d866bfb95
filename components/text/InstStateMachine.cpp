// The state machine and its definition grammar.
#include "components/text/InstStateMachine.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/Connector.h"

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One scan of a definition: the grammar's tokens with the white space before each skipped.
class DefinitionScan {
 public:
  explicit DefinitionScan(std::string_view text) : m_text(text) {}

  wb::StateMachineDefinition Run() {
    size_t pos = Skip(0);
    // Every item ends in a ";", so each round moves on.
    while (StateDeclaration(pos) || Transition(pos)) {
    }
    m_result.valid = pos == m_text.size();
    return std::move(m_result);
  }

 private:
  size_t Skip(size_t pos) const {
    while (pos < m_text.size() && IsSpace(m_text[pos])) ++pos;
    return pos;
  }
  bool Char(size_t& pos, char c) const {
    const size_t p = Skip(pos);
    if (p >= m_text.size() || m_text[p] != c) return false;
    pos = p + 1;
    return true;
  }
  bool Arrow(size_t& pos) const {
    const size_t p = Skip(pos);
    if (m_text.substr(p, 2) != "->") return false;
    pos = p + 2;
    return true;
  }
  // A signed 32-bit integer; its value as atoi reads the matched text.
  bool Number(size_t& pos, int& value) const {
    size_t p = Skip(pos);
    const size_t start = p;
    bool negative = false;
    if (p < m_text.size() && (m_text[p] == '+' || m_text[p] == '-')) negative = m_text[p++] == '-';
    if (p >= m_text.size() || !IsDigit(m_text[p])) return false;
    std::int64_t v = 0;
    for (; p < m_text.size() && IsDigit(m_text[p]); ++p) {
      v = v * 10 + (m_text[p] - '0');
      if (v > (negative ? 2147483648LL : 2147483647LL)) return false;
    }
    value = std::atoi(std::string(m_text.substr(start, p - start)).c_str());
    pos = p;
    return true;
  }
  bool StateDeclaration(size_t& pos) {
    size_t p = pos;
    if (!Char(p, 's') || !Number(p, m_pendingState)) return false;
    if (!Char(p, ';')) return false;
    m_result.states.emplace_back(m_pendingState);
    m_filling = static_cast<int>(m_result.states.size()) - 1;
    pos = p;
    return true;
  }
  bool Transition(size_t& pos) {
    size_t p = pos;
    if (!Number(p, m_pendingEvent) || !Arrow(p) || !Number(p, m_pendingTarget) || !Char(p, ';')) return false;
    if (m_filling >= 0) m_result.states[static_cast<size_t>(m_filling)].AddTransition(m_pendingEvent, m_pendingTarget);
    pos = p;
    return true;
  }

  std::string_view m_text;
  wb::StateMachineDefinition m_result;
  int m_filling = -1;
  int m_pendingState = 0;
  int m_pendingEvent = 0;
  int m_pendingTarget = 0;
};

}  // namespace

namespace wb {
StateMachineDefinition ParseStateMachine(const CString& text) {
  std::string_view view = text.view();
  const size_t nul = view.find('\0');
  if (nul != std::string_view::npos) view = view.substr(0, nul);
  return DefinitionScan(view).Run();
}
}  // namespace wb

CInstStateMachine::CInstStateMachine(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  m_states.emplace_back(0);
  m_states.back().AddTransition(1, 2);
  m_states.emplace_back(2);
  m_states.back().AddTransition(1, 0);
  m_current = 0;
  QueueForAfterLoad();
}

void CInstStateMachine::AfterLoad() {
  const DWORD id = NewTriggerId();
  CConnectorIn* in = GetInput(1);
  Load(in ? in->GetString(id) : CString());
}

void CInstStateMachine::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  switch (inIndex) {
    case 0: Event(triggerId); break;
    case 1: {
      CConnectorIn* in = GetInput(1);
      Load(in ? in->GetString(triggerId) : CString());
      break;
    }
    case 2: Reset(triggerId); break;
    default: break;
  }
}

void CInstStateMachine::Load(const CString& text) {
  wb::StateMachineDefinition definition = wb::ParseStateMachine(text);
  m_states = std::move(definition.states);
  m_valid = definition.valid;
  m_current = m_states.empty() ? -1 : 0;
  if (CConnectorOut* out = GetOutput(1)) out->SendTrigger(NewTriggerId());
}

void CInstStateMachine::Event(DWORD triggerId) {
  CConnectorIn* in = GetInput(0);
  const int event = in ? in->GetInt(triggerId) : 0;
  if (m_current < 0 || m_current >= static_cast<int>(m_states.size())) return;
  const CSMachState& current = m_states[static_cast<size_t>(m_current)];
  const CSMachTransition* taken = nullptr;
  for (const CSMachTransition& t : current.m_transitions)
    if (t.m_event == event) {
      taken = &t;
      break;
    }
  if (!taken) return;
  m_stateNumber = taken->m_target;
  for (int i = static_cast<int>(m_states.size()) - 1; i >= 0; --i)
    if (m_states[static_cast<size_t>(i)].m_number == m_stateNumber) {
      m_current = i;
      break;
    }
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}

void CInstStateMachine::Reset(DWORD triggerId) {
  m_current = m_states.empty() ? -1 : 0;
  if (m_current >= 0) m_stateNumber = m_states[0].m_number;
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}
