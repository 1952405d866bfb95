// Counters, the impulse and pitch to frequency.
//
// CInstStreamCounter (TypeIds::StreamCounter), CInstStreamCounterDouble: output the host block
//   p_counter, then add 1 to it in every lane, every sample of every process that runs the code;
//   a trigger on input 0 resets it to 0. The trigger only raises the p_reset request, which the
//   code takes (zeroing the counter) before its next read, so a reset is never lost to the code's
//   own write in the same sample. The float counter stops rising at 16777216.
// CInstStreamImpulse (TypeIds::StreamImpulse): 1.0 on the first sample after each process
//   initialisation, 0.0 afterwards.
// CInstStreamPitchToFreq (TypeIds::StreamPitchToFreq), CInstStreamPitchToFreqDouble: a pitch in
//   semitones (69 is 440 Hz) to the oscillators' frequency unit (1.0 is half the sample rate):
//   2^((pitch - 69) / 12) x 880 / rate, the float form from a split into octave and polynomial,
//   the double form from the exponential series around pitch 57 times 440 / rate. Each component
//   keeps its own base block, written from its engine's rate (44100 without an engine) at
//   construction, at registration and when the rate changes, so engines at different rates do
//   not disturb each other.
#pragma once

#include "components/stream/InstStreamRateKind.h"

template <bool Double>
class CInstStreamCounterT : public CInstStreamKind {
 public:
  CInstStreamCounterT(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  static CString CodeText(int target);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

  // Inspection: lane 0 of the counter.
  double GetCount() const { return m_counter.Get(0); }

 private:
  HostLanes<std::conditional_t<Double, double, float>> m_counter;
  HostLanes<int> m_reset;
};

using CInstStreamCounter = CInstStreamCounterT<false>;
using CInstStreamCounterDouble = CInstStreamCounterT<true>;

WB_STREAM_FIXED_KIND(CInstStreamImpulse)

template <bool Double>
class CInstStreamPitchToFreqT : public CInstStreamRateKind {
 public:
  CInstStreamPitchToFreqT(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  static CString CodeText(int target);

  // Inspection: the base frequency in lane 0.
  double GetBase() const { return m_base.Get(0); }

 private:
  // The base frequency from the sample rate.
  void FollowRate() override;
  HostLanes<std::conditional_t<Double, double, float>> m_base;
};

using CInstStreamPitchToFreq = CInstStreamPitchToFreqT<false>;
using CInstStreamPitchToFreqDouble = CInstStreamPitchToFreqT<true>;
