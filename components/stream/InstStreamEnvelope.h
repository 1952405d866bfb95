// CInstStreamEnvelope (TypeIds::StreamEnvelope): tells a poly section's voice manager how far each
// voice's envelope has got. Per voice and lane the text keeps "stage": 1 on the first sample after
// set-up, 3 while the note is held (0.5 <= stage <= 2.5 moves on by 2), 4 once the voice manager
// releases the note, and 5 from the sample on which input 0 (done) is true. Output 0 is the stage
// before the sample's update, output 1 the fast-release value that the voice manager may write.
// The voice record publishes the offsets of both variables and the hold flag (input 1): a
// holding envelope decides when its voice ends. In a poly section's init-sound pass the component
// registers itself with the voice-initialisation context, so that the voice manager reads it.
#pragma once

#include "components/stream/InstStreamKind.h"
#include "model/VoiceInitContext.h"

class CInstStreamEnvelope : public CInstStreamKind, public IVoiceEnvelope {
 public:
  // The record the voice manager reads: offsets in the voice's data block (-1 while none).
  using VoiceRecord = CEnvelopeInfo;

  CInstStreamEnvelope(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  static CString CodeText(int target);

  // Null without code.
  const VoiceRecord* GetVoiceRecord() const override { return m_code ? &m_record : nullptr; }

  void AfterLoad() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD outIndex) override;
  void R2L_InitSound(DWORD passId, CSoundObject* sound, WORD outIndex) override;

 private:
  VoiceRecord m_record;
};
