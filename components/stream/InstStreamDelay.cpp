// The delay lines: texts, the line and its length.
#include "components/stream/InstStreamDelay.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/GlobalEngineMutex.h"
#include "model/Connector.h"

using wb::streamtext::Host;

// Generates delay code that runs in two stages over a circular buffer and manages that buffer from
// the host. Stage 1 reads at cnt and advances it, stage 3 writes a set distance ahead, and both
// reach the line and its length through bound addresses. On the host side UpdateLength turns the
// Int input into a byte distance, and the initialisation calls clear the line. The one-sample
// forms at the end need no host memory and keep their state in the text's own variable.
template <bool Double>
CString CInstStreamDelayT<Double>::CodeText(int target) {
  const Host line(target, "rcx", "p_buffer");
  const Host length(target, "rcx", "p_delayBytes");
  // The line's size is a power of two, so one "and" both wraps an offset and keeps it on a frame
  // boundary: for float frames 4194304 - 16 = 4194288, and the last offset 4194288 plus 16 becomes
  // 0.
  const int mask = static_cast<int>(kLineBytes) - kFrameBytes;
  CString text = "__const p_delayBytes;__const p_buffer;int cnt=0;";
  if (Double) text += "streamdoublein in0;streamdoubleout out0;";
  // Stage 1: the output from the read position, which then moves on one frame.
  text += "stage1;push rcx;mov eax,cnt;" + line.Load();
  if (Double)
    text += "movapd xmm0," + line.Indexed("rax") + ";movapd out0[0],xmm0;movapd xmm0," + line.Indexed("rax+16") +
            ";movapd out0[2],xmm0;";
  else
    text += "movaps xmm0," + line.Indexed("rax") + ";movaps out0,xmm0;";
  text += FormatString("add eax,%d;and eax,%d;mov cnt,eax;pop rcx;", kFrameBytes, mask);
  // Stage 3: the input written the length ahead of the (moved) read position.
  text += "stage3;push rcx;mov eax,cnt;" + length.Load() + "add eax," + length.At() + FormatString(";and eax,%d;", mask);
  text += line.Load();
  if (Double)
    text += "movapd xmm0,in0[0];movapd " + line.Indexed("rax") + ",xmm0;movapd xmm0,in0[2];movapd " +
            line.Indexed("rax+16") + ",xmm0;";
  else
    text += "movaps xmm0,in0;movaps " + line.Indexed("rax") + ",xmm0;";
  return text + "pop rcx;";
}

template <bool Double>
void CInstStreamDelayT<Double>::FreeLine::operator()(BYTE* p) const {
  // Memory from aligned_alloc has to go back through free, not delete.
  std::free(p);
}

template <bool Double>
CInstStreamDelayT<Double>::CInstStreamDelayT(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamKind(typeId, parent, position),
      m_line(static_cast<BYTE*>(std::aligned_alloc(16, kLineBytes))) {
  // The 16-byte alignment asked for above is what movaps and movapd need; they fault on other
  // addresses.
  if (!m_line) throw std::bad_alloc();
  std::memset(m_line.get(), 0, kLineBytes);
  UseKindCode(Double ? "CInstStreamDelayDouble" : "CInstStreamDelay", &CodeText);
  // The code gets the address of the member, so a new length takes effect without new text.
  BindHost("p_delayBytes", &m_delayBytes);
  BindHost("p_buffer", m_line.get());
  QueueForAfterLoad();
}

template <bool Double>
void CInstStreamDelayT<Double>::ClearLine() {
  std::memset(m_line.get(), 0, kLineBytes);
}

template <bool Double>
void CInstStreamDelayT<Double>::UpdateLength(DWORD triggerId) {
  if (!m_synth) return;
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  CConnectorIn* input = GetInput(1);
  int n = input ? input->GetInt(triggerId) : 0;
  // At 262143 the write lands on the frame just read, the farthest possible; 262144 would wrap to
  // distance 0. A missing input counts as 0 and becomes 1.
  if (n >= kFrames) n = kFrames - 1;
  if (n <= 0) n = 1;
  m_delayBytes = n * kFrameBytes;
  ClearLine();
}

template <bool Double>
void CInstStreamDelayT<Double>::AfterLoad() {
  const DWORD id = NewTriggerId();
  L2R_ReLink2(id, 0);
  UpdateLength(id);
}

template <bool Double>
void CInstStreamDelayT<Double>::L2R_TriggerId(DWORD triggerId, WORD) {
  // The input index is ignored, so a trigger on any input rereads the length and clears the line,
  // even if the length is unchanged.
  UpdateLength(triggerId);
}

template <bool Double>
void CInstStreamDelayT<Double>::R2L_InitSound(DWORD passId, CSoundObject* sound, WORD outIndex) {
  CInstStreamKind::R2L_InitSound(passId, sound, outIndex);
  ClearLine();
}

template <bool Double>
void CInstStreamDelayT<Double>::R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD outIndex) {
  CInstStreamKind::R2L_InitData(passId, process, outIndex);
  ClearLine();
}

template class CInstStreamDelayT<false>;
template class CInstStreamDelayT<true>;

// ---------------------------------------------------------------------------------------------

CString CInstStreamDelaySample::CodeText(int) {
  return "float prev=0;stage1;movaps xmm0,prev;movaps out0,xmm0;stage3;movaps xmm0,in0;movaps prev,xmm0;";
}

CString CInstStreamDelaySampleDouble::CodeText(int) {
  return "streamdoublein in0;streamdoubleout out0;double prev=0;"
         "stage1;movapd xmm0,prev[0];movapd out0[0],xmm0;movapd xmm0,prev[2];movapd out0[2],xmm0;"
         "stage3;movapd xmm0,in0[0];movapd prev[0],xmm0;movapd xmm0,in0[2];movapd prev[2],xmm0;";
}
