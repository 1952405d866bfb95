// CTimedEventQueue: the timed events of one engine, in two heaps under one lock. Engine events
// fire sample-accurately inside the render passes on the audio thread (or, when no audio has
// been rendered for a second, from a 10 ms timer thread in real time); GUI events fire on the
// UI thread in FlushDue once the clock has moved past them. The lock is held only around
// single pushes and pops, never while an event fires, so an event may push new events.
//
// The clock (seconds) advances with the render passes and the timer; FlushDue never moves it.
// Deleting the queue stops its timer synchronously first: once the destructor runs, no timer
// callback runs. Events that hold Ruby references are never deleted on the firing thread:
// they are collected and handed over from a thread that may wait for the Ruby thread (the UI
// thread's flush, the timer thread), so a render pass never waits for it.
#pragma once

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <type_traits>
#include <vector>

#include "platform/Mutex.h"
#include "platform/PeriodicTimer.h"
#include "platform/WinTypes.h"

class CInst;
class CTimedEventBase;

// What the queue asks of the engine that owns it: the sample rate that turns rendered samples
// into time, the poly engines' voice changes after every render pass, and the redraws that the
// UI thread's flush paints.
class ITimedEventQueueOwner {
 public:
  virtual float GetSampleRate() const = 0;
  virtual void UpdateVoiceAllocations() = 0;
  virtual void FlushRedraws() = 0;

 protected:
  ~ITimedEventQueueOwner() = default;
};

class CTimedEventQueue {
 public:
  // With `startTimer` false the timer advance runs only through AdvanceByTimer (tests).
  explicit CTimedEventQueue(ITimedEventQueueOwner* owner, bool startTimer = true);
  ~CTimedEventQueue();
  CTimedEventQueue(const CTimedEventQueue&) = delete;
  CTimedEventQueue& operator=(const CTimedEventQueue&) = delete;

  // Ownership passes to the queue.
  void PushEngineEvent(CTimedEventBase* event);
  void PushGuiEvent(CTimedEventBase* event);

  // The shared pass over `count` samples, with the global engine mutex held: it fires every due
  // engine event before the first sample whose time is not earlier than the event's. The samples
  // between two events are rendered in one call render(first, n) (none for an empty stretch),
  // those after the last due event in one call as well; a render that takes a third argument
  // learns which call is that last one (`rest`, which may be empty). The engine's render calls
  // are built on it.
  template <typename Render>
  void RenderPass(int count, Render&& render) {
    constexpr bool kKnowsRest = std::is_invocable_v<Render&, int, int, bool>;
    // The common pass, with no event due in the block, renders it here in one call.
    double end;
    if (BeginQuietPass(count, end)) {
      if constexpr (kKnowsRest)
        render(0, count, true);
      else
        render(0, count);
      EndPass(end);
      return;
    }
    RenderPassImpl(
        count,
        [](void* context, int first, int n, bool rest) {
          auto& r = *static_cast<std::remove_reference_t<Render>*>(context);
          if constexpr (kKnowsRest)
            r(first, n, rest);
          else
            r(first, n);
        },
        &render);
  }
  // RenderPass in two halves, for a pass that no event falls in: BeginQuietPass starts it (false,
  // having done nothing, when the queue is paused, the sample rate is new or an engine event is due
  // by the pass's `end`: the caller then takes RenderPass); the caller renders the `count` samples
  // in one call, as RenderPass's last call, and EndPass ends it.
  bool BeginQuietPass(int count, double& end) {
    if (count < 0 || IsPaused() || !m_owner || static_cast<double>(m_owner->GetSampleRate()) != m_periodRate)
      return false;
    end = count * m_period + GetCurrentTime();
    if (end >= m_nextEngineTime.load(std::memory_order_relaxed)) return false;
    if (m_samplesSinceTick >= m_samplesPerTick || m_timerAdvanced.load(std::memory_order_relaxed)) ReadRenderTick();
    m_samplesSinceTick += count;
    return true;
  }
  // The clock at the pass's end, then the owner's voice changes.
  void EndPass(double end) {
    m_currentTime.store(end, std::memory_order_relaxed);
    if (m_owner) m_owner->UpdateVoiceAllocations();
  }
  // Fires the GUI events that are due (UI thread); with `atNow` also those set for the present
  // time, which the clock has not moved past yet (a tool whose clock moves only when told).
  void FlushDue(bool atNow = false);
  // The timer advance for the tick `nowMs` (the 10 ms timer calls it with timeGetTime()).
  void AdvanceByTimer(DWORD nowMs);
  // Moves the clock to `time` (seconds) without rendering: every engine event due by then fires
  // in time order, the clock standing at each event's time while it fires. The timer advance is
  // built on it; an engine driven by hand (engine/ManualClock.h) calls it directly.
  void AdvanceTo(double time);
  // Stops the real-time timer for good; the clock then moves only with the render calls and
  // AdvanceByTimer (tests that drive the clock themselves).
  void StopTimer() { m_timer.Stop(); }

