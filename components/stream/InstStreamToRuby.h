// CInstStreamToRuby (TypeIds::StreamToRuby, and the kind with a request input): records its Mono
// input into a ring of 4096 samples and sends a Ruby script a Frame holding the latest samples:
// after every rendered block, or, for the kind with a Value input, when a block size arrives
// there. The script receives the same Frame object every time, refilled on the Ruby thread from
// the samples that travel with the event; the audio thread never touches the Frame.
#pragma once

#include "components/stream/InstStreamBase.h"
#include "components/stream/OwnOutputEndPoint.h"
#include "ruby/RubyValue.h"

class CInstStreamToRuby : public wb::CInstOwnEndPoint<CInstStreamBase> {
 public:
  static constexpr int kRingLength = 4096;

  CInstStreamToRuby(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstStreamToRuby() override;

  CString GetDescription() override;
  void T_Event(CTimedEventBase* event, WORD inIndex) override;
  void L2R_ReLink2(DWORD passId, WORD inIndex) override;
  void L2R_ReLink(DWORD passId, WORD inIndex) override;

  // --- IStreamEndPoint: the passes are the base's (COwnOutputEndPoint) ---
  void OnBlockDone(int count) override;

  // Sends the last n recorded samples (at most 4096; nothing for n <= 0) from output 0.
  void SendFrame(int n);
  static CString CodeText(int target);

  // Inspection.
  int GetWriteCounter() const { return m_writeCounter; }
  void Record(float sample) {
    m_ring[m_writeCounter] = sample;
    m_writeCounter = (m_writeCounter + 1) & (kRingLength - 1);
  }

 private:
  // The slot of the Frame (a root of the collector once the Ruby thread made it).
  RubyValue* m_frame = new RubyValue(8);
  bool m_frameMade = false;
  float* m_ring = nullptr;
  int m_writeCounter = 0;
};
