// The engine across threads, as a host and the editor drive it: a render thread that keeps
// rendering while the UI thread edits the schematic (adds, links, unlinks and removes stream
// components, suspends, resumes, rebuilds and applies), and teardown on the UI thread while
// components are registered with the engine's lists, its timers run and a render is in flight.
// These are the tests of the `tsan` label (the ThreadSanitizer build, WB_TSAN); the ordinary
// build runs them under AddressSanitizer, which sees what teardown frees too early.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include <pthread.h>

#include "engine/AudioRoad.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/Listener.h"
#include "engine/Sequencer.h"
#include "engine/StreamEndPoint.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "model/TimedEvent.h"
#include "model/TimedEventQueue.h"
#include "platform/MessageLoop_posix.h"
#include "platform/RunMode.h"
#include "tests/support/TestStreams.h"

namespace {

using wbtest::CTestOutput;
using wbtest::CTestStream;

const char* const kQuarter = "streamout out0; float c=0.25; movaps xmm0,c; movaps out0,xmm0;";
const char* const kEngineThreadsHalf = "streamout out0; float c=0.5; movaps xmm0,c; movaps out0,xmm0;";
// The engine's sample counter, which the code receives in ecx.
const char* const kEngineThreadsCounter = "streamout out0; cvtsi2ss xmm0,ecx; shufps xmm0,xmm0,0; movaps out0,xmm0;";

// Renders 64-sample blocks on a thread of its own until stopped; every sample must be one the
// schematic can make at some moment of the edits (silence while the engine is off), when those
// are listed, and every block must pass the block check, when there is one.
class RenderThread {
 public:
  using BlockCheck = std::function<bool(const std::vector<float>&)>;
  RenderThread(CSynth& synth, std::vector<float> allowed, BlockCheck check = {})
      : m_allowed(std::move(allowed)), m_check(std::move(check)) {
    m_thread = std::thread([this, &synth] {
      std::vector<float> samples(64);
      void* outputs[] = {samples.data()};
      while (!m_stop.load()) {
        std::fill(samples.begin(), samples.end(), 9.0f);
        synth.ProcessBlock(nullptr, outputs, 0, 64);
        for (float sample : samples)
          if (!m_allowed.empty() && std::find(m_allowed.begin(), m_allowed.end(), sample) == m_allowed.end()) m_unexpected.store(sample);
        if (m_check && !m_check(samples)) m_failedChecks.fetch_add(1);
        m_blocks.fetch_add(1);
      }
    });
  }
  ~RenderThread() { Stop(); }
  void Stop() {
    m_stop.store(true);
    if (m_thread.joinable()) m_thread.join();
  }
  // Waits until `n` more blocks were rendered.
  void WaitForBlocks(int n) {
    const int target = m_blocks.load() + n;
    while (m_blocks.load() < target) std::this_thread::yield();
  }
  float Unexpected() const { return m_unexpected.load(); }
  int Blocks() const { return m_blocks.load(); }
  int FailedChecks() const { return m_failedChecks.load(); }

