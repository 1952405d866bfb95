// CAudioRoad: the audio road of one engine. The active audio output (the plug-in's host output,
// the running ASIO stream's, else the DirectSound output) links the compiled per-sample code of
// everything upstream (IAudioOutputProcessing); the road rebuilds and relinks that code after
// changes, pairs suspensions around edits (SuspendEngine / ResumeEngine), resets all sound once
// per arming, keeps the host audio components, the transport position the render loop advances,
// and the stream lists that the render paths walk (buffered inputs, stream end points, main
// sound process listeners). A fault inside compiled code is recorded by the render thread and
// reported on the UI thread (ReportCodeCrash); messages for the user posted from any thread are
// shown there too. The engine's render calls (CSynth::ProcessBlock ...) render through it.
//
// The engine owns one (CSynth::Audio()); code that does not see the whole engine reaches it with
// AudioRoadOf(engine).
#pragma once

#include <atomic>
#include <vector>

#include "engine/CpuLoad.h"
#include "engine/EngineService.h"
#include "engine/ListenerList.h"
#include "engine/PlayStateNotifier.h"
#include "platform/CString.h"
#include "platform/Mutex.h"
#include "platform/WinTypes.h"

class CMonoSoundProcess;
class CSynth;
class IAudioOutputProcessing;
class IBufferedInput;
class IHostAudioInput;
class IHostAudioOutput;
class IMainSoundProcessListener;
class IStreamEndPoint;

class CAudioRoad : private CEngineService {
 public:
  explicit CAudioRoad(CSynth& engine);

  // --- the active output ---
  // The host audio output, else the running ASIO stream's output while it plays this engine,
  // else the DirectSound output; null when none.
  IAudioOutputProcessing* GetAudioOutput() const;
  // Audio plays, so the poly engines build their voice code now: in an exported product (run
  // modes 1 to 3) always; otherwise while the device layer runs ASIO for this engine and its ASIO
  // output has a device selected, or runs DirectSound for it and it has a DirectSound output.
  bool IsAudioActive() const;
  // The host and device outputs register and leave under the global engine mutex.
  void SetHostAudioOutput(IAudioOutputProcessing* output);
  void SetDirectSoundOutput(IAudioOutputProcessing* output);
  // Clears the DirectSound output when it is that one.
  void ForgetDirectSoundOutput(IAudioOutputProcessing* output);
  // The main sound process of the active output; null without one.
  CMonoSoundProcess* GetMainSoundProcess();
  // The active output's sample counter; 0 without one.
  int GetSampleCounter();

  // --- the host audio components: the input and output register under the global engine
  // mutex; Forget clears the pointer only when it is the given component ---
  void SetHostAudioInput(IHostAudioInput* input);
  void ForgetHostAudioInput(IHostAudioInput* input);
  void ForgetHostAudioOutput(IAudioOutputProcessing* output);
  IHostAudioInput* GetHostAudioInput() const { return m_hostAudioInput; }
  // The host audio output component; null when none (or another kind of output registered).
  IHostAudioOutput* GetHostAudioOutputComponent() const;
  // Hands the buffers to the host audio output and renders `count` samples from `first`;
  // nothing without a host output.
  void RenderHostOutput(void* const* outputs, int first, int count, bool replace, bool doublePrecision);

  // --- rebuild and relink ---
  // The generation of compiled audio: the trigger counter's current value.
  DWORD GetGeneration() const;
  // Unless rebuilding is suspended, rebuilds the active output's data and code under the mutex;
  // then a new generation, and audio counts as compiled.
  void RebuildAudio();
  // The pre-compile listeners are told, then RebuildAudio.
  void RecompileAll();
  void ResetVoiceManagers();
  // After every rendered block: the poly engines apply their pending voice changes.
  void UpdateVoiceAllocations();
  // Pairs around an edit, with the same `rebuild` and `stopDevices`.
  void SuspendEngine(bool rebuild, bool stopDevices, bool resetVoices);
  void ResumeEngine(bool rebuild, bool stopDevices, bool repaint, bool fullRecompile);
  // While set RebuildAudio does nothing: SuspendEngine sets it, ResumeEngine clears it, and the
  // plug-in holds it while it builds its schematic.
  bool IsRebuildSuspended() const { return m_rebuildSuspended; }
  void SetRebuildSuspended(bool suspended) { m_rebuildSuspended = suspended; }
  // Above 0 while a suspension without rebuild runs: recalled values do not trigger.
  int GetQuietCount() const { return m_quietSuspendCount; }
  // Set by a preset manager for the duration of a program change; redraw-limiting components
  // read it.
  bool IsProgramChanging() const { return m_programChanging.load(std::memory_order_relaxed); }
  void SetProgramChanging(bool changing) { m_programChanging.store(changing, std::memory_order_relaxed); }
  // While above 0 no audio path renders (a suspension that stops the devices raises it).
  int GetEngineOffCount() const { return m_engineOffCount.load(std::memory_order_relaxed); }
  // Audio has been compiled once (RebuildAudio with an output); relinks wait for it.
  bool IsAudioCompiled() const { return m_audioCompiled; }
  // After an edit, unless applying is suspended.
  void ApplyChanges(bool recompile, bool relinkWireless, bool refresh);
  // Once audio has been compiled: L2R_ReLink (pass id, input 0) to the active output component.
  void RelinkAudioOutput(DWORD passId);
  // All Sound Off: once per arming, re-initialises the active output's data and runs its init
  // code; false when already done since the last AllowSoundReset.
  bool ResetAllSound();
  void AllowSoundReset() { m_playState.m_resetDone.store(false, std::memory_order_relaxed); }
  // Set while a poly engine rebuilds or relinks its section.
  bool IsRelinking() const { return m_relinking; }
  void SetRelinking(bool relinking) { m_relinking = relinking; }

