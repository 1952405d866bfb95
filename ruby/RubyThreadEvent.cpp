// Ruby thread events: sequence numbers and the work of the fixed kinds.
#include "ruby/RubyThreadEvent.h"

#include <atomic>

#include "ruby/RubyPlaybackClasses.h"
#include "ruby/RubyScriptOwner.h"
#include "ruby/RubyApi.h"

namespace {
// Only distinct, rising numbers are needed and no other memory is published through the counter,
// so relaxed ordering is enough.
std::atomic<int> g_rubyThreadEventNextSequence{0};
}  // namespace

CRubyThreadEvent::CRubyThreadEvent(IRubyScriptOwner* owner)
    : m_sequence(g_rubyThreadEventNextSequence.fetch_add(1, std::memory_order_relaxed)), m_owner(owner) {}

CRubyThreadEventSetOutValue::CRubyThreadEventSetOutValue(IRubyScriptOwner* owner)
    : CRubyThreadEvent(owner), m_value(Qfalse) {}

void CRubyThreadEventSetOutValue::Execute() {
  if (!m_owner) return;
  RubyValue value = m_takeFromPending ? m_owner->GetPendingOutput(m_key) : m_value;
  m_owner->SetOutputValue(m_outIndex, value);
  // Cleared only after the output is set: until then the pending entry is what keeps the value
  // from the collector.
  m_owner->ClearPendingOutput(m_key);
}

void CRubyThreadEventCreateGlobalValue::Execute() {
  if (!m_slot) return;
  switch (m_kind) {
    case 0:
      *m_slot = rb_float_new(0.0);
      break;
    case 1:
      *m_slot = rb_ary_new();
      break;
    case 2:
      *m_slot = wb::NewRubyFrame();
      break;
    default:
      // An unknown kind leaves the slot as it was and skips the registration below, so there is
      // nothing to release.
      return;
  }
  // The slot's address is registered, not its present value, so later values put in the slot are
  // kept too. The slot's memory must stay valid until CRubyThreadEventFreeGlobalValue has run.
  rb_gc_register_address(m_slot);
}

void CRubyThreadEventFreeGlobalValue::Execute() {
  if (m_slot) rb_gc_unregister_address(m_slot);
}

void CRubyThreadEventRunDraw::Execute() {
  if (m_owner) m_owner->Draw(m_viewInput, m_label);
}

CRubyThreadEventRunScheduledMethod::CRubyThreadEventRunScheduledMethod(IRubyScriptOwner* owner)
    : CRubyThreadEvent(owner), m_arguments(Qfalse) {}

void CRubyThreadEventRunScheduledMethod::Execute() {
  if (!m_owner) return;
  m_owner->RunScheduledMethod(m_method, m_arguments);
  if (m_key >= 0) m_owner->ClearPendingOutput(m_key);
}
