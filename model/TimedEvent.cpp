// Timed events: construction numbers and the delivery of each kind.
#include "model/TimedEvent.h"

#include <atomic>

#include "model/Connector.h"
#include "model/Inst.h"
#include "engine/Synth.h"

namespace {
std::atomic<int> g_nextSequence{0};
constexpr int kValueConnectorType = 51;
}  // namespace

CTimedEventBase::CTimedEventBase(CInst* target, double time)
    : m_sequence(g_nextSequence.fetch_add(1, std::memory_order_relaxed)), m_time(time), m_target(target) {}

CInst* CTimedEventBase::GetComponent() const { return m_output ? m_output->GetOwner() : GetTarget(); }

void CTimedEventBase::Fire() {
  if (m_output)
    m_output->SendEvent(this);
  else if (m_target)
    m_target->T_Event(this, static_cast<WORD>(m_index));
}

void CTimedEventValue::Fire() {
  if (!m_output) {
    CTimedEventBase::Fire();
    // LATER(ruby): with a key, CInstRubyEdit::ClearPendingOutput(m_key) on the target.
    return;
  }
  if (m_output->GetType() == kValueConnectorType) {
    // LATER(ruby): from a Ruby component (TypeIds::RubyEdit), post CRubyThreadEventSetOutValue with
    // (value, output index, key) before sending.
    CTimedEventBase::Fire();
    return;
  }
  // Any other output sends on the UI thread: the value goes on as a trigger event there.
  CInst* owner = m_output->GetOwner();
  CSynth* engine = owner ? owner->GetSynth() : nullptr;
  if (!engine) return;
  auto* trigger = new CTimedEventTrigger;
  trigger->m_time = m_time;
  trigger->m_output = m_output;
  trigger->m_value = m_value;
  trigger->m_key = m_key;
  trigger->m_scriptOwned = true;
  engine->QueueUiEvent(trigger);
}

void CTimedEventTrigger::Fire() {
  if (!m_output) {
    CTimedEventBase::Fire();
    return;
  }
  CInst* owner = m_output->GetOwner();
  // LATER(ruby): post CRubyThreadEventSetOutValue for the owner with (value, the output's
  // index, key) when the owner is a Ruby component (TypeIds::RubyEdit).
  m_output->SendTrigger(owner ? owner->NewTriggerId() : 0);
}

// LATER(ruby): CInstRubyEdit::RefreshEditor(false) on the target.
void CTimedEventRefreshRubyEditor::Fire() {}
// LATER(ruby): CInstRubyEdit::ShowMessageBox on the owner.
void CTimedEventMessageBox::Fire() {}
// LATER(x11): the cursor display count of the window layer.
void CTimedEventShowCursor::Fire() {}
// LATER(ruby): CInstRubyEdit::ShowDropList on the owner.
void CTimedEventCreateDropList::Fire() {}
// LATER(ruby): CInstRubyEdit::ShowEdit on the owner.
void CTimedEventCreateEdit::Fire() {}
// LATER(fonts): the font value's class; the event owns it.
CTimedEventCreateEdit::~CTimedEventCreateEdit() = default;
// LATER(ruby): post CRubyThreadEventRunScheduledMethod for the target.
void CTimedEventScheduleMethod::Fire() {}
// LATER(gui): the front panel (CInstModuleGui) found through the view input.
void CTimedEventSetViewSize::Fire() {}
void CTimedEventSetShowInParent::Fire() {}
