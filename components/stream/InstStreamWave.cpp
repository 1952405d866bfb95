// The wave memory streams: texts, the memory binding and the hop.
#include "components/stream/InstStreamWave.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "code/CompiledCode.h"
#include "code/DataBlock.h"
#include "engine/GlobalEngineMutex.h"
#include "model/Connector.h"
#include "model/MemBlock.h"
#include "platform/Mutex.h"

using wb::streamtext::Host;

namespace {

// The memory record's fields (8-byte elements of "mem"): 0 the sample data, 2 the number of
// 32-bit samples, 3 the channel count, 4-5 four float lanes of the last frame index.
const char* const kMemDeclarations = "memrefin mem;int idx=0;int ok=0;float fZERO=0;";

// The frame index of input `in` clamped to the block: idx, and in xmm0 as a float.
CString ClampedIndex(int in) {
  return FormatString("movaps xmm0,in%d;maxps xmm0,fZERO;minps xmm0,mem[4];cvtps2dq xmm1,xmm0;movaps idx,xmm1;", in);
}

// Reads the frames at idx into out0 and out1: a mono block's sample on both, a stereo block's
// pair. Blocks of other channel counts, and blocks too short for one frame, are not read.
CString ReadFrames() {
  CString text = "mov rax,mem[0];cmp rax,0;je done;mov eax,mem[3];cmp eax,1;je mono;cmp eax,2;jne done;";
  text += "mov eax,mem[2];cmp eax,2;jl done;" + ClampedIndex(1) + "push rdx;mov rdx,mem[0];";
  for (int lane = 0; lane < 4; ++lane)
    text += FormatString("mov eax,idx[%d];fld [rdx+rax*8];fstp out0[%d];fld [rdx+rax*8+4];fstp out1[%d];", lane, lane, lane);
  text += "pop rdx;jmp done;mono:mov eax,mem[2];cmp eax,1;jl done;" + ClampedIndex(1) + "push rdx;mov rdx,mem[0];";
  for (int lane = 0; lane < 4; ++lane)
    text += FormatString("mov eax,idx[%d];fld [rdx+rax*4];fst out0[%d];fstp out1[%d];", lane, lane, lane);
  return text + "pop rdx;done:";
}

// The lanes that may write: index within `limit` (a four-lane float operand) and the lane
// running; idx the rounded index.
CString WritableLanes(const char* limit) {
  return FormatString("movaps xmm0,in1;maxps xmm0,fZERO;movaps xmm1,xmm0;cmpleps xmm1,%s;andps xmm1,[rbp+%d];"
                      "movaps ok,xmm1;cvtps2dq xmm0,xmm0;movaps idx,xmm0;",
                      limit, wb::datablock::kChannelMaskOffset);
}

// Each lane that may write stores `store` (with %d for the lane); after lane 0 a process that is
// not polyphonic stops.
CString StreamWaveWriteLanes(const char* store) {
  CString text = "push rdx;mov rdx,mem[0];";
  for (int lane = 0; lane < 4; ++lane) {
    text += FormatString("mov eax,ok[%d];test eax,eax;jz skip%d;mov eax,idx[%d];", lane, lane, lane);
    text += FormatString(store, lane, lane);
    if (lane == 0) text += FormatString("mov eax,[rbp+%d];test eax,eax;jz finish;", wb::datablock::kIsPolyOffset);
    text += FormatString("skip%d:", lane);
  }
  return text + "finish:pop rdx;";
}

}  // namespace

// --- the common part ---

CInstStreamMemKind::CInstStreamMemKind(int typeId, CInstCustom* parent, Gdiplus::PointF position, const char* key,
                                       TextFn text)
    : CInstStreamKind(typeId, parent, position) {
  UseKindCode(key, text);
  if (!m_code || !GetInput(0)) return;
  m_binding = std::make_unique<wb::CodeInputBinding>(GetInput(0));
  wb::BindCodeVariable(m_code, "mem", m_binding.get());
}

CInstStreamMemKind::~CInstStreamMemKind() {
  wb::BindCodeVariable(m_code, "mem", nullptr);
}

void CInstStreamMemKind::PushMemory(DWORD triggerId) {
  if (!m_code) return;
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_code->PushVarToProcesses("mem", triggerId);
}

void CInstStreamMemKind::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == 0) PushMemory(triggerId);
}

void CInstStreamMemKind::L2R_ReLink2(DWORD passId, WORD inIndex) {
  if (inIndex == 0) PushMemory(passId);
}

// --- the readers ---

CString CInstStreamWaveRead::CodeText(int) { return CString(kMemDeclarations) + ReadFrames(); }

CString CInstStreamWaveReadHop::CodeText(int target) {
  const Host hop(target, "rax", "p_hop");
  return CString(kMemDeclarations) + "__const p_hop;" + hop.Load() + "mov eax," + hop.At() + ";test ecx,eax;jnz done;" +
         ReadFrames();
}

