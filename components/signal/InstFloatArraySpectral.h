// The float-array spectral kinds: a signal or spectrum held as two float arrays (input 0 real or
// magnitude, input 1 imaginary or phase) in, two float arrays out; each computes when input 2 is
// triggered, sends output 0 and then output 1 with the incoming id, and saves its two results.
//   CInstFloatArrayFFT (TypeIds::FloatArrayFFT)            forward transform, scaled by 1/n
//   CInstFloatArrayIFFT (TypeIds::FloatArrayIFFT)          inverse transform, unscaled
//   CInstFloatArrayToMagPhase (TypeIds::FloatArrayToMagPhase)      magnitude and phase
//   CInstFloatArrayFromMagPhase (TypeIds::FloatArrayFromMagPhase)  real and imaginary parts
// The transforms take the longer input (at most 1,048,576 elements, the other zero-extended) and
// transform the largest power of two of elements it holds; their results are that long (what lies
// beyond is cut, since it would not be transformed). Two empty inputs change nothing and send no
// trigger. The polar conversions work element by element in single precision.
#pragma once

#include "model/Inst.h"
#include "model/values/InstTypes.h"

class CInstFloatArrayPairResult : public CInst {
 public:
  using CInst::CInst;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  // i32 count and the floats of the first result, then of the second; a negative count or one
  // that runs past the record is refused as damaged (archive exception).
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 protected:
  // Computes the results from the two inputs; false when nothing is to be sent.
  virtual bool Compute(const wb::FloatArray& first, const wb::FloatArray& second) = 0;

  wb::FloatArray m_first;
  wb::FloatArray m_second;
};

class CInstFloatArrayFFT : public CInstFloatArrayPairResult {
 public:
  // Elements a transform takes at most.
  static constexpr size_t kMaxLength = 1048576;
  using CInstFloatArrayPairResult::CInstFloatArrayPairResult;

 protected:
  bool Compute(const wb::FloatArray& re, const wb::FloatArray& im) override;
  virtual short Direction() const { return 1; }
};

class CInstFloatArrayIFFT : public CInstFloatArrayFFT {
 public:
  using CInstFloatArrayFFT::CInstFloatArrayFFT;

 protected:
  short Direction() const override { return -1; }
};

namespace wb {
// One element of each input to one of each result.
using PolarConversion = void (*)(float first, float second, float& firstResult, float& secondResult);
void ToMagnitudePhase(float re, float im, float& magnitude, float& phase);
void FromMagnitudePhase(float magnitude, float phase, float& re, float& im);
}  // namespace wb

// The polar conversions: element by element, the shorter input read as zeros past its end.
template <wb::PolarConversion Convert>
class CInstFloatArrayPolar : public CInstFloatArrayPairResult {
 public:
  using CInstFloatArrayPairResult::CInstFloatArrayPairResult;

 protected:
  bool Compute(const wb::FloatArray& first, const wb::FloatArray& second) override;
};

using CInstFloatArrayToMagPhase = CInstFloatArrayPolar<&wb::ToMagnitudePhase>;
using CInstFloatArrayFromMagPhase = CInstFloatArrayPolar<&wb::FromMagnitudePhase>;
extern template class CInstFloatArrayPolar<&wb::ToMagnitudePhase>;
extern template class CInstFloatArrayPolar<&wb::FromMagnitudePhase>;

namespace wb {
// A saved float array: i32 count, then the floats. A negative count, or one that runs past the
// record, throws the archive exception before anything is allocated.
void ReadSavedFloatArray(CArchive& ar, FloatArray& values);
void WriteSavedFloatArray(CArchive& ar, const FloatArray& values);
}  // namespace wb
