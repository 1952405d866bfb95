// The redraw control components.
#include "components/gui/RedrawControl.h"

#include <algorithm>

#include "engine/EnginePhases.h"
#include "engine/RedrawQueue.h"
#include "platform/Mutex.h"

namespace {

// The engine's window lock for one scope (nothing without an engine).
class WindowLock {
 public:
  explicit WindowLock(CSynth* synth) : m_lock(synth ? &RedrawsOf(*synth).GetPaintLock() : nullptr, synth != nullptr) {}

 private:
  CSingleLock m_lock;
};

}  // namespace

// --- whole view ---

void CInstDrawInvalidate::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (KeepImmediate(triggerId, inIndex)) return;
  if (inIndex == 1) {
    if (m_immediate)
      DoRedraw();
    else
      RequestRedraw();
  }
}

// The lock is held while the request climbs the chain, so a redraw triggered on another thread
// cannot run in the middle of a paint.
void CInstDrawInvalidate::DoRedraw() {
  WindowLock lock(GetSynth());
  if (CConnectorIn* above = Above()) above->R2L_Redraw(NewTriggerId());
}

// --- an area ---

void CInstDrawInvalidateArea::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (KeepImmediate(triggerId, inIndex) || inIndex != 2) return;
  if (m_immediate) {
    DoRedraw();
    return;
  }
  // A trigger that finds a request pending returns before it touches m_stored, so the area kept
  // for the tick stays that of the earlier request.
  if (IsPending()) return;
  if (IsDeferred()) {
    CConnectorIn* areaIn = GetInput(1);
    // The area is pulled before the lock is taken; the lock covers just the two members that
    // DoRedraw reads at the tick.
    if (const Gdiplus::RectF* area = areaIn ? areaIn->GetArea(triggerId) : nullptr) {
      WindowLock lock(GetSynth());
      m_stored = *area;
      m_storedMark = true;
    }
  }
  RequestRedraw();
}

void CInstDrawInvalidateArea::DoRedraw() {
  WindowLock lock(GetSynth());
  const DWORD u = NewTriggerId();
  CConnectorIn* areaIn = GetInput(1);
  if (const Gdiplus::RectF* area = areaIn ? areaIn->GetArea(u) : nullptr) {
    if (m_storedMark) {
      // The union covers both where the area was at the request and where it is now, so a moved
      // shape is erased as well as drawn. Stored (10, 10, 20, 20) and current (25, 5, 10, 10) give
      // (10, 5, 25, 25).
      const float left = std::min(m_stored.X, area->X), top = std::min(m_stored.Y, area->Y);
      const float right = std::max(m_stored.X + m_stored.Width, area->X + area->Width);
      const float bottom = std::max(m_stored.Y + m_stored.Height, area->Y + area->Height);
      m_stored = Gdiplus::RectF(left, top, right - left, bottom - top);
    } else {
      m_stored = *area;
    }
  }
  m_storedMark = false;
  // The chain above gets a copy through a non-const pointer, so whatever it does to the rectangle
  // leaves m_stored as it is.
  Gdiplus::RectF up = m_stored;
  if (CConnectorIn* above = Above()) above->R2L_RedrawArea(u, &up);
}

// --- the limiter ---

void CInstRedrawLimiter::Fire() {
  WindowLock lock(GetSynth());
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
}

void CInstRedrawLimiter::L2R_TriggerId(DWORD, WORD) {
  CSynth* synth = GetSynth();
  if (synth && PhasesOf(*synth).IsProgramSwitch()) {
    Fire();
    return;
  }
  if (CInstDrawRedraw::IsDeferred()) m_blocked = true;
  if (!synth) {
    m_blocked = false;
    return;
  }
  if (!m_blocked) {
    Fire();
    m_held = false;
  } else {
    m_held = true;
  }
  // This closes the gate until Tick opens it. Triggers at 0, 3 and 6 ms with a tick at 10 ms fire
  // twice: at 0, and once at 10 for the other two.
  m_blocked = RedrawsOf(*synth).GetRedrawSuspendCount() == 0;
}

void CInstRedrawLimiter::Tick() {
  if (!m_blocked) return;
  CSynth* synth = GetSynth();
  // The exchange takes the held trigger in one step, so it fires at most once. If redraws are
  // suspended at that moment, it is dropped.
  if (synth && m_held.exchange(false) && RedrawsOf(*synth).GetRedrawSuspendCount() == 0) Fire();
  m_held = false;
  m_blocked = false;
}

bool CInstRedrawsSuspended::R2L_GetBoolean(DWORD, WORD) {
  CSynth* synth = GetSynth();
  return synth && RedrawsOf(*synth).GetRedrawSuspendCount() > 0;
}
