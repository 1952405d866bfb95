// Counters, the impulse and pitch to frequency: texts and host data.
#include "components/stream/InstStreamCounter.h"

#include <cmath>

#include "engine/AudioRoad.h"

using wb::streamtext::Host;

// Builds the assembly text of the counter, the impulse and the pitch converters, and ties it to
// memory the components own. Each constructor here passes its CodeText to UseKindCode and then
// binds host lanes under the names the text declares with __const, so a name must match in both
// places. After that the two sides meet in those lanes: triggers and rate changes write them from
// the host, while the generated code reads them and, for the counter, writes them back.
template <bool Double>
CString CInstStreamCounterT<Double>::CodeText(int target) {
  const Host counter(target, "rax", "p_counter");
  CString text = "__const p_counter;__const p_reset;";
  text += Double ? "streamdoubleout out0;double f_increment=1;" : "float f_increment=1;";
  // A pending reset zeroes the counter first; the request is cleared only after it was seen.
  text += "mov rax,p_reset;cmp [rax],0;jz count;mov [rax],0;xorps xmm0,xmm0;";
  text += counter.Load() + "movaps " + counter.At() + ",xmm0;";
  if (Double) text += "movaps " + counter.At(16) + ",xmm0;";
  // Loaded again after the label, because the jump arrives with rax still holding the address of
  // p_reset.
  text += "count:" + counter.Load();
  if (Double) {
    // An xmm register holds two doubles, so four lanes take two rounds: byte offset 0 goes with
    // out0[0] and byte offset 16 with out0[2].
    for (int h = 0; h <= 16; h += 16)
      text += "movapd xmm0," + counter.At(h) + FormatString(";movapd out0[%d],xmm0;addpd xmm0,f_increment;", h / 8) +
              "movapd " + counter.At(h) + ",xmm0;";
  } else {
    text += "movaps xmm0," + counter.At() + ";movaps out0,xmm0;addps xmm0,f_increment;movaps " + counter.At() + ",xmm0;";
  }
  return text;
}

template <bool Double>
CInstStreamCounterT<Double>::CInstStreamCounterT(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamKind(typeId, parent, position) {
  UseKindCode(Double ? "CInstStreamCounterDouble" : "CInstStreamCounter", &CodeText);
  BindHost("p_counter", m_counter.lanes);
  BindHost("p_reset", m_reset.lanes);
}

template <bool Double>
void CInstStreamCounterT<Double>::L2R_TriggerId(DWORD, WORD inIndex) {
  if (inIndex != 0) return;
  // Without code nothing would take the request, so the counter is zeroed directly.
  if (m_code)
    m_reset.Set(1);
  else
    m_counter.Set(0);
}

template class CInstStreamCounterT<false>;
template class CInstStreamCounterT<true>;

// ---------------------------------------------------------------------------------------------

CString CInstStreamImpulse::CodeText(int) {
  // The output is taken before val is zeroed; the other order would lose the single 1.
  return "float val=1;movaps xmm0,val;movaps out0,xmm0;xorps xmm0,xmm0;movaps val,xmm0;";
}

// ---------------------------------------------------------------------------------------------

namespace {

CString PitchToFreqFloat(int target) {
  const Host base(target, "rax", "p_baseNoteFreqs");
  // With x = (pitch - 69) / 12, rounding x - 0.5 gives a whole n and leaves a rest f of about 0 to
  // 1. The polynomial yields 2^f, and n + 127 shifted into the exponent bits yields 2^n, which
  // holds for n from -126 to 127. Pitch 60: x = -0.75, n = -1, f = 0.25, so 0.5 x 1.189 = 0.595,
  // and times 880 / 44100 that is 0.01187.
  CString text =
      "__const p_baseNoteFreqs;"
      "float a0=1;float a1=0.693147034;float a2=0.2402295;float a3=0.055484164;float a4=0.009678109;"
      "float a5=0.001243999;float a6=0.000217193;float inv12=0.0833333;float F69=69;float F0P5=0.5;int I127=127;"
      "movaps xmm0,in0;subps xmm0,F69;mulps xmm0,inv12;"                             // x
      "movaps xmm1,xmm0;subps xmm1,F0P5;cvtps2dq xmm1,xmm1;cvtdq2ps xmm2,xmm1;subps xmm0,xmm2;"  // n, f
      "paddd xmm1,I127;pslld xmm1,23;"                                               // 2^n
      "movaps xmm3,a6;mulps xmm3,xmm0;addps xmm3,a5;mulps xmm3,xmm0;addps xmm3,a4;mulps xmm3,xmm0;"
      "addps xmm3,a3;mulps xmm3,xmm0;addps xmm3,a2;mulps xmm3,xmm0;addps xmm3,a1;mulps xmm3,xmm0;"
      "addps xmm3,a0;mulps xmm3,xmm1;";
  return text + base.Load() + "mulps xmm3," + base.At() + ";movaps out0,xmm3;";
}

CString PitchToFreqDouble(int target) {
  const Host base(target, "rax", "p_baseNoteFreqs");
  CString text = "__const p_baseNoteFreqs;streamdoublein in0;streamdoubleout out0;double basenote=57.0;double one=1.0;"
                 "double overf02=0.5;";
  text += FormatString("double ln2over12=%.10f;", std::log(2.0) / 12.0);
  double factorial = 2;
  // The text already holds overf02, so the factorial starts at 2 and the first round writes 1/6 as
  // overf03.
  for (int k = 3; k <= 12; ++k) {
    factorial *= k;
    text += FormatString("double overf%02d=%.10f;", k, 1.0 / factorial);
  }
  for (int h = 0; h <= 2; h += 2) {
    text += FormatString(
        "movapd xmm0,in0[%d];subpd xmm0,basenote;mulpd xmm0,ln2over12;"  // y
        "movapd xmm1,one;addpd xmm1,xmm0;movapd xmm2,xmm0;",             // sum, power
        h);
    // xmm2 gains one factor y per round, so round k adds y^k / k!. Pitch 69 gives y = 0.6931 and a
    // sum close to 2.
    for (int k = 2; k <= 12; ++k)
      text += FormatString("mulpd xmm2,xmm0;movapd xmm3,xmm2;mulpd xmm3,overf%02d;addpd xmm1,xmm3;", k);
    text += base.Load() + "mulpd xmm1," + base.At() + FormatString(";movapd out0[%d],xmm1;", h);
  }
  return text;
}

}  // namespace

template <bool Double>
CString CInstStreamPitchToFreqT<Double>::CodeText(int target) {
  return Double ? PitchToFreqDouble(target) : PitchToFreqFloat(target);
}

template <bool Double>
CInstStreamPitchToFreqT<Double>::CInstStreamPitchToFreqT(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamRateKind(typeId, parent, position) {
  UseKindCode(Double ? "CInstStreamPitchToFreqDouble" : "CInstStreamPitchToFreq", &CodeText);
  BindHost("p_baseNoteFreqs", m_base.lanes);
  // The base class constructor cannot reach this override, so the first base value is written
  // here.
  FollowRate();
}

template <bool Double>
void CInstStreamPitchToFreqT<Double>::FollowRate() {
  const double rate = m_synth ? SampleRateOf(*m_synth) : 44100.0;
  // Pitch 57 is 220 Hz and pitch 69 is 440 Hz; dividing by half the rate doubles them to 440 and
  // 880 over the rate.
  m_base.Set(static_cast<std::conditional_t<Double, double, float>>((Double ? 440.0 : 880.0) / rate));
}

template class CInstStreamPitchToFreqT<false>;
template class CInstStreamPitchToFreqT<true>;
