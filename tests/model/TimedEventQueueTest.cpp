// The timed-event queue: event order, the render pass around due events, the GUI flush, the
// timer advance, removal, pausing, script-owned disposal and a destructor racing its timer.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestKinds.h"
#include "model/TimedEvent.h"
#include "model/TimedEventQueue.h"
#include "model/values/FontInfo.h"
#include "platform/Window.h"
#include "platform/Time.h"

namespace {

// A custom event that records its name and the clock when it fires.
struct TimedEventQueueLog {
  std::vector<std::string> fired;
  int cleanedUp = 0;
};

CTimedEventBase* Event(TimedEventQueueLog& log, const char* name, double time, CTimedEventQueue* queue = nullptr) {
  auto* event = new CTimedEventCustom(
      nullptr, name,
      [&log, name, queue] { log.fired.push_back(queue ? FormatString("%s@%g", name, queue->GetCurrentTime()).str() : name); },
      [&log] { ++log.cleanedUp; });
  event->m_time = time;
  return event;
}

constexpr double kDt = 1.0 / 44100.0;  // no engine: 44100 Hz

using Calls = std::vector<std::pair<int, int>>;

}  // namespace

TEST(TimedEventQueue, EqualTimesFireInConstructionOrder) {
  TimedEventQueueLog log;
  CTimedEventQueue queue(nullptr, false);
  CTimedEventBase* a = Event(log, "a", 0.0);
  CTimedEventBase* b = Event(log, "b", 0.0);
  CTimedEventBase* c = Event(log, "c", -1.0);  // made last, due first
  queue.PushEngineEvent(b);
  queue.PushEngineEvent(c);
  queue.PushEngineEvent(a);
  queue.RenderPass(1, [](int, int) {});
  EXPECT_EQ(log.fired, (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(log.cleanedUp, 3);
}

TEST(TimedEventQueue, RenderPassStopsBeforeEachDueEvent) {
  TimedEventQueueLog log;
  CTimedEventQueue queue(nullptr, false);
  queue.PushEngineEvent(Event(log, "early", -5.0, &queue));  // before the block: before sample 0
  queue.PushEngineEvent(Event(log, "mid", 2 * kDt, &queue));
  queue.PushEngineEvent(Event(log, "end", 4 * kDt, &queue));  // the block end: after the last sample
  queue.PushEngineEvent(Event(log, "later", 4.5 * kDt, &queue));
  Calls calls;
  queue.RenderPass(4, [&](int first, int n) { calls.emplace_back(first, n); });
  EXPECT_EQ(calls, (Calls{{0, 2}, {2, 2}, {4, 0}}));  // the samples between events in one call
  ASSERT_EQ(log.fired.size(), 3u);
  EXPECT_EQ(log.fired[0], "early@-5");
  EXPECT_EQ(log.fired[1], FormatString("mid@%g", 2 * kDt).str());
  EXPECT_EQ(queue.GetEngineEventCount(), 1u);
  EXPECT_DOUBLE_EQ(queue.GetCurrentTime(), 4 * kDt);
  // The rest of a block after its last due event is rendered in one call.
  calls.clear();
  queue.RenderPass(8, [&](int first, int n) { calls.emplace_back(first, n); });
  EXPECT_EQ(calls, (Calls{{0, 1}, {1, 7}}));
}

TEST(TimedEventQueue, EventsPushedWhileFiringFireInTheSamePass) {
  TimedEventQueueLog log;
  CTimedEventQueue queue(nullptr, false);
  auto* first = new CTimedEventCustom(nullptr, "first", [&] {
    log.fired.push_back("first");
    queue.PushEngineEvent(Event(log, "pushed", queue.GetCurrentTime()));
  }, [] {});
  first->m_time = kDt;
  queue.PushEngineEvent(first);
  queue.RenderPass(4, [](int, int) {});
  EXPECT_EQ(log.fired, (std::vector<std::string>{"first", "pushed"}));
}

TEST(TimedEventQueue, GuiEventsWaitUntilTheClockHasPassedThem) {
  TimedEventQueueLog log;
  CTimedEventQueue queue(nullptr, false);
  queue.PushGuiEvent(Event(log, "gui", queue.GetCurrentTime()));
  queue.FlushDue();
  EXPECT_TRUE(log.fired.empty());
  queue.RenderPass(1, [](int, int) {});  // moves the clock on
  EXPECT_TRUE(log.fired.empty());        // the render pass does not fire GUI events
  queue.FlushDue();
  EXPECT_EQ(log.fired, (std::vector<std::string>{"gui"}));
}

TEST(TimedEventQueue, TimerTakesOverASecondAfterTheLastRender) {
  TimedEventQueueLog log;
  CTimedEventQueue queue(nullptr, false);
  queue.SetAudioDriven(true);
  // At most the last render tick, which is read from the same coarse clock (a few milliseconds
  // steps), and as much later only when a step fell between.
  const DWORD rendered = wb::CoarseMilliseconds();
  queue.RenderPass(0, [](int, int) {});  // the last render tick: now
  queue.PushEngineEvent(Event(log, "a", 1.1, &queue));
  queue.PushEngineEvent(Event(log, "b", 1.3, &queue));
  queue.AdvanceByTimer(rendered + 999);  // audio still drives the clock
  EXPECT_TRUE(log.fired.empty());
  EXPECT_EQ(queue.GetCurrentTime(), 0.0);
  // Real time counted from the last render moment: 1.2 s on.
  queue.AdvanceByTimer(rendered + 1200);
  EXPECT_EQ(log.fired, (std::vector<std::string>{"a@1.1"}));
  EXPECT_NEAR(queue.GetCurrentTime(), 1.2, 0.005);
  queue.AdvanceByTimer(rendered + 1310);
  EXPECT_EQ(log.fired.size(), 2u);
}

TEST(TimedEventQueue, RemoveEventsForKeepsOtherComponentsAndKeptKinds) {
  TimedEventQueueLog log;
  CTimedEventQueue queue(nullptr, false);
  // The targets are only compared, never called.
  auto* mine = reinterpret_cast<CInst*>(0x1000);
  auto* other = reinterpret_cast<CInst*>(0x2000);
  auto* refresh = new CTimedEventRefreshRubyEditor(mine);
  auto* value = new CTimedEventValue(mine);
  auto* theirs = new CTimedEventValue(other);
  auto* custom = new CTimedEventCustom(mine, "custom", [] {}, [&] { ++log.cleanedUp; });
  queue.PushEngineEvent(refresh);
  queue.PushEngineEvent(value);
  queue.PushEngineEvent(theirs);
  queue.PushGuiEvent(custom);
  queue.RemoveEventsFor(mine, true, {23});
  EXPECT_EQ(queue.GetEngineEventCount(), 2u);  // the RefreshRubyEditor event and the other's
  EXPECT_EQ(queue.GetGuiEventCount(), 0u);
  EXPECT_EQ(log.cleanedUp, 1);
}

TEST(TimedEventQueue, PausedQueueFiresAndRendersNothing) {
  TimedEventQueueLog log;
  CTimedEventQueue queue(nullptr, false);
  queue.PushEngineEvent(Event(log, "e", 0.0));
  queue.Pause();
  bool rendered = false;
  queue.RenderPass(16, [&](int, int) { rendered = true; });
  queue.AdvanceByTimer(timeGetTime() + 5000);
  queue.FlushDue();
  EXPECT_FALSE(rendered);
  EXPECT_TRUE(log.fired.empty());
}

TEST(TimedEventQueue, ScriptOwnedEventsAreDeletedOffTheRenderPath) {
  std::vector<std::function<void()>> posted;
  CTimedEventQueue::SetScriptThreadPoster([&](std::function<void()> task) { posted.push_back(std::move(task)); });
  {
    TimedEventQueueLog log;
    CTimedEventQueue queue(nullptr, false);
    CTimedEventBase* event = Event(log, "script", 0.0);
    event->m_scriptOwned = true;
    queue.PushEngineEvent(event);
    queue.RenderPass(4, [](int, int) {});
    EXPECT_EQ(log.fired.size(), 1u);
    EXPECT_EQ(log.cleanedUp, 0);  // not deleted by the render pass
    EXPECT_TRUE(posted.empty());  // and nothing handed to the Ruby thread from it
    queue.FlushDue();             // the UI thread hands it over
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(log.cleanedUp, 0);
    posted[0]();  // the Ruby thread deletes it
    EXPECT_EQ(log.cleanedUp, 1);
  }
  CTimedEventQueue::SetScriptThreadPoster(nullptr);
}

TEST(TimedEventQueue, DestructorStopsItsTimerBeforeFreeing) {
  // The timer thread advances and fires while the queue is destroyed; the sanitizers catch a
  // callback that outlives the queue.
  for (int round = 0; round < 20; ++round) {
    TimedEventQueueLog log;
    auto queue = std::make_unique<CTimedEventQueue>(nullptr, true);
    for (int i = 0; i < 50; ++i) queue->PushEngineEvent(Event(log, "e", i * 0.0001));
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 3 * 7));
    queue.reset();
    EXPECT_EQ(log.cleanedUp, 50);
  }
}