  // Removes the events of a component (its own or its outputs'), except kinds in `keep`.
  void RemoveEventsFor(CInst* component, bool immediately, const std::vector<int>& keep);
  void Pause();
  // Disposes of every queued event.
  void Clear();
  // Deletes the event now, unless it holds Ruby references and `immediately` is false: then it
  // waits for the next hand-over to the Ruby thread.
  void DisposeEvent(CTimedEventBase* event, bool immediately);
  // Hands the collected script-owned events over (deletes them on the Ruby thread).
  void HandOverScriptDisposals();

  double GetCurrentTime() const { return m_currentTime.load(std::memory_order_relaxed); }
  void SetAudioDriven(bool audioDriven) { m_audioDriven.store(audioDriven, std::memory_order_relaxed); }
  bool IsPaused() const { return m_paused.load(std::memory_order_relaxed); }
  size_t GetEngineEventCount();
  size_t GetGuiEventCount();
  // How often a pass went over its limit of events (diagnostics).
  int GetPassLimitReports() const { return m_passLimitReports.load(std::memory_order_relaxed); }

  // How script-owned events reach the Ruby thread: the Ruby host installs a function that runs
  // a task there. Without one they are deleted on the handing-over thread.
  static void SetScriptThreadPoster(std::function<void(std::function<void()>)> poster);

  static constexpr int kPassLimit = 10000;

 private:
  using Heap = std::vector<CTimedEventBase*>;
  // `rest`: the samples after the last due event, rendered in one call.
  using RenderFn = void (*)(void* context, int first, int count, bool rest);

  void RenderPassImpl(int count, RenderFn render, void* context);
  void ReadRenderTick();
  void Push(Heap& heap, CTimedEventBase* event);
  // Pops the earliest event of the heap when `due` holds for it.
  template <typename Due>
  CTimedEventBase* PopIf(Heap& heap, Due due);
  // Counts an event fired in a pass and reports the pass limit (per pass, or once per flush).
  void CountFired(CTimedEventBase* event, int& fired, bool& reported, bool oncePerPass);
  // Under m_lock, after the engine heap changed.
  void NoteNextEngineTime();
  void TimerTick();

  ITimedEventQueueOwner* m_owner;
  std::atomic<DWORD> m_lastRenderTick;
  std::atomic<DWORD> m_lastAdvanceTick{0};
  std::atomic<bool> m_audioDriven{false};
  std::atomic<bool> m_paused{false};
  std::atomic<double> m_currentTime{0.0};
  // The time of the engine heap's earliest event (HUGE_VAL without one): written under m_lock
  // wherever the heap changes, read without it by the render pass.
  std::atomic<double> m_nextEngineTime{HUGE_VAL};
  // The render pass's sample rate and 1 / rate (render threads only, under the engine mutex).
  double m_periodRate = 0.0;
  double m_period = 0.0;
  // The samples rendered since the pass last read the kernel's tick, and the samples of 2 ms at
  // the pass's rate (render threads only, under the engine mutex); the first pass reads it.
  int m_samplesSinceTick = std::numeric_limits<int>::max();
  int m_samplesPerTick = 1;
  // Set by the timer when it moves the clock: the next pass reads the tick whatever it rendered.
  std::atomic<bool> m_timerAdvanced{false};
  Heap m_engineHeap;
  Heap m_guiHeap;
  CMutex m_lock;
  std::atomic<int> m_passLimitReports{0};
  std::mutex m_disposalMutex;
  std::vector<CTimedEventBase*> m_scriptDisposals;
  wb::CPeriodicTimer m_timer;
};
