// CInstVoicesToPoly (TypeIds::VoicesToPoly): the poly engine of a schematic.
//
// It receives voice events on its Voices input and places each note in a lane of a voice (the
// voice manager, engine/VoiceManager.h); its eight Poly outputs are the per-lane note fields that
// every voice block holds at fixed offsets (note frequency / half the sample rate, note number,
// velocity / 127, gate mask, trigger count, tag 0, channel id, note serial number).
//
// It owns the machine code that runs once per voice per sample: at every rebuild it collects the
// poly end points reachable from its outputs (the poly-to-mono mixers), lays out the voice block
// from 12864 upward through them, links their stage code between the prologue and the voice
// position snippet and the epilogue into the voice code (and stage 0 into the init code), runs
// the two init-sound passes that register the section's variables, envelopes and scalar inputs,
// and gives the manager a template and four fresh voices. The first mixer to compile in a
// generation calls the voice code for every active voice block; the others only collect. What it
// calls is a copy of the voice code whose stream-kind table reads are SSE loads
// (engine/SseTableReads.h): the same bits, a fault told at the listed buffer's instruction. A run
// copy of the main code calls its voice loop instead, which runs that copy's stages for every
// voice block in one call, and on x64 a sum mixer's loop made for its slot, which collects the
// slot of each voice as well (engine/VoiceLoops.h).
//
// Every entry (voice events, rebuild, relink, detach, rerouting) takes the global engine mutex.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "engine/CodeBuffer.h"
#include "engine/Listener.h"
#include "engine/SseTableReads.h"
#include "engine/StreamEndPoint.h"
#include "engine/VoiceLoops.h"
#include "engine/VoiceManager.h"
#include "model/Inst.h"
#include "model/VoiceInitContext.h"

class CInstVoicesToPoly : public CInst, public IVoiceProcessor, public IPolyEngine, public IVoiceEngine {
 public:
  CInstVoicesToPoly(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstVoicesToPoly() override;

  // Under the mutex: the voices go, the engine forgets this poly engine, the end points are told.
  void Detach();
  // Under the mutex: an end point that is going (or leaves the run) is no longer served or told.
  void ForgetEndPoint(IPolyStreamEndPoint* endPoint) override;

  // The voice code entry for the first caller of a generation; null for the others. The mixer
  // that gets it calls the voice code for every voice.
  wb::CodeEntry TakeVoiceCode(DWORD generation) override;
  // The current voice code entry (null while there is none): its copy with the table reads by SSE
  // loads where one was made, which computes the same bits.
  wb::CodeEntry GetVoiceEntry() const override {
    if (m_voiceCodeEmpty) return nullptr;
    return m_voiceCopy.IsEmpty() ? m_voiceCode.Entry() : m_voiceCopy.Entry();
  }
  // The voice loop for the current entry (engine/VoiceLoops.h): the loop copy, else the loop
  // that calls the entry itself.
  wb::CodeEntry GetVoiceLoop() const override {
    if (m_voiceCodeEmpty) return nullptr;
    return m_voiceLoop.IsEmpty() ? wb::EachVoiceLoop() : m_voiceLoop.Entry();
  }
  // The sum's voice loop for a slot (engine/VoiceLoops.h, x64): made around the voice code's
  // copy, as the voice loop is, the first time a mixer asks for it after a link; else the one that
  // calls the voice loop.
  wb::CodeEntry GetVoiceSumLoop(int slot) override;
  const wb::CodeCopy& GetVoiceLoopCopy() const { return m_voiceLoop; }
  // Whether the next link makes that copy (tests turn it off to compare both).
  void SetVoiceCopyEnabled(bool enabled) { m_voiceCopyEnabled = enabled; }
  const wb::CodeCopy& GetVoiceCopy() const { return m_voiceCopy; }
  // "Data Size=..." with the listings of both code buffers, or "No compiled yet".
  CString GetCodeInfoText() const override;
  // Runs the init code on the voice block; for a lane 0..3 only that lane's words change.
  void RunVoiceInitCode(BYTE* block, int size, int lane);

  CVoiceManager& GetVoiceManager() override { return m_manager; }
  const CStreamEndPoints& GetEndPoints() const { return m_endPoints; }
  int GetDataSize() const { return m_dataSize; }
  const wb::CodeBuffer& GetVoiceCode() const { return m_voiceCode; }
  const wb::CodeBuffer& GetInitCode() const { return m_initCode; }
  bool IsVoiceCodeEmpty() const { return m_voiceCodeEmpty; }

  // --- CInst ---
  void Unregister(CInst* component) override;
  void Register(CInst* component) override;
  int R2L_GetOffset(DWORD passId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  int L2R_Voices(DWORD passId, CVoiceEvent* event, int kind, WORD inIndex) override;

  // --- IPolyEngine ---
  void RebuildVoices(DWORD generation) override;
  void RelinkVoices(DWORD generation) override;
  void ClearVoices() override;
  void SweepFinishedVoices() override;
  void SetVoiceValue(int offset, float value) override;

  // --- IVoiceProcessor ---
  void OnVoicesRerouted() override;

 private:
  void CollectEndPoints(DWORD generation);
  void GenerateCode(DWORD generation);
  void RunInitPasses();
  // Links the stages of every end point into `buffer`; where they start and end in it go to
  // stagesStart and stagesEnd (when given).
  bool LinkBuffer(const int* stages, int stageCount, bool voicePosition, wb::CodeBuffer& buffer, bool& empty,
                  int* stagesStart = nullptr, int* stagesEnd = nullptr);

  CVoiceInitContext m_context;
  CStreamEndPoints m_endPoints;
  CVoiceManager m_manager;
  int m_dataSize = 0;
  wb::CodeBuffer m_initCode;
  bool m_initCodeEmpty = true;
  bool m_initCodeBuilt = false;
  wb::CodeBuffer m_voiceCode;
  bool m_voiceCodeEmpty = true;
  bool m_voiceCodeBuilt = false;
  // The voice code with the stream kinds' table reads by SSE loads: what the mixers call.
  wb::CodeCopy m_voiceCopy;
  // The voice loop around the voice code, its stages rewritten as the copy's are.
  wb::CodeCopy m_voiceLoop;
  // The same with a sum mixer's collect of a slot (x64, where the loop is lean), and where the
  // stages lie in the voice code.
  struct SumLoop {
    int slot = 0;
    wb::CodeCopy loop;
  };
  std::vector<std::unique_ptr<SumLoop>> m_voiceSumLoops;
  int m_stagesStart = 0;
  int m_stagesEnd = 0;
  bool m_voiceCopyEnabled = true;
  DWORD m_generation = 0xFFFFFFFFu;
  DWORD m_handedOutGeneration = 0xFFFFFFFFu;
};
