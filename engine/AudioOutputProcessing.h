// IAudioOutputProcessing: the interface, with data, of the audio output components (the host
// audio output of the plug-in, the ASIO output, the DirectSound output). The schematic's stream
// code runs because an output at the end of the stream graph drives it: the active output owns
// the engine's main sound process, links two executable buffers from the compiled code of
// everything upstream (the per-sample code and the init code), keeps the running sample counter,
// and renders by calling the per-sample code once per sample, each time followed by its own
// StoreOutputs.
//
// After a structural change the engine calls Rebuild: a new pass id (the engine's generation),
// the offset pass from byte 12864 through the inputs and the stream end points, a new main sound
// process of the final size, the channel masks, GenerateCode, InitData and RunInitCode. A relink
// that keeps the data layout runs GenerateCode and RunInitCode only.
//
// The per-sample buffer is: the prologue snippet, stage slot 2 of every upstream component (and
// end point), then slot 1, then slot 3, in the editing environment the stream-probe snippet, and
// the epilogue; the init buffer the same with slot 0. Code is linked into a staging buffer of
// GetCodeBufferSize bytes and copied into a sealed executable buffer of exactly its size. Code
// that does not fit is not run (the output stays silent until the next rebuild) and the engine is
// asked to tell the user on its UI thread.
//
// Every call into compiled code runs inside the fault guard (code/CodeFault.h): a fault ends the
// call, is recorded, and StoreOutputs still follows for that sample. In the editing environment
// compiled code is then skipped until the record is cleared; elsewhere every sample runs it again.
//
// Everything here runs under the global engine mutex: Process takes it for the whole call,
// Rebuild runs inside the engine's rebuild, which holds it, and the components' relink handlers
// take it around GenerateCode and RunInitCode. So a render never sees half-built code.
#pragma once

#include <atomic>
#include <vector>

#include "engine/CodeBuffer.h"
#include "platform/WinTypes.h"

class CInst;
class CMonoSoundProcess;
class CSynth;

// The host's channel arrays hold at most this many channels each way: the host audio input reads
// and the host audio output writes no channel beyond it.
constexpr int kMaxHostAudioChannels = 64;

class IAudioOutputProcessing {
 public:
  IAudioOutputProcessing() = default;
  // Under the global engine mutex: deletes the main sound process and frees both code buffers.
  virtual ~IAudioOutputProcessing();
  IAudioOutputProcessing(const IAudioOutputProcessing&) = delete;
  IAudioOutputProcessing& operator=(const IAudioOutputProcessing&) = delete;

  // The component that carries the interface; its engine is the one rendered for.
  virtual CInst* GetComponent() = 0;
  // Replaces the main sound process by a new one of `dataSize` bytes (none without an engine)
  // and tells the engine's main-sound-process listeners.
  virtual CMonoSoundProcess* CreateSoundProcess(int dataSize);
  virtual CMonoSoundProcess* GetSoundProcess() { return m_mainSoundProcess; }
  // -1 in the four lanes of the process's channel mask; answers the process (or null).
  virtual CMonoSoundProcess* ResetChannelMasks();
  virtual bool IsCodeReady() { return m_codeReady; }
  // Links both code buffers for the pass id; sets the code-ready flag when both fit.
  virtual void GenerateCode(DWORD passId);
  virtual void Rebuild();
  // Every upstream component writes its variables' initial values into the main process, then
  // every stream end point of the engine.
  virtual void InitData(DWORD passId);
  virtual int GetSampleCounter() { return m_sampleCounter; }
  // Calls the init code once with (sample counter, data block).
  virtual void RunInitCode();
  // Renders `count` samples; `start` is the index of the first sample in the component's
  // destinations and `channels` goes to StoreOutputs unchanged.
  virtual void Process(int start, int count, int channels);
  // Takes the values the per-sample code has just left in the data block for its channels and
  // stores them at `index` of its destination.
  virtual void StoreOutputs(int index, int channels) = 0;

  // Where the host output writes: the host's buffers for the block (float, or double with the
  // flag), replaced (true) or added to (false).
  virtual void SetHostBuffers(void* const* /*outputs*/, bool /*replace*/, bool /*doublePrecision*/) {}
  // The number of channels the component stores (its inputs).
  virtual int GetChannelCount() const { return 0; }
  // The device outputs render into buffers of their own; null for a channel they lack.
  virtual const float* GetRenderBuffer(int /*channel*/) const { return nullptr; }

  // Inspection (tests, listings).
  const wb::CodeBuffer& GetSampleCode() const { return m_sampleCode; }
  const wb::CodeBuffer& GetInitCode() const { return m_initCode; }
  // The pieces of a linked buffer in link order: what each holds ("prologue", "stage slot 2" ...),
  // where it starts and its size in bytes.
  struct CodePiece {
    const char* name;
    int start;
    int size;
  };
  const std::vector<CodePiece>& GetSamplePieces() const { return m_samplePieces; }
  const std::vector<CodePiece>& GetInitPieces() const { return m_initPieces; }

  // The sample counter wraps back by this much at the end of a Process call that passed it.
  static constexpr int kCounterWrap = 1000000000;

 protected:
  CSynth* GetEngine();

  CMonoSoundProcess* m_mainSoundProcess = nullptr;
  wb::CodeBuffer m_sampleCode;
  wb::CodeBuffer m_initCode;
  int m_sampleCounter = 0;
  bool m_codeReady = false;

 private:
  // Links the stages of every input and end point between the prologue and the epilogue into
  // `buffer`; false (buffer untouched) when the code does not fit `capacity`.
  bool LinkCode(DWORD passId, const int* stages, int stageCount, wb::CodeBuffer& buffer, int capacity,
                std::vector<CodePiece>& pieces);

  std::vector<BYTE> m_staging;
  std::vector<CodePiece> m_samplePieces;
  std::vector<CodePiece> m_initPieces;
};

namespace wb {
// The running ASIO output component, null when no ASIO stream runs.
inline std::atomic<IAudioOutputProcessing*> g_runningAsioOutput{nullptr};
inline std::atomic<bool> g_asioProcessingEnabled{false};
}  // namespace wb
