// The engine's small schematic-wide services: the group ids that keep module copies in step, the
// teaching goals with their progress component, the preset-manager list, the sample rate, the
// editor-open flag with its components, and the export options remembered per module.
#include <algorithm>

#include "engine/CompressedSchematicArchive.h"
#include "engine/Listener.h"
#include "engine/PluginPresets.h"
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
// Group ids

short CSynth::NewSyncId() {
  short id = m_nextSyncId;
  if (id >= kMaxSyncId + 1) {
    m_nextSyncId = 1;
    id = 1;
  } else if (!m_syncIdsWrapped) {
    m_nextSyncId = static_cast<short>(id + 1);
    return id;
  }
  // Wrapped: the first id from here up that no module carries, else the first from 1 below here.
  m_syncIdsWrapped = true;
  short found = 0;
  for (int i = id; i <= kMaxSyncId && !found; ++i)
    if (!ModuleTreeHasSyncId(static_cast<short>(i), m_rootModule, nullptr)) found = static_cast<short>(i);
  for (int i = 1; i < m_nextSyncId && !found; ++i)
    if (!ModuleTreeHasSyncId(static_cast<short>(i), m_rootModule, nullptr)) found = static_cast<short>(i);
  m_nextSyncId = static_cast<short>(found + 1);
  return found;
}

void CSynth::AddSyncIdRef(short id) { ++m_syncIdRefs[id]; }

bool CSynth::ReleaseSyncIdRef(short id) {
  auto it = m_syncIdRefs.find(id);
  if (it == m_syncIdRefs.end()) return false;
  if (--it->second > 0) return true;
  m_syncIdRefs.erase(it);
  return false;
}

int CSynth::GetSyncIdCount(short id) const {
  auto it = m_syncIdRefs.find(id);
  return it == m_syncIdRefs.end() ? 0 : it->second;
}

void CSynth::ReleaseAllSyncIds() {
  if (m_rootModule) m_rootModule->ReleaseSyncIdsTree();
}

// ---------------------------------------------------------------------------------------------
// Teaching goals

void CSynth::AddTeachingGoal(ITeachingGoal* goal) {
  if (!goal || std::find(m_teachingGoals.begin(), m_teachingGoals.end(), goal) != m_teachingGoals.end()) return;
  m_teachingGoals.push_back(goal);
  if (!m_phases.IsLoading()) UpdateGoalProgress();
}

void CSynth::RemoveTeachingGoal(ITeachingGoal* goal) {
  auto it = std::find(m_teachingGoals.begin(), m_teachingGoals.end(), goal);
  if (it == m_teachingGoals.end()) return;
  m_teachingGoals.erase(it);
  if (!m_phases.IsLoading()) UpdateGoalProgress();
}

void CSynth::UpdateGoalProgress() {
  if (!m_phases.IsLoading() && m_goalProgress) m_goalProgress->Update();
}

void CSynth::SetGoalProgress(IGoalProgress* progress) { m_goalProgress = progress; }

void CSynth::ForgetGoalProgress(IGoalProgress* progress) {
  if (m_goalProgress == progress) m_goalProgress = nullptr;
}

int CSynth::CountCompletedGoals() const {
  return static_cast<int>(std::count_if(m_teachingGoals.begin(), m_teachingGoals.end(),
                                        [](const ITeachingGoal* g) { return g->IsGoalCompleted(); }));
}

void CSynth::ResetGoals() {
  for (ITeachingGoal* goal : m_teachingGoals) goal->SetGoalCompleted(false);
}

std::vector<CString> CSynth::GetGoalReport() const {
  std::vector<CString> lines;
  for (size_t i = 0; i < m_teachingGoals.size(); ++i) {
    const ITeachingGoal* goal = m_teachingGoals[i];
    CString line = goal->GetGoalLabel();
    if (line.IsEmpty()) line = FormatString("Goal%d", static_cast<int>(i + 1));
    if (goal->IsGoalCompleted()) {
      const int s = goal->GetGoalSeconds();
      const int hours = s / 3600;
      line += FormatString(", Completed in %02d:%02d:%02d", hours, s / 60 - hours * 60, s % 60);
    }
    lines.push_back(line);
  }
  return lines;
}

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
// Preset managers

