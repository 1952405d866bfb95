// The smoothers: texts and host data.
#include "components/stream/InstStreamSmooth.h"

#include "catalogue/TypeIdNames.h"
#include "engine/AudioRoad.h"
#include "model/Connector.h"

using wb::streamtext::Host;

namespace {

constexpr float kDefaultMilliseconds = 40.0f;

float SampleRateOf(const CSynth* synth) { return synth ? SampleRateOf(*synth) : 44100.0f; }

// A missing input counts as 0 and so also gives the default of 40 ms.
float Milliseconds(CInst* component, DWORD triggerId) {
  CConnectorIn* input = component->GetInput(1);
  const float ms = input ? input->GetFloat(triggerId) : 0.0f;
  return ms == 0.0f ? kDefaultMilliseconds : ms;
}

}  // namespace

// xmm0 target, xmm1 changed, xmm2 diff, xmm3 cnt / s, xmm5 the new cnt.
CString CInstStreamGlide::RampText(bool dezip, int target) {
  // The part before "apply" runs once in 128 samples and sets the step; the part after it adds the
  // step on every sample. cnt holds the samples left in the ramp.
  const Host time(target, "rax", "p_time");
  const Host reset(target, "rax", "p_reset");
  CString text = dezip ? "__const p_time;__const p_reset;" : "";
  text +=
      "float cnt=-1;float prevIn=0;float step=0;float fHOP=128;float DENORM=1e-18;"
      "test ecx,127;jnz apply;"
      "movaps xmm0,in0;movaps xmm1,xmm0;cmpneqps xmm1,prevIn;movaps prevIn,xmm0;"
      "movaps xmm2,xmm0;subps xmm2,out0;"
      "movaps xmm3,cnt;xorps xmm4,xmm4;cmpleps xmm4,xmm3;";
  // The time is used only where the target has changed, so a new time does not alter a ramp
  // already under way.
  text += dezip ? time.Load() + "movaps xmm5," + time.At() + ";" : CString("movaps xmm5,in1;");
  // The initial cnt of -1 masks the time to 0, which makes the first target immediate. Otherwise a
  // change sets cnt to the time, and later periods take off 128, down to 0. The divisor is at
  // least 128, so the last period lands exactly: for a distance of 1 and a time of 320, cnt runs
  // 320, 192, 64 and the output moves 0.4, 0.4, 0.2. Adding and subtracting DENORM turns vanishing
  // steps into 0.
  text +=
      "andps xmm5,xmm4;"                                                        // t
      "movaps xmm6,xmm3;subps xmm6,fHOP;xorps xmm7,xmm7;maxps xmm6,xmm7;"      // r
      "andps xmm5,xmm1;andnps xmm1,xmm6;orps xmm5,xmm1;movaps cnt,xmm5;"        // cnt
      "movaps xmm6,fHOP;maxps xmm6,xmm5;movaps xmm3,xmm2;divps xmm3,xmm6;"
      "xorps xmm7,xmm7;cmpltps xmm7,xmm5;andps xmm3,xmm7;addps xmm3,DENORM;subps xmm3,DENORM;";  // s
  // The code clears the request itself after reading it. A request forces the step to 0, and it is
  // seen only at the next 128-sample boundary.
  if (dezip)
    text += reset.Load() + "movaps xmm6," + reset.At() + ";xorps xmm7,xmm7;movaps " + reset.At() +
            ",xmm7;cmpeqps xmm7,xmm6;andps xmm3,xmm7;";
  // A step of 0 means that no ramp is running, so the whole remaining distance is added at once.
  // With a nonzero step the mask removes that jump.
  text +=
      "movaps step,xmm3;xorps xmm7,xmm7;cmpeqps xmm7,xmm3;andps xmm2,xmm7;"
      "movaps xmm0,out0;addps xmm0,xmm2;movaps out0,xmm0;"
      "apply:movaps xmm0,out0;addps xmm0,step;movaps out0,xmm0;";
  return text;
}

