// The Ruby-to-mono bridge and frame clock: ring, playback code, frames in and block sizes out.
#include "components/stream/InstStreamRubyToMono.h"

#include <algorithm>

#include "code/CompiledCode.h"
#include "engine/EnginePhases.h"
#include "engine/TimedEvents.h"
#include "model/Connector.h"
#include "model/TimedEvent.h"

namespace {

// The mask 8191 is kRingLength - 1, so slot 8191 is followed by slot 0; a change of the ring
// length has to change both texts. rcx is saved around the code because stream code counts samples
// in it.
const char* const kStreamRubyToMonoCodeX64 =
    "__const p_counter;__const p_buffer;mov rax,p_counter;mov eax,[rax];and eax,8191;push rcx;mov rcx,p_buffer;"
    "fld [rax*4+rcx];fst out0[0];fst out0[1];fst out0[2];fstp out0[3];inc eax;and eax,8191;mov rcx,p_counter;"
    "mov [rcx],eax;pop rcx;";

const char* const kStreamRubyToMonoCodeX86 =
    "__const p_counter;__const p_buffer;mov eax,[p_counter];and eax,8191;push rcx;mov rcx,p_buffer;"
    "fld [rax*4+rcx];fst out0[0];fst out0[1];fst out0[2];fstp out0[3];inc eax;and eax,8191;"
    "mov [p_counter],eax;pop rcx;";

constexpr int kStreamRubyToMonoValueEvent = 21;
constexpr int kStreamRubyToMonoProbeIndex = 200;

// A Ruby Integer of a small count, as the interpreter tags it.
ULONGLONG RubyFixnum(int n) { return (static_cast<ULONGLONG>(static_cast<LONGLONG>(n)) << 1) | 1u; }

}  // namespace

CString CInstStreamRubyToMono::CodeText(int target) { return target == CODE_TARGET_X86 ? kStreamRubyToMonoCodeX86 : kStreamRubyToMonoCodeX64; }

CInstStreamRubyToMono::CInstStreamRubyToMono(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamBase(typeId, parent, position), IBufferedInput(m_synth) {
  // Both steps can leave m_code null, and then nothing is bound. The code gets the addresses of
  // this object's own fields, so they must stay in place while it runs.
  if (!UseCachedCode("CInstStreamRubyToMono")) CompileCode("CInstStreamRubyToMono", CodeText(wb::kBuildCodeTarget));
  if (m_code) {
    m_code->BindPointer("p_counter", &m_readCounter);
    m_code->BindPointer("p_buffer", m_ring);
  }
  RegisterInput();
  AddToParentRegisterList();
}

CInstStreamRubyToMono::~CInstStreamRubyToMono() {
  // The values it queued on its output go with it.
  if (m_synth && !IsSynthClosing()) CancelTimedEventsOf(*m_synth, this, true, {});
  if (!IsSynthClosing()) UnregisterInput();
}

void CInstStreamRubyToMono::Register(CInst* component) {
  CInstStreamBase::Register(component);
  RegisterInput();
}

void CInstStreamRubyToMono::Unregister(CInst* component) {
  CInstStreamBase::Unregister(component);
  UnregisterInput();
}

void CInstStreamRubyToMono::OnBlockStart(int count) {
  // The frame size only grows: after blocks of 256 and 64 it is still 256, so short blocks do not
  // shorten the lead that Receive gives its data.
  m_frameSize = std::max(m_frameSize, count);
  if (GetInputCount() > 0 || !m_synth || GetOutputCount() == 0) return;
  auto* event = new CTimedEventValue(nullptr);
  event->m_time = PhasesOf(*m_synth).GetEventTime();
  event->m_output = GetOutput(0);
  // The count goes out as a tagged Ruby integer, so 256 is sent as 513.
  event->m_value = RubyFixnum(count);
  PhasesOf(*m_synth).QueueTimedEvent(event);
}

// Takes at most 8192 samples from the front of the vector and ignores the rest. The audio code may
// already have passed the first ones when the data is longer than a frame.
void CInstStreamRubyToMono::Receive(const std::vector<float>& samples) {
  const int m = std::min<int>(kRingLength, static_cast<int>(samples.size()));
  // The second addition and modulo bring a negative start back into the ring. With the reader at
  // 100, a frame of 256 and 512 samples, the start is -156, thus slot 8036; the data fills 8036 to
  // 8191 and 0 to 355, ending just before 100 + 256.
  int position = ((m_readCounter + m_frameSize - m) % kRingLength + kRingLength) % kRingLength;
  for (int i = 0; i < m; ++i) {
    m_ring[position] = samples[static_cast<size_t>(i)];
    position = (position + 1) & (kRingLength - 1);
  }
  m_writePosition = position;
}

void CInstStreamRubyToMono::T_Event(CTimedEventBase* event, WORD inIndex) {
  // An event without native samples is dropped here, since its Ruby value must not be read on this
  // thread.
  if (inIndex != 0 || !event || event->GetType() != kStreamRubyToMonoValueEvent) return;
  const auto* value = dynamic_cast<const CTimedEventValue*>(event);
  if (value && value->m_hasSamples) Receive(value->m_samples);
}

// Both getters report the fixed slot 200, wherever the reader stands.
float CInstStreamRubyToMono::R2L_GetFloat(DWORD, WORD) { return m_ring[kStreamRubyToMonoProbeIndex]; }
int CInstStreamRubyToMono::R2L_GetInt(DWORD, WORD) { return static_cast<int>(m_ring[kStreamRubyToMonoProbeIndex]); }
