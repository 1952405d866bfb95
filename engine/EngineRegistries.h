// CEngineRegistries: the schematic-wide lists and tables of one engine that components join and
// leave: the group ids by which the editor keeps copies of a module in step, the teaching goals
// with the progress component that counts them, the preset managers, the export options
// remembered per module, the wireless outputs and the poly engines of the schematic, and the
// listeners of the window that shows it with the exported program's frame.
//
// The engine owns one (CSynth::Registries()); the component model reaches it with
// RegistriesOf(engine).
#pragma once

#include <map>
#include <vector>

#include "engine/ProgramHost.h"
#include "platform/CString.h"
#include "util/ExportOptions.h"

class CInst;
class CInstWirelessOut;
class CSynth;
class IGoalProgress;
class IPolyEngine;
class ITeachingGoal;

class CEngineRegistries {
 public:
  explicit CEngineRegistries(CSynth& engine) : m_engine(engine) {}
  CEngineRegistries(const CEngineRegistries&) = delete;
  CEngineRegistries& operator=(const CEngineRegistries&) = delete;

  // --- group ids ---
  // Group ids (1 to 0x7FFE): a fresh engine hands out 1, 2, 3 ..., passing over the ids that
  // modules carry already (a loaded schematic's groups); after 0x7FFE it searches for ids no
  // module of the tree carries (0 when none is free). Modules hold one reference to their id while
  // they are in the schematic.
  static constexpr short kMaxSyncId = 0x7FFE;
  short NewSyncId();
  void AddSyncIdRef(short id);
  // True while the id is still referenced; false (and erased) at the last release, and for an id
  // not in the table.
  bool ReleaseSyncIdRef(short id);
  int GetSyncIdCount(short id) const;
  void ReleaseAllSyncIds();

  // --- teaching goals ---
  // Goals (not twice) and the progress component that counts them; the progress recounts on
  // every change except while loading.
  void AddTeachingGoal(ITeachingGoal* goal);
  // Without the update, for a goal that goes while the engine closes (what shows the progress
  // may be gone already).
  void RemoveTeachingGoal(ITeachingGoal* goal, bool update = true);
  void UpdateGoalProgress();
  void SetGoalProgress(IGoalProgress* progress);
  void ForgetGoalProgress(IGoalProgress* progress);
  int GetTeachingGoalCount() const { return static_cast<int>(m_teachingGoals.size()); }
  int CountCompletedGoals() const;
  void ResetGoals();
  // One line per goal: its label (else "Goal%d", 1-based), and for a completed goal
  // ", Completed in HH:MM:SS".
  std::vector<CString> GetGoalReport() const;

  // --- preset managers ---
  // The preset managers (borrowed; no duplicate check); false for null.
  bool AddPresetManager(CInst* manager);
  bool RemovePresetManager(CInst* manager);
  // With redraws held, every preset manager re-reads its program inputs, quietly
  // (IPluginPresets::ApplyProgramInputs); the engine's ApplyChanges does it after a refresh.
  void RefreshPresetManagers();

  // --- export options ---
  // The export options remembered for a module: null when none; setting makes an entry (with
  // default records) and copies the records into it; a module's entries go with it.
  const CExeExportOptions* FindExeExportOptions(CInst* module) const;
  void SetExeExportOptions(CInst* module, const CExeExportOptions& options);
  void EraseExeExportOptions(CInst* module);
  const CPluginExportOptions* FindPluginExportOptions(CInst* module) const;
  void SetPluginExportOptions(CInst* module, const CPluginExportOptions& options);
  void ErasePluginExportOptions(CInst* module);

  // --- wireless outputs ---
  // Appends the output; outside the reading of an embedded schematic not a second time.
  void AddWirelessOut(CInstWirelessOut* output);
  // Removes the first occurrence; nothing when absent.
  void RemoveWirelessOut(CInstWirelessOut* output);
  // After a load: every output restores its stored partners (or searches), in list order.
  void ResolveWirelessLinks();
  // Relinks every output, in list order, under the global engine mutex.
  void RelinkAllWirelessOutputs();
  const std::vector<CInstWirelessOut*>& GetWirelessOuts() const { return m_wirelessOuts; }

  // --- poly engines ---
  // The poly engines (CInstVoicesToPoly) of the schematic: each rebuilds its voices with the
  // audio, relinks them when the engine resumes and sweeps finished voices after every block.
  // Changed under the global engine mutex; no duplicates.
  void AddPolyEngine(IPolyEngine* engine);
  void RemovePolyEngine(IPolyEngine* engine);
  bool HasPolyEngine(IPolyEngine* engine) const;
  const std::vector<IPolyEngine*>& GetPolyEngines() const { return m_polyEngines; }

  // --- the window that shows the schematic ---
  // Listeners of its zoom and full-screen state (no duplicates), told in the order they joined.
  void AddZoomListener(IZoomListener* listener);
  void RemoveZoomListener(IZoomListener* listener);
  void NotifyZoomChanged();
  void AddFullScreenListener(IFullScreenListener* listener);
  void RemoveFullScreenListener(IFullScreenListener* listener);
  void NotifyFullScreenChanged();
  // The exported program's frame (borrowed; null in the plug-in and the editor).
  IProgramHost* GetProgramHost() const { return m_programHost; }
  void SetProgramHost(IProgramHost* host) { m_programHost = host; }

 private:
  CSynth& m_engine;  // the owner: its root module, phases and redraw hold
  short m_nextSyncId = 1;
  bool m_syncIdsWrapped = false;
  std::map<short, int> m_syncIdRefs;
  std::vector<ITeachingGoal*> m_teachingGoals;
  IGoalProgress* m_goalProgress = nullptr;
  std::vector<CInst*> m_presetManagers;
  std::map<CInst*, CExeExportOptions> m_exeExportOptions;
  std::map<CInst*, CPluginExportOptions> m_pluginExportOptions;
  // The wireless outputs of the schematic (borrowed), in the order they joined.
  std::vector<CInstWirelessOut*> m_wirelessOuts;
  std::vector<IPolyEngine*> m_polyEngines;
  std::vector<IZoomListener*> m_zoomListeners;
  std::vector<IFullScreenListener*> m_fullScreenListeners;
  IProgramHost* m_programHost = nullptr;
};

// The registries of an engine, for code that does not see the whole engine.
CEngineRegistries& RegistriesOf(CSynth& engine);
