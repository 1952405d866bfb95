// The table oscillators and the phase ramp: their texts.
#include "components/stream/InstStreamOsc.h"

#include <cstring>

using wb::streamtext::EachLane;
using wb::streamtext::TableLoad;

namespace {

// Builds, as assembler text, the per-sample code of the sine, sawtooth and triangle oscillators in
// float and double precision, and of a plain phase ramp. CodeText chooses the float or the double
// builder. Each builder declares its variables, takes the phase step, turns the phase into table
// indices and reads the four lanes one at a time through ReadLanes; the band-limited tables then
// interpolate between two samples. Values pass from one piece of text to the next in fixed xmm
// registers and in text variables, so the pieces cannot be reordered freely.
constexpr int kSineSize = 65536;
constexpr int kWaveSamples = 2048;  // samples of one band-limited wave
constexpr int kWaveShift = 11;      // log2 of kWaveSamples
// Serves both as the upper clamp and as the AND mask of the row number, so it has to stay a power
// of two minus 1.
constexpr int kLastWave = 1023;

bool IsSine(const char* table) { return std::strcmp(table, wb::osc::kSine) == 0; }

// Reads lane `lane` of the integer variable `index` (an entry number, or a byte offset for
// double tables) from `table` into lane `lane` of `dest`.
CString ReadLane(int target, bool isDouble, const char* table, const char* index, const char* dest, int lane) {
  // A float entry is 4 bytes, hence the scaled rax*4; an index into a double table arrives already
  // multiplied by 8.
  CString text = FormatString("mov eax,%s[%d];", index, lane);
  text += isDouble ? TableLoad(target, "dfld", "rcx", table, "rax") : TableLoad(target, "fld", "rcx", table, "rax*4");
  text += FormatString("%s %s[%d];", isDouble ? "dfstp" : "fstp", dest, lane);
  return text;
}

// TableLoad is handed rcx to work with, so rcx is saved around the four reads; rax is overwritten
// with the index and not restored.
CString ReadLanes(int target, bool isDouble, const char* table, const char* index, const char* dest) {
  CString text = "push rcx;";
  for (int lane = 0; lane < 4; ++lane) text += ReadLane(target, isDouble, table, index, dest, lane);
  return text + "pop rcx;";
}

// Float phase step: xmm1 := the read phase (phase before this sample's advance, plus the
// offset); "ramp" advanced and wrapped by truncation.
const char* const kFloatPhase =
    "movaps xmm0,in2;movaps xmm1,lastsync;movaps lastsync,xmm0;andnps xmm1,xmm0;"  // rising edge
    "movaps xmm2,ramp;andnps xmm1,xmm2;"                                           // p
    "movaps xmm2,in0;mulps xmm2,fHALF;addps xmm2,xmm1;"                            // q
    "cvttps2dq xmm3,xmm2;cvtdq2ps xmm3,xmm3;subps xmm2,xmm3;movaps ramp,xmm2;"
    "addps xmm1,in1;";

CString FloatText(int target, const char* table) {
  // The sync lanes are used as bit masks, all ones or zero. Because lastsync starts at 0, a sync
  // that is already on at the first sample counts as a rising edge.
  CString text =
      "streamboolin in2;float ramp=0;int lastsync=0;int tmp=0;int tmp2=0;float sample1=0;float sample2=0;"
      "float fHALF=0.5;";
  if (IsSine(table)) {
    text += FormatString("float fTABLESIZE=%d;int iTABLEMASK=%d;", kSineSize, kSineSize - 1);
    text += kFloatPhase;
    // The AND wraps what rounding or the offset pushes out of the table, negative values included:
    // phase 0.75 with offset 0.5 gives 81920, which becomes 16384, a quarter of the way in.
    text += "mulps xmm1,fTABLESIZE;cvtps2dq xmm1,xmm1;pand xmm1,iTABLEMASK;movaps tmp,xmm1;";
    return text + ReadLanes(target, false, table, "tmp", "out0");
  }
  text += FormatString("float fSAMPLES=%d;int iSAMPLEMASK=%d;float fLASTWAVE=%d;int iWAVEMASK=%d;int iONE=1;",
                       kWaveSamples, kWaveSamples - 1, kLastWave, kLastWave);
  text += kFloatPhase;
  // Picks the row from an approximate reciprocal: frequency 0.3 gives about 3.33, so row 3, which
  // starts at entry 3 x 2048 = 6144. Frequency 0 gives infinity, which the clamp turns into row
  // 1023.
  text += "movaps xmm7,in0;rcpps xmm7,xmm7;minps xmm7,fLASTWAVE;cvttps2dq xmm7,xmm7;pand xmm7,iWAVEMASK;";
  text += FormatString("pslld xmm7,%d;", kWaveShift);
  // The sample number is masked before the row start is added, so the neighbour of sample 2047 is
  // sample 0 of the same row and not the first of the next.
  text +=
      "mulps xmm1,fSAMPLES;cvtps2dq xmm4,xmm1;cvtdq2ps xmm5,xmm4;subps xmm5,xmm1;"  // n, weight
      "movaps xmm6,xmm4;pand xmm4,iSAMPLEMASK;paddd xmm4,xmm7;movaps tmp,xmm4;"
      "paddd xmm6,iONE;pand xmm6,iSAMPLEMASK;paddd xmm6,xmm7;movaps tmp2,xmm6;";
  text += ReadLanes(target, false, table, "tmp", "sample1");
  text += ReadLanes(target, false, table, "tmp2", "sample2");
  // The weight is n minus the exact position, from -0.5 to 0.5. At 100.25 it is -0.25, giving 0.75
  // of sample 100 plus 0.25 of sample 101.
  text += "movaps xmm0,sample1;movaps xmm1,xmm0;subps xmm1,sample2;mulps xmm1,xmm5;addps xmm0,xmm1;movaps out0,xmm0;";
  return text;
}

// Double phase step of the lane pair at "[h]" (0 or 2): xmm1 := the read phase of the pair, its
// 32-bit sync edge masks widened to 64 bits from the edge mask in xmm6.
CString DoublePhase(int h) {
  // Uses xmm0 to xmm3 only and leaves xmm6 as it was, so callers can keep results in xmm4 and up
  // across the second call. Unpacking the mask with itself doubles each 32-bit lane into a 64-bit
  // one.
  return FormatString(
      "movaps xmm0,xmm6;%s xmm0,xmm0;"
      "movapd xmm2,ramp[%d];andnpd xmm0,xmm2;movapd xmm1,xmm0;"
      "movapd xmm2,in0[%d];mulpd xmm2,dHALF;addpd xmm2,xmm1;"
      "cvttpd2dq xmm3,xmm2;cvtdq2pd xmm3,xmm3;subpd xmm2,xmm3;movapd ramp[%d],xmm2;"
      "addpd xmm1,in1[%d];",
      h == 0 ? "unpcklps" : "unpckhps", h, h, h, h);
}

CString DoubleText(int target, const char* table) {
  CString text =
      "streamdoublein in0,in1;streamboolin in2;streamdoubleout out0;double ramp=0;int lastsync=0;int tmp=0;"
      "int tmp2=0;int n=0;double sample1=0;double sample2=0;double weight=0;double dHALF=0.5;double dONE=1;";
  // The edge mask is worked out once for all four lanes, before either pair: lastsync is
  // overwritten here, so a second comparison in the same sample would find no edge.
  text += "movaps xmm6,in2;movaps xmm0,lastsync;movaps lastsync,xmm6;andnps xmm0,xmm6;movaps xmm6,xmm0;";
  if (IsSine(table)) {
    text += FormatString("double dTABLESIZE=%d;int iTABLEMASK=%d;", kSineSize, kSineSize - 1);
    // Both pairs' indices packed into four 32-bit lanes, then turned into byte offsets.
    text += DoublePhase(0) + "mulpd xmm1,dTABLESIZE;cvtpd2dq xmm4,xmm1;";
    text += DoublePhase(2) + "mulpd xmm1,dTABLESIZE;cvtpd2dq xmm5,xmm1;";
    // cvtpd2dq leaves its two integers in the low half, so movlhps joins the pairs into lanes 0 to
    // 3. The shift by 3 comes after the mask because the mask counts entries, not bytes.
    text += "movlhps xmm4,xmm5;pand xmm4,iTABLEMASK;pslld xmm4,3;movaps tmp,xmm4;";
    return text + ReadLanes(target, true, "dsine", "tmp", "out0");
  }
  const char* dtable = std::strcmp(table, wb::osc::kSaw) == 0 ? "dsawtooth" : "dtriangle";
  text += FormatString(
      "double dSAMPLES=%d;int iSAMPLEMASK=%d;double dLASTWAVE=%d;int iWAVEMASK=%d;int iONE=1;int w=0;",
      kWaveSamples, kWaveSamples - 1, kLastWave, kLastWave);
  // The first pass stores its two integers in the low halves of w and n, and the second adds its
  // own as the high halves. The weights go to memory since xmm5 is reused by the second pass.
  for (int h = 0; h <= 2; h += 2) {
    text += DoublePhase(h);
    text += FormatString(
        "movapd xmm2,dONE;divpd xmm2,in0[%d];minpd xmm2,dLASTWAVE;cvttpd2dq xmm2,xmm2;"
        "mulpd xmm1,dSAMPLES;cvtpd2dq xmm4,xmm1;cvtdq2pd xmm5,xmm4;subpd xmm5,xmm1;movapd weight[%d],xmm5;",
        h, h);
    // Lanes h, h+1 of the integer scratch "w" (waves) and "n" (nearest samples).
    text += h == 0 ? "movaps w,xmm2;movaps n,xmm4;" : "movaps xmm3,w;movlhps xmm3,xmm2;movaps w,xmm3;"
                                                       "movaps xmm3,n;movlhps xmm3,xmm4;movaps n,xmm3;";
  }
  text += "movaps xmm7,w;pand xmm7,iWAVEMASK;";
  text += FormatString("pslld xmm7,%d;", kWaveShift);
  // Same neighbour rule as in the float text, with the final shift making byte offsets. The
  // largest, (1023 x 2048 + 2047) x 8 = 16777208, fits a 32-bit lane.
  text +=
      "movaps xmm4,n;movaps xmm6,xmm4;pand xmm4,iSAMPLEMASK;paddd xmm4,xmm7;pslld xmm4,3;movaps tmp,xmm4;"
      "paddd xmm6,iONE;pand xmm6,iSAMPLEMASK;paddd xmm6,xmm7;pslld xmm6,3;movaps tmp2,xmm6;";
  text += ReadLanes(target, true, dtable, "tmp", "sample1");
  text += ReadLanes(target, true, dtable, "tmp2", "sample2");
  for (int h = 0; h <= 2; h += 2)
    text += FormatString(
        "movapd xmm0,sample1[%d];movapd xmm1,xmm0;subpd xmm1,sample2[%d];mulpd xmm1,weight[%d];addpd xmm0,xmm1;"
        "movapd out0[%d],xmm0;",
        h, h, h, h);
  return text;
}

}  // namespace

