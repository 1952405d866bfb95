// The engine object: construction of an empty schematic (its root module), the after-load pass,
// the redraw queues, and the order of destruction in which components skip unregistering.
#include "engine/Synth.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "code/CodeFault.h"
#include "engine/DeviceStreams.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/Sequencer.h"

#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/InstWireless.h"
#include "model/TimedEventQueue.h"
#include "platform/MessageLoop.h"
#include "platform/RunMode.h"
#include "platform/WindowsTimer.h"

namespace {

// The engines that exist, read and changed under the global engine mutex. Never freed, so that a
// render arriving at any time can ask.
std::vector<const CSynth*>& LiveEngines() {
  static auto* engines = new std::vector<const CSynth*>;
  return *engines;
}

}  // namespace

class CSynth::CQueueOwner final : public ITimedEventQueueOwner {
 public:
  explicit CQueueOwner(CSynth& synth) : m_synth(synth) {}
  float GetSampleRate() const override { return m_synth.GetSampleRate(); }
  // Without a poly engine there is no voice to sweep.
  void UpdateVoiceAllocations() override {
    if (!m_synth.m_polyEngines.GetAll().empty()) m_synth.m_audio.UpdateVoiceAllocations();
  }
  void FlushRedraws() override { m_synth.m_redraws.FlushRedraws(); }

 private:
  CSynth& m_synth;
};

CSynth::CSynth(bool eventTimer) : m_queueOwner(std::make_unique<CQueueOwner>(*this)) {
  // Joining rarely reallocates.
  for (auto& list : m_synthListeners) list.Reserve(128);
  std::apply([](auto&... list) { (list.Reserve(1024), ...); }, m_listenerLists);
  m_sequencer = new CSequencer(this);
  m_eventQueue = new CTimedEventQueue(m_queueOwner.get(), eventTimer);
  m_phases.m_eventQueue = m_eventQueue;
  m_rootModule = new CInstCustom(0, nullptr, Gdiplus::PointF(10.0f, 10.0f), this);
  m_session.Get().SetCurrentModule(m_rootModule);
  // A plug-in shows no editor until its host opens one.
  const int mode = RunMode();
  m_editorOpen = mode < 2 || mode > 3;
  // Finds no audio output yet and does nothing.
  m_audio.RebuildAudio();
  // In the editing environment the engine's UI duties run every 100 ms on the thread that made
  // it, when that thread has a message loop.
  if (RunMode() == 0 && wb::CMessageLoop::Current()) m_uiTimer = new CWindowsTimer(100, this);
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  LiveEngines().push_back(this);
}

bool CSynth::IsLive() const {
  for (const CSynth* engine : LiveEngines())
    if (engine == this) return true;
  return false;
}

// No event fires once destruction starts, and no timer runs; components deleted with the
// schematic see the closing flag and skip unregistering. The engine leaves the live list under the
// global engine mutex, so a render that takes the mutex later does not touch it, and waits for the
// renders that let go of the mutex inside their block (CRenderOutside). The queue goes last.
CSynth::~CSynth() {
  delete m_uiTimer;
  m_uiTimer = nullptr;
  m_eventQueue->Pause();
  m_eventQueue->StopTimer();  // synchronous: no timer tick fires an event after this
  m_phases.m_closing.store(true);
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    std::vector<const CSynth*>& engines = LiveEngines();
    engines.erase(std::remove(engines.begin(), engines.end(), this), engines.end());
  }
  // A render that let go of the mutex inside its block has counted itself under it before.
  while (m_rendersOutside.load() != 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
  // MIDI input devices deliver to this engine no more (a delivery in progress ends first).
  DetachMidiInReceiver(&m_midi);
  // Every wireless output lets go of its partners before any of them is deleted.
  for (CInstWirelessOut* output : std::vector<CInstWirelessOut*>(m_wirelessOutputs.GetAll())) output->UnlinkAll();
  // The ASIO and DirectSound streams stop when they play this engine (their devices closed
  // before anything goes), and the engine owns the layers no more.
  wb::ForgetDeviceStreams(*this);
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    m_audio.m_engineOffCount.fetch_add(1, std::memory_order_relaxed);
    m_audio.ResetVoiceManagers();
    delete m_rootModule;
    m_rootModule = nullptr;
    m_session.Get().SetCurrentModule(nullptr);
    m_audio.m_hostAudioOutput = nullptr;
    m_audio.m_hostAudioInput = nullptr;
    m_audio.m_directSoundOutput = nullptr;
    delete m_sequencer;
    m_sequencer = nullptr;
  }
  delete m_eventQueue;
  m_eventQueue = nullptr;
  m_phases.m_eventQueue = nullptr;
}

void CSynth::OnTimer() { OnUiTimer(); }

void CSynth::OnUiTimer() {
  m_audio.ShowUserMessages();
  m_midi.ReportMidiSendFailure();
  if (wb::HasCodeFault()) m_audio.ReportCodeCrash();
}

CEnginePhases& PhasesOf(CSynth& engine) { return engine.Phases(); }
const CEnginePhases& PhasesOf(const CSynth& engine) { return engine.Phases(); }
float SampleRateOf(const CSynth& engine) { return engine.GetSampleRate(); }
CFontTable& FontTableOf(CSynth& engine) { return engine.GetFontTable(); }
CBitmapStore& BitmapStoreOf(CSynth& engine) { return engine.GetBitmapStore(); }
