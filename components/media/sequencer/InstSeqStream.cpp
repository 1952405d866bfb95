#include "components/media/sequencer/InstSeqStream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "code/CompiledCode.h"
#include "catalogue/TypeIdNames.h"
#include "components/media/sequencer/SeqTrack.h"

namespace {
constexpr const char* kCodeKey = "CInstSeqStream";
}  // namespace

// Per sample on the four lanes: bypass copies the input; capture stores it at the counter and
// copies it; playback adds the buffer's frame at the counter. Both move the counter a frame on.
CString CInstSeqStream::CodeText() {
  CString text = "__const p_mode;__const p_counter;__const p_buffer;movaps xmm0,in0;mov rax,p_mode;mov eax,[rax];";
  text += FormatString("cmp eax,%d;", 0);
  text +=
      "je bypass;push rcx;push rdx;mov rax,p_counter;mov edx,[rax];mov rcx,p_buffer;jg playback;"
      "movaps [rdx*4+rcx],xmm0;jmp count;playback:addps xmm0,[rdx*4+rcx];count:add edx,4;";
  text += FormatString("and edx,%d;", kCounterMask);
  text += "mov [rax],edx;pop rdx;pop rcx;bypass:movaps out0,xmm0;";
  return text;
}

CInstSeqStream::CInstSeqStream(int /*typeId*/, CInstCustom* parent, Gdiplus::PointF position)
    : CInstSeqTrackComponent(TypeIds::SeqStream, parent, position), COwnOutputEndPoint(m_synth, *this) {
  m_track = new CSeqTrackStream(this);
  m_buffer = static_cast<float*>(std::aligned_alloc(16, kBufferBytes));
  std::memset(m_buffer, 0, kBufferBytes);
  if (!UseCachedCode(kCodeKey)) CompileCode(kCodeKey, CodeText());
  if (m_code) {
    m_code->BindPointer("p_mode", &m_mode);
    m_code->BindPointer("p_counter", &m_counter);
    m_code->BindPointer("p_buffer", m_buffer);
  }
  RegisterEndPoint();
  AddToSequencer();
  AddToParentRegisterList();
}

CInstSeqStream::~CInstSeqStream() {
  RemoveFromSequencer();
  UnregisterEndPoint();
  m_mode = 0;
  // The code object goes with the base; it must not run past the buffer meanwhile.
  SetCode(nullptr);
  std::free(m_buffer);
  m_buffer = nullptr;
}

void CInstSeqStream::Register(CInst* component) {
  CInstStreamBase::Register(component);
  RegisterEndPoint();
  AddToSequencer();
}

void CInstSeqStream::Unregister(CInst* component) {
  CInstStreamBase::Unregister(component);
  RemoveFromSequencer();
  UnregisterEndPoint();
}

void CInstSeqStream::BeginBlock(const SeqBlockInfo& info) {
  auto* track = static_cast<CSeqTrackBase*>(GetTrack());
  m_mode = track && track->IsRecording() ? -1 : 0;
  m_counter = 0;
  m_blockLength = info.blockLength;
  const int frames = std::clamp(info.blockLength, 0, kBufferBytes / 16);
  std::memset(m_buffer, 0, static_cast<size_t>(frames) * 16);
}

void CInstSeqStream::MixIntoPlayback(const SeqBlockInfo&, int offset, int frames, int lanes, const float* source) {
  if (frames <= 0 || lanes <= 0 || !source) return;
  m_mode = 1;
  m_counter = 0;
  const int n = std::min(frames, kBufferBytes / 16 - std::max(offset, 0));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < lanes && j < 4; ++j) m_buffer[static_cast<size_t>(offset + i) * 4 + j] += source[i * 4 + j];
}

// The values the code has moved the counter over in this block. A block of 16384 frames brings
// the counter back to 0: it then covers the whole capture area, not nothing.
int CInstSeqStream::BlockValues() const {
  if (m_counter == 0 && m_blockLength >= kCounterMask / 4 + 1) return kCounterMask + 4;
  return m_counter;
}

const float* CInstSeqStream::GetRecordBuffer(int* count) {
  if (count) *count = m_mode < 0 ? BlockValues() : 0;
  return m_buffer;
}

void CInstSeqStream::EndBlock(const SeqBlockInfo& info) {
  const int n = BlockValues();
  if (n <= 0) {
    m_level.store(0.0f, std::memory_order_relaxed);
    return;
  }
  float peak = 0.0f;
  for (int i = 0; i < n; ++i) peak = std::max(peak, std::fabs(m_buffer[i]));
  const float level = m_level.load(std::memory_order_relaxed);
  const float t = peak > level ? 0.005f : 0.5f;
  const float c = std::pow(0.01f, 1.0f / (t * static_cast<float>(info.sampleRate / n)));
  m_level.store(c * (level - peak) + peak, std::memory_order_relaxed);
}
