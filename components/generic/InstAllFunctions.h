// The one-operand maths members: each maps a float, both coordinates of a point, or every element
// of a list, in single precision (output of the input's type):
//   on CInstAllMaths2: CInstAllSin, CInstAllCos, CInstAllAsin, CInstAllAcos, CInstAllAtan,
//     CInstAllTan, CInstAllSinh, CInstAllCosh, CInstAllTanh (radians; asin and acos give 0
//     outside -1..1), CInstAllLn, CInstAllLog10, CInstAllLog2 (0 for x <= 0), CInstAllInverse (-x,
//     also on ints), CInstAllReciprocal (1/x; the largest float for 0), CInstAllPitchToHz
//     (semitones, 69 = 440 Hz, to Hz), CInstAllHzToPitch, and the members that use the engine's
//     sample rate (44100 without one), which re-trigger their output when it changes:
//     CInstAllFreqToHz, CInstAllHzToFreq, CInstAllFreqToPitch, CInstAllPitchToFreq (a normalised
//     frequency is 1 at half the rate);
//   on CInstAllBase: CInstAllAbs (floats and points with the sign bit cleared, ints by their
//     absolute value, the most negative one unchanged, and their lists);
//   on CInstAllFloatMap: CInstAllFromDecibel (10^(x/20) of a float or of a float list) and
//     CInstAllToDecibel (InstAllTan.h).
// Older ids preset and pin the input's type; most older records carry no types before file
// version 170.
#pragma once

#include "components/generic/InstAllMaths2.h"
#include "engine/Listener.h"

// A one-operand member of the standard rows (a float, a point or their lists) whose record holds
// its types from a file version on (0: every version).
class CInstAllTypedFunction : public CInstAllMaths2 {
 public:
  CInstAllTypedFunction(int kindTypeId, int typeId, CInstCustom* parent, Gdiplus::PointF position, int typesVersion)
      : CInstAllMaths2(kindTypeId, typeId, parent, position), m_typesVersion(typesVersion) {}
  const wb::SignatureTable& GetSignatureTable() const override;
  void LoadData(CArchive& ar, int fileVersion) override;

 private:
  int m_typesVersion;
};

// A one-operand member: its kind, its function and the first file version whose record holds its
// types.
class CInstAllFunction : public CInstAllTypedFunction {
 public:
  using Function = float (*)(float);
  CInstAllFunction(int kindTypeId, int typeId, CInstCustom* parent, Gdiplus::PointF position, Function f,
                   int typesVersion);
  float ComputeFloat(float x) override { return m_function(x); }

 private:
  Function m_function;
};

// The members on their base, declared alike (made in InstAllFunctions.cpp).
#define WB_ALL_FUNCTION(Name, Base) \
  class CInstAll##Name : public Base { \
   public: \
    CInstAll##Name(int typeId, CInstCustom* parent, Gdiplus::PointF position); \
  };
WB_ALL_FUNCTION(Sin, CInstAllFunction)
WB_ALL_FUNCTION(Cos, CInstAllFunction)
WB_ALL_FUNCTION(Asin, CInstAllFunction)
WB_ALL_FUNCTION(Acos, CInstAllFunction)
WB_ALL_FUNCTION(Atan, CInstAllFunction)
WB_ALL_FUNCTION(Tan, CInstAllFunction)
WB_ALL_FUNCTION(Tanh, CInstAllFunction)
WB_ALL_FUNCTION(Sinh, CInstAllFunction)
WB_ALL_FUNCTION(Cosh, CInstAllFunction)
WB_ALL_FUNCTION(Ln, CInstAllFunction)
WB_ALL_FUNCTION(Log10, CInstAllFunction)
WB_ALL_FUNCTION(Log2, CInstAllFunction)
WB_ALL_FUNCTION(Reciprocal, CInstAllFunction)
WB_ALL_FUNCTION(PitchToHz, CInstAllFunction)
WB_ALL_FUNCTION(HzToPitch, CInstAllFunction)

class CInstAllInverse : public CInstAllFunction {
 public:
  CInstAllInverse(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  int ComputeInt(int x) override { return static_cast<int>(0u - static_cast<unsigned>(x)); }
};

// The members that read the engine's sample rate at every computation.
class CInstAllRateFunction : public CInstAllTypedFunction, public ISampleRateListener {
 public:
  using Function = float (*)(float x, float rate);
  CInstAllRateFunction(int kindTypeId, int typeId, CInstCustom* parent, Gdiplus::PointF position, Function f,
                       int typesVersion);
  ~CInstAllRateFunction() override;
  void PrepareCompute() override;
  float ComputeFloat(float x) override { return m_function(x, m_rate); }
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void OnSampleRate() override;

 private:
  Function m_function;
  float m_rate = 0.0f;
};

WB_ALL_FUNCTION(FreqToHz, CInstAllRateFunction)
WB_ALL_FUNCTION(HzToFreq, CInstAllRateFunction)
WB_ALL_FUNCTION(FreqToPitch, CInstAllRateFunction)
WB_ALL_FUNCTION(PitchToFreq, CInstAllRateFunction)
#undef WB_ALL_FUNCTION

class CInstAllAbs : public CInstAllBase {
 public:
  CInstAllAbs(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  bool CanRetypeInput(int i) override { return i == 0; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  Gdiplus::PointF R2L_GetPoint(DWORD triggerId, WORD outIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  wb::IntArray* R2L_GetIntArray(DWORD triggerId, WORD outIndex) override;
  wb::PointArray* R2L_GetPointArray(DWORD triggerId, WORD outIndex) override;

 private:
  wb::MathsResult m_result;
};

// A float map on a float or on every element of a float list (each list once per trigger id),
// with the first file version whose records hold its types (0: every version).
class CInstAllFloatMap : public CInstAllBase {
 public:
  using Function = float (*)(float);
  CInstAllFloatMap(int kindTypeId, int typeId, CInstCustom* parent, Gdiplus::PointF position, Function f,
                   int typesVersion);
  const wb::SignatureTable& GetSignatureTable() const override;
  bool CanRetypeInput(int) override { return true; }
  bool CanRetypeOutput(int) override { return true; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;

 private:
  Function m_function;
  int m_typesVersion;
  DWORD m_resultId = 0xFFFFFFFFu;
  wb::FloatArray m_result;
};

class CInstAllFromDecibel : public CInstAllFloatMap {
 public:
  CInstAllFromDecibel(int typeId, CInstCustom* parent, Gdiplus::PointF position);
};
