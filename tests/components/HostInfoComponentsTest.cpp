// The host-information components: host info passed through until the host gives its own, the
// auxiliary-channel activity lists, the latency of the delay compensation, the editor-open flag
// and the teaching-goal progress.
#include <gtest/gtest.h>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/teaching/InstGoalProgress.h"
#include "components/host/InstVSTDelayCompensation.h"
#include "components/host/InstVSTEditorOpen.h"
#include "components/host/InstVst3AuxChannels.h"
#include "components/host/InstVstHostInfo.h"
#include "engine/TeachingGoal.h"
#include "engine/VstPlugin.h"
#include "model/TimedEventQueue.h"
#include "platform/RunMode.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

// A schematic whose event queue timer is stopped before any component is made, so the tests drive
// the components by direct calls.
struct Bench {
  wbtest::Schematic s;
  Bench() { s.synth.Phases().GetEventQueue()->StopTimer(); }
  // The cast is unchecked: typeId has to name the kind that T stands for.
  template <class T>
  T* Make(int typeId) {
    const float at[2] = {0, 0};
    return s.Add(static_cast<T*>(CreateComponent(typeId, s.root(), at)));
  }
  // A probe whose outputs feed the component's inputs and whose inputs hear its outputs.
  wbtest::CProbe* Around(CInst* c, std::vector<int> feeds, std::vector<int> hears) {
    // Probe takes its input types first and its output types second, hence hears before feeds.
    wbtest::CProbe* p = s.Probe(hears, feeds);
    // A type's place in the list is the pin number on both sides, so each list starts at pin 0 and
    // can't skip one.
    for (int i = 0; i < static_cast<int>(feeds.size()); ++i) s.Link(p, i, c, i);
    for (int i = 0; i < static_cast<int>(hears.size()); ++i) s.Link(c, i, p, i);
    return p;
  }
};

// Counts the triggers the probe recorded at one of its inputs; each comparison adds 0 or 1.
int Arrivals(const wbtest::CProbe* p, int input) {
  int n = 0;
  for (const auto& a : p->triggers) n += a.index == input;
  return n;
}

TEST(HostInfoComponents, HostInfoPassesItsInputsUntilTheHostSpeaks) {
  // The host info belongs to no single engine, so it is cleared here and again at the end to keep
  // the tests independent.
  wb::ClearHostInfo();
  Bench b;
  auto* info = b.Make<CInstVstHostInfo>(TypeIds::VstHostInfo);
  wbtest::CProbe* p = b.Around(info, {String, String, Int}, {String, String, Int});
  // The probe has one text for both of its String outputs, so outputs 0 and 1 of the component
  // read the same.
  p->text = "typed";
  p->integer = 12;
  EXPECT_EQ(info->R2L_GetString(1, 0), "typed");
  EXPECT_EQ(info->R2L_GetString(1, 1), "typed");
  EXPECT_EQ(info->R2L_GetInt(1, 2), 12);
  // Output 2 is the Int pin; asked for a string it answers with an empty one.
  EXPECT_EQ(info->R2L_GetString(1, 2), "");
  info->L2R_TriggerId(77, 1);
  ASSERT_EQ(p->triggers.size(), 1u);
  EXPECT_EQ(p->triggers[0].id, 77u);
  EXPECT_EQ(p->triggers[0].index, 1);
  // The host gives its name: every instance sends its three outputs, and shows the host's values.
  SetHostInfo("Ardour", "", 0);
  // One trigger passed through earlier plus one for each of the three outputs: 1 + 3 = 4.
  EXPECT_EQ(Arrivals(p, 0) + Arrivals(p, 1) + Arrivals(p, 2), 4);
  // The host's empty string and 0 replace "typed" and 12: once the host has spoken, its blank
  // values count too.
  EXPECT_EQ(info->R2L_GetString(1, 0), "");
  EXPECT_EQ(info->R2L_GetString(1, 1), "Ardour");
  EXPECT_EQ(info->R2L_GetInt(1, 2), 0);
  // With the host's values in force, a trigger at an input is no longer passed on, so the total
  // stays 4.
  info->L2R_TriggerId(78, 0);
  EXPECT_EQ(p->triggers.size(), 4u);
  // Unregistered, it is not triggered.
  info->Unregister(info);
  SetHostInfo("Other", "x", 3);
  EXPECT_EQ(p->triggers.size(), 4u);
  wb::ClearHostInfo();
}

