// The Ruby host's thread and posting rules, on a host whose interpreter part does nothing: the
// time-out table of the run modes and "Ruby timeout", refusals, abandoned events, the hand-over
// of collected timed events and a failed interpreter start.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "engine/Synth.h"
#include "model/TimedEvent.h"
#include "model/TimedEventQueue.h"
#include "platform/MessageBox.h"
#include "platform/RunMode.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyScriptOwner.h"
#include "ruby/RubySettings.h"
#include "ruby/RubyThreadEvent.h"
#include "tests/ruby/FakeScriptOwner.h"
#include "tests/support/ScopedSetting.h"

namespace {

class FakeHost : public CRubyInterpreter {
 public:
  explicit FakeHost(bool startWorks = true) : m_startWorks(startWorks) {}
  ~FakeHost() override { Stop(false); }

 protected:
  bool StartInterpreter(void*) override { return m_startWorks; }
  void DefineClasses() override {}
  void ExecuteProtected(CRubyThreadEvent* event) override { event->Execute(); }
  void CollectGarbage() override {}
  void EndInterpreter() override {}
  bool IsInterpreterThread() const override { return false; }

 private:
  bool m_startWorks;
};

using FakeOwner = wb::test::FakeScriptOwner;

// A custom event that counts its runs and its deletion.
struct Probe {
  std::atomic<int> runs{0};
  std::atomic<int> deleted{0};
};

class ProbeEvent : public CRubyThreadEventCustom {
 public:
  ProbeEvent(IRubyScriptOwner* owner, Probe& probe, std::function<void()> work)
      : CRubyThreadEventCustom(owner, "Probe", [&probe, work] { ++probe.runs; if (work) work(); }, false),
        m_probe(probe) {}
  ~ProbeEvent() override { ++m_probe.deleted; }

