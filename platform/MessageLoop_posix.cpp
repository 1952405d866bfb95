// The real loop on poll(): one eventfd for wake-ups, the watched descriptors, and a timeout that
// ends at the next due timer.
#include "platform/MessageLoop_posix.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <climits>

#include "platform/Time.h"

namespace wb {

CPosixMessageLoop::CPosixMessageLoop() : m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CPosixMessageLoop::~CPosixMessageLoop() {
  Stop();
  if (m_wakeFd >= 0) close(m_wakeFd);
}

DWORD CPosixMessageLoop::Now() const { return static_cast<DWORD>(MonotonicMilliseconds()); }
std::uint64_t CPosixMessageLoop::Clock() const { return MonotonicMilliseconds(); }

void CPosixMessageLoop::Wake() {
  if (m_wakeFd < 0) return;
  std::uint64_t one = 1;
  ssize_t written = write(m_wakeFd, &one, sizeof one);
  (void)written;  // a full counter already wakes the loop
}

bool CPosixMessageLoop::Start(bool asUiLoop) {
  if (m_worker.joinable() || m_wakeFd < 0) return false;
  // Both flags are reset before the thread exists: after an earlier Stop, Run would otherwise
  // return at once and posts would still be refused.
  m_quit = false;
  SetStopped(false);
  if (asUiLoop) SetUiMessageLoop(this);
  m_worker = std::thread([this] { Run(); });
  return true;
}

void CPosixMessageLoop::Stop() {
  // A thread cannot join itself, so on the loop's own thread only the quit flag is set.
  if (IsLoopThread()) {
    Quit();
    return;
  }
  Quit();
  if (m_worker.joinable()) m_worker.join();
  // Refusing posts before clearing keeps the queue empty; the clearing also releases senders whose
  // tasks never ran.
  SetStopped(true);
  Clear();
  CMessageLoop* self = this;
  if (UiMessageLoop() == self) SetUiMessageLoop(nullptr);
}

void CPosixMessageLoop::Quit() {
  m_quit = true;
  Wake();
}

void CPosixMessageLoop::Run() {
  BindToThisThread();
  Loop();
  UnbindFromThisThread();
}

void CPosixMessageLoop::BindToCallingThread() {
  BindToThisThread();
  SetUiMessageLoop(this);
}

void CPosixMessageLoop::WatchFileDescriptor(int fd, std::function<void()> ready, std::function<bool()> pending) {
  // Watching a descriptor again replaces its entry, so each has at most one.
  UnwatchFileDescriptor(fd);
  m_watches.push_back(Watch{fd, std::move(ready), std::move(pending)});
}

void CPosixMessageLoop::UnwatchFileDescriptor(int fd) {
  std::erase_if(m_watches, [fd](const Watch& w) { return w.fd == fd; });
}

void CPosixMessageLoop::Loop() {
  while (!m_quit) {
    PumpMessages();
    if (m_quit) break;
    WaitOnce();
  }
}

bool CPosixMessageLoop::WaitForMessages() {
  if (m_quit) return false;
  MSG msg;
  if (!PeekMessage(msg, nullptr, 0, 0, PM_NOREMOVE)) WaitOnce();
  return !m_quit;
}

void CPosixMessageLoop::WaitOnce() {
  // Input already queued beside a descriptor would wait for the descriptor's next input.
  for (const Watch& w : m_watches)
    if (w.pending && w.pending()) {
      // The callback may change m_watches and so destroy the function stored there; a copy stays
      // alive, and returning right after it leaves the invalid iterator unused.
      auto ready = w.ready;
      ready();
      return;
    }
  std::vector<pollfd> fds;
  std::int64_t wait = MillisecondsToNextTimer();
  fds.assign(1, pollfd{m_wakeFd, POLLIN, 0});
  for (const Watch& w : m_watches) fds.push_back(pollfd{w.fd, POLLIN, 0});
  // No timer gives -1, which waits without limit, and a due one gives 0. A wait beyond INT_MAX is
  // cut short, and the next round waits for the rest.
  int timeout = wait < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(wait, INT_MAX));
  if (poll(fds.data(), fds.size(), timeout) <= 0) return;
  // One read sets the eventfd's counter back to zero, however many wake-ups it gathered; left
  // unread, it would make every later poll return at once.
  if (fds[0].revents) {
    std::uint64_t count;
    ssize_t got = read(m_wakeFd, &count, sizeof count);
    (void)got;
  }
  for (size_t i = 1; i < fds.size(); ++i) {
    if (!fds[i].revents) continue;
    // The callback may change the watch list: look the descriptor up again.
    for (const Watch& w : m_watches)
      if (w.fd == fds[i].fd) {
        auto ready = w.ready;
        ready();
        break;
      }
  }
}

}  // namespace wb