CInstStreamGlide::CInstStreamGlide(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamKind(typeId, parent, position) {
  UseKindCode("CInstStreamGlide", &CodeText);
}

// ---------------------------------------------------------------------------------------------

CInstStreamDezip::CInstStreamDezip(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamRateKind(typeId, parent, position) {
  UseKindCode("CInstStreamDezip", &CodeText);
  BindHost("p_time", m_time.lanes);
  BindHost("p_reset", m_reset.lanes);
  QueueForAfterLoad();
}

// Converts to samples: 40 ms at 44100 Hz gives 1764.
void CInstStreamDezip::UpdateTime(DWORD triggerId) {
  if (!CInstStreamKind::m_synth) return;
  m_time.Set(SampleRateOf(CInstStreamKind::m_synth) * Milliseconds(this, triggerId) / 1000.0f);
}

void CInstStreamDezip::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == 1) UpdateTime(triggerId);
  // Only raises the request; the stream code lowers it again.
  if (inIndex == 2) m_reset.Set(1.0f);
}

// ---------------------------------------------------------------------------------------------

CString CInstStreamFloatDezip::CodeText(int target) {
  const Host value(target, "rax", "p_target");
  CString text = "__const p_target;__const p_posstep;__const p_negstep;__const p_reset;";
  // Stage 0 copies the target, so the output does not ramp up from an old value.
  text += "stage0;" + value.Load() + "movaps xmm0," + value.At() + ";movaps out0,xmm0;";
  // The request is taken with one exchange, so a reset that arrives meanwhile is never lost.
  text +=
      "stage2;mov rax,p_reset;push rcx;xor ecx,ecx;xchg ecx,[rax];test ecx,ecx;pop rcx;jz track;" +
      value.Load() + "movaps xmm0," + value.At() + ";movaps out0,xmm0;jmp end;";
  // The pop before the jump to this label leaves the flags of the test intact. Lane 0 alone
  // decides whether there is anything to do; a NaN target also compares as equal here and leaves
  // the output as it is.
  text += "track:" + value.Load() + "movss xmm0," + value.At() + ";movss xmm1,out0;ucomiss xmm0,xmm1;je end;";
  // Relies on rax still holding the target's address from the line before. The distance is limited
  // to the range from negstep to posstep, so a remainder smaller than one step is added whole and
  // the output lands on the target.
  text += "movaps xmm0," + value.At() + ";subps xmm0,out0;";
  const Host neg(target, "rax", "p_negstep");
  const Host pos(target, "rax", "p_posstep");
  text += neg.Load() + "maxps xmm0," + neg.At() + ";" + pos.Load() + "minps xmm0," + pos.At() + ";";
  text += "addps xmm0,out0;movaps out0,xmm0;end:";
  return text;
}

CInstStreamFloatDezip::CInstStreamFloatDezip(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamRateKind(TypeIds::StreamFloatDezip, parent, position) {
  UseKindCode("CInstStreamFloatDezip", &CodeText);
  BindHost("p_target", m_target.lanes);
  BindHost("p_posstep", m_posStep.lanes);
  BindHost("p_negstep", m_negStep.lanes);
  BindHost("p_reset", m_reset.lanes);
  QueueForAfterLoad();
}

void CInstStreamFloatDezip::UpdateSteps(DWORD triggerId) {
  if (!CInstStreamKind::m_synth) return;
  // The limit is a slope for a distance of 1: at 44100 Hz and 40 ms it is 1/1764 per sample, so a
  // change of 1 takes 40 ms and a change of 2 takes 80 ms.
  const float step = 1000.0f / (SampleRateOf(CInstStreamKind::m_synth) * Milliseconds(this, triggerId));
  m_posStep.Set(step);
  m_negStep.Set(-step);
}

void CInstStreamFloatDezip::UpdateTarget(DWORD triggerId) {
  CConnectorIn* input = GetInput(0);
  m_target.Set(input ? input->GetFloat(triggerId) : 0.0f);
}

// The inherited version would only renew the steps and leave the target block unread after a load.
// A rate change needs no new target, so FollowRate skips it.
void CInstStreamFloatDezip::Refresh() {
  const DWORD id = NewTriggerId();
  UpdateSteps(id);
  UpdateTarget(id);
}

void CInstStreamFloatDezip::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == 0) UpdateTarget(triggerId);
  if (inIndex == 1) UpdateSteps(triggerId);
  if (inIndex == 2) m_reset.Set(1);
}
