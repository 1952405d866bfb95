// The engine's registries: group ids, teaching goals, preset managers, export options per module
// and the wireless outputs, with the passes over them.
#include "engine/EngineRegistries.h"

#include <algorithm>

#include "engine/GlobalEngineMutex.h"
#include "engine/PluginPresets.h"
#include "engine/Synth.h"
#include "engine/TeachingGoal.h"
#include "model/InstCustom.h"
#include "model/InstWireless.h"

// ---------------------------------------------------------------------------------------------
// Group ids

short CEngineRegistries::NewSyncId() {
  // In turn until the ids wrap, passing over the ids that modules carry already (a loaded
  // schematic's groups): a new group never joins an old one.
  while (!m_syncIdsWrapped && m_nextSyncId <= kMaxSyncId) {
    // The cursor moves on before the id is tested, so a rejected id is not looked at again by this
    // loop. With the cursor at 5 and id 5 in use, the loop goes on to 6, returns it if free, and
    // leaves the cursor at 7.
    const short id = m_nextSyncId;
    m_nextSyncId = static_cast<short>(id + 1);
    // The reference count is asked first, so the module tree is walked only for an id that nobody
    // holds a reference to.
    if (GetSyncIdCount(id) == 0 && !ModuleTreeHasSyncId(id, m_engine.GetRootModule(), nullptr)) return id;
  }
  // From here on the cursor marks where the search starts, not an id known to be free. It stands
  // one past the top after the last id was handed out, and then the search starts again at 1.
  short id = m_nextSyncId;
  if (id >= kMaxSyncId + 1) {
    m_nextSyncId = 1;
    id = 1;
  }
  // Wrapped: the first id from here up that no module carries, else the first from 1 below here.
  m_syncIdsWrapped = true;
  // 0 means nothing found yet, and both loops stop as soon as it changes. With the cursor at 5 the
  // first loop tries 5 up to kMaxSyncId and the second 1 to 4; with the cursor at 1 the second has
  // nothing left to try.
  short found = 0;
  for (int i = id; i <= kMaxSyncId && !found; ++i)
    if (!ModuleTreeHasSyncId(static_cast<short>(i), m_engine.GetRootModule(), nullptr)) found = static_cast<short>(i);
  for (int i = 1; i < m_nextSyncId && !found; ++i)
    if (!ModuleTreeHasSyncId(static_cast<short>(i), m_engine.GetRootModule(), nullptr)) found = static_cast<short>(i);
  // When every id is carried by a module, found is still 0: the cursor goes back to 1 and the
  // caller gets 0, which is not a usable group id.
  m_nextSyncId = static_cast<short>(found + 1);
  return found;
}

// An id seen for the first time starts from a zero count that the map creates, so its first
// reference makes it 1.
void CEngineRegistries::AddSyncIdRef(short id) { ++m_syncIdRefs[id]; }

// True means that others still hold the id. With two references the first release leaves 1 and
// answers true, the second erases the entry and answers false; an id without an entry answers
// false as well.
bool CEngineRegistries::ReleaseSyncIdRef(short id) {
  auto it = m_syncIdRefs.find(id);
  if (it == m_syncIdRefs.end()) return false;
  if (--it->second > 0) return true;
  m_syncIdRefs.erase(it);
  return false;
}

int CEngineRegistries::GetSyncIdCount(short id) const {
  auto it = m_syncIdRefs.find(id);
  return it == m_syncIdRefs.end() ? 0 : it->second;
}

void CEngineRegistries::ReleaseAllSyncIds() {
  if (m_engine.GetRootModule()) m_engine.GetRootModule()->ReleaseSyncIdsTree();
}

// ---------------------------------------------------------------------------------------------
// Teaching goals

void CEngineRegistries::AddTeachingGoal(ITeachingGoal* goal) {
  // Null and a goal already listed are dropped before the progress is told. The list keeps the
  // order of registration, which numbers the unnamed goals in GetGoalReport.
  if (!goal || std::find(m_teachingGoals.begin(), m_teachingGoals.end(), goal) != m_teachingGoals.end()) return;
  m_teachingGoals.push_back(goal);
  if (!m_engine.Phases().IsLoading()) UpdateGoalProgress();
}

