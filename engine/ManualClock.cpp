// The engine's time moved by hand: a headless UI loop and the event clock, millisecond by
// millisecond.
#include "engine/ManualClock.h"

#include <chrono>
#include <thread>

#include "engine/OutsideWork.h"
#include "engine/EnginePhases.h"
#include "model/SyncEventQueue.h"
#include "model/TimedEventQueue.h"
#include "platform/MessageLoop_headless.h"

namespace wb {

CManualClock::CManualClock() : m_loop(std::make_unique<CHeadlessMessageLoop>(true)) {
  // As the UI thread does: cross-thread sync events are handed over every 10 ms.
  m_drainTimer = !SyncEventQueue::Instance().HasTimer() && SyncEventQueue::Instance().StartTimer();
}

CManualClock::~CManualClock() {
  if (m_drainTimer) SyncEventQueue::Instance().StopTimer();
}

void CManualClock::Advance(CSynth& synth, std::uint64_t ms) { Move(synth, ms, false); }

void CManualClock::Sleep(CSynth& synth, std::uint64_t ms) { Move(synth, ms, true); }

void CManualClock::Move(CSynth& synth, std::uint64_t ms, bool wallClock) {
  CTimedEventQueue* queue = PhasesOf(synth).GetEventQueue();
  const double start = queue->GetCurrentTime();
  const auto realStart = std::chrono::steady_clock::now();
  // Window-less timers fall due on whole milliseconds, so stepping by one keeps the order of
  // everything that falls due on the way.
  for (std::uint64_t k = 1; k <= ms; ++k) {
    // On the wall clock, and while work outside the engine's time is in flight (it finishes in
    // real time), each millisecond waits until it has passed.
    const auto due = realStart + std::chrono::milliseconds(k);
    while ((wallClock || COutsideWork::InFlight() > 0) && std::chrono::steady_clock::now() < due)
      std::this_thread::sleep_until(std::min(due, std::chrono::steady_clock::now() + std::chrono::microseconds(200)));
    queue->AdvanceTo(start + static_cast<double>(k) * 0.001);
    m_loop->AdvanceTime(1);
    queue->FlushDue();
  }
}

std::uint64_t CManualClock::GetElapsedMs() const { return m_loop->Now(); }

}  // namespace wb
