// The smoothers, which turn stepwise values into ramps.
//
// CInstStreamDezip (TypeIds::StreamDezip; older id 534 loads as it) and CInstStreamGlide
//   (TypeIds::StreamGlide): every 128 samples (counter AND 127 = 0) a change of the stream
//   target starts a straight ramp from the output to it over the smoothing time (Dezip: input 1
//   in milliseconds, 0 meaning 40, kept in the host block p_time in samples; Glide: input 1 in
//   samples as a stream); the step is recomputed every 128 samples from the distance left, and the
//   last period lands on the target. The first value after initialisation, a zero time and (Dezip)
//   a reset trigger on input 2 are taken at once. Ramp state is per process.
// CInstStreamFloatDezip (TypeIds::StreamFloatDezip): follows a Float target (host block p_target)
//   at most 1000 / (rate x ms) per sample (input 1 in milliseconds, 0 meaning 40), starting at the
//   target after each rebuild; a reset trigger on input 2 makes the output the target at once.
#pragma once

#include "components/stream/InstStreamRateKind.h"

class CInstStreamGlide : public CInstStreamKind {
 public:
  CInstStreamGlide(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  static CString CodeText(int target) { return RampText(false, target); }
  // The text Glide and Dezip share; Dezip adds its host time and reset.
  static CString RampText(bool dezip, int target);
};

class CInstStreamDezip : public CInstStreamRateKind {
 public:
  CInstStreamDezip(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  static CString CodeText(int target) { return CInstStreamGlide::RampText(true, target); }

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

  // Inspection: the smoothing time in samples.
  float GetTimeSamples() const { return m_time.Get(0); }

 private:
  void FollowRate() override { UpdateTime(NewTriggerId()); }
  void UpdateTime(DWORD triggerId);
  HostLanes<float> m_time;
  HostLanes<float> m_reset;
};

class CInstStreamFloatDezip : public CInstStreamRateKind {
 public:
  CInstStreamFloatDezip(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  static CString CodeText(int target);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

  float GetPositiveStep() const { return m_posStep.Get(0); }

 private:
  void FollowRate() override { UpdateSteps(NewTriggerId()); }
  void Refresh() override;
  void UpdateSteps(DWORD triggerId);
  void UpdateTarget(DWORD triggerId);
  HostLanes<float> m_target;
  HostLanes<float> m_posStep;
  HostLanes<float> m_negStep;
  HostLanes<int> m_reset;
};
