// IAudioOutputProcessing: the interface, with data, of the audio output components (the host
// audio output of the plug-in, the ASIO output, the DirectSound output). The schematic's stream
// code runs because an output at the end of the stream graph drives it: the active output owns
// the engine's main sound process, links two executable buffers from the compiled code of
// everything upstream (the per-sample code and the init code), keeps the running sample counter,
// and renders by calling the per-sample code once per sample, each time followed by its own
// StoreOutputs.
//
// Beside the per-sample buffer the linker builds a run buffer from the same bytes:
// the prologue, then a loop over the samples of a run whose body is the stages (and the probe)
// as linked, each sample followed by a store of every channel's value into its output buffer,
// then the epilogue; only the kinds' table reads and the reads of a slot just stored change (see
// LinkRunLoop, and the slots kept in registers across the run), and a poly-to-mono mixer's calls
// of the voice code become one call of a voice loop (engine/VoiceLoops.h). Each sample sees what
// the per-sample call gives it (the counter in ecx, the data block in rdx and rbp; only rbp where
// the stages read no other general register, no rdx where they leave it alone), so a run computes
// the same bits. Process takes it for a run
// of more than one sample when the output can say where its channels go (GetRunStores), the
// transport moving after each sample as it does between per-sample calls while the host plays;
// otherwise, and in the editing environment after a fault, it calls the per-sample buffer. The event queue already cuts a block at every event, so a run never
// has an event inside it.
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
// Everything here runs under the global engine mutex: the engine's render calls hold it around
// Process, Rebuild runs inside the engine's rebuild, which holds it, and the components' relink handlers
// take it around GenerateCode and RunInitCode. So a render never sees half-built code.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "engine/CodeBuffer.h"
#include "engine/SlotRegisters.h"
#include "engine/SseTableReads.h"
#include "platform/WinTypes.h"

class CInst;
class CMonoSoundProcess;
class CSynth;

// The host's channel arrays hold at most this many channels each way: the host audio input reads
// and the host audio output writes no channel beyond it.
constexpr int kMaxHostAudioChannels = 64;