// Passing false for update takes the goal out without telling the progress, for a caller that does
// not want it to run now. A goal that is not listed changes nothing and triggers no update.
void CEngineRegistries::RemoveTeachingGoal(ITeachingGoal* goal, bool update) {
  auto it = std::find(m_teachingGoals.begin(), m_teachingGoals.end(), goal);
  if (it == m_teachingGoals.end()) return;
  m_teachingGoals.erase(it);
  if (update && !m_engine.Phases().IsLoading()) UpdateGoalProgress();
}

void CEngineRegistries::UpdateGoalProgress() {
  if (!m_engine.Phases().IsLoading() && m_goalProgress) m_goalProgress->Update();
}

void CEngineRegistries::SetGoalProgress(IGoalProgress* progress) { m_goalProgress = progress; }

// Clears the pointer only if it still refers to this object, so a progress that was replaced can
// leave late without disconnecting its successor.
void CEngineRegistries::ForgetGoalProgress(IGoalProgress* progress) {
  if (m_goalProgress == progress) m_goalProgress = nullptr;
}

int CEngineRegistries::CountCompletedGoals() const {
  return static_cast<int>(std::count_if(m_teachingGoals.begin(), m_teachingGoals.end(),
                                        [](const ITeachingGoal* g) { return g->IsGoalCompleted(); }));
}

void CEngineRegistries::ResetGoals() {
  for (ITeachingGoal* goal : m_teachingGoals) goal->SetGoalCompleted(false);
}

std::vector<CString> CEngineRegistries::GetGoalReport() const {
  std::vector<CString> lines;
  for (size_t i = 0; i < m_teachingGoals.size(); ++i) {
    const ITeachingGoal* goal = m_teachingGoals[i];
    CString line = goal->GetGoalLabel();
    // The number is the goal's place in the whole list, counting named goals too: an unnamed goal
    // in third place reads Goal3.
    if (line.IsEmpty()) line = FormatString("Goal%d", static_cast<int>(i + 1));
    if (goal->IsGoalCompleted()) {
      const int s = goal->GetGoalSeconds();
      const int hours = s / 3600;
      // Hours are not wrapped into days. 3725 seconds give 1 hour, 62 - 60 = 2 minutes and 5
      // seconds, so 01:02:05.
      line += FormatString(", Completed in %02d:%02d:%02d", hours, s / 60 - hours * 60, s % 60);
    }
    lines.push_back(line);
  }
  return lines;
}

// ---------------------------------------------------------------------------------------------
// Preset managers

bool CEngineRegistries::AddPresetManager(CInst* manager) {
  if (!manager) return false;
  m_presetManagers.push_back(manager);
  return true;
}

// The answer says only that the pointer was not null; a manager that was not registered also gives
// true.
bool CEngineRegistries::RemovePresetManager(CInst* manager) {
  if (!manager) return false;
  auto it = std::find(m_presetManagers.begin(), m_presetManagers.end(), manager);
  if (it != m_presetManagers.end()) m_presetManagers.erase(it);
  return true;
}

void CEngineRegistries::RefreshPresetManagers() {
  // Redraws stay suspended across the whole pass, so this must be paired with the resume below.
  // The loop walks a copy, because applying program inputs may run code that changes the list, and
  // passes over managers that do not implement the preset interface.
  m_engine.Redraws().SuspendRedraw();
  for (CInst* manager : std::vector<CInst*>(m_presetManagers))
    if (auto* presets = dynamic_cast<wb::IPluginPresets*>(manager)) presets->ApplyProgramInputs(true);
  m_engine.Redraws().ResumeRedraw();
}

// ---------------------------------------------------------------------------------------------
// Export options per module (the export dialogs fill them in; a module's entries go with it)

const CExeExportOptions* CEngineRegistries::FindExeExportOptions(CInst* module) const {
  // Looked up with find, since indexing would create an entry for each module asked about. The
  // pointer returned refers into the map and must not be kept beyond the erasing of the module's
  // entry.
  const auto it = m_exeExportOptions.find(module);
  return it == m_exeExportOptions.end() ? nullptr : &it->second;
}

void CEngineRegistries::SetExeExportOptions(CInst* module, const CExeExportOptions& options) {
  m_exeExportOptions[module] = options;
}

void CEngineRegistries::EraseExeExportOptions(CInst* module) { m_exeExportOptions.erase(module); }

const CPluginExportOptions* CEngineRegistries::FindPluginExportOptions(CInst* module) const {
  const auto it = m_pluginExportOptions.find(module);
  return it == m_pluginExportOptions.end() ? nullptr : &it->second;
}

