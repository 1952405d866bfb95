// The headless loop: the virtual clock jumps from one due timer to the next.
#include "platform/MessageLoop_headless.h"

namespace wb {

CHeadlessMessageLoop::CHeadlessMessageLoop(bool asUiLoop, std::uint64_t startMs) : m_now(startMs) {
  BindToThisThread();
  if (asUiLoop) SetUiMessageLoop(this);
}

CHeadlessMessageLoop::~CHeadlessMessageLoop() {
  // Posts are refused before the queue is emptied, so nothing can refill it afterwards.
  SetStopped(true);
  Clear();
  UnbindFromThisThread();
}

int CHeadlessMessageLoop::AdvanceTime(std::uint64_t ms) {
  const std::uint64_t target = m_now + ms;
  int count = PumpMessages();
  for (;;) {
    std::int64_t wait = MillisecondsToNextTimer();
    // AdvanceTime(25) from 0 with a 10 ms timer set at 0 stops at 10 and 20; the next due time,
    // 30, lies past the target, so the loop ends and the clock goes to 25.
    if (wait < 0 || m_now + static_cast<std::uint64_t>(wait) > target) break;
    m_now += static_cast<std::uint64_t>(wait);
    count += PumpMessages();
  }
  m_now = target;
  return count + PumpMessages();
}

bool CHeadlessMessageLoop::WaitForMessages() {
  MSG msg;
  if (PeekMessage(msg, nullptr, 0, 0, PM_NOREMOVE)) return true;
  const std::int64_t wait = MillisecondsToNextTimer();
  if (wait < 0) return false;
  m_now += static_cast<std::uint64_t>(wait);
  return true;
}

}  // namespace wb