namespace wb {
struct GuardedFault;
// What the run buffer loops over: it runs samples [index, end) with the counter, advancing the
// index in memory after each sample (so a fault leaves it at the faulting sample) and the counter
// when the run ends, and stores
// *sources[c] into destinations[c][index] for each linked channel; then, when afterSample is
// set, calls it with the frame (the engine moves the transport there while the host plays). The
// buffer addresses the fields by these offsets. The channel arrays are filled only as far as the
// channels go. `limit` is the loop's own: where it stops next (x64, unless it keeps it in r11).
struct RunFrame {
  int counter;
  int index;
  int end;
  int limit;
  const float* sources[kMaxHostAudioChannels];
  float* destinations[kMaxHostAudioChannels];
  void(WB_CODE_CALL* afterSample)(RunFrame* frame) = nullptr;
  // The copies of slots made before the loop instead of in the stages (LateSlots::copies): the
  // index of the sample they were last made for, and what their target slots held before (written
  // by the run buffer before anything reads them: a block's frame leaves them as they are).
  int copiedAt = 0;
  float copiedOver[kMaxInnerSlotCopies][4];
  // Whether each steady block (LateSlots::steadyBlocks) has run since the run began or last called
  // afterSample (written by the run buffer before anything reads it).
  int steadyRan[kMaxSteadyBlocks];
  // What each steady value (LateSlots::steadyValues) computes, made before the loop and after
  // afterSample.
  float steadyValues[kMaxSteadyValues][4];
};
// The run buffer's entry: (sample counter, data block, frame); the counter is the frame's. On x86
// the frame comes on the stack, which the run buffer takes it off.
using RunEntry = void(WB_CODE_CALL*)(int sampleCounter, void* dataBlock, RunFrame* frame);
// The machine code of a run buffer: `prologue`, then a loop over the frame's samples whose
// body is `stages` (entered each time with the counter in ecx and the data block in rdx and rbp,
// as a per-sample call enters them; stages that read no general register but rbp get rbp only,
// those that provably leave rdx alone no rdx)
// followed by the stores of the first `channels` channels and
// the frame's afterSample, then `epilogue`. `stagesAt` (when given) receives where the stages start in it.
// The copies of one slot into another at the stages' start that every sample makes alike
// (engine/SlotRegisters.h, LeadingSlotCopies) are made once before the loop and again after each
// afterSample, the loop holding the stages from the first byte after them: `copiedFirst` (when
// given) receives how many bytes of the stages stand there, `stagesAt` where the loop's part starts.
//
// The kinds' lane-wise table reads in the stages are read in the loop by SSE loads instead
// (engine/SseTableReads.h), reads of a slot just stored take the register stored, in place
// (engine/StoredValueForwarding.h), and the slots that may be live in registers for the whole
// run (engine/SlotRegisters.h): loaded before the first sample, stored back after every sample
// and before every table read that follows their store, the caller's xmm8 and up kept on the
// stack; a slot held in a register only from its first store in each sample (KeptSlot::fromStore)
// is loaded only where it may be stored late. `moves` (when given)
// receives where each out-of-line piece stands in for the stages, for fault reports, and
// `keptCount` how many slots the run keeps in registers.
//
// With `late` given, a kept slot that nothing outside the stages reads between samples is stored
// back only when the run ends and before each afterSample: one that no offset of `visible` (what
// the channels read after every sample) falls in, when the stages read no memory they do not name
// but tables. `late` receives them, where their registers hold them and the stub that stores them:
// the caller runs the buffer with that fault detour (platform/FaultGuard.h), so that a fault leaves
// the block as the per-sample code would, and takes the buffer only for channels that read none of
// them. On x64, with `late` given and stages that pass control only through themselves, the loop
// also keeps the index in a register until it leaves, and the stub writes it into the frame: a
// stub is then linked even without late slots.
//
// On x64, with `late` and `visible` given, a channel whose offset of `visible` is a kept slot's
// first lane stores from the slot's register after every sample (nothing between the stages' end
// and the stores reads the block), and that read alone makes the slot late where nothing else
// sees it; one whose slot the stages store last and would store back after every sample stores
// from the register the slot was stored from (KeptSlots::storedLast); `channelSlots` receives each channel's offset so read (-1 for one read from the block;
// empty where none is): the caller takes the buffer only for sources at those offsets of the block.
//
// On x64, with `late` given and stages that pass control only through themselves, the copies of
// one slot into another further on in the stages (InnerSlotCopies) are made with the leading ones,
// before the loop and after afterSample, each target's old value kept in the frame first, and
// jumped over in the loop; `late` receives them, `at` from the stages' start: a fault before a
// copy's place in the sample they were made for gives its target the old value back
// (RestoreCopiedSlots), as the per-sample code leaves it.
//
// On x64, with `late` given and stages that pass control only through themselves, a block that a
// kind runs every few samples and that leaves the same behind while what it reads holds still
// (SteadyBlocks) runs once in a run: its test jumps out of line, where a flag of the frame
// (RunFrame::steadyRan), cleared before the loop and after afterSample, sends the samples after
// its first run past it; `late` receives how many (steadyBlocks). So too a run of instructions
// that computes a register from slots nothing in the loop writes (SteadyValues) is made before
// the loop and after afterSample into the frame (RunFrame::steadyValues), which the loop loads
// instead; `late` receives how many (steadyValues).
struct LateSlots {
  std::vector<KeptSlot> slots;
  int live[2][2] = {};  // [begin, end) twice, from the buffer's start
  int stub = 0;
  std::vector<int> channelSlots;
  std::vector<InnerSlotCopy> copies;
  int steadyBlocks = 0;
  int steadyValues = 0;
};
// After a fault at `stagesOffset` of the stages (-1: not in them) in the sample `frame.index`, the
// targets of the copies a run made before that sample that the per-sample code had not made yet
// get their old values back in `block`.
void RestoreCopiedSlots(const LateSlots& late, const RunFrame& frame, int stagesOffset, BYTE* block);
// What a listing of the run buffer sees of its making: after each pass, the pass's name and the
// code it left, either the stages alone (`whole` false: the passes before the loop is laid out)
// or the whole run buffer, and the bytes of it that are data.
using RunPassObserver =
    std::function<void(const char* pass, const std::vector<BYTE>& code, CodeSpan data, bool whole)>;
std::vector<BYTE> LinkRunLoop(const BYTE* prologue, int prologueSize, const BYTE* stages, int stagesSize,
                              const BYTE* epilogue, int epilogueSize, int channels, int* stagesAt = nullptr,
                              std::vector<RunMove>* moves = nullptr, int* keptCount = nullptr,
                              const std::vector<int>* visible = nullptr, LateSlots* late = nullptr,
                              int* copiedFirst = nullptr, const RunPassObserver* observer = nullptr,
                              CodeSpan* data = nullptr);
}  // namespace wb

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
  // destinations and `channels` goes to StoreOutputs unchanged. The caller holds the global
  // engine mutex.
  virtual void Process(int start, int count, int channels);
  // Takes the values the per-sample code has just left in the data block for its channels and
  // stores them at `index` of its destination.
  virtual void StoreOutputs(int index, int channels) = 0;
  // Where StoreOutputs would put `channels` channels for the current buffers, for a run of
  // samples: each channel's value is read from sources[c] and replaces destinations[c][index].
  // False when the output stores any other way (adding, doubles, a channel without a buffer):
  // the engine then renders one sample per call.
  virtual bool GetRunStores(int /*channels*/, const float** /*sources*/, float** /*destinations*/) { return false; }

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
  // The run buffer (empty when none was linked) and the number of channels it stores.
  const wb::CodeBuffer& GetRunCode() const { return m_runCode; }
  int GetRunChannels() const { return m_runChannels; }
  // How many data-block slots the run buffer keeps in registers.
  int GetRunKeptSlots() const { return m_runKeptSlots; }
  // How many of them it stores back only when a run ends (and before afterSample).
  int GetRunLateSlots() const { return static_cast<int>(m_runLate.slots.size()); }
  // How many bytes of the stages' start it makes before the loop (the slot copies that lead them).
  int GetRunCopiedBytes() const { return m_runCopied; }
  // How many copies of one slot into another further on in the stages it makes there too.
  int GetRunInnerCopies() const { return static_cast<int>(m_runLate.copies.size()); }
  // How many steady blocks it runs once a run (wb::LateSlots::steadyBlocks).
  int GetRunSteadyBlocks() const { return m_runLate.steadyBlocks; }
  // How many steady values it makes before its loop (wb::LateSlots::steadyValues).
  int GetRunSteadyValues() const { return m_runLate.steadyValues; }
  // How many mixers' calls of the voice code it makes at once, through a voice loop
  // (engine/VoiceLoops.h).
  int GetRunVoiceCalls() const { return m_runVoiceCalls; }
  // How many of those calls take a sum mixer's collect along (x64).
  int GetRunVoiceCollects() const { return m_runVoiceCollects; }
  // Whether Process may take the run buffer (tests turn it off to compare both paths).
  void SetRunsEnabled(bool enabled) { m_runsEnabled = enabled; }
  // Told each pass of the next run buffers' making (`wirebench code listing --passes`); an empty
  // function tells nothing.
  void SetRunPassObserver(wb::RunPassObserver observer) { m_runPassObserver = std::move(observer); }
  // The bytes of the run buffer that are data, not instructions (empty: none).
  wb::CodeSpan GetRunData() const { return m_runData; }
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
  wb::CodeBuffer m_runCode;
  int m_runChannels = 0;
  int m_runKeptSlots = 0;
  int m_runCopied = 0;
  int m_runVoiceCalls = 0;
  int m_runVoiceCollects = 0;
  bool m_runsEnabled = true;
  int m_sampleCounter = 0;
  bool m_codeReady = false;

 private:
  // Links the stages of every input and end point between the prologue and the epilogue into
  // `buffer`; false (buffer untouched) when the code does not fit `capacity`.
  bool LinkCode(DWORD passId, const int* stages, int stageCount, wb::CodeBuffer& buffer, int capacity,
                std::vector<CodePiece>& pieces);

  // Links the run buffer from the per-sample buffer just linked in the staging buffer.
  void LinkRunCode(DWORD passId, int channels);
  // Whether the run buffer's channels, reading `sources`, read no slot that it stores late, and
  // those it stores from a kept slot's register read that slot.
  bool ChannelsReadNoLateSlot(int channels, const float* const* sources) const;
  // Where a fault of a run call lies in the per-sample buffer: an address in the linked stages,
  // or in an out-of-line piece that stands for one of their instructions, moved to the same
  // instruction; null elsewhere.
  const BYTE* RunFaultInSampleCode(const void* address) const;
  // Where the stages start in the per-sample buffer.
  int RunStagesInSampleCode() const { return m_runStageStart - m_runStageShift - m_runCopied; }
  // Reports a fault of a run call as a per-sample call would: an address in the linked stages
  // is moved to the same instruction of the per-sample buffer. Answers that address (null for a
  // fault elsewhere).
  const BYTE* ReportRunFault(const wb::GuardedFault& fault);
  // The same, and the block of the run that faulted given what the per-sample code leaves there:
  // the copies made before the loop taken back, a table read's earlier lanes stored. Off the way
  // of a run that does not fault.
  [[gnu::cold, gnu::noinline]] void ReportRunFault(const wb::GuardedFault& fault, const wb::RunFrame& frame, BYTE* block);
  // Reports a fault of a per-sample call (or of code a run called outside the run buffer).
  void ReportSampleFault(const wb::GuardedFault& fault);

  std::vector<BYTE> m_staging;
  // Where the stages start in the run buffer, less where they start in the per-sample buffer.
  int m_runStageShift = 0;
  int m_runStageStart = 0;
  int m_runStageEnd = 0;
  std::vector<wb::RunMove> m_runMoves;
  wb::LateSlots m_runLate;
  wb::CodeSpan m_runData;
  std::vector<CodePiece> m_samplePieces;
  std::vector<CodePiece> m_initPieces;
  wb::RunPassObserver m_runPassObserver;
};

namespace wb {
// The running ASIO output component, null when no ASIO stream runs.
inline std::atomic<IAudioOutputProcessing*> g_runningAsioOutput{nullptr};
inline std::atomic<bool> g_asioProcessingEnabled{false};
}  // namespace wb
