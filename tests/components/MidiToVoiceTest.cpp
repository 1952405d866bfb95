// MIDI to voices: the voice events it sends for notes, zones, the voice limit and stealing, note
// memory, the sustain pedal and all-notes-off, against a Voices sink that records them.
#include <gtest/gtest.h>

#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/media/midi/InstMidiToVoice.h"
#include "engine/GlobalEngineMutex.h"
#include "model/values/MidiMessage.h"
#include "model/values/VoiceEvent.h"
#include "tests/support/MutexProbe.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using namespace wb::voice;

// The fields are copied out during the call, so a record stays valid whatever happens to the event
// afterwards. Comparing zone exactly is sound because the expected zones are small whole numbers.
struct Sent {
  int kind;
  int note;
  float zone;
  int id;
  friend bool operator==(const Sent&, const Sent&) = default;
};

// GoogleTest finds this through the namespace of Sent and prints readable records when an
// expectation fails.
std::ostream& operator<<(std::ostream& os, const Sent& s) {
  return os << "{" << s.kind << "," << s.note << "," << s.zone << "," << s.id << "}";
}

// An engine that takes every start.
struct Engine : wbtest::CProbe {
  explicit Engine(CInstCustom* parent) : wbtest::CProbe(parent, {Voices}, {}) {}
  std::vector<Sent> sent;
  int answer = 1;
  int L2R_Voices(DWORD, CVoiceEvent* e, int kind, WORD) override {
    // The zone index travels in the event's first tag. The return value is answer for every kind
    // of message, and a test sets it to 0 to play an engine that takes no voice.
    sent.push_back({kind, e->note, e->tags[0], e->voiceId});
    return answer;
  }
};

// The schematic is declared first, so it exists before the parts added to it. The engine is linked
// before AfterLoad, and settings are linked later by each test.
struct MidiToVoiceRig {
  wbtest::Schematic s{false};
  CInstMidiToVoice* m2v;
  Engine* engine;
  wbtest::CProbe* settings;  // inputs 1 (Int) and 6..10 (Boolean) as linked
  MidiToVoiceRig() {
    const float at[2] = {0, 0};
    m2v = s.Add(static_cast<CInstMidiToVoice*>(CreateComponent(TypeIds::MidiToVoice, s.root(), at)));
    engine = s.Add(new Engine(s.root()));
    s.Link(m2v, 0, engine, 0);
    m2v->AfterLoad();
  }
  // The low four bits of the status are the channel, so 0x90 and 0x91 are both note-ons, on
  // different channels.
  void Midi(int status, int d1, int d2) {
    CMidiMessage m;
    const BYTE bytes[3] = {static_cast<BYTE>(status), static_cast<BYTE>(d1), static_cast<BYTE>(d2)};
    m.CopyFrom(bytes, 3);
    m2v->L2R_TriggerIdMidi(m2v->NewTriggerId(), m, 0);
  }
  void On(int note, int velocity = 100) { Midi(0x90, note, velocity); }
  void Off(int note) { Midi(0x80, note, 0); }
  // Links a probe answering `value` to an input.
  wbtest::CProbe* Set(int input, int type, int integer, bool boolean = false) {
    // This only makes the link and sends no trigger itself.
    wbtest::CProbe* p = s.Probe({}, {type});
    p->integer = integer;
    p->boolean = boolean;
    s.Link(p, 0, m2v, input);
    return p;
  }
  // Taking empties the record, so each expectation sees just the events since the previous Take.
  std::vector<Sent> Take() { return std::exchange(engine->sent, {}); }
};

TEST(MidiToVoice, EveryNoteMatchesTheDefaultZone) {
  MidiToVoiceRig r;
  ASSERT_EQ(r.m2v->GetZones().size(), 1u);
  for (int note : {0, 64, 127}) {
    for (int velocity : {1, 127}) {
      r.On(note, velocity);
      const auto sent = r.Take();
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].kind, kStart);
      EXPECT_EQ(sent[0].zone, 0.0f);
      EXPECT_NE(sent[0].id, 0);
      r.Off(note);
      EXPECT_EQ(r.Take(), (std::vector<Sent>{{kRelease, note, 0.0f, sent[0].id}}));
      // A release does not end a voice: it stays in the active list until this report, which has
      // to name the id given at the start.
      r.m2v->OnVoiceEnded(static_cast<DWORD>(sent[0].id));  // the engine reports its end
      EXPECT_TRUE(r.m2v->GetActiveVoices().empty());
    }
  }
}

