// Streams and float arrays.
//
// CInstStreamFloatArrayRead (TypeIds::StreamFloatArrayRead): reads a copy (2048 floats, p_buffer)
//   of the float array on input 0 at round(input 1) AND 2047 per lane (indices wrap). The copy is
//   taken after load and on every trigger; an empty array leaves it, a shorter one leaves the
//   entries past its end.
// CInstStreamToFloatArray (TypeIds::StreamToFloatArray, 553, 554, 555 with 2, 4 and 8 channels):
//   a stream end point that records lane 0 of each Mono input every sample of the main process
//   into its capture buffer; a trigger on the last input copies the last N samples of every
//   channel (the Int input before it, 1..44100, 1024 at first) into its FloatArray outputs,
//   oldest first, and fires them.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "components/stream/InstStreamKind.h"
#include "components/stream/OwnOutputEndPoint.h"
#include "model/values/InstTypes.h"

class CInstStreamFloatArrayRead : public CInstStreamKind {
 public:
  static constexpr int kEntries = 2048;

  CInstStreamFloatArrayRead(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  static CString CodeText(int target);
  void AfterLoad() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

  float GetEntry(int i) const { return m_buffer[i]; }

 private:
  void Copy(DWORD triggerId);
  alignas(16) float m_buffer[kEntries] = {};
};

class CInstStreamToFloatArray : public wb::CInstOwnEndPoint<CInstStreamKind> {
 public:
  static constexpr int kMaxSamples = 44100;

  CInstStreamToFloatArray(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstStreamToFloatArray() override;
  static CString CodeText(int channels, int target);

  // Several channels: the description names their count.
  CString GetDescription() override;
  void AfterLoad() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_ReLink(DWORD passId, WORD inIndex) override;
  bool L2R_StreamIsActive(DWORD passId, WORD inIndex) override { return true; }
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;


  int GetChannelCount() const { return m_channels; }
  int GetSampleCount() const { return m_samples; }

 private:
  void SetLength(int n);
  void Grab(DWORD triggerId);

  int m_channels;
  std::vector<float> m_capture;   // channel i at [i * N, i * N + N)
  std::vector<float> m_snapshot;
  int m_writeCounter = 0;
  int m_samples = 1024;
  std::vector<wb::FloatArray> m_arrays;
};
