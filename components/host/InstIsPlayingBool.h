// CInstIsPlayingBool (TypeIds::IsPlayingBool): whether the host plays. Output 0 (Boolean) answers the
// engine's play-state flag; a change reaches output 1 (Value) sample-accurately through the event
// queue, and output 0 sends a trigger on the next 10 ms tick so that readers pull the new state.
// All Sound Off fires output 2 (Trigger), except within 100 ms of the host stopping (the stop
// itself sends one).
#pragma once

#include "components/logic/InstTicker10.h"
#include "engine/PlayStateNotifier.h"

class CInstIsPlayingBool : public CInstTicker10, public IPlayStateListener {
 public:
  CInstIsPlayingBool(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstIsPlayingBool() override;

  void Unregister(CInst* component) override;
  void Register(CInst* component) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  // On the UI thread: after a change, output 0 sends; a stop remembers its tick count.
  void Tick() override;

  // --- IPlayStateListener ---
  CInst* GetComponent() override { return this; }
  void MarkChanged() override { m_changed = true; }
  void OnSoundReset() override;

  // The time to wait after a stop before All Sound Off fires output 2, in milliseconds.
  static constexpr DWORD kResetQuietMs = 100;

 private:
  bool m_changed = false;
  DWORD m_stopTick = 0;
  bool m_inNotifier = false;
};
