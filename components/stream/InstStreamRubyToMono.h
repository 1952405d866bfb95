// CInstStreamRubyToMono (TypeIds::StreamRubyToMono, and the frame clock of the next id): plays back
// on a Mono output the frames or arrays of numbers that a Ruby script sends to its Value input,
// one sample per tick from a ring of 8192 samples, each block of data ending one frame size
// ahead of the reader. The kind without an input is a frame clock: at the start of every audio
// block it sends the number of samples in the block from its Value output.
//
// The samples arrive as a native copy that the Ruby thread made when the script sent them; the
// audio thread never reads a Ruby value.
#pragma once

#include "components/stream/InstStreamBase.h"
#include "engine/StreamEndPoint.h"

class CInstStreamRubyToMono : public CInstStreamBase, public IBufferedInput {
 public:
  static constexpr int kRingLength = 8192;

  CInstStreamRubyToMono(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstStreamRubyToMono() override;

  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void T_Event(CTimedEventBase* event, WORD inIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;

  // --- IBufferedInput (audio thread) ---
  void OnBlockStart(int count) override;

  // Writes samples into the ring so that they end one frame size ahead of the reader.
  void Receive(const std::vector<float>& samples);
  static CString CodeText(int target);

  // Inspection.
  int GetFrameSize() const { return m_frameSize; }
  int GetReadCounter() const { return m_readCounter; }
  void SetReadCounter(int counter) { m_readCounter = counter; }
  float GetRingSample(int i) const { return m_ring[i & (kRingLength - 1)]; }

 private:
  int m_frameSize = 256;
  int m_writePosition = 0;
  float m_ring[2 * kRingLength] = {};
  int m_readCounter = 0;
};
