// The interfaces through which components outside the stream graph take part in the audio road:
//  - IStreamEndPoint: a component whose stream code is not reached from the active output's
//    inputs (a stream-to-value or stream-to-array end point) joins the offset, compile and init
//    passes of every rebuild and hears when each rendered block is done;
//  - IBufferedInput: told the length of every block before it renders;
//  - IMainSoundProcessListener: told when the active output replaced its main sound process.
// The engine walks the first two lists on the audio thread, so they change only under the global
// engine mutex (the engine's Add and Remove take it).
#pragma once

#include "platform/WinTypes.h"

class CMonoSoundProcess;
class CSynth;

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
