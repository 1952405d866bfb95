// Worker threads stopped by asking: a body waiting on a descriptor wakes at the stop and
// returns; a body that does not return in time is left to finish on its own, never killed.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/WorkerThread.h"

namespace {

TEST(WorkerThreads, AWaitingBodyWakesAtTheStopAndAReadyOneSeesItsData) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  auto results = std::make_shared<std::vector<wb::WaitResult>>();
  auto progress = std::make_shared<std::atomic<int>>(0);
  auto waitFor = [&progress](int n) {
    while (progress->load() < n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  wb::CWorkerThread worker;
  ASSERT_TRUE(worker.Start([fds, results, progress](const wb::CStopSignal& stop) {
    results->push_back(wb::WaitReady(fds[0], POLLIN, stop, 0));  // nothing yet
    ++*progress;
    results->push_back(wb::WaitReady(fds[0], POLLIN, stop, -1));  // the byte written below
    char c;
    [[maybe_unused]] ssize_t n = read(fds[0], &c, 1);
    ++*progress;
    results->push_back(wb::WaitReady(fds[0], POLLIN, stop, -1));  // until the stop
  }));
  EXPECT_FALSE(worker.Start([](const wb::CStopSignal&) {}));  // one at a time
  waitFor(1);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  waitFor(2);
  EXPECT_TRUE(worker.Stop());
  EXPECT_FALSE(worker.Exists());
  EXPECT_EQ(*results, (std::vector<wb::WaitResult>{wb::WaitResult::TimedOut, wb::WaitResult::Ready,
                                                   wb::WaitResult::Stopped}));
  EXPECT_TRUE(worker.Stop());  // nothing to stop
  close(fds[0]);
  close(fds[1]);
}

TEST(WorkerThreads, ABodyThatOverrunsTheBoundIsLeftToFinishOnItsOwn) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  auto release = std::make_shared<std::atomic<bool>>(false);
  {
    wb::CWorkerThread worker;
    ASSERT_TRUE(worker.Start([finished, release](const wb::CStopSignal& stop) {
      while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EXPECT_TRUE(stop.Requested());
      finished->store(true);
    }));
    EXPECT_FALSE(worker.Stop(20));  // still busy: not killed, not waited for longer
    EXPECT_FALSE(finished->load());
  }
  release->store(true);
  for (int i = 0; i < 2000 && !finished->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(finished->load());
}

}  // namespace
