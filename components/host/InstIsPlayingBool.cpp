// The is-playing component: the engine's play state on three outputs.
#include "components/host/InstIsPlayingBool.h"

#include "engine/AudioRoad.h"
#include "engine/PlayStateNotifier.h"
#include "model/Connector.h"
#include "platform/Time.h"

CInstIsPlayingBool::CInstIsPlayingBool(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstTicker10(typeId, parent, position) {
  // Without a synth there is no notifier to join, so m_inNotifier stays false and the destructor
  // has nothing to undo.
  if (m_synth) {
    AudioRoadOf(*m_synth).GetPlayStateNotifier().Add(this);
    m_inNotifier = true;
  }
}

CInstIsPlayingBool::~CInstIsPlayingBool() {
  if (m_synth && m_inNotifier) AudioRoadOf(*m_synth).GetPlayStateNotifier().Remove(this);
}

void CInstIsPlayingBool::Unregister(CInst* component) {
  CInstTicker10::Unregister(component);
  if (m_synth && m_inNotifier) AudioRoadOf(*m_synth).GetPlayStateNotifier().Remove(this);
  // Cleared so that the destructor, or a second Unregister, does not remove the component again.
  m_inNotifier = false;
}

void CInstIsPlayingBool::Register(CInst* component) {
  CInstTicker10::Register(component);
  // The constructor has already joined, so a Register that follows it directly must not add a
  // second entry.
  if (m_synth && !m_inNotifier) {
    AudioRoadOf(*m_synth).GetPlayStateNotifier().Add(this);
    m_inNotifier = true;
  }
}

bool CInstIsPlayingBool::R2L_GetBoolean(DWORD, WORD) {
  return m_synth && AudioRoadOf(*m_synth).GetPlayStateNotifier().IsPlaying();
}

void CInstIsPlayingBool::Tick() {
  if (!m_synth || !m_changed) return;
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(NewTriggerId());
  m_changed = false;
  // The quiet time starts at the tick that reports the stop. With m_stopTick at 5000, a reset at
  // 5100 gives 100 and is swallowed, while one at 5101 gives 101 and fires output 2.
  if (!AudioRoadOf(*m_synth).GetPlayStateNotifier().IsPlaying()) m_stopTick = GetTickCount();
}

// Unsigned tick arithmetic: the wait holds across the 49-day wrap of the tick count.
void CInstIsPlayingBool::OnSoundReset() {
  if (!m_synth) return;
  if (GetTickCount() - m_stopTick <= kResetQuietMs) return;
  if (CConnectorOut* output = GetOutput(2)) output->SendTrigger(NewTriggerId());
}