void CEngineRegistries::SetPluginExportOptions(CInst* module, const CPluginExportOptions& options) {
  m_pluginExportOptions[module] = options;
}

void CEngineRegistries::ErasePluginExportOptions(CInst* module) { m_pluginExportOptions.erase(module); }

// ---------------------------------------------------------------------------------------------
// Wireless outputs

void CEngineRegistries::AddWirelessOut(CInstWirelessOut* output) {
  // While an embedded schematic is read the duplicate search is skipped and each output is
  // appended straight away, so in that phase the caller must register an output once.
  if (!m_engine.Phases().IsReadingEmbeddedSchematic() &&
      std::find(m_wirelessOuts.begin(), m_wirelessOuts.end(), output) != m_wirelessOuts.end())
    return;
  m_wirelessOuts.push_back(output);
}

void CEngineRegistries::RemoveWirelessOut(CInstWirelessOut* output) {
  auto it = std::find(m_wirelessOuts.begin(), m_wirelessOuts.end(), output);
  if (it != m_wirelessOuts.end()) m_wirelessOuts.erase(it);
}

void CEngineRegistries::ResolveWirelessLinks() {
  // Walks a copy, so an output that registers or leaves while partners are resolved does not
  // invalidate the iteration.
  const std::vector<CInstWirelessOut*> outputs = m_wirelessOuts;
  for (CInstWirelessOut* output : outputs) output->ResolveLoadedPartners();
}

void CEngineRegistries::RelinkAllWirelessOutputs() {
  // The global engine mutex is held until the last output has relinked, not taken anew for each
  // one.
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  const std::vector<CInstWirelessOut*> outputs = m_wirelessOuts;
  for (CInstWirelessOut* output : outputs) output->Relink();
}
// ---------------------------------------------------------------------------------------------
// Poly engines

void CEngineRegistries::AddPolyEngine(IPolyEngine* engine) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  if (engine && !HasPolyEngine(engine)) m_polyEngines.push_back(engine);
}

void CEngineRegistries::RemovePolyEngine(IPolyEngine* engine) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  std::erase(m_polyEngines, engine);
}

// Takes no lock itself; AddPolyEngine calls it with the global mutex already held, so that the
// test and the insertion form one step.
bool CEngineRegistries::HasPolyEngine(IPolyEngine* engine) const {
  return std::find(m_polyEngines.begin(), m_polyEngines.end(), engine) != m_polyEngines.end();
}

CEngineRegistries& RegistriesOf(CSynth& engine) { return engine.Registries(); }

// --- the window that shows the schematic ---

namespace {

template <typename T>
void AddOnce(std::vector<T*>& list, T* item) {
  if (item && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace

void CEngineRegistries::AddZoomListener(IZoomListener* listener) { AddOnce(m_zoomListeners, listener); }

void CEngineRegistries::RemoveZoomListener(IZoomListener* listener) { std::erase(m_zoomListeners, listener); }

// A copy is told, so that a listener may leave while it hears.
void CEngineRegistries::NotifyZoomChanged() {
  const std::vector<IZoomListener*> listeners = m_zoomListeners;
  // Each listener is looked up again in the live list before its call. If A, B and C are listed
  // and A's answer removes B, B is skipped without being dereferenced and C is still told. One
  // added meanwhile is not in the copy and first hears the next change.
  for (IZoomListener* l : listeners)
    if (std::find(m_zoomListeners.begin(), m_zoomListeners.end(), l) != m_zoomListeners.end()) l->OnZoomChanged();
}

void CEngineRegistries::AddFullScreenListener(IFullScreenListener* listener) { AddOnce(m_fullScreenListeners, listener); }

void CEngineRegistries::RemoveFullScreenListener(IFullScreenListener* listener) {
  std::erase(m_fullScreenListeners, listener);
}

void CEngineRegistries::NotifyFullScreenChanged() {
  // Same scheme as NotifyZoomChanged: copy the list, then check membership before each call.
  const std::vector<IFullScreenListener*> listeners = m_fullScreenListeners;
  for (IFullScreenListener* l : listeners)
    if (std::find(m_fullScreenListeners.begin(), m_fullScreenListeners.end(), l) != m_fullScreenListeners.end())
      l->OnFullScreenChanged();
}
