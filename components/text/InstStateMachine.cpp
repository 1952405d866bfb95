// The state machine and its definition grammar (Boost.Spirit classic).
#include "components/text/InstStateMachine.h"

#include <boost/spirit/include/classic_assign_actor.hpp>
#include <boost/spirit/include/classic_core.hpp>

#include <string_view>

#include "components/text/PhraseSkip.h"
#include "model/Connector.h"

namespace sp = BOOST_SPIRIT_CLASSIC_NS;

namespace {

// One parse of a definition: what its actions have read so far.
struct DefinitionContext {
  wb::StateMachineDefinition result;
  int filling = -1;  // index of the state being filled, -1 for none
  // The pending numbers are overwritten as each integer is read, and used only once the item's ";"
  // has matched.
  int pendingState = 0;
  int pendingEvent = 0;
  int pendingTarget = 0;
};

using DefinitionScanner = sp::scanner<const char*, sp::scanner_policies<wb::grammar::PhraseSkip>>;

}  // namespace

// The definition grammar: items, each a state declaration ("s", a number, ";") or else a
// transition (a number, "->", a number, ";"), the numbers signed 32-bit integers. Its actions
// fill the context's states in text order; a transition before any declaration is dropped.
struct CInstStateMachine::calculator : sp::grammar<CInstStateMachine::calculator> {
  explicit calculator(DefinitionContext& context) : context(context) {}

  template <typename ScannerT>
  struct definition {
    explicit definition(const calculator& self) {
      // The lambdas below outlive this constructor inside the rules; they refer to the caller's
      // context, which must live through the parse.
      DefinitionContext& c = self.context;
      // Appends a state even when its number was declared before, and directs the transitions that
      // follow to it.
      const auto declare = [&c](const char*, const char*) {
        c.result.states.emplace_back(c.pendingState);
        c.filling = static_cast<int>(c.result.states.size()) - 1;
      };
      const auto transit = [&c](const char*, const char*) {
        if (c.filling >= 0) c.result.states[static_cast<size_t>(c.filling)].AddTransition(c.pendingEvent, c.pendingTarget);
      };
      // The action hangs on the whole sequence, so an item that breaks off before its ";" adds
      // nothing.
      state = (sp::ch_p('s') >> sp::int_p[sp::assign_a(c.pendingState)] >> sp::ch_p(';'))[declare];
      transition = (sp::int_p[sp::assign_a(c.pendingEvent)] >> sp::str_p("->") >> sp::int_p[sp::assign_a(c.pendingTarget)] >>
                    sp::ch_p(';'))[transit];
      // Every item ends in a ";", so each round of the repetition moves on.
      items = *(state | transition);
    }
    const sp::rule<ScannerT>& start() const { return items; }

    sp::rule<ScannerT> state, transition, items;
  };

  DefinitionContext& context;
};

namespace wb {
// Example: "s0;1->2;s2;1->0;" gives state 0 with event 1 leading to 2, and state 2 with event 1
// leading to 0. The text counts only up to its first NUL.
StateMachineDefinition ParseStateMachine(const CString& text) {
  std::string_view view = text.view();
  const size_t nul = view.find('\0');
  if (nul != std::string_view::npos) view = view.substr(0, nul);
  DefinitionContext context;
  const char* first = view.data();
  const char* const last = view.data() + view.size();
  // The scanner keeps a reference to `first` and advances it, which is how the end position can be
  // checked after the parse.
  const DefinitionScanner scan(first, last);
  scan.skip(scan);
  const bool matched = CInstStateMachine::calculator(context).parse(scan);
  // The repetition also succeeds on no items or on a leading part of the text, so validity needs
  // the scan to have reached the end. States read before the stopping point stay in the result
  // either way.
  context.result.valid = matched && scan.first == last;
  return std::move(context.result);
}
}  // namespace wb

// Starts with a small machine in which event 1 switches between states 0 and 2; AfterLoad replaces
// it with the definition at input 1.
CInstStateMachine::CInstStateMachine(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  m_states.emplace_back(0);
  m_states.back().AddTransition(1, 2);
  m_states.emplace_back(2);
  m_states.back().AddTransition(1, 0);
  m_current = 0;
  QueueForAfterLoad();
}

// No incoming trigger exists here, so the pull of the text gets an id of its own.
void CInstStateMachine::AfterLoad() {
  const DWORD id = NewTriggerId();
  CConnectorIn* in = GetInput(1);
  LoadMachine(in ? in->GetString(id) : CString());
}

void CInstStateMachine::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  switch (inIndex) {
    case 0: Event(triggerId); break;
    case 1: {
      CConnectorIn* in = GetInput(1);
      LoadMachine(in ? in->GetString(triggerId) : CString());
      break;
    }
    case 2: Reset(triggerId); break;
    default: break;
  }
}

void CInstStateMachine::LoadMachine(const CString& text) {
  wb::StateMachineDefinition definition = wb::ParseStateMachine(text);
  // The states are replaced even when the definition is not valid; m_valid tells the two cases
  // apart.
  m_states = std::move(definition.states);
  m_valid = definition.valid;
  // m_current is an index into m_states, not a state number, and -1 means there is no state.
  m_current = m_states.empty() ? -1 : 0;
  if (CConnectorOut* out = GetOutput(1)) out->SendTrigger(NewTriggerId());
}

void CInstStateMachine::Event(DWORD triggerId) {
  CConnectorIn* in = GetInput(0);
  const int event = in ? in->GetInt(triggerId) : 0;
  // Without a current state the event is dropped and output 0 stays silent.
  if (m_current < 0 || m_current >= static_cast<int>(m_states.size())) return;
  const CSMachState& current = m_states[static_cast<size_t>(m_current)];
  const CSMachTransition* taken = nullptr;
  // Transitions are tried in stored order and the first with this event wins. An event without one
  // changes nothing and fires nothing.
  for (const CSMachTransition& t : current.m_transitions)
    if (t.m_event == event) {
      taken = &t;
      break;
    }
  if (!taken) return;
  m_stateNumber = taken->m_target;
  // Searched from the end, so of several states with the same number the last declared is entered:
  // with number 2 at indexes 1 and 3, index 3. If no state has the number, m_current stays where
  // it was.
  for (int i = static_cast<int>(m_states.size()) - 1; i >= 0; --i)
    if (m_states[static_cast<size_t>(i)].m_number == m_stateNumber) {
      m_current = i;
      break;
    }
  // Sent after the state has changed, so receivers that pull see the new one; a transition back to
  // the same state fires too.
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}

// Returns to the first declared state, whatever its number. With no states the number is left
// alone, but output 0 still fires.
void CInstStateMachine::Reset(DWORD triggerId) {
  m_current = m_states.empty() ? -1 : 0;
  if (m_current >= 0) m_stateNumber = m_states[0].m_number;
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}
