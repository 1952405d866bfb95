// The sync-event queue: events posted from other threads reach their components on the loop
// that drains them, by the 10 ms timer, in the order of posting over all components; a handler's
// own post arrives in the same drain after those queued; events of a component that has gone
// reach nobody and free its owner record with the last of them.
#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "model/InstSync.h"
#include "model/SyncEventQueue.h"
#include "platform/MessageLoop_headless.h"

namespace {

constexpr int kTestTypeId = 5000;

// Records (component tag, event value) of every event it is handed.
class CRecorder : public CInstSync {
 public:
  CRecorder(int tag, std::vector<std::pair<int, int>>& log)
      : CInstSync(kTestTypeId, nullptr, Gdiplus::PointF(0, 0)), m_tag(tag), m_log(log) {}
  void OnSyncEvent(SyncEventBase* event) override {
    const int value = static_cast<SyncEvent<int>*>(event)->GetValue();
    m_log.push_back({m_tag, value});
    if (value == 100) PostSyncEvent(new SyncEvent<int>(0, 101));  // its own post, during the drain
  }
  void Post(int value) { PostSyncEvent(new SyncEvent<int>(0, value)); }

 private:
  int m_tag;
  std::vector<std::pair<int, int>>& m_log;
};

using Log = std::vector<std::pair<int, int>>;

TEST(SyncEventThreads, TheTenMillisecondTimerDeliversPostsOfAllComponentsInOrder) {
  wb::SyncEventQueue& queue = wb::SyncEventQueue::Instance();
  queue.Clear();
  wb::CHeadlessMessageLoop loop;
  ASSERT_TRUE(queue.StartTimer());
  ASSERT_TRUE(queue.StartTimer());  // still one timer
  Log log;
  CRecorder a(1, log), b(2, log);
  // Two threads post alternately, handing the turn over, so the order of appending is known.
  std::atomic<int> turn{0};
  auto poster = [&](CRecorder& component, int parity) {
    for (int i = parity; i < 6; i += 2) {
      while (turn.load() != i) std::this_thread::yield();
      component.Post(i);
      turn.store(i + 1);
    }
  };
  std::thread ta(poster, std::ref(a), 0), tb(poster, std::ref(b), 1);
  ta.join();
  tb.join();
  queue.Post(nullptr);  // ignored
  EXPECT_EQ(queue.Pending(), 6u);
  loop.AdvanceTime(9);
  EXPECT_TRUE(log.empty());
  loop.AdvanceTime(1);
  EXPECT_EQ(log, (Log{{1, 0}, {2, 1}, {1, 2}, {2, 3}, {1, 4}, {2, 5}}));
  loop.AdvanceTime(10);  // an empty drain finds nothing
  EXPECT_EQ(log.size(), 6u);
  queue.StopTimer();
  EXPECT_FALSE(queue.HasTimer());
  a.Post(9);
  loop.AdvanceTime(50);
  EXPECT_EQ(log.size(), 6u);  // no timer: nothing delivered
  queue.Clear();              // freed without delivery
  EXPECT_EQ(a.GetSyncOwner()->GetRefCount(), 1);
}

TEST(SyncEventQueue, AHandlersOwnPostArrivesInTheSameDrainAfterThoseQueued) {
  wb::SyncEventQueue& queue = wb::SyncEventQueue::Instance();
  queue.Clear();
  Log log;
  CRecorder a(1, log), b(2, log);
  a.Post(100);
  b.Post(1);
  a.Post(2);
  queue.Drain();
  EXPECT_EQ(log, (Log{{1, 100}, {2, 1}, {1, 2}, {1, 101}}));
  EXPECT_EQ(queue.Pending(), 0u);
}

TEST(SyncEventQueue, EventsOfAComponentThatWentReachNobodyAndFreeItsRecord) {
  wb::SyncEventQueue& queue = wb::SyncEventQueue::Instance();
  queue.Clear();
  Log log;
  CRecorder b(2, log);
  CSyncOwner* owner = nullptr;
  {
    CRecorder a(1, log);
    owner = a.GetSyncOwner()->AddRef();  // the test's own reference, to watch the record
    for (int i = 0; i < 3; ++i) a.Post(i);
    b.Post(7);
    EXPECT_EQ(owner->GetRefCount(), 5);
  }
  EXPECT_EQ(owner->GetComponent(), nullptr);
  EXPECT_EQ(owner->GetRefCount(), 4);  // three events and the test
  queue.Drain();
  EXPECT_EQ(log, (Log{{2, 7}}));
  EXPECT_EQ(owner->GetRefCount(), 1);
  owner->Release();  // the last reference frees it (ASan would report a leak or a double free)
}

}  // namespace
