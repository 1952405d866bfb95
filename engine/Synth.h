// CSynth: the engine of one schematic. It owns the root module and what is global to one running
// schematic, partly as services with headers of their own that the engine owns and hands out:
// the load, save and trigger phases with the event clock (Phases(), engine/EnginePhases.h: the
// phase flags, the after-load queue, the trigger counter that numbers every wave of value
// propagation, the fan-out depth that components read while a trigger fans out, the timed-event
// queue). Besides, the redraw queues and the paint lock. Components join its listener lists to
// hear about engine-wide happenings (SynthListeners.cpp), and its render calls let the event
// queue render each block around the due events (SynthRender.cpp).
//
// The audio road (Audio(), engine/AudioRoad.h): the active audio output links the compiled
// per-sample code of everything upstream; the road rebuilds and relinks it after changes and pairs
// suspensions around edits. The engine's render calls (SynthRender.cpp) render through it:
// ProcessBlock renders host blocks under the global engine mutex, sample-accurate with the timed
// events, and silent while the engine is off or the code is not ready.
//
// MIDI: the engine keeps the numbered MIDI-in and MIDI-out slots that MIDI components claim
// (Midi(), engine/MidiSlots.h: the receiver of the input devices it opens, routing a device's
// messages to the holder of its slot, the PC keyboard's notes); host MIDI goes through the host
// link. Controller 120 from any source resets all sound once per arming.
//
// The plug-in's side (Host(), engine/HostLink.h, and engine/HostTransport.h): the VST 3 wrapper
// never sees the engine object; it meets the engine through its product engine
// (wb::IProductEngine, startup/ProductEngine.h), which after reading the schematic links its top
// module to the host through the host link and hands the host link the wrapper's talk-back
// (IVstPlugin). Per process call the product engine takes the host's transport for the block
// (wb::CHostTransport): the transport setters of engine/HostTransport.h (SetHostPlaying,
// SetHostTempo ...) with the audio road's GetPlayStateNotifier().SetPlaying and SetBeatsPerSample
// and one NotifyHostTimeListeners, and the sequencer's BeginHostBlock; then Host().OnHostMidiIn
// for each event and ProcessBlock for each piece between events, with the host's channel arrays
// (the host audio input reads them in place, the host audio output writes them).

#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "engine/AudioRoad.h"
#include "engine/BitmapStore.h"
#include "engine/FontTable.h"
#include "engine/ListenerList.h"
#include "engine/EnginePhases.h"
#include "engine/EditorSessionFace.h"
#include "engine/RedrawQueue.h"
#include "engine/HostLink.h"
#include "engine/MidiSlots.h"
#include "engine/ModuleExportOptions.h"
#include "engine/PolyEngines.h"
#include "engine/PresetManagers.h"
#include "engine/SyncIds.h"
#include "engine/TeachingGoal.h"
#include "engine/WindowLink.h"
#include "engine/WirelessOutputs.h"
#include "platform/WindowsTimer.h"
#include "platform/CString.h"
#include "platform/Mutex.h"
#include "platform/WinTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "util/ExportOptions.h"

class CConnectorBase;
class CConnectorIn;
class CConnectorOut;
class CInst;
class CInstCustom;
class CLoadProgress;
class CMonoSoundProcess;
class CTimedEventBase;
class CTimedEventQueue;
class IAboutToCloseListener;
class IAfterLoadListener;
class IAudioDeviceListener;
class IAudioOutputProcessing;
class IBufferedInput;
class IHostAudioInput;
class IHostAudioOutput;
class IHostMidiInput;
class IKeyboardListener;
class IMainSoundProcessListener;
class IMidiInputListener;
class IMidiOutputListener;
class IPreCompileListener;
class ISampleRateListener;
class IStreamEndPoint;
class ISynthListener;
class IVoiceOwner;
class IVoiceProcessor;
class IVstPlugin;

class CSequencer;

