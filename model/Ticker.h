// The central tickers: for each period N of 10, 25, 40 and 100 ms one process-wide ticker,
// driven by one window-less timer, calls Tick on every subscribed object in subscription order
// on the UI thread. Objects that poll, refresh or emit regular triggers subscribe here instead
// of owning a timer. The timer runs exactly while the ticker has subscribers: a timer that could
// not be made (no loop runs yet) is not kept, and the next subscriber tries again.
//
// Each tick runs under the GUI mutex of the subscriber's own engine (taken once for each run
// of consecutive subscribers of one engine), so Tick may touch its schematic's GUI state. A
// Tick may subscribe or unsubscribe any object, itself included: the walk skips entries
// removed meanwhile and does not tick objects that joined during it. Objects may subscribe from
// any thread (a plug-in's instance is built on the host's thread); the list is guarded by a lock
// that is never held while a Tick runs. An object leaves on the UI thread before it goes (a
// plug-in's engine is deleted there).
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
    CentralTicker& central = Central();
    std::lock_guard lock(central.m_mutex);
    subscriber->m_engine = engine;
    if (!central.m_timer) {
      central.m_timer = new CWindowsTimer(N, &central);
      if (!central.m_timer->IsRunning()) {
        delete central.m_timer;  // it said why; the next subscriber tries again
        central.m_timer = nullptr;
      }
    }
    central.m_subscribers.push_back(subscriber);
  }
  // Removes every entry of the object; the last one out kills the timer.
  static void Unsubscribe(IWindowsTicker* subscriber) {
    CentralTicker& central = Central();
    std::lock_guard lock(central.m_mutex);
    auto& list = central.m_subscribers;
    if (central.m_walking)
      std::replace(list.begin(), list.end(), subscriber, static_cast<IWindowsTicker*>(nullptr));
    else
      std::erase(list, subscriber);
    central.KillTimerWhenIdle();
  }
  // Whether the ticker's timer runs.
  static bool HasTimer() {
    CentralTicker& central = Central();
    std::lock_guard lock(central.m_mutex);
    return central.m_timer != nullptr;
  }

  CSynth* m_engine = nullptr;

  class CentralTicker : public IWindowsTimer {
   public:
    ~CentralTicker() override {
      std::lock_guard lock(m_mutex);
      m_subscribers.clear();
      KillTimerWhenIdle();
    }

    void OnTimer() override {
      size_t count = 0;
      {
        std::lock_guard lock(m_mutex);
        ++m_walking;
        count = m_subscribers.size();  // objects that join during the walk wait
      }
      CSynth* lockedEngine = nullptr;
      std::unique_lock<CMutex> engineLock;
      for (size_t i = 0; i < count; ++i) {
        IWindowsTicker* subscriber = nullptr;
        {
          std::lock_guard lock(m_mutex);
          subscriber = m_subscribers[i];
        }
        if (!subscriber) continue;  // left during the walk
        CSynth* engine = subscriber->m_engine;
        if (engine != lockedEngine) {
          if (engineLock.owns_lock()) engineLock.unlock();  // never two engines' locks at once
          if (engine) engineLock = std::unique_lock<CMutex>(RedrawsOf(*engine).GetPaintLock());
          lockedEngine = engine;
        }
        subscriber->Tick();
      }
      if (engineLock.owns_lock()) engineLock.unlock();
      std::lock_guard lock(m_mutex);
      if (--m_walking == 0) {
        std::erase(m_subscribers, static_cast<IWindowsTicker*>(nullptr));
        KillTimerWhenIdle();
      }
    }

    // Under m_mutex.
    void KillTimerWhenIdle() {
      if (m_walking) return;  // the walk tidies up when it ends
      if (!m_subscribers.empty() || !m_timer) return;
      m_timer->Kill();
      delete m_timer;
      m_timer = nullptr;
    }

    std::mutex m_mutex;
    std::vector<IWindowsTicker*> m_subscribers;  // null: left during a walk
    CWindowsTimer* m_timer = nullptr;
    int m_walking = 0;
  };

  static CentralTicker& Central() {
    static CentralTicker central;
    return central;
  }
};
