#include "startup/UiThread.h"

#include <memory>
#include <mutex>

#include "model/SyncEventQueue.h"
#include "platform/MessageLoop_posix.h"

namespace wb {
namespace {
std::mutex g_mutex;
std::unique_ptr<CPosixMessageLoop> g_loop;
}  // namespace

bool StartUiThread() {
  std::lock_guard lock(g_mutex);
  if (g_loop) return true;
  auto loop = std::make_unique<CPosixMessageLoop>();
  if (!loop->Start(true)) return false;
  bool timer = false;
  loop->Send([&timer] { timer = SyncEventQueue::Instance().StartTimer(); });
  if (!timer) {
    loop->Stop();
    return false;
  }
  g_loop = std::move(loop);
  return true;
}

void StopUiThread() {
  std::lock_guard lock(g_mutex);
  if (!g_loop) return;
  g_loop->Send([] { SyncEventQueue::Instance().StopTimer(); });
  g_loop->Stop();
  g_loop.reset();
}

bool UiThreadRuns() {
  std::lock_guard lock(g_mutex);
  return g_loop != nullptr;
}

}  // namespace wb
