// The is-playing component: its Boolean follows the engine's play state, a change queues a value
// event for output 1 and triggers output 0 on the next tick, and All Sound Off fires output 2
// except within 100 ms of a stop.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/host/InstIsPlayingBool.h"
#include "engine/AudioRoad.h"
#include "engine/Synth.h"
#include "model/TimedEventQueue.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

struct Playing {
  wbtest::Schematic s;
  CInstIsPlayingBool* component;
  wbtest::CProbe* probe;
  Playing() {
    s.synth.Phases().GetEventQueue()->StopTimer();
    const float at[2] = {0, 0};
    component = static_cast<CInstIsPlayingBool*>(CreateComponent(TypeIds::IsPlayingBool, s.root(), at));
    s.Add(component);
    probe = s.Probe({Boolean, Value, Trigger}, {});
    for (int i = 0; i < 3; ++i) s.Link(component, i, probe, i);
  }
  int Triggers(int input) const {
    int n = 0;
    for (const auto& a : probe->triggers) n += a.index == input;
    return n;
  }
};

TEST(InstIsPlayingBool, AChangeIsQueuedAndTriggeredOnce) {
  Playing p;
  CPlayStateNotifier& notifier = AudioRoadOf(p.s.synth).GetPlayStateNotifier();
  ASSERT_EQ(notifier.GetComponents().size(), 1u);
  EXPECT_FALSE(p.component->R2L_GetBoolean(0, 0));
  const size_t queued = p.s.synth.Phases().GetEventQueue()->GetEngineEventCount();
  notifier.SetPlaying(true);
  notifier.SetPlaying(true);  // no change: nothing more
  EXPECT_TRUE(p.component->R2L_GetBoolean(0, 0));
  EXPECT_EQ(p.s.synth.Phases().GetEventQueue()->GetEngineEventCount(), queued + 1);
  p.component->Tick();
  p.component->Tick();
  EXPECT_EQ(p.Triggers(0), 1);
  // Unregistered, it hears no more changes; registered again, it does.
  p.component->Unregister(p.component);
  EXPECT_TRUE(notifier.GetComponents().empty());
  p.component->Register(p.component);
  EXPECT_EQ(notifier.GetComponents().size(), 1u);
}

TEST(InstIsPlayingBool, SoundResetFiresOnlyAfterTheQuietTime) {
  Playing p;
  CPlayStateNotifier& notifier = AudioRoadOf(p.s.synth).GetPlayStateNotifier();
  // Never stopped: All Sound Off fires output 2.
  EXPECT_TRUE(AudioRoadOf(p.s.synth).ResetAllSound());
  EXPECT_EQ(p.Triggers(2), 1);
  // A stop re-arms the reset; within 100 ms of the stop's tick it fires nothing.
  notifier.SetPlaying(true);
  p.component->Tick();
  notifier.SetPlaying(false);
  p.component->Tick();
  EXPECT_TRUE(AudioRoadOf(p.s.synth).ResetAllSound());
  EXPECT_EQ(p.Triggers(2), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(CInstIsPlayingBool::kResetQuietMs + 20));
  AudioRoadOf(p.s.synth).AllowSoundReset();
  EXPECT_TRUE(AudioRoadOf(p.s.synth).ResetAllSound());
  EXPECT_EQ(p.Triggers(2), 2);
}

}  // namespace
