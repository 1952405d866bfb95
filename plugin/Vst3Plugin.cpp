// CVst3Plugin: construction from the embedded schematic, destruction, reference counting, the
// interface answers and the connection point. The processor side is Vst3Processor.cpp, the
// controller side Vst3Controller.cpp.
#include "engine/WirelessOutputs.h"
#include "plugin/Vst3Plugin.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>

#include "catalogue/TypeIdNames.h"
#include "code/WaveTables.h"
#include "components/host/InstVSTDelayCompensation.h"
#include "components/host/InstVst3AuxChannels.h"
#include "components/media/presets/InstPresetManager.h"
#include "components/media/sequencer/SeqProductEntry.h"
#include "editor/window/SchematicWindow.h"
#include "engine/AudioRoad.h"
#include "engine/CodeBuffer.h"
#include "engine/CompressedSchematicArchive.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/PluginPresets.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ItemPath.h"
#include "model/ModuleContents.h"
#include "platform/Archive.h"
#include "platform/Debug.h"
#include "platform/File.h"
#include "plugin/HostCall.h"
#include "startup/AppSettings.h"
#include "startup/ExportedSchematic.h"
#include "startup/PluginHeader.h"
#include "startup/ProductWindow.h"
#include "startup/Vst3App.h"

namespace wb {

void LogPluginMessage(const CString& text) {
  OutputDebugString("Wirebench plug-in: " + text);
  std::fprintf(stderr, "Wirebench plug-in: %s\n", text.GetString());
}

CString DescribeCurrentException() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (int code) {
    return FormatString("the plug-in header is damaged (%d)", code);
  } catch (const CString& text) {
    return text;
  } catch (const char* text) {
    return text ? text : "unknown error";
  } catch (...) {
    return "unknown error";
  }
}

vst3::FUnknown* CreateVst3Plugin() {
  CVst3App& app = GetVst3App();
  // Each instance reads through a file of its own over the shared bytes, so that instances made
  // on several threads at once never share a file position.
  const std::vector<BYTE>& bytes = app.GetSchematicBytes();
  CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()), 0);
  auto* plugin = new (std::nothrow) CVst3Plugin(&file);
  return plugin ? static_cast<vst3::IAudioProcessor*>(plugin) : nullptr;
}

}  // namespace wb

namespace {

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

// Schematics are read one at a time in a process: reading one sets process-wide flags (the
// component model's module-loading flag among them), and hosts may create instances on several
// threads at once.
std::mutex& SchematicLoadMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

CVst3Plugin::CVst3Plugin(CFile* schematic) {
  std::lock_guard lock(SchematicLoadMutex());
  try {
    Build(schematic);
  } catch (...) {
    m_loadError = wb::DescribeCurrentException();
    wb::LogPluginMessage("the schematic cannot be loaded, the plug-in stays silent: " + m_loadError);
    // What was built goes; a plug-in without engine loads, declares no buses and renders nothing.
    try {
      DestroySchematicWnd();
      if (m_engine) {
        CSynth* engine = m_engine;
        {
          CSingleLock lock(&GlobalEngineMutex(), TRUE);
          m_engine = nullptr;
        }
        delete engine;
      }
    } catch (...) {
      m_engine = nullptr;  // leaked rather than freed under a failure
    }
    m_topModule = nullptr;
    m_presets = nullptr;
    m_links = wb::CHostLinks();
  }
}

void CVst3Plugin::Build(CFile* schematic) {
  if (!schematic) throw std::runtime_error("the library holds no schematic");
  schematic->SeekToBegin();
  if (IsZipStream(schematic)) {
    CCompressedSchematicArchive zip(schematic, true, 5);
    LoadSchematic(zip.GetArchive());
    zip.Close();
  } else {
    CArchive ar(schematic, CArchive::load, 4096);
    LoadSchematic(ar);
    ar.Close();
  }
  if (!m_topModule) throw std::runtime_error("Schematic Load: the schematic holds no module");
  // The tracks the product carries beside its schematic, whose stream holds none.
  if (!GetVst3App().GetSequencerEntry().empty()) {
    CString reason;
    if (!wb::ApplySequencerEntry(*m_engine, *m_topModule, GetVst3App().GetSequencerEntry(), &reason))
      wb::LogPluginMessage(reason);
  }

  m_links = wb::LinkHostConnectors(*m_engine, *m_topModule);
  m_outputPointers.assign(static_cast<size_t>(std::max(kMaxHostAudioChannels, m_links.OutputChannelCount())), nullptr);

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
  m_auxChannels = dynamic_cast<CInstVst3AuxChannels*>(m_topModule->FindComponentByType(TypeIds::Vst3AuxChannels));
  // Redraws resume before the window exists: its timers read the count on the UI thread.
  m_engine->Redraws().ResumeRedraw();
  CreateSchematicWnd();
  m_engine->Midi().ReopenMidiDevices();
}

void CVst3Plugin::LoadSchematic(CArchive& ar) {
  // The header was read at start-up; every value used here comes from that record.
  CPluginHeader discarded;
  ReadPluginHeader(ar, discarded);
  const CPluginHeader& header = GetVst3App().m_header;
  ApplyHeaderSettings(header);

  m_engine = new CSynth();
  m_engine->Host().SetHostInterface(this);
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
        wb::LogPluginMessage("Could not find preset manager");
    }
  }
  const std::vector<int> delayPath = wb::ReadItemPath(ar);
  if (!delayPath.empty()) {
    if (CInst* item = wb::ResolveItemPath(m_topModule, delayPath)) {
      if (auto* delay = item->GetTypeId() == TypeIds::VSTDelayCompensation ? dynamic_cast<CInstVSTDelayCompensation*>(item) : nullptr)
        m_latency.store(delay->GetLatency(), std::memory_order_relaxed);
      else
        wb::LogPluginMessage("Could not find delay compensation");
    }
  }
  WirelessOutputsOf(*m_engine).ResolveLinks();
}

