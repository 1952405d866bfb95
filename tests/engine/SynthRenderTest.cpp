// The engine's render calls through its own event queue: events fire at their sample in time
// and construction order, the block's edges, events pushed while firing, the engine-off count,
// the device paths, the GUI flush, and the audio-driven clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/AudioOutputProcessing.h"
#include "engine/AudioRoad.h"
#include "engine/Sequencer.h"
#include "engine/StreamEndPoint.h"
#include "engine/Synth.h"
#include "model/TimedEvent.h"
#include "model/TimedEventQueue.h"
#include "platform/Time.h"

namespace {

constexpr double kDt = 1.0 / 44100.0;

// An output that logs its renders into the shared log and fills its buffers with
// channel * 1000 + sample index (or with set values).
struct FakeOutput : IAudioOutputProcessing {
  std::vector<std::string>* log = nullptr;
  void* const* hostBuffers = nullptr;
  bool doublePrecision = false;
  std::vector<float> buffers[2] = {std::vector<float>(64), std::vector<float>(64)};
  bool fill = true;
  void Process(int first, int count, int channels) override {
    log->push_back("P" + std::to_string(first) + "+" + std::to_string(count) + "/" + std::to_string(channels));
    if (fill)
      for (int c = 0; c < 2; ++c)
        for (int i = first; i < first + count; ++i) buffers[c][i] = c * 1000.0f + i;
  }
  void SetHostBuffers(void* const* outputs, bool, bool dbl) override {
    hostBuffers = outputs;
    doublePrecision = dbl;
  }
  CInst* GetComponent() override { return nullptr; }
  bool IsCodeReady() override { return true; }
  void StoreOutputs(int, int) override {}
  int GetChannelCount() const override { return 2; }
  const float* GetRenderBuffer(int c) const override { return c < 2 ? buffers[c].data() : nullptr; }
};

struct Engine {
  CSynth synth{false};  // the clock moves only with the render calls
  std::vector<std::string> log;
  FakeOutput output;
  Engine() {
    output.log = &log;
  }
  CTimedEventBase* Event(const char* name, double time, std::function<void()> also = {}) {
    auto* event = new CTimedEventCustom(nullptr, name, [this, name, also] {
      log.push_back(std::string("E") + name);
      if (also) also();
    }, [] {});
    event->m_time = time;
    return event;
  }
};

using SynthRenderLog = std::vector<std::string>;

// A buffered input that logs the length of each block it is told of.
struct LoggingInput : IBufferedInput {
  std::vector<std::string>* log;
  LoggingInput(CSynth& engine, std::vector<std::string>* into) : IBufferedInput(&engine), log(into) { RegisterInput(); }
  ~LoggingInput() override { UnregisterInput(); }
  void OnBlockStart(int count) override { log->push_back("B" + std::to_string(count)); }
};

}  // namespace

TEST(SynthRender, BufferedInputsHearALongBlockInPiecesOfTheLongestTheyTake) {
  Engine e;
  AudioRoadOf(e.synth).SetHostAudioOutput(&e.output);
  e.output.fill = false;
  std::vector<float> left(20000), right(20000);
  void* outputs[] = {left.data(), right.data()};
  LoggingInput input(e.synth, &e.log);
  e.synth.ProcessBlock(nullptr, outputs, 0, 20000);
  EXPECT_EQ(e.log, (SynthRenderLog{"B8192", "P0+8192/2", "B8192", "P8192+8192/2", "B3616", "P16384+3616/2"}));
  e.log.clear();
  e.synth.ProcessBlock(nullptr, outputs, 8, 8192);
  EXPECT_EQ(e.log, (SynthRenderLog{"B8192", "P8+8192/2"}));
}

