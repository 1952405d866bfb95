// The stream-to-Ruby bridge: ring, recording code, frames out.
#include "components/stream/InstStreamToRuby.h"

#include <algorithm>

#include "catalogue/ConnectorTypes.h"
#include "code/CompiledCode.h"
#include "components/ruby/ScriptDrawingClasses.h"
#include "engine/AudioRoad.h"
#include "engine/EnginePhases.h"
#include "engine/TimedEvents.h"
#include "model/Connector.h"
#include "model/TimedEvent.h"
#include "platform/Resources.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyThreadEvent.h"

namespace {

// The counter names the slot to be written next, so the newest sample lies just behind it. The
// mask 4095 must equal kRingLength - 1, which SendFrame uses to read the same ring.
const char* const kStreamToRubyCodeX64 =
    "__const p_buffer;__const p_counter;push rcx;mov rax,p_counter;mov eax,[rax];fld in0[0];mov rcx,p_buffer;"
    "fstp [rcx+rax*4];inc eax;and eax,4095;mov rcx,p_counter;mov [rcx],eax;pop rcx;";

const char* const kStreamToRubyCodeX86 =
    "__const p_buffer;__const p_counter;push rcx;mov eax,[p_counter];fld in0[0];mov rcx,p_buffer;"
    "fstp [rcx+rax*4];inc eax;and eax,4095;mov [p_counter],eax;pop rcx;";

constexpr int kStreamToRubyValueEvent = 21;
constexpr UINT kDescriptionOneInput = 23515;
constexpr UINT kDescriptionTwoInputs = 23514;

bool IsRubyFixnum(ULONGLONG v) { return (v & 1u) != 0; }
// Undoes the tagging: 513 gives 256. The shift is done on the signed value, so negative integers
// keep their sign.
int RubyFixnumValue(ULONGLONG v) { return static_cast<int>(static_cast<LONGLONG>(v) >> 1); }

}  // namespace

CString CInstStreamToRuby::CodeText(int target) { return target == CODE_TARGET_X86 ? kStreamToRubyCodeX86 : kStreamToRubyCodeX64; }

CInstStreamToRuby::CInstStreamToRuby(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstOwnEndPoint(typeId, parent, position) {
  wb::StartRubyHostForScripts();
  // m_frameMade records whether the interpreter accepted the request for the frame. Without it
  // SendFrame sends nothing, and the destructor may delete the slot directly.
  if (CRubyInterpreter* host = GetRubyInterpreterPointer()) m_frameMade = host->PostCreateGlobalValue(m_frame, 2);
  m_ring = new float[kRingLength]();
  if (!UseCachedCode("CInstStreamToRuby")) CompileCode("CInstStreamToRuby", CodeText(wb::kBuildCodeTarget));
  if (m_code) {
    m_code->BindPointer("p_buffer", m_ring);
    m_code->BindPointer("p_counter", &m_writeCounter);
  }
  RegisterEndPoint();
  AddToParentRegisterList();
}

CInstStreamToRuby::~CInstStreamToRuby() {
  // The values it queued on its output go with it.
  if (m_synth && !IsSynthClosing()) CancelTimedEventsOf(*m_synth, this, true, {});
  // Comes before the ring is freed, because the recording code holds the ring's address.
  UnregisterEndPoint();
  // The collector lets go of the frame on the Ruby thread; should that not happen, the slot
  // stays (a root the collector may still read) rather than be freed under it.
  CRubyInterpreter* host = GetRubyInterpreterPointer();
  // The interpreter has not been given this slot, so no release event is needed.
  if (!m_frameMade) {
    delete m_frame;
  } else if (host) {
    auto* release = new CRubyThreadEventFreeGlobalValue(nullptr);
    release->m_slot = m_frame;
    if (host->PostEvent(release)) delete m_frame;
  }
  delete[] m_ring;
}

CString CInstStreamToRuby::GetDescription() {
  return wb::LoadStringResource(GetInputCount() < 2 ? kDescriptionOneInput : kDescriptionTwoInputs);
}

// With fewer than two inputs every finished block is sent as a frame. With a second input, frames
// go out only when T_Event receives an integer there.
void CInstStreamToRuby::OnBlockDone(int count) {
  if (GetInputCount() < 2) SendFrame(count);
}

// Sends the newest n samples, oldest first, limited to the ring length. A count of zero or less
// sends nothing.
void CInstStreamToRuby::SendFrame(int n) {
  if (n <= 0 || !m_synth || GetOutputCount() == 0 || !m_frameMade) return;
  const int m = std::min(n, kRingLength);
  auto* event = new CTimedEventValue(nullptr);
  event->m_samples.resize(static_cast<size_t>(m));
  // Adding the ring length keeps the start from going negative: with the counter at 100 and 256
  // samples, reading starts at slot 3940, runs to 4095 and goes on from 0 to 99.
  int read = (m_writeCounter - m + kRingLength) & (kRingLength - 1);
  for (int i = 0; i < m; ++i) {
    event->m_samples[static_cast<size_t>(i)] = m_ring[read];
    read = (read + 1) & (kRingLength - 1);
  }
  // The event carries both forms: the native copy made here, marked by this flag, and the Ruby
  // frame as its value. CInstStreamRubyToMono takes only the native copy.
  event->m_hasSamples = true;
  event->m_value = *m_frame;
  event->m_time = PhasesOf(*m_synth).GetEventTime();
  event->m_output = GetOutput(0);
  PhasesOf(*m_synth).QueueTimedEvent(event);
}

void CInstStreamToRuby::T_Event(CTimedEventBase* event, WORD inIndex) {
  if (inIndex != 1 || !event || event->GetType() != kStreamToRubyValueEvent) return;
  const auto* value = dynamic_cast<const CTimedEventValue*>(event);
  // The integer is the number of samples wanted; other Ruby values are ignored.
  if (value && IsRubyFixnum(value->m_value)) SendFrame(RubyFixnumValue(value->m_value));
}

void CInstStreamToRuby::L2R_ReLink2(DWORD passId, WORD inIndex) {
  CInstStreamBase::L2R_ReLink2(passId, inIndex);
  // Input 0 is set to Mono after the base class has relinked; the recording code reads only its
  // lane 0.
  if (inIndex == 0 && GetInputCount() > 0) GetInput(0)->R2L_SetInOutType(NewTriggerId(), ConnectorTypes::Mono);
}

// Passes the relink on to the audio output as a whole, whichever input it came from.
void CInstStreamToRuby::L2R_ReLink(DWORD passId, WORD) {
  if (m_synth) AudioRoadOf(*m_synth).RelinkAudioOutput(passId);
}
