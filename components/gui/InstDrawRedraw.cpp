// CInstDrawRedraw: immediate and deferred redraw requests.
#include "components/gui/InstDrawRedraw.h"

#include "engine/Synth.h"
#include "platform/RunMode.h"

CInstDrawRedraw::CInstDrawRedraw(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CViewPassThrough<CInstTicker10>(typeId, parent, position) {}

void CInstDrawRedraw::RequestRedraw() {
  CSynth* engine = GetSynth();
  if (!engine || engine->Redraws().GetRedrawSuspendCount() != 0) {
    // A suspended engine also cancels a request that was still waiting, so it is not made up for
    // later.
    m_pending = false;
    return;
  }
  if (IsDeferred()) {
    m_pending = true;
    return;
  }
  m_pending = false;
  DoRedraw();
}

bool CInstDrawRedraw::CanRedraw() const {
  CSynth* engine = GetSynth();
  if (!engine || engine->Redraws().GetRedrawSuspendCount() != 0) return false;
  return RunMode() == 0 || RunMode() == 1 || engine->IsEditorOpen();
}

void CInstDrawRedraw::Tick() {
  // Reading and clearing in one atomic step keeps a request raised meanwhile by another thread for
  // the next tick. Several waiting requests become one redraw, and one that CanRedraw refuses is
  // dropped.
  if (!m_pending.exchange(false)) return;
  if (CanRedraw()) DoRedraw();
}
