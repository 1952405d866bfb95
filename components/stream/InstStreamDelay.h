// The delay lines. All read in stage 1 and write in stage 3, so their output for a sample exists
// before any stage 2 code computes their input: a stream may feed itself back through them.
//
// CInstStreamDelay (TypeIds::StreamDelay), CInstStreamDelayDouble: a circular line of 262144
//   frames per component (4 MiB of float frames, 8 MiB of double frames), shared by every process
//   that runs the code, each with its own read position "cnt". Input 1 (Int) sets the length n
//   (held within 1..262143; 40 until the first reading): the output is the input of n + 1 samples
//   earlier. A new length, and every process initialisation, clears the line; both happen under
//   the global engine mutex, under which the code runs.
// CInstStreamDelaySample (TypeIds::StreamDelaySample), CInstStreamDelaySampleDouble: exactly one
//   sample, the state per process.
#pragma once

#include <cstddef>
#include <memory>

#include "components/stream/InstStreamKind.h"

template <bool Double>
class CInstStreamDelayT : public CInstStreamKind {
 public:
  static constexpr int kFrames = 262144;
  static constexpr int kFrameBytes = Double ? 32 : 16;
  static constexpr std::size_t kLineBytes = static_cast<std::size_t>(kFrames) * kFrameBytes;

  CInstStreamDelayT(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  static CString CodeText(int target);

  void AfterLoad() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void R2L_InitSound(DWORD passId, CSoundObject* sound, WORD outIndex) override;
  void R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD outIndex) override;

  // Inspection: the write distance in bytes.
  int GetDelayBytes() const { return m_delayBytes; }

 private:
  struct FreeLine {
    void operator()(BYTE* p) const;
  };
  void UpdateLength(DWORD triggerId);
  void ClearLine();

  std::unique_ptr<BYTE, FreeLine> m_line;
  int m_delayBytes = 40 * kFrameBytes;
};

using CInstStreamDelay = CInstStreamDelayT<false>;
using CInstStreamDelayDouble = CInstStreamDelayT<true>;

WB_STREAM_FIXED_KIND(CInstStreamDelaySample)
WB_STREAM_FIXED_KIND(CInstStreamDelaySampleDouble)
