// CInstSeqStream (TypeIds::SeqStream): the audio track component. It passes a four-lane audio
// stream through, captures it while its track records and adds its track's audio clips to it
// while they play. Its compiled code reads the mode (0 bypass, -1 capture, 1 playback) and walks
// a counter through a buffer of 16384 frames of four lanes; the sequencer sets the mode and fills
// the buffer around each block (BeginBlock, MixIntoPlayback) and reads the capture and the level
// after it (GetRecordBuffer, EndBlock). The track lives in the component's saved data.
#pragma once

#include <atomic>

#include "components/media/sequencer/InstSeqTrackComponent.h"
#include "components/stream/InstStreamBase.h"
#include "components/stream/OwnOutputEndPoint.h"

class CInstSeqStream : public wb::CInstSeqTrackComponent<CInstStreamBase>, public wb::COwnOutputEndPoint {
 public:
  static constexpr int kBufferBytes = 1048576;
  static constexpr int kCounterMask = 0xFFFC;  // the counter wraps after 16384 frames

  CInstSeqStream(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstSeqStream() override;

  static CString CodeText();

  // --- CInst ---
  // The track's joining and leaving, with the end point's around it: the end point joins the
  // engine's first and leaves last.
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;

  // --- ISeqIO ---
  void BeginBlock(const SeqBlockInfo& info) override;
  void EndBlock(const SeqBlockInfo& info) override;
  void MixIntoPlayback(const SeqBlockInfo& info, int offset, int frames, int lanes, const float* source) override;
  const float* GetRecordBuffer(int* count) override;
  float GetDisplayValue() override { return m_level.load(std::memory_order_relaxed); }

  // Inspection.
  int GetMode() const { return m_mode; }
  int GetCounter() const { return m_counter; }
  const float* GetBuffer() const { return m_buffer; }

 private:
  int BlockValues() const;

  int m_blockLength = 0;
  // Read and written by the compiled code.
  int m_mode = 0;
  int m_counter = 0;
  float* m_buffer = nullptr;
  std::atomic<float> m_level{0.0f};  // read by the track controls on the UI thread
};
