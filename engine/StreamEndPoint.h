// The interfaces through which components outside the stream graph take part in the audio road:
//  - IStreamEndPoint: a component whose stream code is not reached from the active output's
//    inputs (a stream-to-value or stream-to-array end point) joins the offset, compile and init
//    passes of every rebuild and hears when each rendered block is done;
//  - IBufferedInput: told the length of every block (at most kMaxBlockFrames) before it renders;
//  - IMainSoundProcessListener: told when the active output replaced its main sound process;
//  - IPolyStreamEndPoint: the end of a poly (per-voice) section, where voices are mixed or
//    observed. It has no registration: a poly engine finds its end points by flooding
//    L2R_GetPolyStreamEndPoints from its outputs, and each end point reached adds itself to the
//    collection (CStreamEndPoints), once.
// The engine walks the first two lists on the audio thread, so they change only under the global
// engine mutex (the engine's Add and Remove take it).
#pragma once

#include <set>

#include "platform/CString.h"
#include "platform/ExecMemory.h"
#include "platform/WinTypes.h"

class CVoiceManager;
class IPolyStreamEndPoint;
class CMonoSoundProcess;
class CSynth;
class CVoiceInitContext;

class IStreamEndPoint {
 public:
  explicit IStreamEndPoint(CSynth* engine) : m_endPointSynth(engine) {}
  virtual ~IStreamEndPoint() = default;
  // Appends the code of a stage slot at buffer + position (through wb::AppendCode).
  virtual void CompileEndPoint(DWORD /*passId*/, int /*stage*/, BYTE* /*buffer*/, int& /*position*/) {}
  // Takes offsets from the running data size.
  virtual void AllocateEndPointOffsets(DWORD /*passId*/, int& /*size*/) {}
  virtual void InitEndPointData(DWORD /*passId*/, CMonoSoundProcess* /*process*/) {}
  virtual void OnBlockDone(int /*count*/) {}
  void RegisterEndPoint();
  void UnregisterEndPoint();

  CSynth* m_endPointSynth;
};

class IBufferedInput {
 public:
  // The longest block a buffered input is told of: the engine renders a longer host block in
  // pieces of this many frames.
  static constexpr int kMaxBlockFrames = 8192;
  explicit IBufferedInput(CSynth* engine) : m_inputSynth(engine) {}
  virtual ~IBufferedInput() = default;
  virtual void OnBlockStart(int /*count*/) {}
  void RegisterInput();
  void UnregisterInput();

  CSynth* m_inputSynth;
};

class IMainSoundProcessListener {
 public:
  explicit IMainSoundProcessListener(CSynth* engine) : m_processSynth(engine) {}
  virtual ~IMainSoundProcessListener() = default;
  virtual void OnMainSoundProcessChanged() {}
  void Subscribe();
  void Unsubscribe();

  CSynth* m_processSynth;
};

// A poly section's voice engine as its end points see it (CInstVoicesToPoly): the voice manager
// whose block table they read, the compiled voice code and its listing, a relink, and leaving.
class IVoiceEngine {
 public:
  virtual CVoiceManager& GetVoiceManager() = 0;
  virtual wb::CodeEntry TakeVoiceCode(DWORD generation) = 0;
  virtual wb::CodeEntry GetVoiceEntry() const = 0;
  // The voice loop for the current voice entry (engine/VoiceLoops.h); null on x86.
  virtual wb::CodeEntry GetVoiceLoop() const = 0;
  // The sum's voice loop that collects the voice block's `slot` as well (x64; null on x86).
  virtual wb::CodeEntry GetVoiceSumLoop(int slot) = 0;
  virtual CString GetCodeInfoText() const = 0;
  virtual void RelinkVoices(DWORD generation) = 0;
  // An end point that goes away leaves the engine's set.
  virtual void ForgetEndPoint(IPolyStreamEndPoint* endPoint) = 0;

 protected:
  ~IVoiceEngine() = default;
};

class IPolyStreamEndPoint {
 public:
  virtual ~IPolyStreamEndPoint() = default;
  // True for an end point that compiles and runs the poly code itself: poly engines leave it out.
  virtual bool IsStandalone() = 0;
  // The poly engine that now serves this end point, and the one that no longer does.
  virtual void SetVoiceEngine(IVoiceEngine* /*engine*/) {}
  virtual void RemoveVoiceEngine(IVoiceEngine* /*engine*/) {}
  // Taken into a poly engine's set only while true.
  virtual bool IsActive() { return true; }
  // Places the poly section's streams in the voice block, from the running size.
  virtual void AllocateOffsets(DWORD /*passId*/, int& /*size*/) {}
  // Registers the section's variables with the voice-initialisation context.
  virtual void InitSound(DWORD /*passId*/, CVoiceInitContext* /*context*/) {}
  // Appends that stage of the section's code at buffer + position (through wb::AppendCode).
  virtual void Compile(DWORD /*passId*/, int /*stage*/, BYTE* /*buffer*/, int& /*position*/) {}
  // The poly engine was relinked.
  virtual void ReLink(DWORD /*passId*/) {}
  // The poly engine has finished building its code buffers.
  virtual void OnRebuilt(DWORD /*passId*/) {}
};

// The end points one flood found: each once, in address order.
class CStreamEndPoints : public std::set<IPolyStreamEndPoint*> {};

class CInst;
// The poly end-point flood through a component whose stream connectors all belong to one network
// (a stream code component, a modulation matrix): once per pass (`lastPass` keeps the pass it
// went through), on through the links of every output and back through every input from
// `firstInput` on, the outputs first when the walk came forward (L2R).
void FloodPolyEndPoints(CInst& component, DWORD& lastPass, DWORD passId, CStreamEndPoints* collector,
                        bool cameForward, int firstInput = 0);
