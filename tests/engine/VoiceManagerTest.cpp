// The voice manager and its voices: lane allocation, the lane operations and what they write into
// the voice block, the end-of-block sweep with and without envelopes, the pool of 16, the block
// table, the debug dump and the note frequency table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/Listener.h"
#include "engine/Synth.h"
#include "engine/VoiceManager.h"
#include "model/VoiceInitContext.h"

namespace {

namespace db = wb::datablock;
// Room for four variables of 16 bytes after the fixed fields. The tests use the first two, and
// kSize itself is the first offset outside the block.
constexpr int kSize = db::kStreamDataOffset + 64;
constexpr int kStage = db::kStreamDataOffset;  // an envelope's stage variable
// The next variable starts 16 bytes on, since a variable holds one 4-byte value for each of the
// four lanes.
constexpr int kFast = db::kStreamDataOffset + 16;

// Lane n of a variable lies 4 * n bytes past its offset, so lane 2 of kFast is at kFast + 8. The
// bytes are copied out because the block is raw memory and not an array of floats.
float Lane(const CVoice* v, int offset, int lane) {
  float f;
  std::memcpy(&f, v->GetBlock() + offset + 4 * lane, 4);
  return f;
}
// Masks need the raw bits: 0xFFFFFFFF read as a float is a NaN, which does not even compare equal
// to itself.
std::uint32_t Bits(const CVoice* v, int offset, int lane) {
  std::uint32_t u;
  std::memcpy(&u, v->GetBlock() + offset + 4 * lane, 4);
  return u;
}
// Writes into the live block, taking the place of the processing code that would move an
// envelope's stage on.
void SetLane(CVoice* v, int offset, int lane, float value) { std::memcpy(v->GetBlock() + offset + 4 * lane, &value, 4); }

// The first and last tags get distinct values, so a test can tell that the whole row of 16 is
// carried over and in the right order.
CVoiceEvent Note(int note, int id, int velocity = 100) {
  CVoiceEvent e;
  e.note = static_cast<BYTE>(note);
  e.velocity = static_cast<BYTE>(velocity);
  e.voiceId = id;
  e.tags[0] = 2.0f;
  e.tags[15] = -1.5f;
  return e;
}

struct Envelope : IVoiceEnvelope {
  CEnvelopeInfo info;
  const CEnvelopeInfo* GetVoiceRecord() const override { return &info; }
};

// Collects the ids of ended voices in the order they are reported. It is subscribed for its whole
// lifetime.
struct Owner : IVoiceOwner {
  explicit Owner(CSynth* s) : IVoiceOwner(s) { Subscribe(); }
  ~Owner() override { Unsubscribe(); }
  std::vector<DWORD> ended;
  void OnVoiceEnded(DWORD id) override { ended.push_back(id); }
};

// The order of the members matters: they are destroyed in reverse, so the manager and its voices
// go first, while the owner that hears of ended voices and the engine are still alive.
struct Manager {
  CSynth synth{false};
  Owner owner{&synth};
  CVoiceInitContext context;
  Envelope envelope;
  CVoiceManager manager{&synth};
  // A template of kSize bytes and `voices` pooled voices; with `decides` >= 0 an envelope whose
  // stage lies at kStage (and fast release at kFast).
  explicit Manager(int voices = 4, int decides = -1) {
    // The rate is fixed at 48000 so the expected note frequencies can be written as numbers.
    synth.SetSampleRate(48000.0f, true);
    context.active = true;
    if (decides >= 0) {
      envelope.info = {kStage, kFast, static_cast<BYTE>(decides)};
      context.AddEnvelope(&envelope);
    }
    // Comes last, because the rate and the envelope must be in place before the template and the
    // pool are built from the context.
    manager.Rebuild(voices, context, kSize);
  }
  // A start as the poly engine makes it: a free lane, else a new voice at lane 0.
  CVoiceManager::LaneRef Start(const CVoiceEvent& e) {
    CVoiceManager::LaneRef ref = manager.FindFreeLane();
    // AllocateVoice may return null, in which case no lane is started and the caller gets a
    // reference without a voice.
    if (!ref.voice) ref = {manager.AllocateVoice(), 0};
    if (ref.voice) ref.voice->StartLane(ref.lane, e);
    return ref;
  }
};

// An octave is 12 notes and doubles the frequency, so 81 and 57 are exactly 880 and 220. Other
// notes are irrational multiples, such as 440 * 2^(-9/12) = 261.63 for note 60, and are compared
// with a tolerance.
TEST(NoteFrequencyTable, EqualTemperamentAround440) {
  const float* hz = GetNoteFrequencyTable();
  EXPECT_EQ(hz[69], 440.0f);
  EXPECT_NEAR(hz[60], 261.63f, 0.005f);
  EXPECT_NEAR(hz[0], 8.176f, 0.0005f);
  EXPECT_NEAR(hz[127], 12543.86f, 0.01f);
  EXPECT_EQ(hz[81], 880.0f);
  EXPECT_EQ(hz[57], 220.0f);
}

// A voice has four lanes, and a free lane is preferred to a new voice. Five starts therefore need
// two voices, which leaves two of the four pooled ones. The block table follows the order of the
// active voices.
TEST(VoiceManager, FiveStartsFillTheLanesOfTheFirstVoiceThenASecond) {
  Manager m;
  EXPECT_EQ(m.manager.GetPool().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const auto ref = m.Start(Note(60 + i, i + 1));
    EXPECT_EQ(ref.lane, i);
    EXPECT_EQ(ref.voice->GetIndex(), 0);
    EXPECT_EQ(m.manager.GetActiveVoices().size(), 1u);
  }
  const auto fifth = m.Start(Note(70, 5));
  EXPECT_EQ(fifth.lane, 0);
  EXPECT_EQ(fifth.voice->GetIndex(), 1);
  ASSERT_EQ(m.manager.GetBlockTable().count, 2);
  EXPECT_EQ(m.manager.GetBlockTable().blocks[0], m.manager.GetActiveVoices()[0]->GetBlock());
  EXPECT_EQ(m.manager.GetBlockTable().blocks[1], fifth.voice->GetBlock());
  EXPECT_EQ(m.manager.GetPool().size(), 2u);
}

TEST(VoiceManager, AStartWritesTheNoteFieldsOfItsLane) {
  Manager m;
  m.Start(Note(60, 1));
  // The checked note is the second start, so it lands in lane 1 and a write that ignored the lane
  // would show up.
  const auto ref = m.Start(Note(69, 0x7FFFFFF1, 127));
  const CVoice* v = ref.voice;
  ASSERT_EQ(ref.lane, 1);
  // The frequency is stored relative to half the sample rate: 440 / 24000 at 48000.
  EXPECT_EQ(Lane(v, db::kNoteFrequencyOffset, 1), 440.0f / 24000.0f);
  EXPECT_EQ(Lane(v, db::kNoteNumberOffset, 1), 69.0f);
  EXPECT_EQ(Lane(v, db::kVelocityOffset, 1), 1.0f);
  // The block holds the id as a float, which has 24 significant bits, so 0x7FFFFFF1 is rounded to
  // 2147483648. The expected value goes through the same conversion; the exact id stays in the
  // lane's event.
  EXPECT_EQ(Lane(v, db::kVoiceIdOffset, 1), static_cast<float>(0x7FFFFFF1u));
  EXPECT_EQ(Lane(v, db::kChannelIdOffset, 1), 1.0f);
  EXPECT_EQ(Lane(v, db::kTagsOffset, 1), 2.0f);
  EXPECT_EQ(Lane(v, db::kTagsOffset + 16 * 15, 1), -1.5f);
  EXPECT_EQ(Bits(v, db::kGateOffset, 1), 0xFFFFFFFFu);
  EXPECT_EQ(Bits(v, db::kChannelMaskOffset, 1), 0xFFFFFFFFu);
  EXPECT_EQ(Bits(v, db::kChannelMaskOffset, 2), 0u);
  EXPECT_EQ(Lane(v, db::kTriggerOffset, 1), 1.0f);
  // Note ids are serial numbers, one higher for each start, whichever note is played.
  EXPECT_EQ(Lane(v, db::kNoteIdOffset, 1), Lane(v, db::kNoteIdOffset, 0) + 1.0f);
  EXPECT_EQ(Bits(v, db::kIsPolyOffset, 3), 0xFFFFFFFFu);
  EXPECT_EQ(Bits(v, db::kNoteIdOffset, 2), 0xFFFFFFFFu);  // no note yet
}

// Restart and continue both take over the new note but keep the voice id of the first start, so 7
// survives the ids 99, 98 and 97. The trigger value counts the attacks: 1 after the start, 2 after
// the restart, 3 after continuing a released lane.
TEST(VoiceManager, RestartKeepsTheIdContinueRetriggersOnlyAReleasedLane) {
  Manager m(4, 1);
  const auto ref = m.Start(Note(60, 7));
  CVoice* v = ref.voice;
  const float serial = Lane(v, db::kNoteIdOffset, 0);
  // Puts the envelope in a later stage, so that the return to 1 below can only come from the
  // restart.
  SetLane(v, kStage, 0, 3.0f);
  v->RestartLane(0, Note(62, 99));
  EXPECT_EQ(v->GetLane(0).event.voiceId, 7);
  EXPECT_EQ(v->GetLane(0).event.note, 62);
  EXPECT_EQ(Lane(v, db::kTriggerOffset, 0), 2.0f);
  EXPECT_EQ(Lane(v, db::kNoteIdOffset, 0), serial + 1.0f);
  EXPECT_EQ(Lane(v, kStage, 0), 1.0f);
  // Continue of a held lane: the fields change, trigger and note id do not.
  SetLane(v, kStage, 0, 3.0f);
  v->ContinueLane(0, Note(64, 98));
  EXPECT_EQ(Lane(v, db::kTriggerOffset, 0), 2.0f);
  EXPECT_EQ(Lane(v, db::kNoteIdOffset, 0), serial + 1.0f);
  EXPECT_EQ(Lane(v, db::kNoteNumberOffset, 0), 64.0f);
  EXPECT_EQ(Lane(v, kStage, 0), 3.0f);
  // Continue of a released lane retriggers.
  v->ReleaseLane(0);
  EXPECT_EQ(Lane(v, kStage, 0), 4.0f);
  EXPECT_EQ(Bits(v, db::kGateOffset, 0), 0u);
  // The release closed the gate and moved the stage to 4, so this continue has to open the gate,
  // count a trigger and send the envelope back to stage 1.
  v->ContinueLane(0, Note(65, 97));
  EXPECT_EQ(Lane(v, db::kTriggerOffset, 0), 3.0f);
  EXPECT_EQ(Lane(v, kStage, 0), 1.0f);
  EXPECT_EQ(Bits(v, db::kGateOffset, 0), 0xFFFFFFFFu);
  EXPECT_EQ(v->GetLane(0).event.voiceId, 7);
}

TEST(VoiceManager, ReleaseMovesTheStageToFourUnlessJustStartedOrFinished) {
  struct Case {
    float before, after;
  };
  for (const Case c : {Case{3.0f, 4.0f}, Case{1.0f, 1.0f}, Case{4.1f, 4.0f}, Case{4.2f, 4.2f}, Case{5.0f, 5.0f}}) {
    Manager m(4, 1);
    CVoice* v = m.Start(Note(60, 1)).voice;
    SetLane(v, kStage, 0, c.before);
    v->ReleaseLane(0);
    EXPECT_EQ(Lane(v, kStage, 0), c.after) << c.before;
  }
}

// Without an envelope, or with one that does not decide, a released lane is freed at the next
// sweep. A deciding envelope holds it until its stage reaches 4.5: 4.4 keeps the lane, 4.5 frees
// it.
TEST(VoiceManager, TheSweepFreesReleasedLanesByTheirEnvelopes) {
  // (envelope: -1 none, 0 not deciding, 1 deciding; stage at the sweep; freed?)
  struct Case {
    int envelope;
    float stage;
    bool freed;
  };
  for (const Case c : {Case{-1, 0.0f, true}, Case{0, 3.0f, true}, Case{1, 3.0f, false}, Case{1, 4.4f, false},
                       Case{1, 4.5f, true}, Case{1, 5.0f, true}}) {
    Manager m(4, c.envelope);
    const auto held = m.Start(Note(60, 1));
    const auto released = m.Start(Note(61, 2));
    released.voice->ReleaseLane(released.lane);
    // Written after the release, which would otherwise change the stage itself. A stage of 3 thus
    // stands for an envelope that has not yet followed the release.
    if (c.envelope >= 0) SetLane(released.voice, kStage, released.lane, c.stage);
    m.manager.SweepFinishedVoices();
    EXPECT_EQ(released.voice->GetLane(1).free, c.freed ? 1 : 0) << c.envelope << " " << c.stage;
    EXPECT_EQ(held.voice->GetLane(0).free, 0);
    EXPECT_EQ(m.owner.ended, c.freed ? std::vector<DWORD>{2} : std::vector<DWORD>{});
    if (c.freed) {
      EXPECT_EQ(Bits(released.voice, db::kChannelMaskOffset, 1), 0u);
      EXPECT_EQ(Bits(released.voice, db::kNoteIdOffset, 1), 0xFFFFFFFFu);
      EXPECT_EQ(Lane(released.voice, db::kTriggerOffset, 1), 0.0f);
    }
    // The sweep itself lifts a released lane's stage to at least 4: the case of 3.0 with a
    // deciding envelope is not freed, yet it no longer reads 3.
    if (c.envelope >= 0) EXPECT_GE(Lane(released.voice, kStage, 1), 4.0f);
  }
}

// Killing marks the lane in the envelope's fast release variable with a full mask and leaves the
// neighbouring lanes alone.
TEST(VoiceManager, KillSetsTheFastReleaseLane) {
  Manager m(4, 1);
  CVoice* v = m.Start(Note(60, 1)).voice;
  v->KillLane(0);
  EXPECT_EQ(Bits(v, kFast, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Bits(v, kFast, 1), 0u);
}

// An unknown id returns false and reports nothing. A known one is reported at once, without
// waiting for a sweep, and its lane can no longer be found by that id.
TEST(VoiceManager, StopByVoiceId) {
  Manager m;
  m.Start(Note(60, 5));
  EXPECT_FALSE(m.manager.StopVoiceId(6, true));
  EXPECT_TRUE(m.owner.ended.empty());
  EXPECT_TRUE(m.manager.StopVoiceId(5, true));
  EXPECT_EQ(m.owner.ended, std::vector<DWORD>{5});
  EXPECT_EQ(m.manager.FindLaneByVoiceId(5).voice, nullptr);
  // The end is reported once: deleting the voice later says nothing more.
  m.manager.ClearVoices();
  EXPECT_EQ(m.owner.ended, std::vector<DWORD>{5});
  EXPECT_EQ(m.manager.GetBlockTable().count, 0);
}

// The pool starts empty, so 68 starts create 17 voices. All of them fall idle in one sweep, and
// the pool takes back 16, one fewer than were playing. Ends are reported per lane, hence 68.
TEST(VoiceManager, ThePoolKeepsSixteenIdleVoices) {
  Manager m(0);
  std::vector<CVoiceManager::LaneRef> refs;
  for (int i = 0; i < 17 * 4; ++i) refs.push_back(m.Start(Note(40, i + 1)));
  ASSERT_EQ(m.manager.GetActiveVoices().size(), 17u);
  EXPECT_EQ(m.manager.GetBlockTable().count, 17);
  for (const auto& r : refs) r.voice->ReleaseLane(r.lane);
  m.manager.SweepFinishedVoices();
  EXPECT_TRUE(m.manager.GetActiveVoices().empty());
  EXPECT_EQ(m.manager.GetBlockTable().count, 0);
  EXPECT_EQ(m.manager.GetPool().size(), CVoiceManager::kPoolLimit);
  EXPECT_EQ(m.owner.ended.size(), 68u);
  // The next start reuses a pooled voice.
  const CVoice* last = m.manager.GetPool().back();
  // Voices are taken from the back of the pool, so the one put there last is used first.
  EXPECT_EQ(m.Start(Note(50, 100)).voice, last);
}

TEST(VoiceManager, VoiceIndexesAreTheLowestFree) {
  Manager m;
  std::vector<CVoiceManager::LaneRef> refs;
  for (int i = 0; i < 12; ++i) refs.push_back(m.Start(Note(40, i + 1)));
  // Starts 4 to 7 filled lanes 0 to 3 of voice 1, hence k - 4. All four must be released, since a
  // voice leaves the active list only when none of its lanes is in use.
  for (int k = 4; k < 8; ++k) refs[static_cast<size_t>(k)].voice->ReleaseLane(k - 4);
  m.manager.SweepFinishedVoices();  // voice 1 leaves
  ASSERT_EQ(m.manager.GetActiveVoices().size(), 2u);
  // Voices 0 and 2 are still full, so this start needs a new voice, and it gets the gap at 1
  // rather than 3.
  EXPECT_EQ(m.Start(Note(41, 50)).voice->GetIndex(), 1);
}

// Before a rebuild there is no template to make a voice from. A negative block size leaves it that
// way, and the four voices asked for are not pooled either.
TEST(VoiceManager, WithoutATemplateNoVoice) {
  CSynth synth(false);
  CVoiceManager manager(&synth);
  CVoiceInitContext context;
  EXPECT_EQ(manager.AllocateVoice(), nullptr);
  manager.Rebuild(4, context, -5);
  EXPECT_EQ(manager.AllocateVoice(), nullptr);
  EXPECT_TRUE(manager.GetPool().empty());
}

// One call sets all lanes of the variable, checked here in lane 3 of a playing voice and, at 8
// bytes in, lane 2 of the template. Without the template, voices made later would start with the
// old value.
TEST(VoiceManager, ValuesReachEveryVoiceAndTheTemplate) {
  Manager m;
  m.Start(Note(60, 1));
  m.manager.SetValueInAllVoices(kStage, 0.75f);
  EXPECT_EQ(Lane(m.manager.GetActiveVoices()[0], kStage, 3), 0.75f);
  float t;
  std::memcpy(&t, m.manager.GetTemplate().Data() + kStage + 8, 4);
  EXPECT_EQ(t, 0.75f);
  m.manager.SetValueInAllVoices(kSize, 1.0f);  // past the block: nothing
}

TEST(VoiceManager, TheDebugDump) {
  Manager m;
  EXPECT_EQ(m.manager.GetDebugText(), "No Sound Processes");
  CVoiceEvent e = Note(60, 1, 100);
  m.Start(e);
  const CString text = m.manager.GetDebugText();
  const std::string s = text.GetString();
  // Searching backwards from position 0 can match only at the start, so this checks the beginning
  // of the text.
  EXPECT_EQ(s.rfind("Sound Processes = 1\r\n\r\n***** Process 1 : Notes = 1 ****\r\n\r\n", 0), 0u) << s;
  EXPECT_NE(s.find("Channel 1 pitch=60 velocity=100 note=On tags=2.00,0.00,"), std::string::npos) << s;
  // The dump numbers channels from 1 in its headings, but chanId is the lane counted from 0:
  // Channel 1 has chanId=0 and the fourth has chanId=3.
  EXPECT_NE(s.find(",-1.50chanId=0 channel=Used Channel 2 "), std::string::npos) << s;
  size_t used = 0;
  for (size_t at = s.find("channel=Used"); at != std::string::npos; at = s.find("channel=Used", at + 1)) ++used;
  EXPECT_EQ(used, 1u);
  EXPECT_NE(s.find("chanId=3 channel=Free "), std::string::npos);
}

}  // namespace
