// CManualClock: an engine's time moved by hand, the same on every run, for the command line and
// for tests. Nothing moves by itself: there is no real-time timer and no audio. The clock makes
// a headless message loop the UI loop of the calling thread, so that every window-less timer the
// schematic starts (the central tickers, the drain of cross-thread sync events) runs on it, and
// Advance moves that loop and the engine's event clock forward together, one millisecond at a
// time: at each millisecond the engine events due by then fire in time order, then the timers
// due then, then the GUI events that have become due.
//
// The timers of components belong to the loop of the thread that makes them, so the clock is
// made before the engine reads its schematic, on the same thread, and goes after the engine. The
// engine is made without its own event timer (CSynth(false)). Rendering audio moves the event
// clock as well (by the rendered samples), but not the loop: rendering takes no wall time here.
// While work started outside the engine's time is in flight (engine/OutsideWork.h), Advance does
// not run ahead of real time, so a child process that ends within a wait is seen within it.
#pragma once

#include <cstdint>
#include <memory>

class CSynth;

namespace wb {

class CHeadlessMessageLoop;

class CManualClock {
 public:
  CManualClock();
  ~CManualClock();
  CManualClock(const CManualClock&) = delete;
  CManualClock& operator=(const CManualClock&) = delete;

  // Moves the loop and the engine's event clock forward by `ms` milliseconds (see above).
  void Advance(CSynth& synth, std::uint64_t ms);
  // As Advance, with the loop on the wall clock: each millisecond is moved once it has passed in
  // wall time, so that worker threads, peers and devices act meanwhile and what they post is
  // handed over by the drain as it falls due.
  void Sleep(CSynth& synth, std::uint64_t ms);
  // The milliseconds the loop has moved since the clock was made.
  std::uint64_t GetElapsedMs() const;

 private:
  void Move(CSynth& synth, std::uint64_t ms, bool wallClock);

  std::unique_ptr<CHeadlessMessageLoop> m_loop;
  bool m_drainTimer = false;
};

}  // namespace wb