CVst3Plugin::~CVst3Plugin() {
  try {
    if (m_engine) m_engine->NotifyClosingAndWait();
    // The window goes before the engine it shows, so that neither calls the other once gone.
    DestroySchematicWnd();
    if (m_engine) {
      CSynth* engine = m_engine;
      {
        // A render in flight finishes before the engine goes.
        CSingleLock lock(&GlobalEngineMutex(), TRUE);
        m_engine = nullptr;
      }
      delete engine;
    }
    m_topModule = nullptr;
    if (m_peer) m_peer->release();
    if (m_hostContext) m_hostContext->release();
    if (vst3::IComponentHandler* handler = m_componentHandler.exchange(nullptr)) handler->release();
  } catch (...) {
    wb::LogPluginMessage("closing the plug-in: " + wb::DescribeCurrentException());
  }
}

void CVst3Plugin::CreateSchematicWnd() {
  wb::CMessageLoop* loop = wb::UiMessageLoop();
  if (!loop || !m_engine || !m_topModule) return;
  const CPluginHeader& header = GetVst3App().m_header;
  CSynth* engine = m_engine;
  CInstCustom* top = m_topModule;
  auto make = [&] {
    std::unique_ptr<ISchematicWindow> wnd = OpenProductWindow(*loop, *engine, *top, header);
    if (!wnd) {
      wb::LogPluginMessage("the schematic window could not be created; the plug-in has no editor");
      return;
    }
    m_schematicWnd = wnd.release();
  };
  if (loop->IsLoopThread())
    make();
  else
    loop->Send(make);
}

void CVst3Plugin::DestroySchematicWnd() {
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

void CVst3Plugin::EditorAttached(CVst3Editor* view) { m_attachedEditor.store(view, std::memory_order_release); }

void CVst3Plugin::EditorRemoved(CVst3Editor* view) {
  CVst3Editor* expected = view;
  m_attachedEditor.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

void CVst3Plugin::EditorGone(CVst3Editor* view) { EditorRemoved(view); }

void CVst3Plugin::SetPresetManager(wb::IPluginPresets* presets) {
  m_presets = presets;
  if (m_presets) m_presets->BuildParameterIndex();
}

// --- FUnknown ---

vst3::tresult CVst3Plugin::queryInterface(const vst3::TUID iid, void** obj) {
  if (!obj) return vst3::kInvalidArgument;
  *obj = nullptr;
  if (!iid) return vst3::kNoInterface;
  void* found = nullptr;
  if (vst3::FUnknown::iid.Is(iid) || vst3::IPluginBase::iid.Is(iid) || vst3::IComponent::iid.Is(iid))
    found = static_cast<vst3::IComponent*>(this);
  else if (vst3::IAudioProcessor::iid.Is(iid))
    found = static_cast<vst3::IAudioProcessor*>(this);
  else if (vst3::IEditController::iid.Is(iid))
    found = static_cast<vst3::IEditController*>(this);
  else if (vst3::IEditController2::iid.Is(iid))
    found = static_cast<vst3::IEditController2*>(this);
  else if (vst3::IUnitInfo::iid.Is(iid))
    found = static_cast<vst3::IUnitInfo*>(this);
  else if (vst3::IConnectionPoint::iid.Is(iid))
    found = static_cast<vst3::IConnectionPoint*>(this);
  else if (vst3::IMidiMapping::iid.Is(iid))
    found = static_cast<vst3::IMidiMapping*>(this);
  if (!found) return vst3::kNoInterface;
  addRef();
  *obj = found;
  return vst3::kResultOk;
}

vst3::uint32 CVst3Plugin::addRef() { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

vst3::uint32 CVst3Plugin::release() {
  const vst3::uint32 left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

// --- IConnectionPoint: kept for hosts that connect every pair; the plug-in sends no messages ---

vst3::tresult CVst3Plugin::connect(vst3::IConnectionPoint* other) {
  return wb::HostCall("connect", vst3::kInternalError, [&] {
    if (!other) return vst3::kInvalidArgument;
    if (m_peer) return vst3::kResultFalse;
    other->addRef();
    m_peer = other;
    return vst3::kResultOk;
  });
}

vst3::tresult CVst3Plugin::disconnect(vst3::IConnectionPoint* other) {
  return wb::HostCall("disconnect", vst3::kInternalError, [&] {
    if (!other || other != m_peer) return vst3::kResultFalse;
    m_peer = nullptr;
    other->release();
    return vst3::kResultOk;
  });
}

vst3::tresult CVst3Plugin::notify(vst3::IMessage* message) {
  return message ? vst3::kResultFalse : vst3::kInvalidArgument;
}