CInstStreamWaveReadHop::CInstStreamWaveReadHop(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamMemKind(typeId, parent, position, "CInstStreamWaveReadHop", &CodeText) {
  BindHost("p_hop", &m_hop);
}

void CInstStreamWaveReadHop::UpdateHop(DWORD triggerId) {
  if (!m_code) return;
  PushMemory(triggerId);
  CConnectorIn* input = GetInput(2);
  const int n = std::clamp(input ? input->GetInt(triggerId) : 0, 0, 12);
  std::atomic_ref<unsigned>(m_hop).store((1u << n) - 1u, std::memory_order_relaxed);
}

void CInstStreamWaveReadHop::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == 0 || inIndex == 2) UpdateHop(triggerId);
}

void CInstStreamWaveReadHop::L2R_ReLink2(DWORD passId, WORD inIndex) {
  if (inIndex == 0 || inIndex == 2) UpdateHop(passId);
}

// The list record of "mem": 0-1 four lanes of the count n, 2-3 four float lanes of n - 1, then
// the addresses of the tables of channel counts (4), sample data (5; pointers), byte sizes (6)
// and last frame indexes (7). Lanes are read 3, 2, 1, 0; an empty entry (channel count below 1)
// or one of more than two channels stops the lane and those below it.
CString CInstStreamWaveArrayRead::CodeText(int target) {
  const int pointer = target == 1 ? 4 : 8;
  CString text = "memarrayrefin mem;int wave=0;int idx=0;float lim=0;float fZERO=0;";
  text += "mov eax,mem[0];test eax,eax;jz done;";
  text += "movaps xmm0,in1;maxps xmm0,fZERO;minps xmm0,mem[2];cvtps2dq xmm0,xmm0;movaps wave,xmm0;";
  text += "push rbx;push rdx;mov rdx,mem[7];";
  for (int lane = 0; lane < 4; ++lane) text += FormatString("mov eax,wave[%d];fld [rdx+rax*4];fstp lim[%d];", lane, lane);
  text += "movaps xmm0,in2;maxps xmm0,fZERO;minps xmm0,lim;cvtps2dq xmm0,xmm0;movaps idx,xmm0;";
  for (int lane = 3; lane >= 0; --lane) {
    text += FormatString("mov eax,wave[%d];mov rdx,mem[4];mov ebx,[rdx+rax*4];cmp ebx,1;jl stop;cmp ebx,2;jg stop;", lane);
    text += FormatString("mov rdx,mem[5];mov rdx,[rdx+rax*%d];mov eax,idx[%d];cmp ebx,2;je pair%d;", pointer, lane, lane);
    text += FormatString("fld [rdx+rax*4];fst out0[%d];fstp out1[%d];jmp next%d;", lane, lane, lane);
    text += FormatString("pair%d:fld [rdx+rax*8];fstp out0[%d];fld [rdx+rax*8+4];fstp out1[%d];next%d:", lane, lane,
                         lane, lane);
  }
  return text + "stop:pop rdx;pop rbx;done:";
}

