// Timed events: construction numbers and the delivery of each kind.
#include "model/TimedEvent.h"

#include <atomic>

#include "engine/EnginePhases.h"
#include "engine/RedrawQueue.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "model/InstModuleGui.h"
#include "model/values/FontInfo.h"
#include "platform/Window.h"

namespace {
// Relaxed order is enough: fetch_add alone makes each number unique, and no other data is
// published through the counter. At equal times the lower number fires first, so of events 4 and 5
// at 1.0 s, 4 goes first.
std::atomic<int> g_nextSequence{0};
constexpr int kValueConnectorType = 51;
}  // namespace

CTimedEventBase::CTimedEventBase(CInst* target, double time)
    : m_sequence(g_nextSequence.fetch_add(1, std::memory_order_relaxed)), m_time(time), m_target(target) {}

CInst* CTimedEventBase::GetComponent() const { return m_output ? m_output->GetOwner() : GetTarget(); }

// The output wins when both are set. m_index counts only for a direct delivery, and the cast keeps
// its low 16 bits.
void CTimedEventBase::Fire() {
  if (m_output)
    m_output->SendEvent(this);
  else if (m_target)
    m_target->T_Event(this, static_cast<WORD>(m_index));
}

namespace {
// The cast gives null for a null component as well as for one without the interface, so callers
// need one check.
wb::IScriptValueOwner* ScriptOwnerOf(CInst* component) { return dynamic_cast<wb::IScriptValueOwner*>(component); }
}  // namespace

void CTimedEventValue::Fire() {
  if (!m_output) {
    CTimedEventBase::Fire();
    // Released only after T_Event has returned, so the value stays alive while the target reads
    // it.
    if (wb::IScriptValueOwner* owner = ScriptOwnerOf(m_target)) owner->ReleasePendingValue(m_key);
    return;
  }
  if (m_output->GetType() == kValueConnectorType) {
    // The script's side takes the value before the event leaves, so whatever the links set off
    // finds the output up to date.
    if (wb::IScriptValueOwner* owner = ScriptOwnerOf(m_output->GetOwner()))
      owner->TakeOutputValue(m_output->GetIndex(), m_value, m_key);
    CTimedEventBase::Fire();
    return;
  }
  // Any other output sends on the UI thread: the value goes on as a trigger event there.
  CInst* owner = m_output->GetOwner();
  CSynth* engine = owner ? owner->GetSynth() : nullptr;
  if (!engine) return;
  // The trigger keeps the time but draws a new number, so among UI events of equal time it queues
  // by this moment. The key is not released here: it travels on, and the trigger's own Fire gives
  // it up through TakeOutputValue.
  auto* trigger = new CTimedEventTrigger;
  trigger->m_time = m_time;
  trigger->m_output = m_output;
  trigger->m_value = m_value;
  trigger->m_key = m_key;
  // Makes DisposeEvent collect the trigger for the Ruby thread instead of deleting it where it
  // fired.
  trigger->m_scriptOwned = true;
  PhasesOf(*engine).QueueUiEvent(trigger);
}

void CTimedEventTrigger::Fire() {
  if (!m_output) {
    CTimedEventBase::Fire();
    return;
  }
  CInst* owner = m_output->GetOwner();
  if (wb::IScriptValueOwner* script = ScriptOwnerOf(owner)) script->TakeOutputValue(m_output->GetIndex(), m_value, m_key);
  m_output->SendTrigger(owner ? owner->NewTriggerId() : 0);
}

void CTimedEventRefreshRubyEditor::Fire() {
  if (wb::IScriptValueOwner* owner = ScriptOwnerOf(m_target)) owner->RefreshEditor();
}
void CTimedEventMessageBox::Fire() {
  if (wb::IScriptValueOwner* owner = ScriptOwnerOf(m_owner)) owner->ShowMessageBox(m_requestId, m_text, m_caption, m_style);
}
// Windows keeps a display count that each call raises or lowers, so two hides need two shows.
void CTimedEventShowCursor::Fire() { ::ShowCursor(m_show != 0 ? TRUE : FALSE); }
void CTimedEventCreateDropList::Fire() {
  if (wb::IScriptValueOwner* owner = ScriptOwnerOf(m_owner)) owner->ShowDropList(*this);
}
void CTimedEventCreateEdit::Fire() {
  if (wb::IScriptValueOwner* owner = ScriptOwnerOf(m_owner)) owner->ShowEdit(*this);
}
// The queue disposes of the event after Fire, so an edit box that stays open cannot rely on this
// pointer.
CTimedEventCreateEdit::~CTimedEventCreateEdit() { delete m_font; }
void CTimedEventScheduleMethod::Fire() {
  if (wb::IScriptValueOwner* owner = ScriptOwnerOf(m_target)) owner->ScheduledMethodDue(m_method, m_key);
}
namespace {

// The front panel behind a view input (its view object), or null.
CInstModuleGui* PanelBehind(CConnectorBase* viewInput, int triggerId) {
  auto* input = dynamic_cast<CConnectorIn*>(viewInput);
  return input ? input->R2L_GetViewObject(static_cast<DWORD>(triggerId)) : nullptr;
}

// After a change of the panel: the view above redraws, and so does the whole schematic view.
void RedrawAround(CInstModuleGui* panel, int triggerId) {
  if (CConnectorIn* above = panel->GetInput(0)) above->R2L_Redraw(static_cast<DWORD>(triggerId));
  if (panel->GetParent() && panel->GetSynth()) RedrawsOf(*panel->GetSynth()).QueueRedraw(nullptr, Gdiplus::RectF());
}

}  // namespace

void CTimedEventSetViewSize::Fire() {
  // The panel is looked up when the event fires, not when it was queued.
  CInstModuleGui* panel = PanelBehind(m_viewInput, m_triggerId);
  if (!panel) return;
  Gdiplus::RectF rect(m_x, m_y, m_width, m_height);
  // Without m_fullRect only the size changes: a panel at (10, 20) asked for (0, 0, 300, 200)
  // becomes (10, 20, 300, 200).
  if (!m_fullRect) {
    const Gdiplus::RectF now = panel->GetViewRect();
    rect.X = now.X;
    rect.Y = now.Y;
  }
  panel->SetViewRect(false, rect);
  RedrawAround(panel, m_triggerId);
}

void CTimedEventSetShowInParent::Fire() {
  CInstModuleGui* panel = PanelBehind(m_viewInput, m_triggerId);
  if (!panel) return;
  panel->SetEnabled(m_show);
  RedrawAround(panel, m_triggerId);
}