 private:
  std::vector<float> m_allowed;
  BlockCheck m_check;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_blocks{0}, m_failedChecks{0};
  std::atomic<float> m_unexpected{0.0f};
  std::thread m_thread;
};

// A schematic of one stream component with the code into an output, compiled; the caller deletes it.
wbtest::Schematic* CompiledChain(const char* code) {
  auto* s = new wbtest::Schematic(false);
  CTestOutput* out = s->Add(new CTestOutput(s->root(), 1));
  s->Link(s->Add(new CTestStream(s->root(), code)), 0, out, 0);
  AudioRoadOf(s->synth).RebuildAudio();
  return s;
}

TEST(EngineThreads, RenderingWhileTheUiThreadEditsTheSchematic) {
  wb::ScopedRunMode mode(3);
  wbtest::Schematic s(false);
  CTestOutput* out = s.Add(new CTestOutput(s.root(), 1));
  s.Link(s.Add(new CTestStream(s.root(), kQuarter)), 0, out, 0);
  AudioRoadOf(s.synth).RebuildAudio();
  CSynth& synth = s.synth;
  // The quarter alone, with the half added, and silence while the engine is off.
  RenderThread render(synth, {0.25f, 0.75f, 0.0f});
  for (int i = 0; i < 40; ++i) {
    // Add a stream component and link it: a full recompile at the resume.
    AudioRoadOf(synth).SuspendEngine(true, true, false);
    CTestStream* half = s.Add(new CTestStream(s.root(), kEngineThreadsHalf));
    CLink* link = s.Link(half, 0, out, 0);
    AudioRoadOf(synth).ResumeEngine(true, true, false, true);
    render.WaitForBlocks(2);
    // An applied edit recompiles while the engine runs.
    AudioRoadOf(synth).ApplyChanges(true, false, false);
    render.WaitForBlocks(2);
    // Unlink and remove it: a relink at the resume, then a rebuild.
    AudioRoadOf(synth).SuspendEngine(true, true, false);
    link->Detach(true);  // out of both connectors and the module's contents
    delete link;
    s.root()->GetContents()->RemoveComponent(half);
    delete half;
    AudioRoadOf(synth).ResumeEngine(true, true, false, false);
    AudioRoadOf(synth).RebuildAudio();
    render.WaitForBlocks(2);
    // A suspension without stopping the devices keeps rendering.
    AudioRoadOf(synth).SuspendEngine(false, false, true);
    AudioRoadOf(synth).ResumeEngine(false, false, false, false);
  }
  render.Stop();
  EXPECT_EQ(render.Unexpected(), 0.0f);
  std::vector<float> samples(4, 9.0f);
  void* outputs[] = {samples.data()};
  synth.ProcessBlock(nullptr, outputs, 0, 4);
  EXPECT_EQ(samples, std::vector<float>(4, 0.25f));
}

// Full recompiles and applied edits against a render thread that never stops, then teardown with
// the components still registered and linked. Each block is silence (the engine off) or the
// sample counter running on by one a sample: no block is torn by a recompile, none renders code
// half replaced, and the counter starts again at each full recompile.
TEST(EngineThreads, RenderingThroughRecompilesAndThenTearingDown) {
  wb::ScopedRunMode mode(3);
  wbtest::Schematic* s = CompiledChain(kEngineThreadsCounter);
  std::atomic<int> restarts{0}, running{0};
  auto counting = [&restarts, &running](const std::vector<float>& block) {
    if (std::all_of(block.begin(), block.end(), [](float v) { return v == 0.0f; })) return true;
    if (block[0] < 0 || block[0] != std::floor(block[0])) return false;
    for (size_t k = 1; k < block.size(); ++k)
      if (block[k] != block[0] + static_cast<float>(k)) return false;
    running.fetch_add(1);
    if (block[0] == 0) restarts.fetch_add(1);
    return true;
  };
  {
    RenderThread render(s->synth, {}, counting);
    for (int i = 0; i < 50; ++i) {
      AudioRoadOf(s->synth).SuspendEngine(true, true, false);
      AudioRoadOf(s->synth).ResumeEngine(true, true, false, true);
      AudioRoadOf(s->synth).ApplyChanges(true, false, false);
      if (i % 10 == 0) render.WaitForBlocks(2);
    }
    // The engine renders on after the last recompile.
    const int before = running.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (running.load() < before + 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    render.Stop();
    EXPECT_GE(running.load(), before + 2) << "the engine stays silent after the recompiles";
    EXPECT_EQ(render.FailedChecks(), 0);
    EXPECT_GE(render.Blocks(), 10);
    EXPECT_GE(restarts.load(), 1);
  }
  // Teardown with the chain linked and compiled: the engine frees it, and a render that comes
  // in after the recompiles still plays the counter up to the end.
  std::vector<float> samples(4, 9.0f);
  void* outputs[] = {samples.data()};
  AudioRoadOf(s->synth).RebuildAudio();
  s->synth.ProcessBlock(nullptr, outputs, 0, 4);
  EXPECT_EQ(samples, (std::vector<float>{0, 1, 2, 3}));
  delete s;  // under ASan: nothing the render used is touched after it is freed
}

// An output whose first stored sample holds the render (and with it the global engine mutex)
// until the test let teardown begin, so that the engine's destruction starts while a render is
// in flight.
class CSlowOutput : public CTestOutput {
 public:
  using CTestOutput::CTestOutput;
  // It slows the render where a sample is stored, so the engine stores every sample through it.
  bool GetRunStores(int, const float**, float**) override { return false; }
  void StoreOutputs(int index, int channels) override {
    CTestOutput::StoreOutputs(index, channels);
    if (m_held.exchange(true)) return;
    m_inRender.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  static std::atomic<bool> m_inRender;

 private:
  std::atomic<bool> m_held{false};
};
std::atomic<bool> CSlowOutput::m_inRender{false};

// A component on the two lists the render walks, which counts what it hears.
class CListeningStream : public CTestStream, public IStreamEndPoint, public IBufferedInput {
 public:
  explicit CListeningStream(CInstCustom* parent)
      : CTestStream(parent, kQuarter), IStreamEndPoint(parent->GetSynth()), IBufferedInput(parent->GetSynth()) {
    RegisterEndPoint();
    RegisterInput();
  }
  ~CListeningStream() override {
    if (!m_synth || m_synth->Phases().IsClosing()) return;  // the closing engine frees its lists wholesale
    UnregisterEndPoint();
    UnregisterInput();
  }
  void OnBlockStart(int) override { ++starts; }
  void OnBlockDone(int) override { ++dones; }
  std::atomic<int> starts{0}, dones{0};
};

// A timed event that never comes due while the test runs.
class CFarEvent : public CTimedEventBase {
 public:
  explicit CFarEvent(CInst* target, double time) : CTimedEventBase(target, time) {}
  void Fire() override {}
};

TEST(EngineThreads, TeardownWithRegisteredComponentsRunningTimersAndARenderInFlight) {
  // The engine lives on a UI thread with a running message loop, so that its UI timer runs, and
  // with the event queue's real-time timer.
  wb::ScopedRunMode mode(0);
  wb::CPosixMessageLoop ui;
  ASSERT_TRUE(ui.Start(false));
  wbtest::Schematic* s = nullptr;
  CListeningStream* listening = nullptr;
  ui.Send([&] {
    s = new wbtest::Schematic(true);
    CSlowOutput* out = s->Add(new CSlowOutput(s->root(), 1));
    listening = s->Add(new CListeningStream(s->root()));
    s->Link(listening, 0, out, 0);
    AudioRoadOf(s->synth).RebuildAudio();
    s->synth.Phases().QueueTimedEvent(new CFarEvent(listening, 1e6));
    s->synth.Phases().QueueUiEvent(new CFarEvent(listening, 1e6));
  });
  ASSERT_NE(s, nullptr);
  CSlowOutput::m_inRender.store(false);
  std::vector<float> samples(64, 9.0f);
  std::thread audio([&] {
    void* outputs[] = {samples.data()};
    s->synth.ProcessBlock(nullptr, outputs, 0, 64);
  });
  while (!CSlowOutput::m_inRender.load()) std::this_thread::yield();
  EXPECT_EQ(listening->starts.load(), 1);
  // Teardown on the UI thread while the block renders.
  ui.Send([&] { delete s; });
  audio.join();
  ui.Stop();
  EXPECT_EQ(samples, std::vector<float>(64, 0.25f));
}

// The render thread repeats one quiet block while another thread queues engine events and starts
// and stops the sequencer between them: every event fires once, with the clock at its time, and the
// sequencer's position moves while it plays and stands while it does not.
TEST(EngineThreads, ChangesFromAnotherThreadReachTheRepeatedBlocks) {
  wb::ScopedRunMode mode(3);
  wbtest::Schematic* s = CompiledChain(kQuarter);
  CSynth& synth = s->synth;
  CSequencer& sequencer = *synth.GetSequencer();
  constexpr int kEvents = 40;
  std::atomic<int> fired{0}, offTime{0};
  {
    RenderThread render(synth, {0.25f});
    for (int i = 0; i < kEvents; ++i) {
      // Due two blocks from now, between two samples.
      const double due = synth.Phases().GetEventTime() + 130.5 / synth.GetSampleRate();
      auto* event = new CTimedEventCustom(nullptr, "due", [&synth, &fired, &offTime, due] {
        if (synth.Phases().GetEventTime() != due) offTime.fetch_add(1);
        fired.fetch_add(1);
      }, [] {});
      event->m_time = due;
      synth.Phases().QueueTimedEvent(event);
      while (fired.load() <= i) std::this_thread::yield();
      sequencer.SetPlaying(i % 2 == 0);
      // Playing, the position moves on with the blocks; stopped, it stands.
      render.WaitForBlocks(2);  // the block that saw the change has ended
      const uint64_t before = sequencer.GetPosition();
      render.WaitForBlocks(2);
      EXPECT_EQ(sequencer.GetPosition() > before, i % 2 == 0) << i;
    }
    render.Stop();
    EXPECT_EQ(render.Unexpected(), 0.0f);
  }
  EXPECT_EQ(fired.load(), kEvents);
  EXPECT_EQ(offTime.load(), 0);
  EXPECT_EQ(synth.Phases().GetEventQueue()->GetEngineEventCount(), 0u);
  delete s;
}

// Whether a thread other than the holder waits for the mutex: its word turns to "waited for"
// when a thread that finds it held goes to sleep on it in the kernel (it stays so until the holder
// lets go). The word says so in any process, where the system call that /proc records for a
// sleeping thread is the host kernel's under an emulator (qemu's user mode, which runs the 32-bit
// tree's programs on a 64-bit kernel).
bool SomeoneWaitsForMutex(CMutex& mutex) { return mutex.HasSleepers(); }

// A render that came in while another thread held the global engine mutex is still waiting for it
// when teardown starts: whichever of the two takes the mutex first, the render leaves without
// rendering (it finds the engine closing, or no longer among the live ones).
TEST(EngineThreads, TeardownWhileARenderWaitsForTheMutex) {
  wb::ScopedRunMode mode(3);
  wbtest::Schematic* s = CompiledChain(kQuarter);
  std::vector<float> samples(64, 9.0f);
  CSingleLock held(&GlobalEngineMutex(), TRUE);
  std::thread audio([&] {
    void* outputs[] = {samples.data()};
    s->synth.ProcessBlock(nullptr, outputs, 0, 64);
  });
  // The render has come in and sleeps on the mutex (no other thread takes it until teardown).
  while (!SomeoneWaitsForMutex(GlobalEngineMutex())) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::thread teardown([&] { delete s; });
  // Teardown has begun; it waits for the mutex as the render does.
  while (!s->synth.Phases().IsClosing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  held.Unlock();
  audio.join();
  teardown.join();
  EXPECT_EQ(samples, std::vector<float>(64, 9.0f));
}

}  // namespace
