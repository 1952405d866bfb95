// CInstAllStreamToGreen (TypeIds::AllStreamToGreen): turns the present value of a stream into an
// ordinary value. Input 0 is linked to a stream output (Mono, Mono4, their double forms,
// MonoBoolean, or a poly stream); each trigger at input 1 copies the stream's value out of the
// engine's memory under the global engine mutex and sends the trigger on from output 0, which is
// then a Float (Mono, MonoDouble), a Boolean (MonoBoolean: not 0, NaN included) or a FloatArray
// (the four lanes of Mono4 and Mono4Double; for a poly stream the value of every voice lane that
// plays, voice after voice, lane 0 to 3 in each). Without a binding (nothing compiled yet) a
// trigger sends nothing. The stream type is saved.
//
// A mono stream is read from the main sound process: the component is a stream end point, whose
// passes tell it the process and the offset. A poly stream is read from the data blocks of the
// voices that carry it: the component is a poly stream end point, found by the voice engine's
// flood, and the voice engine's passes tell it the voice engine (the voice owner) and the offset
// in every voice block.
#pragma once

#include <vector>

#include "engine/StreamEndPoint.h"
#include "model/Inst.h"
#include "model/RemoveListener.h"

class CInstAllStreamToGreen : public CInst,
                              public IStreamEndPoint,
                              public IRemoveListener<CMonoSoundProcess>,
                              public IPolyStreamEndPoint {
 public:
  CInstAllStreamToGreen(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstAllStreamToGreen() override;

  // --- CInst ---
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void AfterLoad() override;
  void AdaptInputTypes(int inputIndex) override;
  void SetInputType(int i, int type) override;
  wb::ConnectorTypeList GetInputTypes(int i) override;
  bool CanRetypeInput(int i) override { return i == 0; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  void L2R_OffsetChange(DWORD passId, WORD inIndex) override;
  void L2R_ReLink(DWORD passId, WORD inIndex) override;
  void L2R_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD inIndex) override;
  bool L2R_StreamIsActive(DWORD passId, WORD inIndex) override { return true; }
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

  // --- IStreamEndPoint: the main sound process (each does nothing while a voice owner is set) ---
  void CompileEndPoint(DWORD passId, int stage, BYTE* buffer, int& position) override;
  void AllocateEndPointOffsets(DWORD passId, int& size) override;
  void InitEndPointData(DWORD passId, CMonoSoundProcess* process) override;

  // --- IRemoveListener ---
  void OnRemove(CMonoSoundProcess* removed) override;

  // --- IPolyStreamEndPoint: the voices ---
  bool IsStandalone() override { return false; }
  void SetVoiceEngine(IVoiceEngine* engine) override;
  void RemoveVoiceEngine(IVoiceEngine* engine) override;
  void AllocateOffsets(DWORD passId, int& size) override;
  void InitSound(DWORD passId, CVoiceInitContext* context) override;
  void Compile(DWORD passId, int stage, BYTE* buffer, int& position) override;
  void ReLink(DWORD passId) override;

  int GetStreamType() const { return m_streamType; }
  int GetStreamOffset() const { return m_offset; }
  IVoiceEngine* GetVoiceOwner() const { return m_voiceOwner; }

 private:
  // Adopts the linked type while still Template, types the connectors, sizes the values and
  // drops the binding.
  void ApplyStreamType();
  void LeaveProcess();
  // The voice owner no longer holds this end point (it is going, or leaving the run).
  void LeaveVoiceOwner();
  // The value of a lane at the stream offset of a block, as a float.
  float ReadLane(const BYTE* block, int lane) const;
  void ReadMono();
  void ReadVoices();

  int m_streamType;
  int m_offset = -1;
  std::vector<float> m_values;
  bool m_double = false;
  bool m_poly = false;
  bool m_hasValues = false;
  CMonoSoundProcess* m_process = nullptr;
  IVoiceEngine* m_voiceOwner = nullptr;
};
