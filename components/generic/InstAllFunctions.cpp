// The one-operand maths members.
#include "components/generic/InstAllFunctions.h"
#include "components/generic/InstAllTan.h"

#include <cmath>
#include <cstring>

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "engine/AudioRoad.h"
#include "engine/GlobalEngineMutex.h"
#include "model/Connector.h"
#include "platform/RunMode.h"

using namespace ConnectorTypes;

namespace {

// The first file version whose records of the members with older ids hold their types.
constexpr int kAllFunctionsTypesVersion = 170;
// Returned by Reciprocal in place of a division by zero, so that no infinity arises there.
constexpr float kLargestFloat = 3.4028235e38f;
constexpr float kRateWithoutEngine = 44100.0f;

// One table shared by the members that do not override GetSignatureTable. It is built on the first
// call and lives as long as the program, so returning a reference is sound. The 2 counts the
// connectors of a row, one input and one output, which have the same type.
const wb::SignatureTable& StandardRows() {
  static const wb::SignatureTable rows = wb::UniformSignatures({Template, Float, FloatArray, Point, PointArray}, 2);
  return rows;
}

// A domain test written so that a NaN fails it too.
float Asin(float x) { return x >= -1.0f && x <= 1.0f ? std::asin(x) : 0.0f; }
float Acos(float x) { return x >= -1.0f && x <= 1.0f ? std::acos(x) : 0.0f; }
// Zero, negative numbers and NaN all fail the test x > 0 and give 0, so neither minus infinity nor
// NaN comes out. The other logarithms with this test behave alike.
float Ln(float x) { return x > 0.0f ? std::log(x) : 0.0f; }
float Log10(float x) { return x > 0.0f ? std::log10(x) : 0.0f; }
float Log2(float x) { return x > 0.0f ? std::log2(x) : 0.0f; }
// Negative zero also compares equal to 0, so both zeros give the positive largest float.
float Reciprocal(float x) { return x == 0.0f ? kLargestFloat : 1.0f / x; }
float Inverse(float x) { return -x; }
// An octave is 12 semitones and doubles the result: 69 gives 2^0 * 440 = 440, and 81 gives 2^1 *
// 440 = 880.
float PitchToHz(float x) { return std::pow(2.0f, (x - 69.0f) / 12.0f) * 440.0f; }
// The inverse of PitchToHz: 880 gives 12 * log2(2) + 69 = 81.
float HzToPitch(float x) { return x > 0.0f ? 12.0f * std::log2(x / 440.0f) + 69.0f : 0.0f; }
// With a rate of 44100, 0.5 gives 0.5 * 44100 * 0.5 = 11025 Hz.
float FreqToHz(float x, float sr) { return x * sr * 0.5f; }
// The inverse of FreqToHz: at 44100, 11025 Hz gives 22050 / 44100 = 0.5.
float HzToFreq(float x, float sr) { return (x + x) / sr; }
// The offset is 57 and not 69 because x * sr is twice the frequency in Hz, one octave or 12
// semitones too high. 440 Hz at 44100 is x = 0.01995, so x * sr is 880 and the result 12 + 57 =
// 69.
float FreqToPitch(float x, float sr) { return x > 0.0f ? 12.0f * std::log2(x * sr / 440.0f) + 57.0f : 0.0f; }
// Uses the same offset of 57, so the halving of the rate is already included: pitch 69 at 44100
// gives 2 * 440 / 44100 = 0.01995.
float PitchToFreq(float x, float sr) { return std::pow(2.0f, (x - 57.0f) / 12.0f) * 440.0f / sr; }

// Works on the bits, so negative zero becomes positive zero and a NaN stays a NaN. The copies
// through memcpy avoid reading a float through an unsigned pointer, which the language leaves
// undefined.
float SignCleared(float x) {
  unsigned bits;
  std::memcpy(&bits, &x, 4);
  bits &= 0x7FFFFFFFu;
  std::memcpy(&x, &bits, 4);
  return x;
}
// The negation is done unsigned because negating the most negative int overflows as signed
// arithmetic. That one value comes back unchanged, still negative.
int AbsInt(int x) { return x < 0 ? static_cast<int>(0u - static_cast<unsigned>(x)) : x; }
Gdiplus::PointF AbsPoint(Gdiplus::PointF p) { return Gdiplus::PointF(SignCleared(p.X), SignCleared(p.Y)); }

// 20 gives 10, 0 gives 1 and -20 gives 0.1.
float FromDecibel(float x) { return std::pow(10.0f, x / 20.0f); }
float ToDecibel(float x) { return 20.0f * std::log10(x); }

}  // namespace

