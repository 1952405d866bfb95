/*
 * Keeps the process's one UI loop behind a mutex. The loop is published only after both its thread
 * and the drain's timer have started, so a non-null pointer means both were started.
 */
#include "startup/UiThread.h"

#include <memory>
#include <mutex>

#include "model/SyncEventQueue.h"
#include "platform/MessageLoop_posix.h"
#include "platform/WindowBackend.h"

namespace wb {
namespace {
std::mutex g_uiThreadMutex;
std::unique_ptr<CPosixMessageLoop> g_loop;
}  // namespace

bool StartUiThread() {
  std::lock_guard lock(g_uiThreadMutex);
  if (g_loop) return true;
  auto loop = std::make_unique<CPosixMessageLoop>();
  if (!loop->Start(true)) return false;
  bool timer = false;
  // The timer is started on the loop's own thread; the result is read right after, so this relies
  // on Send waiting.
  loop->Send([&timer] { timer = SyncEventQueue::Instance().StartTimer(); });
  if (!timer) {
    loop->Stop();
    return false;
  }
  g_loop = std::move(loop);
  return true;
}

void StopUiThread() {
  std::lock_guard lock(g_uiThreadMutex);
  if (!g_loop) return;
  // Runs while the loop still turns, since Stop ends the thread that must do this.
  g_loop->Send([] {
    SyncEventQueue::Instance().StopTimer();
    // The windows' back end (an X connection watched by this loop) goes with the loop.
    SetWindowBackend(nullptr);
  });
  g_loop->Stop();
  g_loop.reset();
}

bool UiThreadRuns() {
  std::lock_guard lock(g_uiThreadMutex);
  return g_loop != nullptr;
}

}  // namespace wb