TEST(MidiToVoice, VelocityZeroIsANoteOff) {
  MidiToVoiceRig r;
  r.On(60);
  const int id = r.Take()[0].id;
  // The note began on the first channel and this message comes on the second, yet it releases the
  // same voice: notes are matched by number here.
  r.Midi(0x91, 60, 0);
  EXPECT_EQ(r.Take(), (std::vector<Sent>{{kRelease, 60, 0.0f, id}}));
}

TEST(MidiToVoice, TwoZonesStartTwoVoices) {
  MidiToVoiceRig r;
  // Only the low notes are linked, and their array length sets the number of zones. The missing
  // upper bound becomes 128, above every MIDI note, so both zones match note 60.
  wbtest::CProbe* lows = r.s.Probe({}, {IntArray});
  lows->ints = {0, 0};
  r.s.Link(lows, 0, r.m2v, 2);
  r.m2v->L2R_TriggerId(r.m2v->NewTriggerId(), 2);
  ASSERT_EQ(r.m2v->GetZones().size(), 2u);
  EXPECT_EQ(r.m2v->GetZones()[1].highNote, 128);
  r.On(60);
  const auto sent = r.Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].zone, 0.0f);
  EXPECT_EQ(sent[1].zone, 1.0f);
  EXPECT_NE(sent[0].id, sent[1].id);
}

TEST(MidiToVoice, KeyZonesChooseTheNotes) {
  MidiToVoiceRig r;
  wbtest::CProbe* lows = r.s.Probe({}, {IntArray});
  wbtest::CProbe* highs = r.s.Probe({}, {IntArray});
  // Both bounds are inclusive: 59 falls in 0 to 59 and 60 in 60 to 127, so each note starts
  // exactly one voice.
  lows->ints = {0, 60};
  highs->ints = {59, 127};
  r.s.Link(lows, 0, r.m2v, 2);
  r.s.Link(highs, 0, r.m2v, 3);
  r.m2v->L2R_TriggerId(r.m2v->NewTriggerId(), 3);
  r.On(59);
  r.On(60);
  const auto sent = r.Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].zone, 0.0f);
  EXPECT_EQ(sent[1].zone, 1.0f);
}

TEST(MidiToVoice, TheLimitStealsTheOldestAndNoteMemoryReturnsToIt) {
  for (const bool retrigger : {false, true}) {
    for (const bool restore : {false, true}) {
      MidiToVoiceRig r;
      // With two voices allowed, 60 and 62 use both. Note 64 then takes the voice of 60, releasing
      // 64 gives it back to 60, and releasing 60 ends the chain, all under one id. Input 7 picks
      // restart or continue for the steal and input 8 for the return, and the four runs show that
      // they act independently.
      r.Set(1, Int, 2);
      r.Set(6, Boolean, 0, true);
      r.Set(7, Boolean, 0, retrigger);
      r.Set(8, Boolean, 0, restore);
      r.On(60);
      r.On(62);
      const auto started = r.Take();
      ASSERT_EQ(started.size(), 2u);
      r.On(64);  // re-uses the voice of 60, which is still held
      EXPECT_EQ(r.Take(), (std::vector<Sent>{{retrigger ? kRestart : kContinue, 64, 0.0f, started[0].id}}));
      ASSERT_EQ(r.m2v->GetDisplaced().size(), 1u);
      r.Off(64);  // back to 60
      EXPECT_EQ(r.Take(), (std::vector<Sent>{{restore ? kRestart : kContinue, 60, 0.0f, started[0].id}}));
      r.Off(60);
      EXPECT_EQ(r.Take(), (std::vector<Sent>{{kRelease, 60, 0.0f, started[0].id}}));
    }
  }
}

TEST(MidiToVoice, StealingPrefersAVoiceWhoseKeyIsUp) {
  MidiToVoiceRig r;
  r.Set(1, Int, 2);
  r.On(60);
  r.On(62);
  const auto started = r.Take();
  // Voice 62 is the newer one, but its key is up while 60 is still held, so 64 takes it. No held
  // note loses its voice, hence nothing is displaced.
  r.Off(62);  // released, still active until the engine reports its end
  r.Take();
  r.On(64);
  EXPECT_EQ(r.Take(), (std::vector<Sent>{{kContinue, 64, 0.0f, started[1].id}}));
  EXPECT_TRUE(r.m2v->GetDisplaced().empty());
}

TEST(MidiToVoice, SustainDefersTheNoteOffs) {
  MidiToVoiceRig r;
  // Here 64 is the sustain controller's number, not a note. The note-off below is kept back and
  // sent as a release when the controller falls to 0.
  r.Midi(0xB0, 64, 127);
  r.On(60);
  const int id = r.Take()[0].id;
  r.Off(60);
  EXPECT_TRUE(r.Take().empty());
  r.Midi(0xB0, 64, 0);
  EXPECT_EQ(r.Take(), (std::vector<Sent>{{kRelease, 60, 0.0f, id}}));
  EXPECT_FALSE(r.m2v->IsSustained());
}

