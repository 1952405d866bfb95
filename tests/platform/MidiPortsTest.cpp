// MIDI bytes to and from ALSA sequencer events (the sequencer's own event layout is the oracle:
// the fields a sender fills with the snd_seq_ev_set_* helpers), and the sequencer back end on a
// machine that may have no sequencer at all.
#include <gtest/gtest.h>

#include <vector>

#include "platform/MidiAlsaEvents.h"
#include "platform/MidiPorts.h"

namespace {

using MidiPortsBytes = std::vector<BYTE>;

// EXPECT rather than ASSERT, which cannot stand in a function that returns a value; the caller's
// comparison still runs after a refusal.
MidiPortsBytes FromEvent(const snd_seq_event_t& event) {
  MidiPortsBytes bytes;
  EXPECT_TRUE(wb::AlsaEventToMidiBytes(event, bytes));
  return bytes;
}

snd_seq_event_t Event(void (*fill)(snd_seq_event_t*)) {
  snd_seq_event_t e;
  // The helpers fill in just the fields of their own event, so the rest must be zeroed first.
  snd_seq_ev_clear(&e);
  fill(&e);
  return e;
}

TEST(MidiAlsaEvents, ReceivedEventsBecomeMessagesInRange) {
  struct Case {
    const char* name;
    snd_seq_event_t event;
    MidiPortsBytes bytes;
  };
  // The channel goes into the low four bits of the status: 0x90 with channel 12 gives 0x9C. Pitch
  // bend is signed around 0 in the sequencer and unsigned around 8192 in MIDI, low seven bits
  // first: 0 becomes 8192, sent as 0x00 0x40, and 9000 is held to 8191, which becomes 16383, sent
  // as 0x7F 0x7F.
  const Case cases[] = {
      {"note on", Event([](snd_seq_event_t* e) { snd_seq_ev_set_noteon(e, 12, 64, 100); }), {0x9C, 64, 100}},
      {"note on with velocity 0 is a note off",
       Event([](snd_seq_event_t* e) { snd_seq_ev_set_noteon(e, 3, 60, 0); }), {0x83, 60, 0}},
      {"velocity clamped", Event([](snd_seq_event_t* e) { snd_seq_ev_set_noteon(e, 0, 200, 255); }), {0x90, 127, 127}},
      {"note off", Event([](snd_seq_event_t* e) { snd_seq_ev_set_noteoff(e, 15, 1, 2); }), {0x8F, 1, 2}},
      {"key pressure", Event([](snd_seq_event_t* e) { snd_seq_ev_set_keypress(e, 1, 70, 33); }), {0xA1, 70, 33}},
      {"controller", Event([](snd_seq_event_t* e) { snd_seq_ev_set_controller(e, 0, 120, 0); }), {0xB0, 120, 0}},
      {"controller value clamped", Event([](snd_seq_event_t* e) { snd_seq_ev_set_controller(e, 2, 7, 1000); }), {0xB2, 7, 127}},
      {"program change", Event([](snd_seq_event_t* e) { snd_seq_ev_set_pgmchange(e, 3, 5); }), {0xC3, 5}},
      {"channel pressure", Event([](snd_seq_event_t* e) { snd_seq_ev_set_chanpress(e, 1, 90); }), {0xD1, 90}},
      {"pitch bend centre", Event([](snd_seq_event_t* e) { snd_seq_ev_set_pitchbend(e, 0, 0); }), {0xE0, 0x00, 0x40}},
      {"pitch bend lowest", Event([](snd_seq_event_t* e) { snd_seq_ev_set_pitchbend(e, 7, -8192); }), {0xE7, 0, 0}},
      {"pitch bend clamped", Event([](snd_seq_event_t* e) { snd_seq_ev_set_pitchbend(e, 15, 9000); }), {0xEF, 0x7F, 0x7F}},
      {"clock", Event([](snd_seq_event_t* e) { e->type = SND_SEQ_EVENT_CLOCK; }), {0xF8}},
      {"song position", Event([](snd_seq_event_t* e) {
         e->type = SND_SEQ_EVENT_SONGPOS;
         // 1000 is 7 * 128 + 104, so the low seven bits are 0x68 and the high seven 0x07.
         e->data.control.value = 1000;
       }), {0xF2, 0x68, 0x07}},
      {"reset", Event([](snd_seq_event_t* e) { e->type = SND_SEQ_EVENT_RESET; }), {0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FromEvent(c.event), c.bytes);
  }
  static BYTE sysEx[] = {0xF0, 0x43, 0x12, 0xF7};
  snd_seq_event_t e;
  snd_seq_ev_clear(&e);
  // The event takes a pointer and a length, not the bytes, so the array has to outlive it.
  snd_seq_ev_set_sysex(&e, 4, sysEx);
  EXPECT_EQ(FromEvent(e), MidiPortsBytes(sysEx, sysEx + 4));
  snd_seq_ev_clear(&e);
  // A notice about a connection between ports has no MIDI form, so the conversion must refuse it.
  e.type = SND_SEQ_EVENT_PORT_SUBSCRIBED;
  MidiPortsBytes bytes;
  EXPECT_FALSE(wb::AlsaEventToMidiBytes(e, bytes));
}

TEST(MidiAlsaEvents, MessagesBecomeEventsAndBack) {
  // These must come back unchanged, so the data bytes stay within 127 and the note on has a
  // velocity above 0; with 0 it would return as a note off.
  const MidiPortsBytes messages[] = {{0x90, 0x3C, 0x64}, {0x8F, 0, 127}, {0xA5, 70, 33}, {0xB9, 7, 127}, {0xC3, 5},
                            {0xD1, 90},         {0xE0, 0, 0x40}, {0xEF, 0x7F, 0x7F}, {0xF1, 0x39}, {0xF2, 0x68, 0x07},
                            {0xF3, 17},         {0xF6},          {0xF8},          {0xFA},        {0xFB},
                            {0xFC},             {0xFE},          {0xFF},          {0xF0, 0x43, 0x12, 0xF7}};
  for (const MidiPortsBytes& m : messages) {
    // A BYTE would print as a character, so the status is shown as a number.
    SCOPED_TRACE(static_cast<int>(m[0]));
    snd_seq_event_t e;
    snd_seq_ev_clear(&e);
    ASSERT_TRUE(wb::MidiBytesToAlsaEvent(m.data(), m.size(), e));
    EXPECT_EQ(FromEvent(e), m);
  }
}

TEST(MidiAlsaEvents, NoteOnWithVelocityZeroLeavesAsNoteOffAndBadBytesStay) {
  const MidiPortsBytes noteOn0 = {0x92, 60, 0};
  snd_seq_event_t e;
  snd_seq_ev_clear(&e);
  ASSERT_TRUE(wb::MidiBytesToAlsaEvent(noteOn0.data(), 3, e));
  EXPECT_EQ(e.type, SND_SEQ_EVENT_NOTEOFF);
  EXPECT_EQ(e.data.note.channel, 2);
  const MidiPortsBytes loud = {0x90, 0xC8, 0xFF};  // data bytes out of range are held to 127
  ASSERT_TRUE(wb::MidiBytesToAlsaEvent(loud.data(), 3, e));
  EXPECT_EQ(e.data.note.note, 127);
  EXPECT_EQ(e.data.note.velocity, 127);
  // In order: no bytes at all, a data byte without a status, two statuses that MIDI leaves
  // undefined, and 0xFF with bytes after it, which is a meta event in a MIDI file but a one-byte
  // reset on the wire.
  const MidiPortsBytes refused[] = {{}, {0x40, 1}, {0xF4}, {0xFD}, {0xFF, 0x2F, 0x00}};
  for (const MidiPortsBytes& m : refused) EXPECT_FALSE(wb::MidiBytesToAlsaEvent(m.data(), m.size(), e));
}

TEST(MidiPorts, TheSequencerBackEndFailsCleanlyWithoutPorts) {
  auto ports = wb::MakeAlsaMidiPorts();
  const auto inputs = ports->GetInputNames();
  // Valid indexes end at size - 1, so the size itself names no input; with an empty list it is 0.
  const int missing = static_cast<int>(inputs.size());
  const int result = ports->OpenInput(missing, nullptr);
  EXPECT_LT(result, 0);
  EXPECT_FALSE(wb::MidiPortErrorText(result).IsEmpty());
  EXPECT_LT(ports->Send(0, nullptr, 0), 0);
  // Nothing was opened in this test, so there is no output 0 to close.
  EXPECT_EQ(ports->CloseOutput(0), wb::kMidiPortNotOpen);
  EXPECT_EQ(wb::MidiPortErrorText(0), "The operation completed successfully.");
}

}  // namespace
