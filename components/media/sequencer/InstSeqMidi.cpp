/*
 * Sends live MIDI and the track's clip MIDI to the same output. Live messages go out at once and
 * are offered to the track for recording, while clip messages are queued as timed events. Only the
 * clip path updates the held-note masks, one bit per channel for each note, from which PlayEvents
 * and AllNotesOff build their note-offs. A time stamp of the last activity lights the track's
 * display.
 */
#include "components/media/sequencer/InstSeqMidi.h"

#include "catalogue/TypeIdNames.h"
#include "components/media/sequencer/SeqTrack.h"
#include "engine/EnginePhases.h"
#include "model/Connector.h"
#include "model/TimedEvent.h"
#include "model/values/MidiMessage.h"
#include "platform/RunMode.h"
#include "platform/Time.h"

namespace {
constexpr DWORD kActivityMs = 250;

// The status kind: the status byte from 0xF0 up, else its upper four bits.
int StatusKind(const CMidiMessage& m) {
  // Messages from 0xF0 up carry no channel: 0x93 gives 0x90, but 0xF8 stays 0xF8.
  const int status = m.GetStatus();
  return status >= 0xF0 ? status : status & 0xF0;
}
}  // namespace

CInstSeqMidi::CInstSeqMidi(int /*typeId*/, CInstCustom* parent, Gdiplus::PointF position)
    : CInstSeqTrackComponent(TypeIds::SeqMidi, parent, position) {
  m_track = new CSeqTrackMidi(this);
  AddToSequencer();
}

CInstSeqMidi::~CInstSeqMidi() { RemoveFromSequencer(); }

void CInstSeqMidi::L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) {
  if (inIndex != 0 || RunMode() != 0) return;
  if (auto* track = static_cast<CSeqTrackBase*>(GetTrack())) {
    track->RecordMidi(message);
    // Live input lights the display just while the track records.
    if (track->IsRecording()) m_lastActivity.store(timeGetTime(), std::memory_order_relaxed);
  }
  if (CConnectorOut* out = GetOutput(0)) out->SendMidi(triggerId, message);
}

void CInstSeqMidi::SendSequencedMidi(const CMidiMessage& message) {
  if (m_synth) {
    auto* event = new CTimedEventMIDI(nullptr);
    event->m_message = message;
    event->m_time = PhasesOf(*m_synth).GetEventTime();
    event->m_output = GetOutput(0);
    // The queue takes the event over; without an output nothing else holds it, so it is deleted
    // here.
    if (event->m_output)
      PhasesOf(*m_synth).QueueTimedEvent(event);
    else
      delete event;
    auto* track = static_cast<CSeqTrackBase*>(GetTrack());
    if (track && track->IsAudible()) m_lastActivity.store(timeGetTime(), std::memory_order_relaxed);
  }
  const int kind = StatusKind(message);
  if (kind != 0x90 && kind != 0x80) return;
  const int note = message.GetLength() > 1 ? message.GetByte(1) & 127 : 0;
  const int channel = message.GetStatus() >= 0xF0 ? 0 : message.GetStatus() & 0x0F;
  // Channel 3 gives the bit 8.
  const uint16_t bit = static_cast<uint16_t>(1u << channel);
  // By MIDI convention a note-on with velocity 0 ends the note, so it clears the bit like a
  // note-off.
  if (kind == 0x90 && message.GetLength() == 3 && message.GetByte(2) > 0)
    m_held[note] = static_cast<uint16_t>(m_held[note] | bit);
  else
    m_held[note] = static_cast<uint16_t>(m_held[note] & ~bit);
}

void CInstSeqMidi::PlayEvents(const SeqBlockInfo&, const std::vector<const CMidiMessage*>& list) {
  for (const CMidiMessage* m : list) {
    if (!m) continue;
    if (StatusKind(*m) == 0x90 && m->GetLength() == 3 && m->GetByte(2) > 0) {
      const int channel = m->GetStatus() & 0x0F;
      // The note-off sent here clears the bit, and the note-on below sets it again.
      if (IsHeld(m->GetByte(1), channel))
        SendSequencedMidi(CMidiMessage(static_cast<BYTE>(0x80 | channel), m->GetByte(1), 0));
    }
    SendSequencedMidi(*m);
  }
}

void CInstSeqMidi::AllNotesOff() {
  // Sending clears each bit as it goes, so a second call in a row sends nothing.
  for (int note = 0; note < 128; ++note)
    for (int channel = 0; channel < 16; ++channel)
      if (IsHeld(note, channel))
        SendSequencedMidi(CMidiMessage(static_cast<BYTE>(0x80 | channel), static_cast<BYTE>(note), 0));
}

float CInstSeqMidi::GetDisplayValue() {
  const DWORD now = timeGetTime();
  DWORD last = m_lastActivity.load(std::memory_order_relaxed);
  if (last > now) {  // the tick count wrapped
    last = 0;
    m_lastActivity.store(0, std::memory_order_relaxed);
  }
  // Activity at tick 1000 shows as lit up to tick 1249.
  return now < last + kActivityMs ? 1.0f : 0.0f;
}