TEST(MidiToVoice, ARestruckSustainedNoteReleasesItsFirstInstance) {
  MidiToVoiceRig r;
  r.Set(10, Boolean, 0, true);
  r.Midi(0xB0, 64, 100);
  r.On(60);
  const int first = r.Take()[0].id;
  r.Off(60);
  // The pedal is still down, so this second strike is what sends the deferred release, and it
  // comes before the new start.
  r.On(60);
  const auto sent = r.Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], (Sent{kRelease, 60, 0.0f, first}));
  EXPECT_EQ(sent[1].kind, kStart);
}

// Every deferred note-off of the re-struck note is its own note-off: two deferred offs of 60 (on
// two channels) release the voice twice, the second after the first has run in full; a deferred
// off of another note stays for the pedal.
TEST(MidiToVoice, EachDeferredInstanceOfARestruckNoteIsItsOwnNoteOff) {
  MidiToVoiceRig r;
  r.Set(10, Boolean, 0, true);
  r.Midi(0xB0, 64, 100);
  r.On(60);
  r.On(62);
  const auto started = r.Take();
  ASSERT_EQ(started.size(), 2u);
  r.Midi(0x80, 60, 0);
  r.Midi(0x81, 60, 0);
  r.Off(62);
  EXPECT_TRUE(r.Take().empty());
  r.On(60);
  const auto sent = r.Take();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], (Sent{kRelease, 60, 0.0f, started[0].id}));
  EXPECT_EQ(sent[1], (Sent{kRelease, 60, 0.0f, started[0].id}));
  EXPECT_EQ(sent[2].kind, kStart);
  EXPECT_EQ(sent[2].note, 60);
  // Both deferred offs of 60 were used up by the new strike, so lifting the pedal releases 62
  // alone. The new 60 still has its key down and sounds on.
  r.Midi(0xB0, 64, 0);
  EXPECT_EQ(r.Take(), (std::vector<Sent>{{kRelease, 62, 0.0f, started[1].id}}));
}

TEST(MidiToVoice, AllNotesOffReleasesButTheVoicesStayUntilTheyEnd) {
  MidiToVoiceRig r;
  r.On(60);
  r.On(61);
  const auto started = r.Take();
  // Controller 123 is MIDI's all-notes-off. It clears the held keys and sends the releases in the
  // order the notes started, but both voices remain active until the engine reports each end.
  r.Midi(0xB0, 123, 0);
  EXPECT_EQ(r.Take(), (std::vector<Sent>{{kRelease, 60, 0.0f, started[0].id}, {kRelease, 61, 0.0f, started[1].id}}));
  EXPECT_EQ(r.m2v->GetActiveVoices().size(), 2u);
  EXPECT_FALSE(r.m2v->IsHeld(60));
  r.m2v->OnVoiceEnded(static_cast<DWORD>(started[0].id));
  ASSERT_EQ(r.m2v->GetActiveVoices().size(), 1u);
  wb::VoiceIdList ids;
  r.m2v->R2L_VoiceGetIds(1, &ids, 0);
  EXPECT_EQ(ids, (wb::VoiceIdList{started[1].id}));
}

TEST(MidiToVoice, ANoteNoEngineTakesLeavesNoVoice) {
  MidiToVoiceRig r;
  // An answer of 0 means the start was refused. The event was still sent and the key still counts
  // as held, but no voice is kept for it.
  r.engine->answer = 0;
  r.On(60);
  EXPECT_EQ(r.Take().size(), 1u);
  EXPECT_TRUE(r.m2v->GetActiveVoices().empty());
  EXPECT_TRUE(r.m2v->IsHeld(60));
}

TEST(MidiToVoice, TheZoneTableIsRebuiltUnderTheEngineMutex) {
  MidiToVoiceRig r;
  wbtest::CProbe* lows = r.s.Probe({}, {IntArray});
  lows->ints = {0, 0, 0};
  r.s.Link(lows, 0, r.m2v, 2);
  // False means the trigger could not finish while the mutex was held elsewhere. The three zones
  // checked next show that the rebuild did go through afterwards.
  EXPECT_FALSE(
      wb::test::FinishesWhileHeld(GlobalEngineMutex(), [&] { r.m2v->L2R_TriggerId(r.m2v->NewTriggerId(), 2); }));
  EXPECT_EQ(r.m2v->GetZones().size(), 3u);
}

}  // namespace
