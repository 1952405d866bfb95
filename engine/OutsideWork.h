// Work that a schematic starts outside the engine's time: a child process, a worker thread that
// waits for one. Each piece holds a COutsideWork for as long as it is in flight, and a clock moved
// by hand (CManualClock) does not run ahead of real time while any is: a wait then gives that work
// the real time it names, so what it reports falls into the wait as it would on a real UI loop.
#pragma once

namespace wb {

class COutsideWork {
 public:
  COutsideWork();
  ~COutsideWork();
  COutsideWork(const COutsideWork&) = delete;
  COutsideWork& operator=(const COutsideWork&) = delete;

  // How many pieces are in flight in the process.
  static int InFlight();
};

}  // namespace wb