// --- plain functions ---

CInstAllFunction::CInstAllFunction(int kindTypeId, int typeId, CInstCustom* parent, Gdiplus::PointF position,
                                   Function f, int typesVersion)
    : CInstAllTypedFunction(kindTypeId, typeId, parent, position, typesVersion), m_function(f) {
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllTypedFunction::GetSignatureTable() const { return StandardRows(); }

// Passes on the version from which this member's records hold types, so one loader serves members
// with different record histories. Changing a member's version changes how its existing files are
// read.
void CInstAllTypedFunction::LoadData(CArchive& ar, int fileVersion) {
  wb::LoadTypesSince(*this, ar, fileVersion, m_typesVersion);
}

// Defines the constructor of a class declared by the macro of the same name in the header. A
// member needs both entries, and a type id named All plus its name.
#define WB_ALL_FUNCTION(Name, f, version)                                                  \
  CInstAll##Name::CInstAll##Name(int typeId, CInstCustom* parent, Gdiplus::PointF position) \
      : CInstAllFunction(TypeIds::All##Name, typeId, parent, position, f, version) {}
// The standard functions are wrapped in lambdas because they are overloaded. The float argument
// selects the single precision overload, and a lambda without captures converts to the plain
// function pointer that is stored.
WB_ALL_FUNCTION(Sin, [](float x) { return std::sin(x); }, kAllFunctionsTypesVersion)
WB_ALL_FUNCTION(Cos, [](float x) { return std::cos(x); }, kAllFunctionsTypesVersion)
WB_ALL_FUNCTION(Asin, Asin, kAllFunctionsTypesVersion)
WB_ALL_FUNCTION(Acos, Acos, kAllFunctionsTypesVersion)
WB_ALL_FUNCTION(Atan, [](float x) { return std::atan(x); }, kAllFunctionsTypesVersion)
WB_ALL_FUNCTION(Tan, [](float x) { return std::tan(x); }, kAllFunctionsTypesVersion)
WB_ALL_FUNCTION(Tanh, [](float x) { return std::tanh(x); }, kAllFunctionsTypesVersion)
WB_ALL_FUNCTION(Sinh, [](float x) { return std::sinh(x); }, kAllFunctionsTypesVersion)
WB_ALL_FUNCTION(Cosh, [](float x) { return std::cosh(x); }, kAllFunctionsTypesVersion)
WB_ALL_FUNCTION(Ln, Ln, 0)
WB_ALL_FUNCTION(Log10, Log10, kAllFunctionsTypesVersion)
WB_ALL_FUNCTION(Log2, Log2, 0)
WB_ALL_FUNCTION(Reciprocal, Reciprocal, kAllFunctionsTypesVersion)
WB_ALL_FUNCTION(PitchToHz, PitchToHz, 0)
WB_ALL_FUNCTION(HzToPitch, HzToPitch, 0)
#undef WB_ALL_FUNCTION

CInstAllInverse::CInstAllInverse(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllFunction(TypeIds::AllInverse, typeId, parent, position, Inverse, kAllFunctionsTypesVersion) {
  // Repeated although the base constructor has already made this call. While that constructor ran
  // the object was still a CInstAllFunction, so a virtual call could not reach the table of this
  // class with its Int rows.
  ApplyCreationPresets();
}

// Adds Int and IntArray to the standard rows, which goes together with the ComputeInt override in
// the header.
const wb::SignatureTable& CInstAllInverse::GetSignatureTable() const {
  static const wb::SignatureTable rows =
      wb::UniformSignatures({Template, Float, FloatArray, Int, IntArray, Point, PointArray}, 2);
  return rows;
}

// --- functions of the sample rate ---

CInstAllRateFunction::CInstAllRateFunction(int kindTypeId, int typeId, CInstCustom* parent, Gdiplus::PointF position,
                                           Function f, int typesVersion)
    : CInstAllTypedFunction(kindTypeId, typeId, parent, position, typesVersion),
      ISampleRateListener(m_synth),
      m_function(f) {
  ApplyCreationPresets();
  // m_synth is already set when the listener base receives it, because CInstAllTypedFunction comes
  // first in the list of bases and is constructed first.
  Subscribe();
  if (m_synth && RunMode() == 0) AddToParentRegisterList();
}

// Ends the subscription before the object goes, so no rate change is reported to a destroyed
// member. Unregister may have unsubscribed already, so this can be a second call.
CInstAllRateFunction::~CInstAllRateFunction() { Unsubscribe(); }

// Must run before ComputeFloat, which uses m_rate: the field starts at 0, and HzToFreq and
// PitchToFreq divide by it.
void CInstAllRateFunction::PrepareCompute() { m_rate = m_synth ? SampleRateOf(*m_synth) : kRateWithoutEngine; }

// Subscribes again after an Unregister and fires under a new id, since a receiver that remembers
// the last id may ignore a repeated one.
void CInstAllRateFunction::Register(CInst*) {
  Subscribe();
  TriggerFirstOutput(NewTriggerId());
}

void CInstAllRateFunction::Unregister(CInst*) { Unsubscribe(); }

// Computes nothing itself. The trigger makes receivers pull again, and PrepareCompute then reads
// the new rate.
void CInstAllRateFunction::OnSampleRate() { TriggerFirstOutput(NewTriggerId()); }

// Name also selects the conversion function defined above, so class, type id and function must
// agree in name.
#define WB_ALL_RATE_FUNCTION(Name, version)                                                 \
  CInstAll##Name::CInstAll##Name(int typeId, CInstCustom* parent, Gdiplus::PointF position) \
      : CInstAllRateFunction(TypeIds::All##Name, typeId, parent, position, Name, version) {}
WB_ALL_RATE_FUNCTION(FreqToHz, 0)
WB_ALL_RATE_FUNCTION(HzToFreq, 0)
WB_ALL_RATE_FUNCTION(FreqToPitch, 0)
WB_ALL_RATE_FUNCTION(PitchToFreq, kAllFunctionsTypesVersion)
#undef WB_ALL_RATE_FUNCTION

// --- absolute value ---

CInstAllAbs::CInstAllAbs(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllBase(TypeIds::AllAbs, typeId, parent, position) {
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllAbs::GetSignatureTable() const {
  // Each type here apart from Template has its own getter below; a new row needs one too.
  static const wb::SignatureTable rows =
      wb::UniformSignatures({Template, Float, Int, Point, FloatArray, IntArray, PointArray}, 2);
  return rows;
}

// Only passes the trigger on; the absolute value is computed when the output is pulled with that
// id.
void CInstAllAbs::L2R_TriggerId(DWORD triggerId, WORD) { TriggerFirstOutput(triggerId); }

float CInstAllAbs::R2L_GetFloat(DWORD id, WORD o) { return Serves(o, Float) ? SignCleared(GetInput(0)->GetFloat(id)) : 0.0f; }
int CInstAllAbs::R2L_GetInt(DWORD id, WORD o) { return Serves(o, Int) ? AbsInt(GetInput(0)->GetInt(id)) : 0; }
Gdiplus::PointF CInstAllAbs::R2L_GetPoint(DWORD id, WORD o) {
  return Serves(o, Point) ? AbsPoint(GetInput(0)->GetPoint(id)) : Gdiplus::PointF();
}

namespace {
// Shared body of the three list getters: slot selects the list inside the result, pull reads the
// input and map converts one element.
template <typename List, typename Pull, typename Map>
List* AbsList(wb::MathsResult& result, wb::MathsResult::Kind kind, List& (wb::MathsResult::*slot)(), DWORD id,
              Pull pull, Map map) {
  // Several pulls under one trigger id share one computation.
  if (result.Holds(kind, id)) return &(result.*slot)();
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  // The id is set and the list emptied before the input is read, so a null input list leaves an
  // empty result and not the elements of the previous trigger.
  result.SetTriggerId(id);
  List& out = (result.*slot)();
  out.clear();
  if (const List* in = pull())
    for (const auto& v : *in) out.push_back(map(v));
  return &out;
}
}  // namespace

// Null means that this output does not serve the type; an input without a list gives an empty list
// instead.
wb::FloatArray* CInstAllAbs::R2L_GetFloatArray(DWORD id, WORD o) {
  if (!Serves(o, FloatArray)) return nullptr;
  return AbsList(m_result, wb::MathsResult::kFloats, &wb::MathsResult::Floats, id,
                 [&] { return GetInput(0)->GetFloatArray(id); }, SignCleared);
}
wb::IntArray* CInstAllAbs::R2L_GetIntArray(DWORD id, WORD o) {
  if (!Serves(o, IntArray)) return nullptr;
  return AbsList(m_result, wb::MathsResult::kInts, &wb::MathsResult::Ints, id,
                 [&] { return GetInput(0)->GetIntArray(id); }, AbsInt);
}
wb::PointArray* CInstAllAbs::R2L_GetPointArray(DWORD id, WORD o) {
  if (!Serves(o, PointArray)) return nullptr;
  return AbsList(m_result, wb::MathsResult::kPoints, &wb::MathsResult::Points, id,
                 [&] { return GetInput(0)->GetPointArray(id); }, AbsPoint);
}

// --- decibels ---

CInstAllFloatMap::CInstAllFloatMap(int kindTypeId, int typeId, CInstCustom* parent, Gdiplus::PointF position,
                                   Function f, int typesVersion)
    : CInstAllBase(kindTypeId, typeId, parent, position), m_function(f), m_typesVersion(typesVersion) {
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllFloatMap::GetSignatureTable() const {
  static const wb::SignatureTable rows = wb::UniformSignatures({Template, Float, FloatArray}, 2);
  return rows;
}

void CInstAllFloatMap::L2R_TriggerId(DWORD triggerId, WORD) { TriggerFirstOutput(triggerId); }

float CInstAllFloatMap::R2L_GetFloat(DWORD id, WORD o) {
  if (!Serves(o, Float)) return 0.0f;
  return m_function(GetInput(0)->GetFloat(id));
}

wb::FloatArray* CInstAllFloatMap::R2L_GetFloatArray(DWORD id, WORD o) {
  if (!Serves(o, FloatArray)) return nullptr;
  // The result is kept per trigger id, so the returned pointer shows new contents after a pull
  // with another id.
  if (id == m_resultId) return &m_result;
  // Recorded before the input is pulled: if the pull comes back here under the same id through a
  // loop, it gets the emptied list and does not recurse without end.
  m_resultId = id;
  m_result.clear();
  const wb::FloatArray* pulled = GetInput(0)->GetFloatArray(id);
  if (!pulled) return &m_result;
  // A copy, because in such a loop the pulled list can be m_result itself, which the loop below
  // appends to.
  const wb::FloatArray source = *pulled;
  m_result.reserve(source.size());
  for (float x : source) m_result.push_back(m_function(x));
  return &m_result;
}

void CInstAllFloatMap::LoadData(CArchive& ar, int fileVersion) {
  wb::LoadTypesSince(*this, ar, fileVersion, m_typesVersion);
}

CInstAllFromDecibel::CInstAllFromDecibel(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllFloatMap(TypeIds::AllFromDecibel, typeId, parent, position, FromDecibel, 0) {}

// Unlike CInstAllFromDecibel with its 0, records of this member hold types only from version 170
// on.
CInstAllToDecibel::CInstAllToDecibel(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllFloatMap(TypeIds::AllToDecibel, typeId, parent, position, ToDecibel, kAllFunctionsTypesVersion) {}
