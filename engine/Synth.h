// CSynth: the engine of one schematic. It owns the root module and what is global to one running
// schematic: the timed-event queue, the trigger counter that numbers every wave of value propagation, the phase flags
// (loading, collecting after-load, closing), the after-load queue, the fan-out depth that
// components read while a trigger fans out, the frozen-links flag, the redraw queues, and the
// locks that the component model takes (paint lock, array-combine lock).
//
// LATER(engine): the rest of the engine (listener lists, devices, sequencer,
// voices, export options, sync ids, MIDI slots) is grown here by the engine work.
#pragma once

#include <atomic>
#include <map>
#include <set>
#include <vector>

#include "platform/CString.h"
#include "platform/Mutex.h"
#include "platform/WinTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CInst;
class CInstCustom;
class CLoadProgress;
class CMonoSoundProcess;
class CSchematicWnd;
class CTimedEventBase;
class CTimedEventQueue;

class CSynth {
 public:
  CSynth();
  virtual ~CSynth();
  CSynth(const CSynth&) = delete;
  CSynth& operator=(const CSynth&) = delete;

  // --- schematic ---
  CInstCustom* GetRootModule() const { return m_rootModule; }
  CInstCustom* GetCurrentModule() const { return m_currentModule; }
  void SetCurrentModule(CInstCustom* module) { m_currentModule = module; }
  CSchematicWnd* GetSchematicWnd() const { return m_schematicWnd; }

  // --- phases ---
  bool IsLoading() const { return m_loading; }
  bool IsClosing() const { return m_closing; }
  // Calls AfterLoad of every component queued while loading, then empties the queue.
  void RunQueuedAfterLoad();

  // --- time and rate ---
  float GetSampleRate() const { return m_sampleRate; }
  // The engine's timed-event queue (owned), and its current time in seconds.
  CTimedEventQueue* GetEventQueue() const { return m_eventQueue; }
  double GetEventTime() const;
  // Hand a heap-allocated event to the engine heap or to the GUI heap of the queue, which owns it
  // from then on.
  void QueueTimedEvent(CTimedEventBase* event);
  void QueueUiEvent(CTimedEventBase* event);
  // The main sound process of the active audio output; null without one.
  CMonoSoundProcess* GetMainSoundProcess() const { return m_mainSoundProcess; }

  // --- redraws ---
  // Records a redraw of the component (whole when the rectangle is empty, else merged rectangles);
  // ignored while loading, while redraws are suspended, without a schematic window, and for
  // removed components.
  void QueueRedraw(CInst* component, const Gdiplus::RectF& rect, bool flag = false);
  // Drops the pending redraw requests of the listed components.
  void ForgetComponent(const std::vector<CInst*>& components);
  bool HasPendingRedraw(CInst* component);

  // --- members the component model reads and writes (names after the engine's data model) ---
  CString m_schematicPath;
  bool m_loading = false;               // a whole schematic is being read
  bool m_collectingAfterLoad = false;   // components created now join the after-load queue
  std::vector<CInst*> m_afterLoadQueue;
  CMutex m_paintLock;           // held around painting and GUI-state changes
  CMutex m_redrawQueueLock;     // guards the redraw queues
  CMutex m_arrayCombineLock;    // held while an input combines float or point arrays
  CInstCustom* m_rootModule = nullptr;
  CInstCustom* m_currentModule = nullptr;
  bool m_editorOpen = true;
  bool m_closing = false;
  float m_sampleRate = 44100.0f;
  CSchematicWnd* m_schematicWnd = nullptr;
  int m_redrawSuspendCount = 0;
  // Raised and lowered around a trigger sent to two or more links; atomic like the trigger
  // counter, since waves run on several threads.
  std::atomic<int> m_triggerFanOutDepth{0};
  bool m_linkOverflowSeen = false;  // set whenever a link freezes or thaws
  bool m_exportExclusion = false;
  bool m_polyCompile = false;
  CLoadProgress* m_loadProgress = nullptr;
  CMonoSoundProcess* m_mainSoundProcess = nullptr;  // LATER(engine): set by the audio rebuild
  CTimedEventQueue* m_eventQueue = nullptr;
  // The trigger counter. Waves start on several threads (UI, audio, devices), so it is atomic:
  // two waves never share an id.
  std::atomic<DWORD> m_triggerCounter{0};
  std::set<CInst*> m_wholeRedraws;
  std::map<CInst*, std::vector<Gdiplus::RectF>> m_partialRedraws;
};
