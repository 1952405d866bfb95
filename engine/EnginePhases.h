// CEnginePhases: the phases of one engine that the component model reads and the owners of a
// schematic set. The load phase (loading, collecting components for the after-load pass and that
// queue, reading an embedded schematic, serialising, a program switch, the progress of the load
// or save, closing), the save phase (export exclusion, the export flag, the code target of the
// save, a changed schematic), and the trigger phase (the trigger counter that numbers every wave
// of value propagation, the fan-out depth, frozen links, a poly compile, the array-combine lock),
// with the event clock: the engine's timed-event queue, its time and the queuing of events.
//
// The engine owns one (CSynth::Phases()); code that does not see the whole engine, the component
// model, reaches it with PhasesOf(engine).
#pragma once

#include <atomic>
#include <vector>

#include "platform/Mutex.h"
#include "platform/WinTypes.h"

class CInst;
class CLoadProgress;
class CSynth;
class CTimedEventBase;
class CTimedEventQueue;

class CEnginePhases {
 public:
  CEnginePhases() { m_afterLoadQueue.reserve(1024); }
  CEnginePhases(const CEnginePhases&) = delete;
  CEnginePhases& operator=(const CEnginePhases&) = delete;

  // --- loading ---
  // Set by the owner while a whole schematic is read.
  bool IsLoading() const { return m_loading; }
  void SetLoading(bool loading) { m_loading = loading; }
  // Module panels tell the views below that their area changed only while set: on by default,
  // off while the plug-in builds its schematic.
  bool ArePanelsActive() const { return m_panelsActive; }
  void SetPanelsActive(bool active) { m_panelsActive = active; }
  // While set, components queue themselves for the after-load pass when they are made
  // (QueueAfterLoad; a module read from a built-in resource clears it for its reading).
  bool IsCollectingAfterLoad() const { return m_collectingAfterLoad; }
  void SetCollectingAfterLoad(bool collecting) { m_collectingAfterLoad = collecting; }
  // Joins the after-load queue while components are collected; nothing otherwise.
  void QueueAfterLoad(CInst* component) {
    if (m_collectingAfterLoad) m_afterLoadQueue.push_back(component);
  }
  const std::vector<CInst*>& GetAfterLoadQueue() const { return m_afterLoadQueue; }
  void ClearAfterLoadQueue() { m_afterLoadQueue.clear(); }
  // Calls AfterLoad of every component queued while loading, then empties the queue.
  void RunQueuedAfterLoad();
  // Set by the plug-in while it reads its own schematic.
  bool IsReadingEmbeddedSchematic() const { return m_readingEmbeddedSchematic; }
  void SetReadingEmbeddedSchematic(bool reading) { m_readingEmbeddedSchematic = reading; }
  // Set by the owner while it reads or writes the whole schematic: sequencer tracks skip their
  // own saving meanwhile.
  bool IsSerialising() const { return m_serialising; }
  void SetSerialising(bool serialising) { m_serialising = serialising; }
  // A program switch is in progress (the preset manager sets it around one).
  bool IsProgramSwitch() const { return m_programSwitch; }
  void SetProgramSwitch(bool switching) { m_programSwitch = switching; }
  // True once the engine's destruction starts (components then skip unregistering), and while a
  // CQuietDeletion lives; read by render calls that wait for the mutex. Only the engine sets
  // its closing.
  bool IsClosing() const {
    return m_closing.load(std::memory_order_relaxed) || m_quietDeletions.load(std::memory_order_relaxed) > 0;
  }
  // The engine's own destruction alone, a quiet deletion aside: what lives on beside the quietly
  // deleted components must still hear of what goes.
  bool IsEngineClosing() const { return m_closing.load(std::memory_order_relaxed); }
  // The progress object of the load or save under way (borrowed; it registers and leaves
  // itself); null when none. True when there is one and the user stopped it.
  CLoadProgress* GetLoadProgress() const { return m_loadProgress; }
  void SetLoadProgress(CLoadProgress* progress) { m_loadProgress = progress; }
  bool IsLoadStopped() const;

  // --- saving and export ---
  // Set by the export writers around writing the schematic: module contents save in export mode.
  bool IsExportExclusion() const { return m_exportExclusion; }
  void SetExportExclusion(bool exclusion) { m_exportExclusion = exclusion; }
  // Set while an exported schematic is written and while an exported product reads its own:
  // code components then write and read no code text.
  bool GetExportFlag() const { return m_exportFlag; }
  void SetExportFlag(bool exporting) { m_exportFlag = exporting; }
  // The code target of the schematic being written (CODE_TARGET_X86 or CODE_TARGET_X64); 0 means
  // the build's own. An export for the other bitness sets it around the save.
  int GetSaveCodeTarget() const { return m_saveCodeTarget; }
  void SetSaveCodeTarget(int target) { m_saveCodeTarget = target; }
  // Set when reading changed what the file held (an old code text upgraded), so that the user
  // is asked to save.
  bool IsSchematicChanged() const { return m_schematicChanged; }
  void SetSchematicChanged(bool changed) { m_schematicChanged = changed; }

