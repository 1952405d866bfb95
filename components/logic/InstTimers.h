// The components with window timers of their own. CInstCustomTimer (TypeIds::CustomTimer) fires
// its output with a fresh id every input-0 milliseconds between a trigger at input 1 (start) and
// one at input 2 (stop). CInstFloatSlide (TypeIds::FloatSlide) moves its Float output toward the
// target on input 0 by the step on input 2 every input-1 milliseconds, never past the target.
// Both tick on the UI thread under their engine's GUI mutex and stop when the schematic closes,
// when they unregister and when they go. A start or stop that arrives on another thread (the
// audio thread's triggers, host automation, a plug-in's load on the host's thread) is carried
// out on the UI thread, in order, so the timer is only ever touched there.
#pragma once

#include <functional>
#include <memory>

#include "components/generic/InstListening.h"
#include "platform/WindowsTimer.h"

class CInstTimerBase : public wb::CInstListening<IAboutToCloseListener>, public IWindowsTimer {
 public:
  using CInstListening::CInstListening;
  ~CInstTimerBase() override;
  void Unregister(CInst* component) override;
  void OnAboutToClose() override { Stop(); }
  bool IsBusy() override { return false; }
  // Under the GUI mutex: the kind's Tick; a tick without a timer shows an error instead.
  void OnTimer() override;
  // On the UI thread.
  bool IsRunning() const { return m_timer != nullptr; }

 protected:
  virtual void Tick() = 0;
  void Start(int periodMs);
  void Stop();
  // Runs `change` on the thread that runs the timers: now when that is this thread (or no loop
  // runs), else posted there; dropped when the component has gone meanwhile.
  void OnTimerThread(std::function<void()> change);
  // The changes themselves, on that thread.
  void StartHere(int periodMs);
  void StopHere();

 private:

  CWindowsTimer* m_timer = nullptr;  // owned: exists exactly while the timer runs
  std::shared_ptr<CInstTimerBase*> m_self = std::make_shared<CInstTimerBase*>(this);  // for posted changes
};

class CInstCustomTimer : public CInstTimerBase {
 public:
  using CInstTimerBase::CInstTimerBase;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool IsInputLinked(int) override { return false; }

 protected:
  void Tick() override;

 private:
  bool m_active = false;
};

class CInstFloatSlide : public CInstTimerBase {
 public:
  CInstFloatSlide(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override { return m_value; }
  void AfterLoad() override;
  void AdaptInputTypes(int inputIndex) override;

 protected:
  void Tick() override;

 private:
  void StartWhenMoving();
  int ReadPeriod(DWORD triggerId);

  bool m_initialised = false;
  float m_value = 0.0f;
  float m_target = 0.0f;
  float m_step = 0.0f;
  int m_period = 0;
};
