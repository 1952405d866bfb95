// CProductEngine: the engine of a plug-in instance built from the schematic embedded in the
// library, with the host links, the preset manager, the delay compensation and the aux-channels
// component the schematic names, and the hidden window that shows its top module.
#include "startup/ProductEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "catalogue/TypeIdNames.h"
#include "code/WaveTables.h"
#include "components/host/InstVSTDelayCompensation.h"
#include "components/host/InstVst3AuxChannels.h"
#include "components/host/InstVstHostInfo.h"
#include "components/media/presets/InstPresetManager.h"
#include "components/media/sequencer/SeqProductEntry.h"
#include "editor/window/SchematicWindow.h"
#include "engine/AudioOutputProcessing.h"
#include "engine/AudioRoad.h"
#include "engine/CodeBuffer.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/HostLink.h"
#include "engine/HostTransport.h"
#include "engine/PlayStateNotifier.h"
#include "engine/PluginPresets.h"
#include "engine/Sequencer.h"
#include "engine/Synth.h"
#include "engine/WirelessOutputs.h"
#include "model/InstCustom.h"
#include "model/ItemPath.h"
#include "model/ModuleContents.h"
#include "model/TimedEventQueue.h"
#include "model/values/MidiMessage.h"
#include "platform/Archive.h"
#include "platform/Debug.h"
#include "platform/File.h"
#include "platform/MessageLoop.h"
#include "platform/WindowsTimer.h"
#include "startup/AppSettings.h"
#include "startup/ExportedSchematic.h"
#include "startup/PluginHeader.h"
#include "startup/ProductWindow.h"
#include "startup/Vst3App.h"

static_assert(wb::kMaxHostChannels == kMaxHostAudioChannels, "the wrapper serves the engine's host channels");

namespace {

// A line in the plug-in's log (standard error and the debug output), as the wrapper writes it.
void LogProductMessage(const CString& text) {
  OutputDebugString("Wirebench plug-in: " + text);
  std::fprintf(stderr, "Wirebench plug-in: %s\n", text.GetString());
}

// The process-wide values a schematic's header sets; written under a lock, and only when they
// change, so that instances built on several threads at once do not race on them.
void ApplyHeaderSettings(const CPluginHeader& header) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // A size that cannot be right keeps the current one.
  if (header.m_codeBufferSize > 0 && header.m_codeBufferSize <= 64 * 1024 * 1024 &&
      GetCodeBufferSize() != header.m_codeBufferSize)
    SetCodeBufferSize(header.m_codeBufferSize);
  CAppSettings& settings = GetAppSettings();
  if (settings.m_rubyTimeout != header.m_scriptTimeout) settings.m_rubyTimeout = header.m_scriptTimeout;
  // Without wave-table files the tables are computed in memory only.
  if (!header.m_waveTableFiles) wb::SetWaveTableFileCache(false);
}

// Links the outer connectors of the top module (CHostLink::LinkTopModuleToHost: inputs first, each
// side in connector order; Stream is retyped to Mono, Mono goes to a host audio channel and Midi
// to the host MIDI component, other types stay unlinked) and reads back the channels and names
// the engine now offers ("In%d", "Out%d", "MidiIn", "MidiOut" for empty labels).
wb::CHostLinks LinkHostConnectors(CSynth& engine, CInstCustom& top) {
  HostLinkOf(engine).LinkTopModuleToHost(&top);
  wb::CHostLinks links;
  for (int i = 0; i < HostLinkOf(engine).GetHostInputChannelCount(); ++i) links.inputNames.push_back(HostLinkOf(engine).GetHostInputChannelName(i));
  for (int i = 0; i < HostLinkOf(engine).GetHostOutputChannelCount(); ++i)
    links.outputNames.push_back(HostLinkOf(engine).GetHostOutputChannelName(i));
  links.midiIn = HostLinkOf(engine).HasHostMidiInput();
  links.midiOut = HostLinkOf(engine).HasHostMidiOutput();
  if (links.midiIn) links.midiInName = HostLinkOf(engine).GetHostMidiInName();
  if (links.midiOut) links.midiOutName = HostLinkOf(engine).GetHostMidiOutName();
  return links;
}

class CProductEngine final : public wb::IProductEngine {
 public:
  CProductEngine(IVstPlugin& plugin, std::atomic<int>& latency) : m_plugin(plugin), m_latency(latency) {}
  ~CProductEngine() override = default;
  CProductEngine(const CProductEngine&) = delete;
  CProductEngine& operator=(const CProductEngine&) = delete;

  void Load(CFile* schematic) override;
  void Discard() noexcept override;
  void Close() override;