class CSynth : public IWindowsTimer {
 public:
  // Tests that drive the event clock themselves make the engine with `eventTimer` false: the
  // queue's real-time timer never starts, so no tick moves the clock before they begin.
  explicit CSynth(bool eventTimer = true);
  virtual ~CSynth();
  CSynth(const CSynth&) = delete;
  CSynth& operator=(const CSynth&) = delete;

  // --- schematic ---
  CInstCustom* GetRootModule() const { return m_rootModule; }
  // The schematic's file (the plug-in's own library in a plug-in); empty while it has none.
  const CString& GetSchematicPath() const { return m_schematicPath; }
  void SetSchematicPath(const CString& path) { m_schematicPath = path; }
  // The base of relative file paths (file components, the font reload, the script host): in run
  // modes 1 to 3 the folder of the plug-in or program file; in the editor the folder of the
  // schematic's file, or the install folder while the schematic has none (SynthServices.cpp).
  CString GetFileDialogStartFolder() const;
  // The images the schematic's components share and the fonts the schematic carries.
  CBitmapStore& GetBitmapStore() { return m_bitmapStore; }
  CFontTable& GetFontTable() { return m_fontTable; }

  // The sequencer (engine/Sequencer.h): null only while the engine is being destroyed.
  CSequencer* GetSequencer() const { return m_sequencer; }

  // --- phases (engine/EnginePhases.h): load, save and trigger phases and the event clock ---
  CEnginePhases& Phases() { return m_phases; }
  const CEnginePhases& Phases() const { return m_phases; }

  // --- time and rate ---
  float GetSampleRate() const { return m_sampleRate; }

  // --- the editor's session (engine/EditorSessionFace.h): the open module, the schematic view, the
  // mouse capture; the editor installs its own in the holder ---
  IEditorSession& Session() { return m_session.Get(); }
  const IEditorSession& Session() const { return m_session.Get(); }
  CEditorSessionHolder& SessionHolder() { return m_session; }
  // --- the redraw queue (engine/RedrawQueue.h): redraw requests, the paint lock, the redraw
  // suspension, the UI tasks ---
  CRedrawQueue& Redraws() { return m_redraws; }

  // Removes the queued events of the component (its own and its outputs'), except the kinds
  // in `keep`.
  void CancelTimedEventsOf(CInst* component, bool immediately, const std::vector<int>& keep);

  // --- rendering (audio threads; each takes the global engine mutex around the event queue) ---
  // One piece of the host's block: `count` samples from sample `offset` of the host's buffers
  // (float, or double ones with the flag), written (`replace`) or added into the outputs. Without
  // a host audio output nothing is written; while the engine is off or before its code is ready
  // the outputs are zeroed in exactly [offset, offset + count). Marks the engine audio-driven.
  void ProcessBlock(const void* const* inputs, void* const* outputs, int offset, int count, bool replace = true,
                    bool doublePrecision = false);
  // A block of the running ASIO stream into the driver's channel buffers.
  void RenderAsioBlock(float* const* channels, int count, int channelCount);
  // A block of the DirectSound stream: `count` interleaved 16-bit stereo frames.
  void RenderDirectSoundBlock(short* frames, int count);
  // A device stream started (true) or stopped (false): the event queue's audio-driven flag.
  void SetDeviceStreamRunning(bool running);

  // --- the schematic-wide lists of one concern each, reached with their own functions: the
  // group ids (SyncIdsOf, engine/SyncIds.h), the teaching goals (GoalsOf, engine/TeachingGoal.h),
  // the preset managers (PresetManagersOf, engine/PresetManagers.h), the export options per module
  // (ExportOptionsOf, engine/ModuleExportOptions.h), the wireless outputs (WirelessOutputsOf,
  // engine/WirelessOutputs.h), the poly engines (PolyEnginesOf, engine/PolyEngines.h); and the
  // link with the window that shows the schematic (WindowLinkOf, engine/WindowLink.h) ---
  friend CSyncIds& SyncIdsOf(CSynth& engine);
  friend CTeachingGoals& GoalsOf(CSynth& engine);
  friend CPresetManagers& PresetManagersOf(CSynth& engine);
  friend CModuleExportOptions& ExportOptionsOf(CSynth& engine);
  friend CWirelessOutputs& WirelessOutputsOf(CSynth& engine);
  friend CPolyEngines& PolyEnginesOf(CSynth& engine);
  friend CWindowLink& WindowLinkOf(CSynth& engine);

