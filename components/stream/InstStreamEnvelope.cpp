// The envelope stage: its text and voice record.
#include "components/stream/InstStreamEnvelope.h"

#include "code/CompiledCode.h"
#include "code/CodeVar.h"
#include "model/Connector.h"

// The same text for both targets: it uses xmm1 to xmm3 and no host data.
CString CInstStreamEnvelope::CodeText(int) {
  return "float stage=1.0;float stageOn=0.5;float stageExecute=2.5;float two=2.0;float five=5.0;float fastRelease=0.0;"
         "streamboolin in0;streamboolout out1;"
         "movaps xmm1,fastRelease;movaps out1,xmm1;movaps xmm1,stage;movaps out0,xmm1;movaps xmm2,xmm1;"
         "movaps xmm3,xmm1;cmpps xmm2,stageOn,5;cmpps xmm3,stageExecute,2;andps xmm3,xmm2;andps xmm3,two;"
         "addps xmm1,xmm3;movaps xmm2,five;subps xmm2,xmm1;andps xmm2,in0;addps xmm1,xmm2;movaps stage,xmm1;";
}

CInstStreamEnvelope::CInstStreamEnvelope(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamKind(typeId, parent, position) {
  UseKindCode("CInstStreamEnvelope", &CodeText);
  QueueForAfterLoad();
}

void CInstStreamEnvelope::AfterLoad() {
  CConnectorIn* hold = GetInput(1);
  m_record.decidesEnd = hold && hold->GetBoolean(NewTriggerId()) ? 1 : 0;
}

void CInstStreamEnvelope::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 1) return;
  m_record.decidesEnd = GetInput(1)->GetBoolean(triggerId) ? 1 : 0;
}

// The base registers every variable not named "in..." (so each voice starts at stage 1); the
// envelope itself joins the context's envelopes.
void CInstStreamEnvelope::R2L_InitSound(DWORD passId, CSoundObject* sound, WORD outIndex) {
  const bool first = passId != m_initSoundPassId;
  CInstStreamKind::R2L_InitSound(passId, sound, outIndex);
  if (first && sound && m_code) sound->AddEnvelope(this);
}

void CInstStreamEnvelope::R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD outIndex) {
  CInstStreamKind::R2L_AllocateOffsets(passId, nextOffset, outIndex);
  if (!m_code) return;
  const CVar* stage = m_code->FindVar("stage");
  if (!stage) return;
  m_record.stageOffset = stage->GetOffset();
  const CVar* fast = m_code->FindVar("fastRelease");
  m_record.fastReleaseOffset = fast ? fast->GetOffset() : -1;
}