  const wb::CHostLinks& Links() const override { return m_links; }
  wb::IPluginPresets* Presets() const override { return m_presets; }
  int AuxInputCount() const override { return m_auxChannels ? m_auxChannels->GetAuxInputCount() : 0; }
  int AuxOutputCount() const override { return m_auxChannels ? m_auxChannels->GetAuxOutputCount() : 0; }
  void ActivateAudioBus(bool outputSide, int index, bool active) override;

  void SetActive(bool active) override;
  void SetSampleRate(float rate) override;
  void ApplyTransport(const wb::CHostTransport& transport,
                      const std::function<void(const CMidiMessage&)>& deliver) override;
  void HandTransportToSequencer(const wb::CHostTransport& transport, int frames) override;
  void HostMidiIn(const CMidiMessage& message) override { m_engine->Host().OnHostMidiIn(message); }
  void Render(const void* const* inputs, void* const* outputs, int offset, int count) override {
    m_engine->ProcessBlock(inputs, outputs, offset, count, true);
  }
  void RedrawTopModule() override;

  CSynth* Engine() const override { return m_engine; }
  CInstCustom* TopModule() const override { return m_topModule; }
  ISchematicWindow* Window() const override { return m_schematicWnd; }

 private:
  void LoadSchematic(CArchive& ar);
  // The hidden schematic window of the engine, on the UI thread; and its end, before the engine's.
  void CreateSchematicWnd();
  void DestroySchematicWnd();
  // The engine goes (after a render in flight).
  void DeleteEngine();

  IVstPlugin& m_plugin;
  std::atomic<int>& m_latency;
  CSynth* m_engine = nullptr;
  CInstCustom* m_topModule = nullptr;
  ISchematicWindow* m_schematicWnd = nullptr;  // owned; made and deleted on the UI thread
  CInstVst3AuxChannels* m_auxChannels = nullptr;  // the first of its type in the schematic, or null
  wb::CHostLinks m_links;
  wb::IPluginPresets* m_presets = nullptr;
  std::atomic<bool> m_soundResetPending{false};
  bool m_lastPlaying = false;  // the audio thread's
  std::atomic<bool> m_tempoRecompute{false};
  double m_lastTempo = 0.0;  // the audio thread's
};

void CProductEngine::Load(CFile* schematic) {
  if (!schematic) throw std::runtime_error("the library holds no schematic");
  {
    // No tick reaches the schematic until it is whole: its After Load work, the links to the host
    // and the After Load triggers run on this thread and meet what a tick would change.
    wb::ScopedTimerSuppression building;
    wb::ReadSchematicStart(schematic, [this](CArchive& ar) { LoadSchematic(ar); });
    if (!m_topModule) throw std::runtime_error("Schematic Load: the schematic holds no module");
    // The tracks the product carries beside its schematic, whose stream holds none.
    if (!GetVst3App().GetSequencerEntry().empty()) {
      CString reason;
      if (!wb::ApplySequencerEntry(*m_engine, *m_topModule, GetVst3App().GetSequencerEntry(), &reason))
        LogProductMessage(reason);
  }

  m_links = LinkHostConnectors(*m_engine, *m_topModule);

  m_engine->Phases().RunQueuedAfterLoad();
  m_engine->Phases().ClearAfterLoadQueue();
  m_engine->Phases().SetCollectingAfterLoad(false);
  m_engine->Phases().SetPanelsActive(true);
  // The pictures that no component took go.
  m_engine->GetBitmapStore().RemoveUnused(true);
  if (m_presets) m_presets->BuildParameterIndex();
  AudioRoadOf(*m_engine).SetRebuildSuspended(false);
  AudioRoadOf(*m_engine).RebuildAudio();
  m_engine->NotifyOpened();
  }
  m_auxChannels = dynamic_cast<CInstVst3AuxChannels*>(m_topModule->FindComponentByType(TypeIds::Vst3AuxChannels));
  // Redraws resume before the window exists: its timers read the count on the UI thread.
  m_engine->Redraws().ResumeRedraw();
  CreateSchematicWnd();
  m_engine->Midi().ReopenMidiDevices();
}