TEST(SynthRender, EventsFireAtTheirSampleInTimeThenConstructionOrder) {
  Engine e;
  AudioRoadOf(e.synth).SetHostAudioOutput(&e.output);
  CSynth& synth = e.synth;
  CTimedEventBase* a = e.Event("a", 2 * kDt);
  CTimedEventBase* b = e.Event("b", 2 * kDt);
  // Made after a and b but due earlier; it pushes an event stamped "now" while it fires.
  CTimedEventBase* c = e.Event("c", kDt, [&] { synth.Phases().QueueTimedEvent(e.Event("pushed", synth.Phases().GetEventTime())); });
  synth.Phases().QueueTimedEvent(b);
  synth.Phases().QueueTimedEvent(e.Event("after", 4.5 * kDt));  // later than the block's end: stays
  synth.Phases().QueueTimedEvent(e.Event("end", 4 * kDt));      // the block's end: after its last sample
  synth.Phases().QueueTimedEvent(a);
  synth.Phases().QueueTimedEvent(c);
  synth.Phases().QueueTimedEvent(e.Event("first", 0.0));  // the block's start: before its first sample
  float left[32], right[32];
  void* outputs[] = {left, right};
  synth.ProcessBlock(nullptr, outputs, 16, 4);
  EXPECT_EQ(e.log, (SynthRenderLog{"Efirst", "P16+1/2", "Ec", "Epushed", "P17+1/2", "Ea", "Eb", "P18+2/2", "Eend"}));
  EXPECT_EQ(e.output.hostBuffers, outputs);
  EXPECT_EQ(synth.Phases().GetEventQueue()->GetEngineEventCount(), 1u);
  EXPECT_DOUBLE_EQ(synth.Phases().GetEventTime(), 4 * kDt);
  // The next block: the rest after the last due event in one call.
  e.log.clear();
  synth.ProcessBlock(nullptr, outputs, 0, 8, true, true);
  EXPECT_EQ(e.log, (SynthRenderLog{"P0+1/2", "Eafter", "P1+7/2"}));
  EXPECT_TRUE(e.output.doublePrecision);
}

// Blocks of one length with no event due and the sequencer standing still repeat the last one:
// a change between two of them still reaches the next block, at its sample. Each step changes
// something (or nothing) and renders a block: the output's calls, the events fired, the clock (the
// pass's end, count * period + start, bit for bit), the sequencer's position and the block it cut.
TEST(SynthRender, RepeatedQuietBlocksMeetEveryChangeBetweenThem) {
  Engine e;
  CSynth& synth = e.synth;
  AudioRoadOf(synth).SetHostAudioOutput(&e.output);
  e.output.fill = false;
  CSequencer& sequencer = *synth.GetSequencer();
  float left[64], right[64];
  void* outputs[] = {left, right};
  double clock = 0.0;
  double period = 1.0 / 44100.0;
  auto queue = [&](const char* name, double samples) {
    return [&, name, samples] { synth.Phases().QueueTimedEvent(e.Event(name, samples * period + clock)); };
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    int count;
    SynthRenderLog log;
    uint64_t position;
    uint64_t segmentStart;
  };
  const Step steps[] = {
      {"the first block", {}, 16, {"P0+16/2"}, 0, 0},
      {"the same", {}, 16, {"P0+16/2"}, 0, 0},
      {"the same again", {}, 16, {"P0+16/2"}, 0, 0},
      {"an event inside", queue("inside", 4.5), 16, {"P0+5/2", "Einside", "P5+11/2"}, 0, 0},
      {"nothing due", {}, 16, {"P0+16/2"}, 0, 0},
      {"an event at the end", queue("end", 16), 16, {"P0+16/2", "Eend"}, 0, 0},
      {"an event past the end", queue("later", 16.5), 16, {"P0+16/2"}, 0, 0},
      {"it falls in the next", {}, 16, {"P0+1/2", "Elater", "P1+15/2"}, 0, 0},
      {"shorter", {}, 8, {"P0+8/2"}, 0, 0},
      {"shorter again", {}, 8, {"P0+8/2"}, 0, 0},
      {"playing", [&] { sequencer.SetPlaying(true); }, 8, {"P0+8/2"}, 8, 0},
      {"playing on", {}, 8, {"P0+8/2"}, 16, 8},
      {"stopped", [&] { sequencer.SetPlaying(false); }, 8, {"P0+8/2"}, 16, 16},
      {"stopped on", {}, 8, {"P0+8/2"}, 16, 16},
      {"a new rate", [&] { synth.SetSampleRate(48000.0f); period = 1.0 / 48000.0; }, 8, {"P0+8/2"}, 17, 17},
      {"moved", [&] { sequencer.SetPosition(100); }, 8, {"P0+8/2"}, 100, 100},
      {"moved on", {}, 8, {"P0+8/2"}, 100, 100},
      {"an event inside at the new rate", queue("inside", 2.5), 8, {"P0+3/2", "Einside", "P3+5/2"}, 100, 100},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.change) step.change();
    e.log.clear();
    synth.ProcessBlock(nullptr, outputs, 0, step.count);
    clock = step.count * period + clock;
    EXPECT_EQ(e.log, step.log);
    EXPECT_EQ(synth.Phases().GetEventTime(), clock);
    EXPECT_EQ(sequencer.GetPosition(), step.position);
    ASSERT_EQ(sequencer.GetSegmentCount(), 1);
    EXPECT_EQ(sequencer.GetSegment(0).start, step.segmentStart);
    EXPECT_EQ(sequencer.GetBlockInfo().blockLength, step.count);
  }
  EXPECT_EQ(synth.Phases().GetEventQueue()->GetEngineEventCount(), 0u);
}

