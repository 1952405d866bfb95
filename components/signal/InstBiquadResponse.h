// The biquad response kinds: the frequency response of H(z) = (b0 + b1 z^-1 + b2 z^-2) /
// (a0 + a1 z^-1 + a2 z^-2) (inputs 0..5) at n points (input 8) from f0 (input 6) towards f1
// (input 7, one step short of it) at the sample rate of input 9, spaced linearly or
// logarithmically, as a float array on output 0; computed when pulled, once per trigger wave.
//   CInstBiquadFreq (TypeIds::BiquadFreq)    |H|^2, or 10 log10 |H|^2 in dB with input 10;
//                                            input 11 spaces the points logarithmically
//   CInstBiquadPhase (TypeIds::BiquadPhase)  the phase of H in radians, atan2(Im H, Re H) in
//                                            (-pi, pi]; input 10 spaces the points logarithmically
// A trigger on any input goes straight on from output 0. More points than the largest array
// length (model/values/ArrayLength.h) keep the last response. Nothing is saved.
#pragma once

#include "model/Inst.h"
#include "model/values/InstTypes.h"

class CInstBiquadResponse : public CInst {
 public:
  using CInst::CInst;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;

 protected:
  struct Coefficients {
    double b0, b1, b2, a0, a1, a2;
  };
  // The point's value at the angular frequency w (radians per sample); option is input 10.
  virtual float Point(const Coefficients& c, double w, bool option) = 0;
  // The input that asks for logarithmic spacing.
  virtual int LogInput() const = 0;

 private:
  DWORD m_lastTriggerId = 0xFFFFFFFFu;
  wb::FloatArray m_result;
};

class CInstBiquadFreq : public CInstBiquadResponse {
 public:
  using CInstBiquadResponse::CInstBiquadResponse;

 protected:
  float Point(const Coefficients& c, double w, bool decibels) override;
  int LogInput() const override { return 11; }
};

class CInstBiquadPhase : public CInstBiquadResponse {
 public:
  using CInstBiquadResponse::CInstBiquadResponse;

 protected:
  float Point(const Coefficients& c, double w, bool) override;
  int LogInput() const override { return 10; }
};