void CProductEngine::LoadSchematic(CArchive& ar) {
  // No tick reaches a schematic (this one or another instance's) while it is half read.
  wb::ScopedTimerSuppression loading;
  // The header was read at start-up; every value used here comes from that record.
  CPluginHeader discarded;
  ReadPluginHeader(ar, discarded);
  const CPluginHeader& header = GetVst3App().m_header;
  ApplyHeaderSettings(header);

  m_engine = new CSynth();
  m_engine->Host().SetHostInterface(&m_plugin);
  m_engine->GetRootModule()->SetViewZoom(header.m_zoom);
  AudioRoadOf(*m_engine).SetRebuildSuspended(true);
  m_engine->Redraws().SuspendRedraw();
  m_engine->Phases().SetPanelsActive(false);

  // The fonts are not kept: nothing writes this schematic again.
  wb::ReadExportedTables(ar, *m_engine, false);
  m_engine->SetSchematicPath(GetModulePath());

  CInstCustom* root = m_engine->GetRootModule();
  m_engine->Phases().SetCollectingAfterLoad(true);
  std::unique_ptr<CInstCustom> top;
  {
    struct ReadingEmbedded {
      CSynth& engine;
      ~ReadingEmbedded() { engine.Phases().SetReadingEmbeddedSchematic(false); }
    } reading{*m_engine};
    m_engine->Phases().SetReadingEmbeddedSchematic(true);
    top = wb::ReadExportedModule(ar, *m_engine);
  }
  CInstCustom* module = top.release();
  root->GetContents()->AddComponent(module);
  m_topModule = module;

  const std::vector<int> presetPath = wb::ReadItemPath(ar);
  if (!presetPath.empty()) {
    if (CInst* item = wb::ResolveItemPath(m_topModule, presetPath)) {
      auto* manager = item->GetTypeId() == TypeIds::PresetManager ? dynamic_cast<CInstPresetManager*>(item) : nullptr;
      if (manager)
        m_presets = manager;
      else
        LogProductMessage("Could not find preset manager");
    }
  }
  const std::vector<int> delayPath = wb::ReadItemPath(ar);
  if (!delayPath.empty()) {
    if (CInst* item = wb::ResolveItemPath(m_topModule, delayPath)) {
      if (auto* delay = item->GetTypeId() == TypeIds::VSTDelayCompensation ? dynamic_cast<CInstVSTDelayCompensation*>(item) : nullptr)
        m_latency.store(delay->GetLatency(), std::memory_order_relaxed);
      else
        LogProductMessage("Could not find delay compensation");
    }
  }
  WirelessOutputsOf(*m_engine).ResolveLinks();
}

void CProductEngine::Discard() noexcept {
  try {
    DestroySchematicWnd();
    DeleteEngine();
  } catch (...) {
    m_engine = nullptr;  // leaked rather than freed under a failure
  }
  m_topModule = nullptr;
  m_presets = nullptr;
  m_links = wb::CHostLinks();
}

void CProductEngine::Close() {
  if (m_engine) m_engine->NotifyClosingAndWait();
  // The window goes before the engine it shows, so that neither calls the other once gone.
  DestroySchematicWnd();
  DeleteEngine();
  m_topModule = nullptr;
}

void CProductEngine::DeleteEngine() {
  if (!m_engine) return;
  CSynth* engine = m_engine;
  {
    // A render in flight finishes before the engine goes.
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    m_engine = nullptr;
  }
  // The engine goes on the UI thread, between two ticks: its tickers and timers never run while
  // their components go, and nothing here waits for a tick (which may wait for a lock held here).
  auto remove = [engine] { delete engine; };
  wb::CMessageLoop* loop = wb::UiMessageLoop();
  if (!loop || loop->IsLoopThread() || !loop->Send(remove)) remove();
}

void CProductEngine::CreateSchematicWnd() {
  wb::CMessageLoop* loop = wb::UiMessageLoop();
  if (!loop || !m_engine || !m_topModule) return;
  const CPluginHeader& header = GetVst3App().m_header;
  CSynth* engine = m_engine;
  CInstCustom* top = m_topModule;
  auto make = [&] {
    std::unique_ptr<ISchematicWindow> wnd = OpenProductWindow(*loop, *engine, *top, header);
    if (!wnd) {
      LogProductMessage("the schematic window could not be created; the plug-in has no editor");
      return;
    }
    m_schematicWnd = wnd.release();
  };
  if (loop->IsLoopThread())
    make();
  else
    loop->Send(make);
}

void CProductEngine::DestroySchematicWnd() {
  ISchematicWindow* wnd = m_schematicWnd;
  if (!wnd) return;
  m_schematicWnd = nullptr;
  auto destroy = [wnd] {
    wnd->StopTimer();
    wnd->AttachSynth(nullptr);
    delete wnd;
  };
  wb::CMessageLoop* loop = wb::UiMessageLoop();
  if (!loop || loop->IsLoopThread())
    destroy();
  else if (!loop->Send(destroy))
    wnd->AttachSynth(nullptr);  // the UI thread has stopped: only the engine's pointer is cleared
}

