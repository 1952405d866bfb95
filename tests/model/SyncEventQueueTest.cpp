// The sync-event queue: events posted from other threads are delivered on the loop that drains
// them, oldest first, by the 10 ms timer; events queued at the end are freed undelivered.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "model/SyncEventQueue.h"
#include "platform/MessageLoop_headless.h"

namespace {

struct Recorded : SyncEventBase {
  Recorded(std::vector<int>& log, int value, int* deleted) : m_log(log), m_value(value), m_deleted(deleted) {}
  ~Recorded() override {
    if (m_deleted) ++*m_deleted;
  }
  void Deliver() override { m_log.push_back(m_value); }
  std::vector<int>& m_log;
  int m_value;
  int* m_deleted;
};

TEST(SyncEventQueue, TheTenMillisecondTimerDeliversPostsInOrder) {
  wb::SyncEventQueue& queue = wb::SyncEventQueue::Instance();
  queue.Clear();
  wb::CHeadlessMessageLoop loop;
  ASSERT_TRUE(queue.StartTimer());
  ASSERT_TRUE(queue.StartTimer());  // still one timer
  std::vector<int> log;
  int deleted = 0;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) queue.Post(new Recorded(log, i, &deleted));
  });
  worker.join();
  queue.Post(nullptr);  // ignored
  EXPECT_EQ(queue.Pending(), 3u);
  loop.AdvanceTime(9);
  EXPECT_TRUE(log.empty());
  loop.AdvanceTime(1);
  EXPECT_EQ(log, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(deleted, 3);
  queue.StopTimer();
  EXPECT_FALSE(queue.HasTimer());

  queue.Post(new Recorded(log, 9, &deleted));
  loop.AdvanceTime(50);
  EXPECT_EQ(log.size(), 3u);  // no timer: nothing delivered
  queue.Clear();
  EXPECT_EQ(deleted, 4);      // freed without delivery
  EXPECT_EQ(log.size(), 3u);
}

}  // namespace