  // --- the audio road (engine/AudioRoad.h): the active output, rebuild and relink, suspension
  // around edits, the sound reset, the transport position, the stream lists, the host audio
  // components ---
  CAudioRoad& Audio() { return m_audio; }
  const CAudioRoad& Audio() const { return m_audio; }
  // The UI thread's duties, every 100 ms in the editing environment: the audio road's posted
  // messages, a failed MIDI send, and the report of a code fault. The engine runs it on a
  // window-less timer of its own, so it runs the same with or without a schematic window.
  void OnUiTimer();
  void OnTimer() override;

  // --- listener lists (engine/ListenerList.h): listeners join and leave them through their
  // interfaces (engine/Listener.h) ---
  template <class I>
  CListenerList<I>& Listeners() { return std::get<CListenerList<I>>(m_listenerLists); }
  // The lists of numbered events 0 and 1; null for any other id (2 and 3 are the about-to-close
  // and after-load lists, joined through their own interfaces).
  CListenerList<ISynthListener>* SynthEventListeners(int eventId);

  // --- notifications: front to back in joining order; a listener that leaves during the walk
  // is not called any more, one that joins waits for the next notification ---
  // Tells the about-to-close listeners, then keeps the UI thread's messages flowing while any
  // of them is busy, sleeping a millisecond whenever no message is ready. On a thread without a
  // message loop nothing can end a listener's work but another thread: it gives up after
  // `withoutLoopLimitMs` milliseconds.
  void NotifyClosingAndWait(DWORD withoutLoopLimitMs = kClosingWaitWithoutLoopMs);
  static constexpr DWORD kClosingWaitWithoutLoopMs = 5000;
  // The after-load listeners, once the schematic is built.
  void NotifyOpened();
  // Every keyboard listener is called; the key counts as used when any of them used it.
  bool OnKeyDown(UINT virtualKey, UINT repeatCount, UINT flags);
  bool OnKeyUp(UINT virtualKey, UINT repeatCount, UINT flags);
  void NotifyAudioDevicesChanged();
  void NotifyAudioDeviceStateChanged();
  void NotifyMidiOutputListeners();
  void NotifyVoiceEnded(DWORD voiceId);
  // Tells the after-change list that an edit was applied or a Voices connection switched.
  void NotifyAfterChangeListeners();
  void NotifySynthListeners(int eventId);

  // --- MIDI: the device slots (engine/MidiSlots.h) ---
  CMidiSlots& Midi() { return m_midi; }
  // --- the host link (engine/HostLink.h): the host interface, host MIDI and the host MIDI
  // components, the top module's channels, the forwards to the host ---
  CHostLink& Host() { return m_host; }

  // --- the sample rate and the editor-open flag (SynthServices.cpp) ---
  // Stores the rate and tells the sample-rate listeners; false, telling nobody, when the rate is
  // the current one and not forced. While the ASIO stream plays this engine its driver is asked
  // for the rate's whole hertz; when it refuses, the stream restarts at the old rate, which the
  // engine keeps, and the answer is false (the listeners are told all the same).
  bool SetSampleRate(float sampleRate, bool force = false);
  void SyncSampleRateFromDevice(bool force);
  // Whether the host shows the plug-in's editor: true from construction outside run modes 2 and
  // 3; in a plug-in false until its host opens the editor.
  bool IsEditorOpen() const { return m_editorOpen; }
  // The host opened or closed the editor: on a change, one new trigger id from the counter sent
  // from output 0 of every editor-open component.
  void SetEditorOpen(bool open);
  void AddEditorOpenComponent(CInst* component);
  void RemoveEditorOpenComponent(CInst* component);