template <const char* Table, bool Double>
CString CInstStreamOscTable<Table, Double>::CodeText(int target) {
  return Double ? DoubleText(target, Table) : FloatText(target, Table);
}

template <const char* Table, bool Double>
const char* CInstStreamOscTable<Table, Double>::Key() {
  // Each of the six texts has a key of its own. A table that is neither sine nor sawtooth falls
  // through to the triangle names.
  if (IsSine(Table)) return Double ? "CInstStreamOscSineDouble" : "CInstStreamOscSine";
  if (std::strcmp(Table, wb::osc::kSaw) == 0) return Double ? "CInstStreamOscSawDouble" : "CInstStreamOscSaw";
  return Double ? "CInstStreamOscTriangleDouble" : "CInstStreamOscTriangle";
}

template <const char* Table, bool Double>
CInstStreamOscTable<Table, Double>::CInstStreamOscTable(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamKind(typeId, parent, position) {
  UseKindCode(Key(), &CodeText);
}

// The template members are defined in this source file, so other sources can link only to the
// forms instantiated here; a new combination needs its own line.
template class CInstStreamOscTable<wb::osc::kSine, false>;
template class CInstStreamOscTable<wb::osc::kSine, true>;
template class CInstStreamOscTable<wb::osc::kSaw, false>;
template class CInstStreamOscTable<wb::osc::kSaw, true>;
template class CInstStreamOscTable<wb::osc::kTriangle, false>;
template class CInstStreamOscTable<wb::osc::kTriangle, true>;

// ---------------------------------------------------------------------------------------------

CString CInstStreamRamp::CodeText(int) {
  // The phase is output before it is advanced, so a rising edge gives 0 on that very sample.
  // Frequency 0.5 steps by 0.25: 0, 0.25, 0.5, 0.75, then 1 becomes 0 again.
  return "streamboolin in1;float cnt=0;float prev=0;float one=1;float half=0.5;"
         "movaps xmm0,in1;movaps xmm1,prev;movaps prev,xmm0;andnps xmm1,xmm0;"  // rising edge
         "movaps xmm2,cnt;andnps xmm1,xmm2;movaps out0,xmm1;"                    // c
         "movaps xmm2,in0;mulps xmm2,half;addps xmm2,xmm1;"                      // n
         "movaps xmm3,xmm2;cmpnltps xmm3,one;andps xmm3,one;subps xmm2,xmm3;movaps cnt,xmm2;";
}
