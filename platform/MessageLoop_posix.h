// The real message loop: waits in poll() for posted messages (an eventfd wakes it), the next
// due timer (on the monotonic clock) and the file descriptors it watches, and dispatches them
// on its thread. It runs either on a thread of its own (Start / Stop) or on the calling thread
// until Quit (Run: the editor program's main thread).
#pragma once

#include <atomic>
#include <vector>

#include "platform/MessageLoop.h"

namespace wb {

class CPosixMessageLoop : public CMessageLoop {
 public:
  CPosixMessageLoop();
  ~CPosixMessageLoop() override;

  DWORD Now() const override;

  // Starts the loop's own thread. With `asUiLoop` it becomes the process's UI loop.
  bool Start(bool asUiLoop = true);
  // Ends the loop synchronously (from another thread): the loop's thread has returned, its
  // timers are gone and waiting messages are dropped. From the loop's own thread: as Quit.
  void Stop();
  // Runs the loop on the calling thread until Quit.
  void Run();
  // Before Run: makes the calling thread's loop this one, and this one the process's UI loop, so
  // that what that thread starts before the loop runs (the timers of a schematic it reads) and
  // what other threads start belongs to it.
  void BindToCallingThread();
  // Makes Run (or the loop's thread) return after the message that runs now.
  void Quit();

  // Calls `ready` on the loop's thread whenever `fd` is readable (the window layer's X
  // connection), and instead of waiting while `pending` answers true (input a library already
  // read from the descriptor into a queue of its own, which leaves it unreadable). Watch from
  // the loop's thread or before it starts.
  void WatchFileDescriptor(int fd, std::function<void()> ready, std::function<bool()> pending = {});
  void UnwatchFileDescriptor(int fd);
  bool WaitForMessages() override;

 private:
  std::uint64_t Clock() const override;
  void Wake() override;
  void Loop();
  // One wait for a post, the next timer or a watched descriptor, whose callbacks run.
  void WaitOnce();

  int m_wakeFd = -1;
  std::atomic<bool> m_quit{false};
  std::thread m_worker;
  struct Watch {
    int fd;
    std::function<void()> ready;
    std::function<bool()> pending;
  };
  std::vector<Watch> m_watches;
};

}  // namespace wb