CInstStreamWaveArrayRead::CInstStreamWaveArrayRead(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamMemKind(typeId, parent, position, "CInstStreamWaveArrayRead", &CodeText) {}

void CInstStreamWaveArrayRead::L2R_TriggerId(DWORD triggerId, WORD) { PushMemory(triggerId); }

void CInstStreamWaveArrayRead::L2R_ReLink2(DWORD passId, WORD inIndex) {
  if (inIndex != 0) return;
  PushMemory(passId);
  CInstStreamKind::L2R_ReLink2(passId, inIndex);
}

// The table facts are host data: x64 loads each address into rax before use, x86 names it.
CString CInstStreamTableRead::CodeText(int target) {
  auto at = [&](const char* name) {
    const Host host(target, "rax", name);
    return std::make_pair(host.Load(), host.At());
  };
  const auto [mulLoad, mul] = at("p_floatSampleMul");
  const auto [limLoad, lim] = at("p_floatWaveLimit");
  const auto [smLoad, sampleMask] = at("p_intSampleMask");
  const auto [wmLoad, waveMask] = at("p_intWaveMask");
  const auto [bitsLoad, bits] = at("p_intBits");
  CString text = "memrefin mem;__const p_floatSampleMul;__const p_floatWaveLimit;__const p_intSampleMask;"
                 "__const p_intWaveMask;__const p_intBits;float ramp=0;float prev=0;float fRest=0;float fUpper=0;"
                 "float fLower=0;float tmp=0;int iONE=1;float fHALF=0.5;float fNEGHALF=-0.5;int wv=0;int nLow=0;"
                 "int nHigh=0;";
  // The phase: 0 on a rising sync, else the ramp.
  text += "movaps xmm0,in3;movaps xmm1,prev;andnps xmm1,xmm0;movaps prev,xmm0;movaps xmm2,ramp;andnps xmm1,xmm2;"
          "movaps tmp,xmm1;mov rax,mem[0];cmp rax,0;je done;";
  // The wave: round(min(1 / frequency, last wave) - 0.5) AND the wave mask, shifted.
  text += "rcpps xmm3,in1;" + limLoad + "minps xmm3," + lim + ";addps xmm3,fNEGHALF;cvtps2dq xmm3,xmm3;" + wmLoad +
          "pand xmm3," + waveMask + ";" + bitsLoad + "pslld xmm3," + bits + ";movaps wv,xmm3;";
  // The ramp moves on by half the frequency.
  text += "movaps xmm4,in1;mulps xmm4,fHALF;addps xmm4,tmp;cvttps2dq xmm5,xmm4;cvtdq2ps xmm5,xmm5;subps xmm4,xmm5;"
          "movaps ramp,xmm4;";
  // The samples on both sides of the position, and the weight between them.
  text += "movaps xmm4,tmp;addps xmm4,in2;" + mulLoad + "mulps xmm4," + mul + ";cvtps2dq xmm5,xmm4;cvtdq2ps xmm6,xmm5;"
          "subps xmm6,xmm4;addps xmm6,fNEGHALF;movaps fRest,xmm6;movaps xmm7,xmm5;" + smLoad + "pand xmm5," +
          sampleMask + ";paddd xmm5,wv;movaps nLow,xmm5;paddd xmm7,iONE;pand xmm7," + sampleMask +
          ";paddd xmm7,wv;movaps nHigh,xmm7;push rdx;mov rdx,mem[0];";
  for (int lane = 0; lane < 4; ++lane)
    text += FormatString("mov eax,nLow[%d];fld [rdx+rax*4];fstp fLower[%d];mov eax,nHigh[%d];fld [rdx+rax*4];"
                         "fstp fUpper[%d];", lane, lane, lane, lane);
  return text + "pop rdx;movaps xmm0,fLower;movaps xmm2,xmm0;subps xmm2,fUpper;mulps xmm2,fRest;addps xmm0,xmm2;"
                "movaps out0,xmm0;done:";
}

CInstStreamTableRead::CInstStreamTableRead(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamMemKind(typeId, parent, position, "CInstStreamTableRead", &CodeText) {
  BindHost("p_floatSampleMul", m_sampleMul.lanes);
  BindHost("p_floatWaveLimit", m_waveLimit.lanes);
  BindHost("p_intSampleMask", m_sampleMask.lanes);
  BindHost("p_intWaveMask", m_waveMask.lanes);
  BindHost("p_intBits", m_bits.lanes);
}

// b waves of 2b floats fill 8 b^2 bytes. A block too small for one wave of two samples sets
// every fact to 0, so the code reads its first sample only.
void CInstStreamTableRead::UpdateFacts(DWORD triggerId) {
  if (!m_code) return;
  PushMemory(triggerId);
  CConnectorIn* input = GetInput(0);
  const CMemBlock* block = input ? input->R2L_GetMemArray(triggerId) : nullptr;
  if (!block) return;
  const int b = static_cast<int>(std::sqrt(static_cast<double>(block->GetLength()) * 0.125));
  int bits = 0;
  for (unsigned v = static_cast<unsigned>(b); v; v >>= 1) ++bits;
  m_sampleMul.Set(b > 0 ? static_cast<float>(2 * b) : 0.0f);
  m_sampleMask.Set(b > 0 ? 2 * b - 1 : 0);
  m_waveMask.Set(b > 0 ? b - 1 : 0);
  m_waveLimit.Set(b > 0 ? static_cast<float>(b - 1) : 0.0f);
  std::atomic_ref<int>(m_bits.lanes[0]).store(b > 0 ? bits : 0, std::memory_order_relaxed);
}

void CInstStreamTableRead::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == 0) UpdateFacts(triggerId);
}

void CInstStreamTableRead::L2R_ReLink2(DWORD passId, WORD inIndex) {
  if (inIndex == 0) UpdateFacts(passId);
}

// --- the writers ---

CString CInstStreamWaveWriteMono::CodeText(int) {
  CString text = CString(kMemDeclarations) + "movaps xmm0,in2;movaps out0,xmm0;";
  text += "mov rax,mem[0];cmp rax,0;je done;mov eax,mem[2];cmp eax,1;jl done;" + WritableLanes("mem[4]");
  return text + StreamWaveWriteLanes("fld in2[%d];fstp [rdx+rax*4];") + "done:";
}

CString CInstStreamWaveWriteStereo::CodeText(int) {
  CString text = CString(kMemDeclarations) + "float lim=0;movaps xmm0,in2;movaps out0,xmm0;movaps xmm0,in3;movaps out1,xmm0;";
  // The last pair: half the samples, less one, whatever the block's channel count. Beyond 2^24
  // pairs the nearest float may lie above it: the limit then steps one float down.
  text += "mov rax,mem[0];cmp rax,0;je done;mov eax,mem[2];shr eax,1;dec eax;js done;cvtsi2ss xmm2,eax;"
          "push rcx;cvttss2si ecx,xmm2;cmp ecx,eax;jle exact;movd ecx,xmm2;dec ecx;movd xmm2,ecx;exact:pop rcx;"
          "shufps xmm2,xmm2,0;movaps lim,xmm2;" + WritableLanes("lim");
  return text + StreamWaveWriteLanes("fld in2[%d];fstp [rdx+rax*8];fld in3[%d];fstp [rdx+rax*8+4];") + "done:";
}
