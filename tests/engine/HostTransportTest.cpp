// The process-wide host transport values: dirty flags, bar starts, the notification pass with one
// sequence number per pass, and the advance of the position while an engine renders and plays.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/stream/InstStreamVstOutput.h"
#include "engine/AudioRoad.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/HostTransport.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "model/TimedEventQueue.h"
#include "platform/RunMode.h"

namespace {

struct Recorder : IPlaybackInfoListener {
  using IPlaybackInfoListener::IPlaybackInfoListener;
  std::vector<std::pair<int, int>>* log;
  Recorder(CSynth* engine, std::vector<std::pair<int, int>>* into) : IPlaybackInfoListener(engine), log(into) {}
  void OnHostValueChanged(int index, int sequence) override { log->push_back({index, sequence}); }
};

class HostTransport : public testing::Test {
 protected:
  void SetUp() override {
    synth.Phases().GetEventQueue()->StopTimer();
    wb::ResetHostTransport();
  }
  void TearDown() override { wb::ResetHostTransport(); }
  // Joins a listener for each index.
  void Follow(Recorder& r, std::initializer_list<int> indexes) {
    for (int i : indexes) AddHostTimeListener(i, &r);
  }
  CSynth synth;
  std::vector<std::pair<int, int>> log;
};

TEST_F(HostTransport, UnchangedValuesRaiseNoFlagAndThePassCallsNobody) {
  Recorder r(&synth, &log);
  Follow(r, {HOST_TEMPO, HOST_POSITION, HOST_TIME_SIG_NUMERATOR, HOST_PLAYING});
  SetHostTempo(120.0);
  SetHostTimeSigNumerator(4.0);
  SetHostPlaying(false);
  EXPECT_FALSE(wb::IsHostValueDirty(HOST_TEMPO));
  NotifyHostTimeListeners();
  EXPECT_TRUE(log.empty());
  // Playing set twice: one change, one call; a pass without changes calls nobody again.
  SetHostPlaying(true);
  SetHostPlaying(true);
  NotifyHostTimeListeners();
  NotifyHostTimeListeners();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].first, HOST_PLAYING);
  // A not-a-number tempo always counts as a change.
  SetHostTempo(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(wb::IsHostValueDirty(HOST_TEMPO));
  SetHostTempo(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(wb::IsHostValueDirty(HOST_TEMPO));
}

TEST_F(HostTransport, BarStartFollowsTheTimeSignature) {
  struct Case {
    double numerator, denominator, position, barStart;
  };
  const Case cases[] = {
      {3, 4, 7.5, 6.0},   // bars of 3 beats
      {6, 8, 7.5, 6.0},   // 6/8: bars of 3 quarter notes
      {4, 4, 7.5, 4.0},
      {7, 8, 7.5, 7.0},   // bars of 3.5 beats
      {4, 4, 3.99, 0.0},
      {4, 4, -1.0, -0.0},  // before the project start: truncated towards zero
  };
  for (const Case& c : cases) {
    SetHostTimeSigNumerator(c.numerator);
    SetHostTimeSigDenominator(c.denominator);
    SetHostPositionAndBar(c.position);
    EXPECT_EQ(wb::GetHostValue(HOST_POSITION), c.position);
    EXPECT_EQ(wb::GetHostValue(HOST_BAR_START), c.barStart) << c.numerator << "/" << c.denominator;
    EXPECT_EQ(wb::GetHostValueFloats()[HOST_BAR_START], static_cast<float>(c.barStart));
  }
  // A signature with no usable bar length leaves the bar start alone instead of storing NaN.
  SetHostTimeSigDenominator(0.0);
  SetHostPositionAndBar(13.0);
  EXPECT_EQ(wb::GetHostValue(HOST_POSITION), 13.0);
  EXPECT_EQ(wb::GetHostValue(HOST_BAR_START), -0.0);
}

TEST_F(HostTransport, OnePassCarriesOneSequenceNumberInIndexOrder) {
  Recorder tempo(&synth, &log), playing(&synth, &log), both(&synth, &log);
  Follow(tempo, {HOST_TEMPO});
  Follow(playing, {HOST_PLAYING});
  Follow(both, {HOST_TEMPO, HOST_PLAYING});
  AddHostTimeListener(HOST_TEMPO, &tempo);  // joins once only
  SetHostPlaying(true);
  SetHostTempo(98.0);
  NotifyHostTimeListeners();
  ASSERT_EQ(log.size(), 4u);
  const int number = log[0].second;
  EXPECT_EQ(log, (std::vector<std::pair<int, int>>{
                     {HOST_TEMPO, number}, {HOST_TEMPO, number}, {HOST_PLAYING, number}, {HOST_PLAYING, number}}));
  // The number is a fresh trigger id of the engine; the next pass takes another.
  EXPECT_EQ(static_cast<DWORD>(number), synth.Phases().GetTriggerCounter());
  SetHostTempo(99.0);
  NotifyHostTimeListeners();
  EXPECT_EQ(log.back().second, number + 1);
  // A listener that leaves is not called any more.
  RemoveHostTimeListener(HOST_TEMPO, &tempo);
  log.clear();
  SetHostTempo(100.0);
  NotifyHostTimeListeners();
  EXPECT_EQ(log.size(), 1u);
}

// Before the pass has its number, a listener without an engine is skipped; after, it is called.
TEST_F(HostTransport, ListenersWithoutAnEngineWaitForTheNumber) {
  std::vector<std::pair<int, int>> orphanLog;
  Recorder orphan(nullptr, &orphanLog), owned(&synth, &log);
  AddHostTimeListener(HOST_TEMPO, &orphan);
  AddHostTimeListener(HOST_TEMPO, &owned);
  AddHostTimeListener(HOST_OFFLINE, &orphan);
  SetHostTempo(90.0);
  SetHostOffline(true);
  NotifyHostTimeListeners();
  EXPECT_EQ(log.size(), 1u);
  ASSERT_EQ(orphanLog.size(), 1u);
  EXPECT_EQ(orphanLog[0], std::make_pair(int{HOST_OFFLINE}, log[0].second));
  // True is the all-ones bit pattern in both copies.
  std::uint32_t bits = 0;
  std::memcpy(&bits, &wb::GetHostValueFloats()[HOST_OFFLINE], 4);
  EXPECT_EQ(bits, 0xFFFFFFFFu);
  EXPECT_TRUE(wb::IsHostFlagSet(HOST_OFFLINE));
}

TEST_F(HostTransport, DestroyedListenersLeaveEveryList) {
  {
    Recorder gone(&synth, &log);
    Follow(gone, {HOST_TEMPO, HOST_BAR_START});
  }
  SetHostTempo(60.0);
  SetHostBarStart(8.0);
  NotifyHostTimeListeners();
  EXPECT_TRUE(log.empty());
}

// While the host plays, every rendered sample moves the position by the engine's beats per
// sample and the bar start with it; while it is stopped nothing moves.
TEST_F(HostTransport, RenderingWhilePlayingAdvancesThePosition) {
  wb::ScopedRunMode mode(3);
  CInstCustom* root = synth.GetRootModule();
  const float at[2] = {0, 0};
  auto* out = static_cast<CInstStreamVstOutput*>(CreateComponent(TypeIds::StreamVstOutput, root, at));
  root->GetContents()->AddComponent(out);
  out->AddChannelInput();
  AudioRoadOf(synth).RebuildAudio();
  std::vector<float> buffer(16);
  void* outs[] = {buffer.data()};
  AudioRoadOf(synth).SetBeatsPerSample(0.5);
  synth.ProcessBlock(nullptr, outs, 0, 16);
  EXPECT_EQ(wb::GetHostValue(HOST_POSITION), 0.0);
  EXPECT_FALSE(wb::IsHostValueDirty(HOST_POSITION));
  AudioRoadOf(synth).GetPlayStateNotifier().SetPlaying(true);
  synth.ProcessBlock(nullptr, outs, 0, 16);
  EXPECT_EQ(wb::GetHostValue(HOST_POSITION), 8.0);
  EXPECT_EQ(wb::GetHostValue(HOST_BAR_START), 8.0);
  EXPECT_TRUE(wb::IsHostValueDirty(HOST_POSITION));
  EXPECT_TRUE(wb::IsHostValueDirty(HOST_BAR_START));
  EXPECT_EQ(AudioRoadOf(synth).GetPlayPosition(), 16);
  AudioRoadOf(synth).GetPlayStateNotifier().SetPlaying(false);
}

// Instances processing on several threads set the process-wide values, each under the global
// engine mutex as the plug-in and the audio output do, while a pass and readers run outside it:
// every advance of the position counts, and once they are done each value's 32-bit copy agrees
// with it and the bar start belongs to the position.
TEST(HostTransportThreads, InstancesOnSeveralThreadsSetTheValuesAtOnce) {
  wb::ResetHostTransport();
  constexpr int kThreads = 4;
  constexpr int kRounds = 2001;  // the position ends inside a bar
  std::atomic<bool> done{false};
  std::thread pass([&done] {
    while (!done.load()) {
      NotifyHostTimeListeners();
      (void)wb::IsHostFlagSet(HOST_OFFLINE);
      (void)wb::IsHostValueDirty(HOST_POSITION);
      (void)wb::GetHostValue(HOST_BAR_START);
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < kThreads; ++w)
    writers.emplace_back([w] {
      for (int k = 0; k < kRounds; ++k) {
        CSingleLock lock(&GlobalEngineMutex(), TRUE);
        SetHostOffline((k + w) % 2 == 0);
        SetHostPlaying((k + w) % 3 == 0);
        SetHostTempo(100.0 + w + k % 7 * 0.1);
        AdvanceTransport(0.75);
      }
    });
  for (std::thread& writer : writers) writer.join();
  done = true;
  pass.join();

  const double position = kThreads * kRounds * 0.75;
  EXPECT_EQ(wb::GetHostValue(HOST_POSITION), position);
  EXPECT_EQ(wb::GetHostValue(HOST_BAR_START), std::trunc(position / 4.0) * 4.0);
  const float* floats = wb::GetHostValueFloats();
  for (int i : {HOST_TEMPO, HOST_POSITION, HOST_BAR_START, HOST_TIME_SIG_NUMERATOR, HOST_TIME_SIG_DENOMINATOR})
    EXPECT_EQ(floats[i], static_cast<float>(wb::GetHostValue(i))) << "value " << i;
  for (int i : {HOST_OFFLINE, HOST_PLAYING}) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &floats[i], 4);
    EXPECT_EQ(bits, wb::IsHostFlagSet(i) ? 0xFFFFFFFFu : 0u) << "flag " << i;
  }
  wb::ResetHostTransport();
}

}  // namespace
