// The central tickers: for each period N of 10, 25, 40 and 100 ms one process-wide ticker,
// driven by one window-less timer, calls Tick on every subscribed object in subscription order
// on the UI thread. Objects that poll, refresh or emit regular triggers subscribe here instead
// of owning a timer. The timer exists exactly while the ticker has subscribers.
//
// Each tick runs under the GUI mutex of the subscriber's own engine (taken once for each run
// of consecutive subscribers of one engine), so Tick may touch its schematic's GUI state. A
// Tick may subscribe or unsubscribe any object, itself included: the walk skips entries
// removed meanwhile and does not tick objects that joined during it.
#pragma once

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/RedrawQueue.h"
#include "engine/EnginePhases.h"
#include "platform/WindowsTimer.h"

template <int N>
class IWindowsTicker {
 public:
  IWindowsTicker() = default;
  virtual ~IWindowsTicker() = default;
  virtual void Tick() = 0;

  // Nothing without an engine. An object subscribed twice is ticked twice per period.
  static void Subscribe(IWindowsTicker* subscriber, CSynth* engine) {
    if (!subscriber || !engine) return;
    subscriber->m_engine = engine;
    CentralTicker& central = Central();
    if (!central.m_timer) central.m_timer = new CWindowsTimer(N, &central);
    central.m_subscribers.push_back(subscriber);
  }
  // Removes every entry of the object; the last one out kills the timer.
  static void Unsubscribe(IWindowsTicker* subscriber) {
    CentralTicker& central = Central();
    auto& list = central.m_subscribers;
    if (central.m_walking)
      std::replace(list.begin(), list.end(), subscriber, static_cast<IWindowsTicker*>(nullptr));
    else
      std::erase(list, subscriber);
    central.KillTimerWhenIdle();
  }
  static bool HasTimer() { return Central().m_timer != nullptr; }

  CSynth* m_engine = nullptr;

  class CentralTicker : public IWindowsTimer {
   public:
    ~CentralTicker() override {
      m_subscribers.clear();
      KillTimerWhenIdle();
    }

    void OnTimer() override {
      ++m_walking;
      CSynth* lockedEngine = nullptr;
      std::unique_lock<CMutex> lock;
      const size_t count = m_subscribers.size();  // objects that join during the walk wait
      for (size_t i = 0; i < count; ++i) {
        IWindowsTicker* subscriber = m_subscribers[i];
        if (!subscriber) continue;  // left during the walk
        CSynth* engine = subscriber->m_engine;
        if (engine != lockedEngine) {
          if (lock.owns_lock()) lock.unlock();  // never two engines' locks at once
          if (engine) lock = std::unique_lock<CMutex>(RedrawsOf(*engine).GetPaintLock());
          lockedEngine = engine;
        }
        subscriber->Tick();
      }
      if (lock.owns_lock()) lock.unlock();
      if (--m_walking == 0) {
        std::erase(m_subscribers, static_cast<IWindowsTicker*>(nullptr));
        KillTimerWhenIdle();
      }
    }

    void KillTimerWhenIdle() {
      if (m_walking) return;  // the walk tidies up when it ends
      if (!m_subscribers.empty() || !m_timer) return;
      m_timer->Kill();
      delete m_timer;
      m_timer = nullptr;
    }

    std::vector<IWindowsTicker*> m_subscribers;  // null: left during a walk
    CWindowsTimer* m_timer = nullptr;
    int m_walking = 0;
  };

  static CentralTicker& Central() {
    static CentralTicker central;
    return central;
  }
};
