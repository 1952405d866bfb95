// The components on the border between a poly section and the main stream code.
//
//  - CInstStreamMonoToPoly (TypeIds::StreamMonoToPoly): hands lane 0 of a mono stream to every
//    voice. Its main-side code (an engine stream end point) stores the broadcast value in a
//    shared 16-byte block each sample; its poly-side code copies the block into each voice's
//    output.
//  - CInstStreamPolyIds (TypeIds::StreamPolyIds): the voice block's channel id, note serial
//    number and voice id as poly streams, read in place.
//  - the poly-to-mono mixers (CInstStreamPolyToMono, ...Max, ...Min, ...Hop, ...Selective): end
//    a poly section. In the main per-sample code they call the poly engine's voice code once for
//    every active voice block (only the first mixer of a generation gets the code, so voices are
//    not run twice), then combine one poly stream of all voices, masked by each voice's channel
//    mask, into a mono stream: the sum, the maximum, the minimum, the sum every n samples, or one
//    chosen voice. Plain ids reduce the four lanes to one value in all four lanes; packed ids
//    keep the lanes apart.
//
// The mixers read the voice engine's block table (voice data blocks, then their count 8192 bytes
// on) through "p_dataMems" and "p_nProcesses", and the voice code entry through "p_codeMem",
// which points at the mixer's own entry field; a run copy calls the voice loop kept beside it
// instead, a sum mixer's (x64) the loop that collects as well (engine/VoiceLoops.h). Without a voice engine they mix an own, empty
// table. Code texts reach the shared code cache under the global engine mutex.
#pragma once

#include "code/CompiledCode.h"
#include "engine/StreamEndPoint.h"
#include "engine/VoiceLoops.h"
#include "engine/VoiceManager.h"
#include "model/Inst.h"
#include "platform/ExecMemory.h"

class CCompiledCode;

// The code objects of one cache key: the cached object, or the text compiled and cached under
// it, cloned (null without a synth or when the text is empty). Takes the global engine mutex.
CCompiledCode* CloneBridgeCode(const CString& key, const CString& text);

class CInstStreamMonoToPoly : public CInst, public IStreamEndPoint {
 public:
  CInstStreamMonoToPoly(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstStreamMonoToPoly() override;

  static CString MonoText();
  static CString PolyText();
  const float* GetSharedBlock() const { return m_shared; }
  CCompiledCode* GetMonoCode() const { return m_monoCode; }
  CCompiledCode* GetPolyCode() const { return m_polyCode; }

  // IStreamEndPoint: the main side.
  void CompileEndPoint(DWORD passId, int stage, BYTE* buffer, int& position) override;
  void AllocateEndPointOffsets(DWORD passId, int& size) override;
  void InitEndPointData(DWORD passId, CMonoSoundProcess* process) override;

  // CInst: the poly side, driven by the voice engine.
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD outIndex) override;
  void R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD outIndex) override;
  void R2L_InitSound(DWORD passId, CSoundObject* sound, WORD outIndex) override;
  int R2L_GetOffset(DWORD passId, WORD outIndex) override;
  void L2R_OffsetChange(DWORD passId, WORD inIndex) override;
  void L2R_ReLink(DWORD passId, WORD inIndex) override;
  bool L2R_StreamIsActive(DWORD passId, WORD inIndex) override;
  void L2R_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD inIndex) override;
  void R2L_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD outIndex) override;

 private:
  static constexpr DWORD kNoPass = 0xFFFFFFFFu;

  CCompiledCode* m_monoCode = nullptr;
  CCompiledCode* m_polyCode = nullptr;
  float* m_shared = nullptr;
  int m_outputOffset = 0;
  DWORD m_floodPass = kNoPass;
  DWORD m_endPointCompilePass[4] = {kNoPass, kNoPass, kNoPass, kNoPass};
  DWORD m_polyCompilePass[4] = {kNoPass, kNoPass, kNoPass, kNoPass};
  DWORD m_endPointAllocationPass = kNoPass;
  DWORD m_polyAllocationPass = kNoPass;
  DWORD m_initDataPass = kNoPass;
  DWORD m_initSoundPass = kNoPass;
  DWORD m_offsetChangePass = kNoPass;
};

class CInstStreamPolyIds : public CInst {
 public:
  CInstStreamPolyIds(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  int R2L_GetOffset(DWORD passId, WORD outIndex) override;
};

class CInstStreamPolyToMonoBase : public CInst, public IPolyStreamEndPoint {
 public:
  enum class Mix { kSum, kMax, kMin, kHop, kSelective };
  CInstStreamPolyToMonoBase(int typeId, CInstCustom* parent, Gdiplus::PointF position, Mix mix);
  ~CInstStreamPolyToMonoBase() override;