bool CSynth::AddPresetManager(CInst* manager) {
  if (!manager) return false;
  m_presetManagers.push_back(manager);
  return true;
}

bool CSynth::RemovePresetManager(CInst* manager) {
  if (!manager) return false;
  auto it = std::find(m_presetManagers.begin(), m_presetManagers.end(), manager);
  if (it != m_presetManagers.end()) m_presetManagers.erase(it);
  return true;
}

void CSynth::RefreshPresetManagers() {
  SuspendRedraw();
  for (CInst* manager : std::vector<CInst*>(m_presetManagers))
    if (auto* presets = dynamic_cast<wb::IPluginPresets*>(manager)) presets->ApplyProgramInputs(true);
  ResumeRedraw();
}

// ---------------------------------------------------------------------------------------------
// Sample rate

bool CSynth::SetSampleRate(float sampleRate, bool force) {
  if (!force && sampleRate == m_sampleRate) return false;
  m_sampleRate = sampleRate;
  // LATER(devices): a running ASIO stream switches its rate (stopped and restarted with the old
  // rate when the driver refuses), a running DirectSound stream restarts.
  // LATER(sequencer): the sequencer takes the rate.
  Listeners<ISampleRateListener>().ForEach([](ISampleRateListener* l) { l->OnSampleRate(); });
  return true;
}

void CSynth::SyncSampleRateFromDevice(bool force) {
  // LATER(devices): the rate of the running ASIO or DirectSound stream.
  float rate = m_sampleRate;
  if (rate == 0.0f) rate = 44100.0f;
  if (!force && rate == m_sampleRate) return;
  m_sampleRate = rate;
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
// Forwards to the host interface

void CSynth::HostBeginEndEdit(int parameterIndex, bool begin) {
  if (m_hostInterface) m_hostInterface->BeginEndEdit(parameterIndex, begin);
}

void CSynth::HostPerformEdit(int parameterIndex, float value) {
  if (m_hostInterface) m_hostInterface->PerformEdit(parameterIndex, value);
}

void CSynth::HostSetLatency(int samples) {
  if (m_hostInterface) m_hostInterface->SetLatency(samples);
}

// ---------------------------------------------------------------------------------------------
// Export options per module (the export dialogs fill them in; a module's entries go with it)

const CExeExportOptions* CSynth::FindExeExportOptions(CInst* module) const {
  const auto it = m_exeExportOptions.find(module);
  return it == m_exeExportOptions.end() ? nullptr : &it->second;
}

void CSynth::SetExeExportOptions(CInst* module, const CExeExportOptions& options) {
  m_exeExportOptions[module] = options;
}

void CSynth::EraseExeExportOptions(CInst* module) { m_exeExportOptions.erase(module); }

const CPluginExportOptions* CSynth::FindPluginExportOptions(CInst* module) const {
  const auto it = m_pluginExportOptions.find(module);
  return it == m_pluginExportOptions.end() ? nullptr : &it->second;
}

void CSynth::SetPluginExportOptions(CInst* module, const CPluginExportOptions& options) {
  m_pluginExportOptions[module] = options;
}

void CSynth::ErasePluginExportOptions(CInst* module) { m_pluginExportOptions.erase(module); }

// ---------------------------------------------------------------------------------------------
// The start folder of relative paths

CString CSynth::GetFileDialogStartFolder() const {
  if (RunMode() >= 1 && RunMode() <= 3) return GetModuleFolder();
  if (!m_schematicPath.IsEmpty()) return GetFolderOfPath(m_schematicPath);
  return GetInstallFolder();
}