TEST(SynthRender, SamplesBeforeAnEventAreZeroedWhileTheEngineIsOff) {
  Engine e;
  AudioRoadOf(e.synth).SetHostAudioOutput(&e.output);
  // The engine goes off while the block renders (a suspension from another thread): the samples
  // up to the next event are skipped and zeroed, the rest after the last event still renders.
  e.synth.Phases().QueueTimedEvent(e.Event("off", kDt, [&] { AudioRoadOf(e.synth).SuspendEngine(false, true, false); }));
  e.synth.Phases().QueueTimedEvent(e.Event("x", 3 * kDt));
  float left[4] = {9, 9, 9, 9}, right[4] = {9, 9, 9, 9};
  void* outputs[] = {left, right};
  e.synth.ProcessBlock(nullptr, outputs, 0, 4);
  EXPECT_EQ(e.log, (SynthRenderLog{"P0+1/2", "Eoff", "Ex", "P3+1/2"}));
  EXPECT_EQ(left[1], 0.0f);
  EXPECT_EQ(right[2], 0.0f);
  EXPECT_EQ(left[0], 9.0f);  // the fake output writes only its own buffers
  // With the engine off from the start nothing renders, no event fires, the range is zeroed.
  e.log.clear();
  e.synth.Phases().QueueTimedEvent(e.Event("y", e.synth.Phases().GetEventTime() + kDt));
  left[0] = right[3] = 9;
  e.synth.ProcessBlock(nullptr, outputs, 0, 4);
  EXPECT_TRUE(e.log.empty());
  EXPECT_EQ(left[0], 0.0f);
  EXPECT_EQ(right[3], 0.0f);
  // Without a host output nothing is rendered or written.
  AudioRoadOf(e.synth).ResumeEngine(false, true, false, false);
  AudioRoadOf(e.synth).SetHostAudioOutput(nullptr);
  left[0] = 9;
  e.synth.ProcessBlock(nullptr, outputs, 0, 4);
  EXPECT_TRUE(e.log.empty());
  EXPECT_EQ(left[0], 9.0f);
}

TEST(SynthRender, RenderingDrivesTheClockAndTheGuiFlushFollowsIt) {
  Engine e;
  CTimedEventQueue& queue = *e.synth.Phases().GetEventQueue();
  e.synth.Phases().QueueUiEvent(e.Event("gui", e.synth.Phases().GetEventTime()));
  queue.FlushDue();
  EXPECT_TRUE(e.log.empty());  // not before the clock has moved past it
  AudioRoadOf(e.synth).SetHostAudioOutput(&e.output);
  e.synth.ProcessBlock(nullptr, nullptr, 0, 1);
  EXPECT_EQ(e.log, (SynthRenderLog{"P0+1/2"}));  // rendering fires no GUI event
  e.log.clear();
  queue.FlushDue();
  EXPECT_EQ(e.log, (SynthRenderLog{"Egui"}));
  // The block marked the engine audio-driven: the timer leaves the clock alone for a second.
  const double now = e.synth.Phases().GetEventTime();
  queue.AdvanceByTimer(timeGetTime() + 500);
  EXPECT_EQ(e.synth.Phases().GetEventTime(), now);
  // A device stream that stops hands the clock back to the timer.
  e.synth.SetDeviceStreamRunning(false);
  queue.AdvanceByTimer(timeGetTime() + 500);
  EXPECT_GT(e.synth.Phases().GetEventTime(), now);
}