void CProductEngine::ActivateAudioBus(bool outputSide, int index, bool active) {
  if (!m_auxChannels) return;
  const int channels = outputSide ? m_links.OutputChannelCount() : m_links.InputChannelCount();
  const int aux = outputSide ? m_auxChannels->GetAuxOutputCount() : m_auxChannels->GetAuxInputCount();
  // The buses are pairs of channels.
  const int mainBuses = (std::max(channels - aux, 0) + 1) / 2;
  if (index >= mainBuses) {
    const int channel = (index - mainBuses) * 2;
    m_auxChannels->SetBusActive(outputSide, channel, active);
    if (channel + 1 < channels) m_auxChannels->SetBusActive(outputSide, channel + 1, active);
  }
}

void CProductEngine::SetActive(bool active) {
  m_engine->Phases().GetEventQueue()->SetAudioDriven(active);
  if (active) m_soundResetPending.store(true, std::memory_order_relaxed);
}

void CProductEngine::SetSampleRate(float rate) {
  if (rate != m_engine->GetSampleRate()) {
    m_engine->SetSampleRate(rate);
    m_tempoRecompute.store(true, std::memory_order_relaxed);
  }
}

// The host transport values are process-wide (every engine of the process reads them and its
// rendering moves the position on); they are set under the global engine mutex, as instances
// may process on several threads at once, and told to their listeners in one pass per block.
void CProductEngine::ApplyTransport(const wb::CHostTransport& context,
                                    const std::function<void(const CMidiMessage&)>& deliver) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  AudioRoadOf(*m_engine).SetPlayPosition(static_cast<int>(static_cast<std::uint32_t>(context.projectTimeSamples)));
  bool changed = false;
  const bool playing = context.playing;
  if (playing == m_lastPlaying) {
    if (!playing && m_soundResetPending.load(std::memory_order_relaxed)) deliver({0xB0, 120, 0});
  } else {
    AudioRoadOf(*m_engine).GetPlayStateNotifier().SetPlaying(playing);
    SetHostPlaying(playing);
    changed = true;
  }
  m_lastPlaying = playing;
  m_soundResetPending.store(false, std::memory_order_relaxed);

  double tempo = m_lastTempo;
  if (context.tempoValid) {
    tempo = context.tempo;
    SetHostTempo(tempo);
    changed = true;
  }
  if (tempo != m_lastTempo || std::isnan(tempo) || std::isnan(m_lastTempo) ||
      m_tempoRecompute.load(std::memory_order_relaxed)) {
    if (std::isfinite(context.sampleRate) && context.sampleRate > 0.0)
      AudioRoadOf(*m_engine).SetBeatsPerSample(tempo / (context.sampleRate * 60.0));
    m_lastTempo = tempo;
  }
  if (context.projectTimeMusicValid) {
    SetHostProjectTime(context.projectTimeMusic);
    changed = true;
  }
  if (context.barPositionValid) {
    SetHostBarStart(context.barPositionMusic);
    changed = true;
  }
  if (context.timeSigValid) {
    SetHostTimeSigDenominator(context.timeSigDenominator);
    SetHostTimeSigNumerator(context.timeSigNumerator);
    changed = true;
  }
  if (changed) NotifyHostTimeListeners();
}

void CProductEngine::HandTransportToSequencer(const wb::CHostTransport& context, int frames) {
  CSequencer* sequencer = m_engine->GetSequencer();
  if (!sequencer) return;
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  sequencer->BeginHostBlock(context, frames);
}

// The whole top module (its front panel in the editor) is queued for a redraw from any thread,
// and painted at once on the UI thread; elsewhere the window's timer paints it moments later.
void CProductEngine::RedrawTopModule() {
  if (!m_engine || !m_topModule) return;
  RedrawsOf(*m_engine).QueueRedraw(m_topModule, Gdiplus::RectF());
  wb::CMessageLoop* loop = wb::UiMessageLoop();
  if (loop && loop->IsLoopThread()) RedrawsOf(*m_engine).RedrawImmediately(m_topModule, nullptr);
}

}  // namespace

namespace wb {

std::unique_ptr<IProductEngine> CreateProductEngine(IVstPlugin& plugin, std::atomic<int>& latency) {
  return std::make_unique<CProductEngine>(plugin, latency);
}

void SetProductOffline(bool offline) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  SetHostOffline(offline);
}

void SetProductHostName(const CString& name) { SetHostInfo(name, CString(), 0); }

}  // namespace wb