  // --- transport ---
  // Host transport as the render loop sees it: the play-state notifier's flag; every sample
  // rendered while playing advances the process-wide position by the beats per sample.
  bool IsTransportPlaying() const { return m_playState.IsPlaying(); }
  void AdvanceTransport();
  // The transport position in samples: the plug-in stores the host's at every block, and every
  // sample rendered while the host plays advances it.
  int GetPlayPosition() const { return m_playPosition.load(std::memory_order_relaxed); }
  void SetPlayPosition(int samples) { m_playPosition.store(samples, std::memory_order_relaxed); }
  // tempo / (sample rate * 60), stored by the plug-in once per block.
  void SetBeatsPerSample(double beats) { m_beatsPerSample = beats; }
  double GetBeatsPerSample() const { return m_beatsPerSample; }
  CPlayStateNotifier& GetPlayStateNotifier() { return m_playState; }

  // --- stream lists that the render paths walk: changed under the global engine mutex ---
  void AddBufferedInput(IBufferedInput* input);
  void RemoveBufferedInput(IBufferedInput* input);
  void AddStreamEndPoint(IStreamEndPoint* endPoint);
  void RemoveStreamEndPoint(IStreamEndPoint* endPoint);
  void AddMainSoundProcessListener(IMainSoundProcessListener* listener);
  void RemoveMainSoundProcessListener(IMainSoundProcessListener* listener);
  void AllocateStreamEndPointOffsets(DWORD passId, int& size);
  void CompileStreamEndPoints(DWORD passId, int stage, BYTE* buffer, int& position);
  void InitStreamEndPointData(DWORD passId, CMonoSoundProcess* process);
  void NotifyMainSoundProcessListeners();

  // --- the UI thread's side ---
  // A message for the user by string id, from any thread (the audio thread included): it is
  // shown later on the UI thread, never under the global engine mutex.
  void PostUserMessage(UINT stringId);
  // On the UI thread: shows the posted messages.
  void ShowUserMessages();
  // Turns a recorded code fault into the crash message, once per cleared fault.
  void ReportCodeCrash();
  const CString& GetCrashText() const { return m_crashText; }
  // A device layer starts: the next crash is reported again.
  void ClearCrashText() { m_crashText.Empty(); }
  CCpuLoad& GetLoadMeter() { return m_loadMeter; }

 private:
  // The engine's render calls and its destruction reach the outputs, the lists and the off
  // count directly.
  friend class CSynth;
  // Zeroes [first, first + count) of each of `channels` host buffers.
  static void ZeroHostBuffers(void* const* outputs, int channels, int first, int count, bool doublePrecision);
  // Before and after every rendered block: the buffered inputs and the stream end points.
  void NotifyBufferedInputs(int count);
  void EndStreamBlock(int count);

  // While above 0 no audio path renders.
  std::atomic<int> m_engineOffCount{0};
  // The audio outputs (borrowed): the plug-in's host output, the DirectSound output.
  IAudioOutputProcessing* m_hostAudioOutput = nullptr;
  IAudioOutputProcessing* m_directSoundOutput = nullptr;
  // The host audio input (borrowed), handed the host's input channels at every block.
  IHostAudioInput* m_hostAudioInput = nullptr;
  bool m_rebuildSuspended = false;
  bool m_applySuspended = false;
  int m_quietSuspendCount = 0;
  std::atomic<bool> m_programChanging{false};
  bool m_audioCompiled = false;
  std::atomic<int> m_playPosition{0};
  double m_beatsPerSample = 0.0;
  CPlayStateNotifier m_playState;
  CCpuLoad m_loadMeter;
  // Walked by the render paths: changed and walked under the global engine mutex.
  CListenerList<IBufferedInput> m_bufferedInputs;
  CListenerList<IStreamEndPoint> m_streamEndPoints;
  bool m_relinking = false;
  CListenerList<IMainSoundProcessListener> m_mainSoundProcessListeners;
  // Messages posted for the user, shown on the UI thread.
  CMutex m_userMessageLock;
  std::vector<UINT> m_userMessages;
  CString m_crashText;
};

CAudioRoad& AudioRoadOf(CSynth& engine);
// The sample rate the engine runs at.
float SampleRateOf(const CSynth& engine);
