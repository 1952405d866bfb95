// The engine's time moved by hand: engine events, ticker ticks and GUI events that fall due
// during an advance run in time order, each engine event with the clock at its own time, and
// nothing moves between advances.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ManualClock.h"
#include "engine/Synth.h"
#include "model/Ticker.h"
#include "model/TimedEvent.h"
#include "model/TimedEventQueue.h"
#include "platform/MessageLoop.h"

namespace {

struct Log {
  std::vector<std::string> entries;
};

struct Ticking : IWindowsTicker<10> {
  Ticking(Log& log, CSynth& synth) : log(log), synth(synth) { Subscribe(this, &synth); }
  ~Ticking() override { Unsubscribe(this); }
  void Tick() override { log.entries.push_back(FormatString("tick@%g", synth.Phases().GetEventTime() * 1000).str()); }
  Log& log;
  CSynth& synth;
};

CTimedEventBase* Event(Log& log, CSynth& synth, const char* name, double ms) {
  auto* event = new CTimedEventCustom(
      nullptr, name,
      [&log, &synth, name] { log.entries.push_back(FormatString("%s@%g", name, synth.Phases().GetEventTime() * 1000).str()); },
      [] {});
  event->m_time = ms / 1000.0;
  return event;
}

}  // namespace

TEST(ManualClock, EventsAndTimersDueOnTheWayRunInTimeOrder) {
  Log log;
  wb::CManualClock clock;  // before the engine and the ticker: their timers are on its loop
  EXPECT_EQ(wb::UiMessageLoop(), wb::CMessageLoop::Current());
  CSynth synth(false);
  Ticking ticking(log, synth);
  synth.Phases().QueueTimedEvent(Event(log, synth, "a", 2.5));
  synth.Phases().QueueTimedEvent(Event(log, synth, "b", 10.0));  // with the tick at 10 ms: the event first
  synth.Phases().QueueTimedEvent(Event(log, synth, "c", 19.75));
  synth.Phases().QueueTimedEvent(Event(log, synth, "later", 25.5));
  synth.Phases().QueueUiEvent(Event(log, synth, "gui", 4.0));

  clock.Advance(synth, 0);
  EXPECT_TRUE(log.entries.empty());
  clock.Advance(synth, 20);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"a@2.5", "gui@5", "b@10", "tick@10", "c@19.75", "tick@20"}));
  EXPECT_DOUBLE_EQ(synth.Phases().GetEventTime(), 0.020);
  EXPECT_EQ(clock.GetElapsedMs(), 20u);
  EXPECT_EQ(synth.Phases().GetEventQueue()->GetEngineEventCount(), 1u);

  // Rendering moves the event clock but not the loop: the next tick is still at 30 ms of the loop.
  log.entries.clear();
  synth.Phases().GetEventQueue()->RenderPass(static_cast<int>(synth.GetSampleRate() / 100), [](int, int) {});  // 10 ms
  EXPECT_EQ(log.entries, (std::vector<std::string>{"later@25.5"}));
  log.entries.clear();
  clock.Advance(synth, 10);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"tick@40"}));
}