 private:
  // Whether this engine still exists among the live ones. A render call asks it once it holds the
  // global engine mutex and before it touches anything of the engine's: destruction takes the
  // engine out of that list under the mutex, so a render that waited for the mutex while the
  // engine went leaves without reading it.
  bool IsLive() const;
  // Counts a render call that lets go of the global engine mutex in the middle of its block (see
  // m_rendersOutside), from the first Leave() until the call returns.
  class CRenderOutside {
   public:
    explicit CRenderOutside(CSynth& synth) : m_synth(synth) {}
    ~CRenderOutside() {
      if (m_counted) m_synth.m_rendersOutside.fetch_sub(1);
    }
    CRenderOutside(const CRenderOutside&) = delete;
    CRenderOutside& operator=(const CRenderOutside&) = delete;
    // Called with the mutex held, before the render unlocks it.
    void Leave() {
      if (!m_counted) m_synth.m_rendersOutside.fetch_add(1);
      m_counted = true;
    }

   private:
    CSynth& m_synth;
    bool m_counted = false;
  };

  // The device renders inside their render calls, with the global engine mutex held.
  void RenderDeviceOutput(float* const* channels, int count, int channelCount);
  void RenderInterleavedOutput(short* frames, int count);

  // --- the schematic and its phases ---
  CInstCustom* m_rootModule = nullptr;     // owned
  CString m_schematicPath;
  CEnginePhases m_phases;
  CSyncIds m_syncIds{*this};
  CTeachingGoals m_goals{*this};
  CPresetManagers m_presetManagers{*this};
  CModuleExportOptions m_exportOptions;
  CWirelessOutputs m_wirelessOutputs{*this};
  CPolyEngines m_polyEngines;
  CWindowLink m_window;
  CEditorSessionHolder m_session;
  CSequencer* m_sequencer = nullptr;  // owned; deleted under the global engine mutex
  CRedrawQueue m_redraws{m_phases, m_session};
  // The render calls that let go of the global engine mutex inside a block and have not returned.
  // Destruction takes the engine out of the live list under the mutex and then waits until none
  // is left, so such a render finishes before anything it walks is freed, while a block that keeps
  // the mutex pays no atomic operation of its own. An engine is therefore never destroyed under the
  // global engine mutex.
  std::atomic<int> m_rendersOutside{0};

  CTimedEventQueue* m_eventQueue = nullptr;  // owned; the phases reach it
  // What the queue asks of the engine (Synth.cpp).
  class CQueueOwner;
  std::unique_ptr<CQueueOwner> m_queueOwner;

  // --- the UI thread ---
  CWindowsTimer* m_uiTimer = nullptr;  // owned; the editing environment's 100 ms timer

  float m_sampleRate = 44100.0f;

  // --- listener lists. The about-to-close list is numbered event 2, the after-load list 3 ---
  std::tuple<CListenerList<IAboutToCloseListener>, CListenerList<IAfterLoadListener>,
             CListenerList<IKeyboardListener>, CListenerList<ISampleRateListener>,
             CListenerList<IAudioDeviceListener>, CListenerList<IMidiInputListener>, CListenerList<IMidiOutputListener>,
             CListenerList<IVoiceOwner>, CListenerList<IPreCompileListener>, CListenerList<IVoiceProcessor>>
      m_listenerLists;
  CListenerList<ISynthListener> m_synthListeners[2];  // numbered events 0 and 1

  // --- the editor-open flag, the images and fonts ---
  bool m_editorOpen = true;
  std::vector<CInst*> m_editorOpenComponents;
  CBitmapStore m_bitmapStore;
  CFontTable m_fontTable;

  // --- MIDI and the host ---
  // After the listener lists, which it tells of its changes.
  CMidiSlots m_midi{*this};
  CHostLink m_host{*this};
  CAudioRoad m_audio{*this};
};