 private:
  Probe& m_probe;
};

std::function<void()> Sleep(int ms) {
  return [ms] { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

// Waits until the condition holds (at most two seconds).
template <typename Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 200 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return condition();
}

TEST(RubyPosting, TimeOutRulesOfTheRunModes) {
  struct Row {
    int runMode;
    int timeout;
    int workMs;
    bool ran;
  };
  // In the editor a positive time-out leaves the wait unlimited (the script calls are limited
  // inside the interpreter), a negative one limits the wait, 0 lets nothing wait; exported
  // products limit their script calls by a positive time-out too, and wait less than a second
  // longer at most, else without limit.
  const Row rows[] = {
      {0, 8000, 50, true}, {0, -500, 50, true}, {0, -500, 900, false}, {0, 0, 50, false},
      {3, 8000, 50, true}, {3, 200, 500, true}, {3, 200, 1500, false}, {3, -500, 900, true}, {3, 0, 50, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "run mode " << row.runMode << ", timeout " << row.timeout << ", work "
                                    << row.workMs);
    wb::ScopedRunMode mode(row.runMode);
    wb::test::ScopedSetting timeout(wb::RubyTimeout, wb::SetRubyTimeout, row.timeout);
    FakeHost host;
    host.Start();
    ASSERT_TRUE(host.IsStarted());
    FakeOwner owner;
    Probe probe;
    EXPECT_EQ(host.PostEvent(new ProbeEvent(&owner, probe, Sleep(row.workMs))), row.ran);
    EXPECT_EQ(owner.switchedOff, row.ran ? 0 : 1);
    // Freed once, by the poster or, when it still runs after a time-out, by the Ruby thread; an
    // event still queued at the time-out is taken back and never runs.
    EXPECT_TRUE(Eventually([&] { return probe.deleted == 1; }));
    if (row.ran) {
      EXPECT_EQ(probe.runs, 1);
    }
    EXPECT_LE(probe.runs, 1);
  }
}

TEST(RubyPosting, InterpreterSwitchedOffOrHostNotStarted) {
  Probe probe;
  FakeOwner owner;
  {
    wb::test::ScopedSetting off(wb::RubyInterpreterOn, wb::SetRubyInterpreterOn, false);
    FakeHost host;
    host.Start();
    EXPECT_FALSE(host.PostEvent(new ProbeEvent(&owner, probe, nullptr)));
  }
  {
    FakeHost host;  // never started
    EXPECT_FALSE(host.PostEvent(new ProbeEvent(&owner, probe, nullptr)));
  }
  EXPECT_EQ(probe.runs, 0);
  EXPECT_EQ(probe.deleted, 2);
  EXPECT_EQ(owner.switchedOff, 0);  // the owner's state stays as it was
}

TEST(RubyPosting, ABusyThreadRefusesAndTheAbandonedEventsCollectionArrivesLater) {
  wb::ScopedRunMode mode(0);
  wb::test::ScopedSetting timeout(wb::RubyTimeout, wb::SetRubyTimeout, -100);
  CSynth engine(false);
  CTimedEventQueue& queue = *engine.Phases().GetEventQueue();
  FakeHost host;
  host.Start();
  FakeOwner slowOwner(&engine), otherOwner(&engine);

  // The slow event outlives its poster's wait; it collects timed events after the time-out.
  Probe slow, refused, next;
  std::atomic<bool> release{false};
  auto slowWork = [&] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    host.AddEngineEvent(new CTimedEventValue(nullptr));
    host.AddGuiEvent(new CTimedEventShowCursor(0.0, 1));
  };
  EXPECT_FALSE(host.PostEvent(new ProbeEvent(&slowOwner, slow, slowWork)));
  EXPECT_EQ(slowOwner.switchedOff, 1);

  // While it runs, a post is refused after 10 ms and switches its own owner off.
  EXPECT_FALSE(host.PostEvent(new ProbeEvent(&otherOwner, refused, nullptr)));
  EXPECT_EQ(otherOwner.switchedOff, 1);
  EXPECT_EQ(refused.runs, 0);
  EXPECT_EQ(refused.deleted, 1);

  release = true;
  ASSERT_TRUE(Eventually([&] { return slow.deleted == 1; }));  // the Ruby thread freed it
  EXPECT_EQ(queue.GetEngineEventCount(), 0u);  // nothing handed over behind the thread's back
  EXPECT_EQ(queue.GetGuiEventCount(), 0u);

  // The next post finds the thread idle and hands the late collection to the slow owner's
  // engine before its own event runs.
  size_t engineSeenByNext = 99;
  EXPECT_TRUE(host.PostEvent(new ProbeEvent(&otherOwner, next, [&] { engineSeenByNext = queue.GetEngineEventCount(); })));
  EXPECT_EQ(engineSeenByNext, 1u);
  EXPECT_EQ(queue.GetEngineEventCount(), 1u);
  EXPECT_EQ(queue.GetGuiEventCount(), 1u);
}

TEST(RubyPosting, CollectedEventsReachTheEngineOnlyAfterTheEvent) {
  CSynth engine(false);
  CTimedEventQueue& queue = *engine.Phases().GetEventQueue();
  FakeHost host;
  host.Start();
  FakeOwner owner(&engine);
  Probe probe;
  size_t seenDuring = 99;
  auto work = [&] {
    host.AddGuiEvent(new CTimedEventShowCursor(0.0, 1));
    host.AddEngineEvent(new CTimedEventValue(nullptr));
    host.AddEngineEvent(new CTimedEventValue(nullptr));
    seenDuring = queue.GetEngineEventCount() + queue.GetGuiEventCount();
  };
  EXPECT_TRUE(host.PostEvent(new ProbeEvent(&owner, probe, work)));
  EXPECT_EQ(seenDuring, 0u);
  EXPECT_EQ(queue.GetEngineEventCount(), 2u);
  EXPECT_EQ(queue.GetGuiEventCount(), 1u);
  EXPECT_TRUE(host.GetEngineEvents().empty());
  EXPECT_TRUE(host.GetGuiEvents().empty());

  // Without an engine (or owner) they are freed (the leak check sees any that are not).
  FakeOwner engineless;
  EXPECT_TRUE(host.PostEvent(new ProbeEvent(&engineless, probe, work)));
  EXPECT_TRUE(host.PostEvent(new ProbeEvent(nullptr, probe, work)));
  EXPECT_EQ(queue.GetEngineEventCount(), 2u);
}

TEST(RubyPosting, EventsRunInTheOrderOfTheirSequenceNumbers) {
  FakeHost host;
  host.Start();
  std::vector<int> order;
  Probe probe;
  auto* first = new ProbeEvent(nullptr, probe, [&] { order.push_back(1); });
  auto* second = new ProbeEvent(nullptr, probe, [&] { order.push_back(2); });
  EXPECT_LT(first->m_sequence, second->m_sequence);
  // A post from the Ruby thread runs at once, inside the running event.
  EXPECT_TRUE(host.PostEvent(new ProbeEvent(nullptr, probe, [&] {
    EXPECT_TRUE(host.IsRubyThread());
    order.push_back(0);
    EXPECT_TRUE(host.PostEvent(second));
  })));
  EXPECT_TRUE(host.PostEvent(first));
  EXPECT_EQ(order, (std::vector<int>{0, 2, 1}));
  EXPECT_FALSE(host.IsRubyThread());
}

TEST(RubyPosting, StartAndStopAreHarmlessTwice) {
  FakeHost host;
  host.Stop(false);  // no thread: nothing
  host.Start();
  host.Start();
  EXPECT_TRUE(host.IsStarted());
  host.Stop(false);
  EXPECT_FALSE(host.IsStarted());
  Probe probe;
  EXPECT_FALSE(host.PostEvent(new ProbeEvent(nullptr, probe, nullptr)));
  host.Stop(false);
  EXPECT_EQ(probe.deleted, 1);
}

TEST(RubyPosting, AFailedInterpreterStartLeavesTheHostUnstarted) {
  wb::TakeLoggedMessages();
  FakeHost host(false);
  testing::internal::CaptureStderr();
  host.Start();  // the process goes on
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(host.IsStarted());
  EXPECT_TRUE(host.StartFailed());
  EXPECT_EQ(wb::TakeLoggedMessages().size(), 1u);  // reported
  // On standard error as well, which hosts keep in their logs, whatever the environment says.
  EXPECT_NE(said.find(std::string("Wirebench: ") + CRubyInterpreter::kStartFailedMessage + "\n"), std::string::npos) << said;
  Probe probe;
  EXPECT_FALSE(host.PostEvent(new ProbeEvent(nullptr, probe, nullptr)));
  EXPECT_EQ(probe.deleted, 1);
  host.Start();  // no second attempt
  EXPECT_FALSE(host.IsStarted());
}

}  // namespace
