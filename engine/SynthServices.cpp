// The engine's small schematic-wide services: the goal lists of schematic files, the sample rate,
// the editor-open flag with its components, the forwards to the host and the start folder of
// relative paths; and the functions that hand the engine's services to code that does not see
// the whole engine (RootModuleOf, SyncIdsOf, WindowLinkOf ...).
#include <algorithm>

#include "engine/AsioHost.h"
#include "engine/AsioStream.h"
#include "engine/CompressedSchematicArchive.h"
#include "engine/DeviceStreams.h"
#include "engine/DirectSound.h"
#include "engine/EngineSchematic.h"
#include "engine/Listener.h"
#include "engine/PresetManagers.h"
#include "engine/Sequencer.h"
#include "engine/Synth.h"
#include "engine/TeachingGoal.h"
#include "engine/VstPlugin.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/RunMode.h"
#include "util/Folders.h"

// ---------------------------------------------------------------------------------------------
// Goal lists of schematic files

std::vector<CString> ReadGoalList(CArchive& ar) {
  std::vector<CString> goals;
  WORD version = 0;
  ar >> version;
  if (version > 5000) version = static_cast<WORD>(version - 5000);
  if (version < 136) return goals;
  int count = 0;
  ar >> count;
  for (int i = 0; i < count; ++i) {
    CString label;
    int kind = 0;
    ar >> label >> kind;
    CString entry = FormatString("%s,%d", label.GetString(), kind);
    if (kind == 1) {
      int more = 0;
      ar >> more;
      entry += FormatString(",%d", more);
    }
    goals.push_back(entry);
  }
  return goals;
}

std::vector<CString> ReadGoalDataFromFile(const CString& path) {
  CFile file;
  if (!file.Open(path.GetString(), CFile::modeRead | CFile::shareDenyNone)) return {};
  if (IsZipStream(&file)) {
    file.Close();
    CCompressedSchematicArchive container(path, true, 5);
    return ReadGoalList(container.GetArchive());
  }
  CArchive ar(&file, CArchive::load, 4096);
  return ReadGoalList(ar);
}

// ---------------------------------------------------------------------------------------------
// Sample rate

bool CSynth::SetSampleRate(float sampleRate, bool force) {
  if (!force && sampleRate == m_sampleRate) return false;
  const float previous = m_sampleRate;
  m_sampleRate = sampleRate;
  bool applied = true;
  if (wb::GetDeviceLayer() == wb::DeviceLayer::Asio && wb::GetAsioStreamEngine() == this) {
    // The driver is asked for the whole hertz below the rate. One that refuses it is stopped and
    // started again at the old rate, and the change counts as not applied.
    applied = wb::SetAsioSampleRate(static_cast<int>(sampleRate));
    if (!applied) {
      wb::StopAsio(*this, false);
      m_sampleRate = previous;
      wb::StartAsio(*this, false);
    }
  } else if (wb::GetDirectSoundStreamEngine() == this) {
    // The DirectSound stream of this engine opens again at the rate, also at the rate it runs at
    // (a forced rate reopens the device), whether it plays, records or both. Another engine's
    // stream is left alone, also when this engine has a device chosen that it does not play now.
    wb::StopDirectSound(*this, false);
    wb::StartDirectSound(*this);
  }
  if (m_sequencer) m_sequencer->SetSampleRate(m_sampleRate);
  Listeners<ISampleRateListener>().ForEach([](ISampleRateListener* l) { l->OnSampleRate(); });
  return applied;
}

void CSynth::SyncSampleRateFromDevice(bool force) {
  float rate = m_sampleRate;
  if (wb::GetDeviceLayer() == wb::DeviceLayer::Asio && wb::GetAsioStreamEngine() == this)
    rate = wb::GetAsioSampleRate();
  else if (wb::GetDeviceLayer() == wb::DeviceLayer::DirectSound)
    rate = static_cast<float>(wb::GetDirectSoundSampleRate());
  if (rate == 0.0f) rate = 44100.0f;
  if (!force && rate == m_sampleRate) return;
  m_sampleRate = rate;
  if (m_sequencer) m_sequencer->SetSampleRate(rate);
  Listeners<ISampleRateListener>().ForEach([](ISampleRateListener* l) { l->OnSampleRate(); });
}

// ---------------------------------------------------------------------------------------------
// The editor-open flag

void CSynth::SetEditorOpen(bool open) {
  if (open == m_editorOpen) return;
  const DWORD id = m_phases.NewTriggerId();
  m_editorOpen = open;
  for (CInst* component : std::vector<CInst*>(m_editorOpenComponents))
    if (CConnectorOut* output = component->GetOutput(0)) output->SendTrigger(id);
}

void CSynth::AddEditorOpenComponent(CInst* component) {
  if (std::find(m_editorOpenComponents.begin(), m_editorOpenComponents.end(), component) == m_editorOpenComponents.end())
    m_editorOpenComponents.push_back(component);
}

void CSynth::RemoveEditorOpenComponent(CInst* component) {
  std::erase(m_editorOpenComponents, component);
}




// ---------------------------------------------------------------------------------------------
// The start folder of relative paths

CString CSynth::GetFileDialogStartFolder() const {
  if (IsExportedProduct()) return GetModuleFolder();
  if (!m_schematicPath.IsEmpty()) return GetFolderOfPath(m_schematicPath);
  return GetInstallFolder();
}

CInstCustom* RootModuleOf(const CSynth& engine) { return engine.GetRootModule(); }
const CString& SchematicPathOf(const CSynth& engine) { return engine.GetSchematicPath(); }
CString FileDialogStartFolderOf(const CSynth& engine) { return engine.GetFileDialogStartFolder(); }
CSequencer* SequencerOf(const CSynth& engine) { return engine.GetSequencer(); }
CRedrawQueue& RedrawsOf(CSynth& engine) { return engine.Redraws(); }
CSyncIds& SyncIdsOf(CSynth& engine) { return engine.m_syncIds; }
CTeachingGoals& GoalsOf(CSynth& engine) { return engine.m_goals; }
CPresetManagers& PresetManagersOf(CSynth& engine) { return engine.m_presetManagers; }
CModuleExportOptions& ExportOptionsOf(CSynth& engine) { return engine.m_exportOptions; }
CWirelessOutputs& WirelessOutputsOf(CSynth& engine) { return engine.m_wirelessOutputs; }
CPolyEngines& PolyEnginesOf(CSynth& engine) { return engine.m_polyEngines; }
CWindowLink& WindowLinkOf(CSynth& engine) { return engine.m_window; }