  // The mixing text of a combination, plain (reduced to one value) or packed, for a code target:
  // written for x64; for x86 the registers are their 32-bit halves and the voice block table
  // holds 4-byte pointers.
  static CString MixText(Mix mix, bool packed, int target = wb::kBuildCodeTarget);
  // The x64 text of MixText.
  static CString X64MixText(Mix mix, bool packed);
  // The cache key of a combination.
  static CString MixKey(Mix mix, bool packed);

  CCompiledCode* GetCode() const { return m_code; }
  IVoiceEngine* GetVoiceEngine() const { return m_voiceEngine; }
  const CVoiceManager::BlockTable* GetTableInUse() const { return m_table; }
  wb::CodeEntry GetVoiceCodeEntry() const { return m_voiceCalls.each; }
  // The voice loop that a run copy calls instead (engine/VoiceLoops.h): null with the entry.
  wb::CodeEntry GetVoiceLoopEntry() const { return m_voiceCalls.all; }
  int GetOutputOffset() const { return m_outputOffset; }

  // Input 1's pass, for the variants that read one.
  virtual void BindExtraInputs(DWORD /*passId*/) {}

  // --- CInst ---
  void AfterLoad() override;
  void R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD outIndex) override;
  void R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD outIndex) override;
  void R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD outIndex) override;
  int R2L_GetOffset(DWORD passId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  void L2R_ReLink(DWORD passId, WORD inIndex) override;
  void L2R_OffsetChange(DWORD passId, WORD inIndex) override;
  void L2R_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD inIndex) override;

  // --- IPolyStreamEndPoint ---
  bool IsStandalone() override { return false; }
  void SetVoiceEngine(IVoiceEngine* engine) override;
  void RemoveVoiceEngine(IVoiceEngine* engine) override;
  bool IsActive() override;
  void AllocateOffsets(DWORD passId, int& size) override;
  void InitSound(DWORD passId, CVoiceInitContext* context) override;
  void Compile(DWORD passId, int stage, BYTE* buffer, int& position) override;
  void ReLink(DWORD passId) override;
  void OnRebuilt(DWORD passId) override;

 protected:
  static constexpr DWORD kNoPass = 0xFFFFFFFFu;
  void BindVoiceArrays();

  Mix m_mix;
  CCompiledCode* m_code = nullptr;

 private:
  CVoiceManager::BlockTable m_ownTable;
  const CVoiceManager::BlockTable* m_table = &m_ownTable;
  // Sets the voice code the mixing code calls (or null) and its voice loop.
  void SetVoiceCode(wb::CodeEntry entry);

  // Read by the mixing code through "p_codeMem" (each): the voice code it calls, or null; and
  // the voice loop a run copy calls instead.
  wb::VoiceCalls m_voiceCalls;
  // The voice block's slot that the code mixes ("inPoly"), -1 before it is known.
  int m_inPolyOffset = -1;
  IVoiceEngine* m_voiceEngine = nullptr;
  int m_outputOffset = 0;
  DWORD m_compilePass = kNoPass;
  DWORD m_allocationPass = kNoPass;
  DWORD m_initDataPass = kNoPass;
  DWORD m_offsetChangePass = kNoPass;
};

class CInstStreamPolyToMono : public CInstStreamPolyToMonoBase {
 public:
  CInstStreamPolyToMono(int typeId, CInstCustom* parent, Gdiplus::PointF position);
};

class CInstStreamPolyToMonoMax : public CInstStreamPolyToMonoBase {
 public:
  CInstStreamPolyToMonoMax(int typeId, CInstCustom* parent, Gdiplus::PointF position);
};

class CInstStreamPolyToMonoMin : public CInstStreamPolyToMonoBase {
 public:
  CInstStreamPolyToMonoMin(int typeId, CInstCustom* parent, Gdiplus::PointF position);
};

class CInstStreamPolyToMonoHop : public CInstStreamPolyToMonoBase {
 public:
  CInstStreamPolyToMonoHop(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  // The hop for an input value: 1 for n <= 0, 2 for 1, else the next power of two, at most 4096.
  static int HopOf(int n);
  int GetHopMask() const { return m_hopMask; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

 private:
  int m_hopMask = 0;
};

class CInstStreamPolyToMonoSelective : public CInstStreamPolyToMonoBase {
 public:
  CInstStreamPolyToMonoSelective(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void AfterLoad() override;
  void R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD outIndex) override;
  void R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD outIndex) override;
  void R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD outIndex) override;
  void BindExtraInputs(DWORD passId) override;
};
