// CInstSeqMidi (TypeIds::SeqMidi): the MIDI track component. In the editing environment (run
// mode 0) it passes the MIDI of input 0 on to output 0 and records it into its track while the
// track is armed; in every other run mode live MIDI does not pass. The MIDI clips its track plays
// leave output 0 as timed events due at the start of the block they play in. It keeps which
// notes it has sent on which channel, so that a note struck again is ended first and a stop or a
// jump ends every held note. The track lives in the component's saved data.
#pragma once

#include <atomic>
#include <cstdint>

#include "components/media/sequencer/InstSeqTrackComponent.h"

class CInstSeqMidi : public wb::CInstSeqTrackComponent<CInst> {
 public:
  CInstSeqMidi(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstSeqMidi() override;

  // --- CInst ---
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) override;

  // --- ISeqIO ---
  void AllNotesOff() override;
  void PlayEvents(const SeqBlockInfo& info, const std::vector<const CMidiMessage*>& list) override;
  float GetDisplayValue() override;

  // Queues the message on output 0 at the engine's current event time and keeps the held notes.
  void SendSequencedMidi(const CMidiMessage& message);
  bool IsHeld(int note, int channel) const { return (m_held[note & 127] >> (channel & 15)) & 1; }

 private:
  uint16_t m_held[128] = {};
  std::atomic<DWORD> m_lastActivity{0};
};
