// The float-array spectral kinds.
#include "components/signal/InstFloatArraySpectral.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "components/generic/Fft.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"

namespace wb {

// Turns a pair of float arrays into another pair, and holds the archive helpers for saved arrays.
// CInstFloatArrayPairResult pulls both arrays on a trigger at input 2, hands copies to the derived
// Compute and, if that returns true, triggers outputs 0 and 1 in that order. Compute is either a
// Fourier transform or an element-by-element polar conversion; it fills m_first and m_second,
// which pulls return as they are.
void ReadSavedFloatArray(CArchive& ar, FloatArray& values) {
  int count = 0;
  ar >> count;
  if (count < 0) throw CArchiveException(CArchiveException::badIndex);
  const std::vector<BYTE> bytes = ar.ReadBytes(static_cast<ULONGLONG>(count) * sizeof(float));
  values.resize(static_cast<size_t>(count));
  if (count > 0) std::memcpy(values.data(), bytes.data(), bytes.size());
}

// Must mirror the reader: an int count, then the raw floats; an empty array is the count alone.
void WriteSavedFloatArray(CArchive& ar, const FloatArray& values) {
  ar << static_cast<int>(values.size());
  if (!values.empty()) ar.Write(values.data(), static_cast<UINT>(values.size() * sizeof(float)));
}

}  // namespace wb

namespace {

// The empty array is static because the returned reference must outlive the call.
const wb::FloatArray& OrEmpty(const wb::FloatArray* values) {
  static const wb::FloatArray kEmpty;
  return values ? *values : kEmpty;
}

}  // namespace

void CInstFloatArrayPairResult::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 2) return;
  CConnectorIn* in0 = GetInput(0);
  CConnectorIn* in1 = GetInput(1);
  // Copies: the answers belong to the components that gave them.
  const wb::FloatArray first = OrEmpty(in0 ? in0->GetFloatArray(triggerId) : nullptr);
  const wb::FloatArray second = OrEmpty(in1 ? in1->GetFloatArray(triggerId) : nullptr);
  // On false the previous results stay and nothing is sent.
  if (!Compute(first, second)) return;
  for (int i = 0; i < 2; ++i)
    if (CConnectorOut* output = GetOutput(i)) output->SendTrigger(triggerId);
}

wb::FloatArray* CInstFloatArrayPairResult::R2L_GetFloatArray(DWORD, WORD outIndex) {
  return outIndex == 1 ? &m_second : &m_first;
}

void CInstFloatArrayPairResult::LoadData(CArchive& ar, int) {
  m_first.clear();
  m_second.clear();
  // The arrays are told apart only by their order, which must match SaveData.
  wb::ReadSavedFloatArray(ar, m_first);
  wb::ReadSavedFloatArray(ar, m_second);
}

void CInstFloatArrayPairResult::SaveData(CArchive& ar) {
  wb::WriteSavedFloatArray(ar, m_first);
  wb::WriteSavedFloatArray(ar, m_second);
}

bool CInstFloatArrayFFT::Compute(const wb::FloatArray& re, const wb::FloatArray& im) {
  // The longer array sets the length, then it is cut to a power of two: sizes 6 and 3 give h = 4,
  // so the first loses two elements and the second gains one zero.
  const size_t e = std::min(std::max(re.size(), im.size()), kMaxLength);
  const size_t h = wb::FloorPowerOfTwo(static_cast<uint32_t>(e));
  if (h == 0) return false;
  std::vector<double> r(h, 0.0), i(h, 0.0);
  std::copy_n(re.begin(), std::min(h, re.size()), r.begin());
  std::copy_n(im.begin(), std::min(h, im.size()), i.begin());
  wb::FFT(Direction(), static_cast<int32_t>(h), r.data(), i.data());
  m_first.assign(r.begin(), r.end());
  m_second.assign(i.begin(), i.end());
  return true;
}

// For example 3 and 4 give magnitude 5 and phase about 0.927; a negative re with im = +0 gives
// phase pi.
void wb::ToMagnitudePhase(float re, float im, float& magnitude, float& phase) {
  magnitude = std::sqrt(re * re + im * im);
  phase = std::atan2(im, re);
}

void wb::FromMagnitudePhase(float magnitude, float phase, float& re, float& im) {
  re = std::cos(phase) * magnitude;
  im = std::sin(phase) * magnitude;
}

// The shorter array is padded with zeros. Two empty arrays give empty results and still return
// true, so the outputs trigger.
template <wb::PolarConversion Convert>
bool CInstFloatArrayPolar<Convert>::Compute(const wb::FloatArray& first, const wb::FloatArray& second) {
  const size_t n = std::max(first.size(), second.size());
  m_first.assign(n, 0.0f);
  m_second.assign(n, 0.0f);
  for (size_t k = 0; k < n; ++k)
    Convert(k < first.size() ? first[k] : 0.0f, k < second.size() ? second[k] : 0.0f, m_first[k], m_second[k]);
  return true;
}

// The template body is in this source file, so each conversion used elsewhere needs its own
// instantiation here to link.
template class CInstFloatArrayPolar<&wb::ToMagnitudePhase>;
template class CInstFloatArrayPolar<&wb::FromMagnitudePhase>;