TEST(SynthRender, AsioBlocksRenderThroughTheRunningOutput) {
  Engine e;
  e.synth.Phases().QueueTimedEvent(e.Event("x", kDt));
  e.synth.Phases().QueueTimedEvent(e.Event("end", 3 * kDt));
  std::vector<float> left(3, -1.0f), right(3, -1.0f);
  float* channels[] = {left.data(), right.data()};
  // No running output: silence.
  e.synth.RenderAsioBlock(channels, 3, 2);
  EXPECT_EQ(left, std::vector<float>(3, 0.0f));
  EXPECT_EQ(e.log, (SynthRenderLog{"Ex", "Eend"}));
  e.log.clear();
  wb::g_runningAsioOutput = &e.output;
  wb::g_asioProcessingEnabled = true;
  e.synth.Phases().QueueTimedEvent(e.Event("y", e.synth.Phases().GetEventTime() + kDt));
  e.synth.Phases().QueueTimedEvent(e.Event("end", e.synth.Phases().GetEventTime() + 3 * kDt));
  e.synth.RenderAsioBlock(channels, 3, 2);
  EXPECT_EQ(e.log, (SynthRenderLog{"P0+1/2", "Ey", "P1+2/2", "Eend", "P3+0/2"}));
  EXPECT_EQ(left, (std::vector<float>{0, 1, 2}));
  EXPECT_EQ(right, (std::vector<float>{1000, 1001, 1002}));
  // Held silent by the device layer, or with the engine off.
  wb::g_asioProcessingEnabled = false;
  e.synth.RenderAsioBlock(channels, 3, 2);
  EXPECT_EQ(right, std::vector<float>(3, 0.0f));
  wb::g_asioProcessingEnabled = true;
  AudioRoadOf(e.synth).SuspendEngine(false, true, false);
  right.assign(3, -1.0f);
  e.synth.RenderAsioBlock(channels, 3, 2);
  EXPECT_EQ(right, std::vector<float>(3, 0.0f));
  wb::g_runningAsioOutput = nullptr;
  wb::g_asioProcessingEnabled = false;
}

TEST(SynthRender, DirectSoundFramesAreClippedTo16Bits) {
  Engine e;
  short frames[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  e.synth.RenderDirectSoundBlock(frames, 4);  // no output: silence
  for (short f : frames) EXPECT_EQ(f, 0);
  AudioRoadOf(e.synth).SetDirectSoundOutput(&e.output);
  e.output.fill = false;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  e.output.buffers[0] = {0.5f, -2.0f, 2.0f, nan};
  e.output.buffers[1] = {-1.0f, 1.0f, 0.0f, -0.5f};
  e.synth.RenderDirectSoundBlock(frames, 4);
  EXPECT_EQ(e.log, (SynthRenderLog{"P0+4/2"}));
  const short expected[8] = {16383, -32767, -32767, 32767, 32767, 0, 0, -16383};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(frames[i], expected[i]) << i;
}

TEST(SynthRender, PausedQueueLeavesTheBuffersAlone) {
  Engine e;
  wb::g_runningAsioOutput = &e.output;
  e.synth.Phases().GetEventQueue()->Pause();
  float left[2] = {7, 7};
  float* channels[] = {left};
  e.synth.RenderAsioBlock(channels, 2, 1);
  EXPECT_EQ(left[0], 7.0f);
  EXPECT_TRUE(e.log.empty());
  wb::g_runningAsioOutput = nullptr;
}

TEST(SynthRender, CancelTimedEventsOfKeepsTheListedKinds) {
  Engine e;
  auto* mine = reinterpret_cast<CInst*>(0x1000);  // only compared
  e.synth.Phases().QueueTimedEvent(new CTimedEventRefreshRubyEditor(mine));
  e.synth.Phases().QueueTimedEvent(new CTimedEventValue(mine));
  e.synth.Phases().QueueUiEvent(new CTimedEventValue(mine));
  e.synth.CancelTimedEventsOf(mine, true, {23});
  EXPECT_EQ(e.synth.Phases().GetEventQueue()->GetEngineEventCount(), 1u);
  EXPECT_EQ(e.synth.Phases().GetEventQueue()->GetGuiEventCount(), 0u);
  e.synth.CancelTimedEventsOf(mine, true, {});
  EXPECT_EQ(e.synth.Phases().GetEventQueue()->GetEngineEventCount(), 0u);
}
