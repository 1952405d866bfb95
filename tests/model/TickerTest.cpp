// The central tickers: one timer per period while there are subscribers, ticks in
// subscription order under each engine's own GUI mutex, and subscribers that leave mid-walk.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/Synth.h"
#include "model/Ticker.h"
#include "platform/MessageLoop_headless.h"
#include "tests/support/MutexProbe.h"

namespace {

using wb::test::IsFreeForOtherThreads;

template <int N>
struct Subscriber : IWindowsTicker<N> {
  std::vector<int>* order = nullptr;
  int id = 0;
  int ticks = 0;
  std::function<void()> onTick;
  void Tick() override {
    ++ticks;
    if (order) order->push_back(id);
    if (onTick) onTick();
  }
};

}  // namespace

TEST(Ticker, OneTimerWhileThereAreSubscribers) {
  wb::CHeadlessMessageLoop loop;
  CSynth engine;
  Subscriber<25> none, a, b;
  IWindowsTicker<25>::Subscribe(&none, nullptr);  // without an engine: nothing
  EXPECT_FALSE(IWindowsTicker<25>::HasTimer());
  IWindowsTicker<25>::Subscribe(&a, &engine);
  IWindowsTicker<25>::Subscribe(&b, &engine);
  IWindowsTicker<25>::Subscribe(&b, &engine);  // twice: ticked twice
  EXPECT_TRUE(IWindowsTicker<25>::HasTimer());
  loop.AdvanceTime(100);
  EXPECT_EQ(a.ticks, 4);
  EXPECT_EQ(b.ticks, 8);
  EXPECT_EQ(none.ticks, 0);
  IWindowsTicker<25>::Unsubscribe(&a);
  EXPECT_TRUE(IWindowsTicker<25>::HasTimer());
  IWindowsTicker<25>::Unsubscribe(&b);  // every entry at once
  EXPECT_FALSE(IWindowsTicker<25>::HasTimer());
  loop.AdvanceTime(100);
  EXPECT_EQ(b.ticks, 8);
}

TEST(Ticker, EachEngineTicksUnderItsOwnLock) {
  wb::CHeadlessMessageLoop loop;
  CSynth first, second;
  Subscriber<10> a, b;
  bool checked = false;
  a.onTick = [&] { EXPECT_FALSE(IsFreeForOtherThreads(first.Redraws().GetPaintLock())); };
  b.onTick = [&] {
    EXPECT_FALSE(IsFreeForOtherThreads(second.Redraws().GetPaintLock()));
    EXPECT_TRUE(IsFreeForOtherThreads(first.Redraws().GetPaintLock()));  // not the first subscriber's engine
    checked = true;
  };
  IWindowsTicker<10>::Subscribe(&a, &first);
  IWindowsTicker<10>::Subscribe(&b, &second);
  loop.AdvanceTime(10);
  EXPECT_TRUE(checked);
  IWindowsTicker<10>::Unsubscribe(&a);
  IWindowsTicker<10>::Unsubscribe(&b);
}

TEST(Ticker, SubscribersMayLeaveAndJoinDuringATick) {
  wb::CHeadlessMessageLoop loop;
  CSynth engine;
  std::vector<int> order;
  auto* a = new Subscriber<40>;
  auto* b = new Subscriber<40>;
  auto* c = new Subscriber<40>;
  Subscriber<40> late;
  a->order = b->order = c->order = late.order = &order;
  a->id = 1, b->id = 2, c->id = 3, late.id = 4;
  // a removes and deletes b (after it) and itself; c brings in a newcomer.
  a->onTick = [&] {
    IWindowsTicker<40>::Unsubscribe(b);
    delete b;
    b = nullptr;
    IWindowsTicker<40>::Unsubscribe(a);
  };
  c->onTick = [&] { if (late.ticks == 0 && order.size() < 3) IWindowsTicker<40>::Subscribe(&late, &engine); };
  IWindowsTicker<40>::Subscribe(a, &engine);
  IWindowsTicker<40>::Subscribe(b, &engine);
  IWindowsTicker<40>::Subscribe(c, &engine);
  loop.AdvanceTime(40);
  EXPECT_EQ(order, (std::vector<int>{1, 3}));  // b skipped, the newcomer waits
  order.clear();
  loop.AdvanceTime(40);
  EXPECT_EQ(order, (std::vector<int>{3, 4}));
  delete a;
  IWindowsTicker<40>::Unsubscribe(c);
  IWindowsTicker<40>::Unsubscribe(&late);
  EXPECT_FALSE(IWindowsTicker<40>::HasTimer());
  delete c;
}

// A ticker whose first subscriber comes before any loop runs (a plug-in's instance built on the
// host's thread before the UI thread took its timers) keeps no dead timer: the next subscriber
// starts one, and from then on every subscriber ticks, the early one too.
TEST(Ticker, ATimerThatCannotRunIsNotKeptAndTheNextSubscriberStartsOne) {
  CSynth engine;
  Subscriber<100> early, late, onAnotherThread;
  IWindowsTicker<100>::Subscribe(&early, &engine);
  EXPECT_FALSE(IWindowsTicker<100>::HasTimer());
  wb::CHeadlessMessageLoop loop(true);
  std::thread([&] { IWindowsTicker<100>::Subscribe(&onAnotherThread, &engine); }).join();  // no loop there
  EXPECT_TRUE(IWindowsTicker<100>::HasTimer());
  IWindowsTicker<100>::Subscribe(&late, &engine);
  loop.AdvanceTime(300);
  EXPECT_EQ(early.ticks, 3);
  EXPECT_EQ(onAnotherThread.ticks, 3);
  EXPECT_EQ(late.ticks, 3);
  for (auto* s : {&early, &late, &onAnotherThread}) IWindowsTicker<100>::Unsubscribe(s);
  EXPECT_FALSE(IWindowsTicker<100>::HasTimer());
}