  // --- value propagation ---
  // The trigger counter numbers every wave of value propagation. Waves start on several threads
  // (UI, audio, devices), so it is atomic: two waves never share an id. NewTriggerId counts it
  // up and answers the new value.
  DWORD NewTriggerId() { return m_triggerCounter.fetch_add(1, std::memory_order_relaxed) + 1; }
  DWORD GetTriggerCounter() const { return m_triggerCounter.load(std::memory_order_relaxed); }
  void SetTriggerCounter(DWORD value) { m_triggerCounter.store(value, std::memory_order_relaxed); }
  // Raised and lowered around a trigger sent to two or more links (and around wireless resends);
  // components read it while a trigger fans out. Leaving never takes it below 0.
  void EnterTriggerFanOut() { m_triggerFanOutDepth.fetch_add(1); }
  void LeaveTriggerFanOut() {
    int depth = m_triggerFanOutDepth.load(std::memory_order_relaxed);
    while (depth > 0 && !m_triggerFanOutDepth.compare_exchange_weak(depth, depth - 1)) {
    }
  }
  int GetTriggerFanOutDepth() const { return m_triggerFanOutDepth.load(); }
  // Set whenever a link freezes or thaws.
  bool IsLinkOverflowSeen() const { return m_linkOverflowSeen; }
  void SetLinkOverflowSeen(bool seen) { m_linkOverflowSeen = seen; }
  // Set by a poly engine while it lays out and compiles its voice code.
  bool IsPolyCompile() const { return m_polyCompile; }
  void SetPolyCompile(bool compiling) { m_polyCompile = compiling; }
  // Held while an input combines float or point arrays from several links.
  CMutex& GetArrayCombineLock() { return m_arrayCombineLock; }

  // --- the event clock ---
  // The engine's timed-event queue (owned by the engine), and its current time in seconds.
  CTimedEventQueue* GetEventQueue() const { return m_eventQueue; }
  double GetEventTime() const;
  // Hand a heap-allocated event to the engine heap or to the GUI heap of the queue, which owns it
  // from then on.
  void QueueTimedEvent(CTimedEventBase* event);
  void QueueUiEvent(CTimedEventBase* event);

 private:
  friend class CSynth;           // sets the event queue it owns, and its closing
  friend class CQuietDeletion;  // counts itself

  bool m_loading = false;              // a whole schematic is being read
  bool m_panelsActive = true;          // panels send view-area changes
  bool m_collectingAfterLoad = false;  // components created now join the after-load queue
  std::vector<CInst*> m_afterLoadQueue;
  bool m_readingEmbeddedSchematic = false;  // set while the plug-in reads its own schematic
  bool m_serialising = false;
  bool m_programSwitch = false;
  CLoadProgress* m_loadProgress = nullptr;
  std::atomic<bool> m_closing{false};  // read by render calls that wait for the mutex
  std::atomic<int> m_quietDeletions{0};

  bool m_exportExclusion = false;
  bool m_exportFlag = false;
  int m_saveCodeTarget = 0;
  bool m_schematicChanged = false;

  std::atomic<DWORD> m_triggerCounter{0};
  // Atomic like the trigger counter, since waves run on several threads.
  std::atomic<int> m_triggerFanOutDepth{0};
  bool m_linkOverflowSeen = false;
  bool m_polyCompile = false;
  CMutex m_arrayCombineLock;
  CTimedEventQueue* m_eventQueue = nullptr;  // borrowed from the engine
};

// While one lives, components deleted skip unregistering from their engine, as they do while the
// engine closes: the editor deletes this way a component that an undo action took out of the
// schematic and unregistered before. The engine's own closing is not touched.
class CQuietDeletion {
 public:
  explicit CQuietDeletion(CEnginePhases& phases) : m_phases(phases) { m_phases.m_quietDeletions.fetch_add(1); }
  ~CQuietDeletion() { m_phases.m_quietDeletions.fetch_sub(1); }
  CQuietDeletion(const CQuietDeletion&) = delete;
  CQuietDeletion& operator=(const CQuietDeletion&) = delete;

 private:
  CEnginePhases& m_phases;
};

// Sets one of the phases' flags for a scope and puts the former value back at its end.
class CScopedPhaseFlag {
 public:
  using Get = bool (CEnginePhases::*)() const;
  using Set = void (CEnginePhases::*)(bool);
  CScopedPhaseFlag(CEnginePhases& phases, Get get, Set set, bool value)
      : m_phases(phases), m_set(set), m_former((phases.*get)()) {
    (m_phases.*m_set)(value);
  }
  ~CScopedPhaseFlag() { (m_phases.*m_set)(m_former); }
  CScopedPhaseFlag(const CScopedPhaseFlag&) = delete;
  CScopedPhaseFlag& operator=(const CScopedPhaseFlag&) = delete;

 private:
  CEnginePhases& m_phases;
  Set m_set;
  bool m_former;
};

// The phases of an engine, for code that does not see the whole engine.
CEnginePhases& PhasesOf(CSynth& engine);
const CEnginePhases& PhasesOf(const CSynth& engine);