TEST(HostInfoComponents, AuxChannelActivityFollowsTheCounts) {
  Bench b;
  auto* aux = b.Make<CInstVst3AuxChannels>(TypeIds::Vst3AuxChannels);
  wbtest::CProbe* p = b.Around(aux, {Int, Int}, {IntArray, IntArray});
  struct Case {
    int count;
    size_t size;
  };
  // A negative count gives an empty list and a huge one is held to the maximum. The last case
  // shrinks the list to the four entries used below.
  for (const Case c : {Case{2, 2}, Case{-3, 0}, Case{1 << 30, CInstVst3AuxChannels::kMaxAuxChannels}, Case{4, 4}}) {
    p->integer = c.count;
    aux->L2R_TriggerId(5, 1);
    EXPECT_EQ(aux->R2L_GetIntArray(0, 1)->size(), c.size) << c.count;
    EXPECT_EQ(aux->GetAuxOutputCount(), static_cast<int>(c.size));
  }
  // The triggers came in at input 1, so the list of output 0 was never sized.
  EXPECT_TRUE(aux->R2L_GetIntArray(0, 0)->empty());
  const size_t before = p->triggers.size();
  aux->SetBusActive(true, 4, true);  // past the end: nothing
  EXPECT_EQ(p->triggers.size(), before);
  aux->SetBusActive(true, 3, true);
  EXPECT_EQ(*aux->R2L_GetIntArray(0, 1), (wb::IntArray{0, 0, 0, 1}));
  // Four count triggers and one accepted change make 5; the refused index 4 sent nothing.
  EXPECT_EQ(Arrivals(p, 1), 5);
  // After a load both lists take their inputs' counts and both outputs send once.
  aux->AfterLoad();
  // The probe still answers 4, the count of the last case.
  EXPECT_EQ(aux->R2L_GetIntArray(0, 0)->size(), 4u);
  EXPECT_EQ(Arrivals(p, 0), 1);
}

TEST(HostInfoComponents, DelayCompensationPullsUntilItReceives) {
  Bench b;
  auto* delay = b.Make<CInstVSTDelayCompensation>(TypeIds::VSTDelayCompensation);
  wbtest::CProbe* p = b.Around(delay, {Int}, {});
  p->integer = 64;
  EXPECT_EQ(delay->GetLatency(), 64);
  p->integer = 128;
  EXPECT_EQ(delay->GetLatency(), 128);
  EXPECT_EQ(p->intAsks, 2);
  // Two pulls have been answered, yet only a trigger counts as receiving.
  EXPECT_FALSE(delay->HasReceivedLatency());
  delay->L2R_TriggerId(3, 0);  // in the editing environment: stored, no host told
  // Changed without a trigger: the stored 128 is returned and the input is not asked again.
  p->integer = 256;
  EXPECT_EQ(delay->GetLatency(), 128);
  EXPECT_TRUE(delay->HasReceivedLatency());
}

// A latency trigger reaches the host through the engine's host interface, in a plug-in only.
TEST(HostInfoComponents, DelayCompensationTellsTheHostInAPlugin) {
  struct Host : IVstPlugin {
    std::vector<int> latencies;
    void SetLatency(int samples) override { latencies.push_back(samples); }
  } host;
  // Declared after the host, so the engine holding its pointer is destroyed first.
  Bench b;
  b.s.synth.Host().SetHostInterface(&host);
  auto* delay = b.Make<CInstVSTDelayCompensation>(TypeIds::VSTDelayCompensation);
  wbtest::CProbe* p = b.Around(delay, {Int}, {});
  p->integer = 64;
  delay->L2R_TriggerId(3, 0);
  EXPECT_TRUE(host.latencies.empty());
  {
    // The component was made outside this mode and still tells the host, so the mode is looked at
    // when the trigger arrives.
    wb::ScopedRunMode mode(3);
    p->integer = 96;
    delay->L2R_TriggerId(4, 0);
  }
  EXPECT_EQ(host.latencies, std::vector<int>{96});
  EXPECT_EQ(delay->GetLatency(), 96);
  b.s.synth.Host().SetHostInterface(nullptr);
  delay->L2R_TriggerId(5, 0);  // no host interface: nothing happens
  EXPECT_EQ(host.latencies, std::vector<int>{96});
}