// Events on components: through an output, or to the target's T_Event.
namespace {
class CEventProbe : public wbtest::CProbe {
 public:
  using CProbe::CProbe;
  std::vector<std::pair<CTimedEventBase*, WORD>> events;
  void T_Event(CTimedEventBase* event, WORD index) override { events.emplace_back(event, index); }
};
}  // namespace

TEST(TimedEventQueue, EventsReachComponentsAndValuesLeaveOnTheUiThread) {
  using namespace ConnectorTypes;
  wbtest::Schematic s(false);  // the clock moves only with the render passes here
  CTimedEventQueue& queue = *s.synth.Phases().GetEventQueue();
  auto* source = s.Add(new CEventProbe(s.root(), {}, {Float}));
  auto* target = s.Add(new CEventProbe(s.root(), {Float}, {}));
  s.Link(source, 0, target, 0);

  auto* direct = new CTimedEventBase(target, 0.0);
  direct->m_index = 3;
  queue.PushEngineEvent(direct);
  // A value on an output that is not of the Value type goes on as a trigger on the UI thread.
  auto* value = new CTimedEventValue(source);
  value->m_output = source->GetOutput(0);
  queue.PushEngineEvent(value);
  queue.RenderPass(2, [](int, int) {});
  ASSERT_EQ(target->events.size(), 1u);
  EXPECT_EQ(target->events[0].second, 3);
  EXPECT_TRUE(target->triggers.empty());
  EXPECT_EQ(queue.GetGuiEventCount(), 1u);
  queue.FlushDue();
  EXPECT_EQ(target->triggers.size(), 1u);
  EXPECT_EQ(queue.GetGuiEventCount(), 0u);
}

// Show-cursor events move the window layer's cursor display count; an edit request owns its font
// and frees it whether it fired or not (the leak checker finds none left).
TEST(TimedEventQueue, CursorEventsMoveTheDisplayCountAndEditRequestsOwnTheirFont) {
  wbtest::Schematic s(false);
  CTimedEventQueue& queue = *s.synth.Phases().GetEventQueue();
  const int start = ShowCursor(FALSE) + 1;  // lowered once to read it, raised again below
  ShowCursor(TRUE);
  for (int show : {0, 0, 1}) queue.PushGuiEvent(new CTimedEventShowCursor(0.0, show));
  queue.RenderPass(1, [](int, int) {});  // the clock passes them
  queue.FlushDue();
  EXPECT_EQ(ShowCursor(TRUE), start);  // down twice, up once, and up again here
  auto* edit = new CTimedEventCreateEdit;
  edit->m_font = new CFontInfo("Arial", 14);
  queue.PushGuiEvent(edit);
  queue.RenderPass(1, [](int, int) {});
  queue.FlushDue();  // no owner: nothing shown
  auto* unfired = new CTimedEventCreateEdit;
  unfired->m_font = new CFontInfo("Arial", 10);
  delete unfired;
}
