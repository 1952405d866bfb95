// The headless message loop: the calling thread's loop on a virtual clock. Tests post, set
// timers and then move the clock forward; every timer and message runs on the test's thread,
// inside AdvanceTime or PumpMessages, in the order the real loop would run them.
#pragma once

#include "platform/MessageLoop.h"

namespace wb {

class CHeadlessMessageLoop : public CMessageLoop {
 public:
  // Becomes the loop of the constructing thread (and, with `asUiLoop`, the process's UI loop).
  explicit CHeadlessMessageLoop(bool asUiLoop = false, std::uint64_t startMs = 0);
  ~CHeadlessMessageLoop() override;

  DWORD Now() const override { return static_cast<DWORD>(m_now); }
  // Moves the clock forward by `ms`, stopping at each due time on the way to dispatch what is
  // ready then; ends with a pump at the final time. Answers the number of messages dispatched.
  int AdvanceTime(std::uint64_t ms);
  // Moves the clock forward without dispatching anything.
  void MoveClock(std::uint64_t ms) { m_now += ms; }
  bool WaitForMessages() override;

 private:
  std::uint64_t Clock() const override { return m_now; }
  std::uint64_t m_now;
};

}  // namespace wb