TEST(HostInfoComponents, EditorOpenSendsOncePerChange) {
  // Set before the bench, so the engine and the component are made in plug-in mode.
  wb::ScopedRunMode mode(3);
  Bench b;
  auto* open = b.Make<CInstVSTEditorOpen>(TypeIds::VSTEditorOpen);
  wbtest::CProbe* p = b.Around(open, {}, {Boolean});
  EXPECT_FALSE(open->R2L_GetBoolean(0, 0));  // a plug-in starts with its editor closed
  open->AfterLoad();
  EXPECT_EQ(p->triggers.size(), 1u);
  b.s.synth.SetEditorOpen(true);
  b.s.synth.SetEditorOpen(true);
  // One send from the load and one from the first call; the repeated true changes nothing.
  EXPECT_EQ(p->triggers.size(), 2u);
  EXPECT_EQ(p->triggers.back().id, b.s.synth.Phases().GetTriggerCounter());
  EXPECT_TRUE(open->R2L_GetBoolean(0, 0));
  open->Unregister(open);
  b.s.synth.SetEditorOpen(false);
  EXPECT_EQ(p->triggers.size(), 2u);
}

struct Goal : ITeachingGoal {
  // Starts completed, so that the reset has something to clear.
  bool completed = true;
  CString GetGoalLabel() const override { return "Goal of the day"; }
  bool IsGoalCompleted() const override { return completed; }
  void SetGoalCompleted(bool c) override { completed = c; }
  int GetGoalSeconds() const override { return 61; }
};

TEST(HostInfoComponents, GoalProgressCountsAndResetsTheGoals) {
  Bench b;
  auto* progress = b.Make<CInstGoalProgress>(TypeIds::GoalProgress);
  wbtest::CProbe* p = b.Around(progress, {Trigger}, {Int, Int, String});
  EXPECT_EQ(progress->R2L_GetString(0, 2), "");
  // These are destroyed before the bench, and the engine reaches them by pointer, so both are
  // removed before the test ends.
  Goal one, two;
  GoalsOf(b.s.synth).Add(&one);
  GoalsOf(b.s.synth).Add(&two);
  EXPECT_EQ(progress->R2L_GetInt(0, 0), 2);
  EXPECT_EQ(progress->R2L_GetInt(0, 1), 2);
  // Each added goal triggers the outputs once.
  EXPECT_EQ(Arrivals(p, 0), 2);
  // 61 seconds are written as 00:01:01, with a line break between goals and none after the last.
  EXPECT_EQ(progress->R2L_GetString(0, 2),
            "Goal of the day, Completed in 00:01:01\r\nGoal of the day, Completed in 00:01:01");
  // The trigger resets the goals themselves, so the completed count falls to 0 and the text keeps
  // only the labels.
  progress->L2R_TriggerId(9, 0);
  EXPECT_FALSE(one.completed);
  EXPECT_EQ(progress->R2L_GetInt(0, 1), 0);
  EXPECT_EQ(progress->R2L_GetString(0, 2), "Goal of the day\r\nGoal of the day");
  // Unregistered, the engine forgets it; goals come and go without it.
  progress->Unregister(progress);
  GoalsOf(b.s.synth).Remove(&two);
  // The component keeps its last total, since the removal no longer reaches it.
  EXPECT_EQ(progress->R2L_GetInt(0, 0), 2);
  GoalsOf(b.s.synth).Remove(&one);
}

}  // namespace
