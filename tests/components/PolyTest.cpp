// Polyphony inside the engine: voices to poly with a poly section of test stream code, the
// poly-to-mono mixers, mono to poly and poly ids, rendered by the engine's rebuild and
// ProcessBlock. Voice events are sent to the poly engine directly.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "code/CompiledCode.h"
#include "components/stream/InstStreamPolyBridges.h"
#include "components/stream/InstVoicesToPoly.h"
#include "engine/AudioRoad.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/MonoSoundProcess.h"
#include "model/values/VoiceEvent.h"
#include "platform/RunMode.h"
#include "tests/support/MutexProbe.h"
#include "tests/support/TestStreams.h"
#include "tests/support/VoicesToPolyRig.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CTestOutput;
using wbtest::CTestStream;

// Passes each lane through unchanged. Fed from output 1 of the voice engine, a lane then carries
// its note number, so a rendered sum tells which notes play: 60 + 62 is two lanes without 61.
const char* const kCopy = "streamin in0; streamout out0; movaps xmm0,in0; movaps out0,xmm0;";
// Counts the samples it runs, per lane.
const char* const kCount =
    "streamin in0; streamout out0; float n=0; float one=1; movaps xmm0,n; addps xmm0,one; movaps n,xmm0; "
    "movaps out0,xmm0;";
// Gives its second input and ignores the first. The link into in0 still matters: it ties the
// section to the voice engine, while in1 carries the value under test.
const char* const kSecond = "streamin in0; streamin in1; streamout out0; movaps xmm0,in1; movaps out0,xmm0;";

// Writes the value as its bit pattern, so NaN, infinities and fractions reach the stream code
// exactly, without passing through decimal text: 0.5 becomes 0x3f000000. The text has a fixed
// length of 68 characters, so it fits the buffer for every value.
std::string Constant(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  char text[96];
  std::snprintf(text, sizeof text, "streamout out0; float c=0x%08x; movaps xmm0,c; movaps out0,xmm0;", bits);
  return text;
}

// Adds to the shared rig one ready-made chain from the voice engine to channel 0, and two ways to
// look at the result: the samples that leave the engine, and the four lanes a mixer last wrote.
struct PolyRig : wbtest::VoicesToPolyRig {
  // v2p output -> poly code -> mixer -> output channel 0 (when `toOutput`).
  CInstStreamPolyToMonoBase* Section(int v2pOutput, int mixerType, const char* code = kCopy, bool toOutput = true) {
    CTestStream* poly = Code(code, {Poly}, {Poly});
    s.Link(v2p, v2pOutput, poly, 0);
    auto* mixer = Make<CInstStreamPolyToMonoBase>(mixerType);
    s.Link(poly, 0, mixer, 0);
    // Without this link the mixer is left open, for tests that route it through Sink, which makes
    // its own link to channel 0.
    if (toOutput) s.Link(mixer, 0, out, 0);
    return mixer;
  }
  // Runs one block and returns channel 0. The buffer starts at 9, so a sample the engine never
  // wrote cannot pass for silence. One buffer is handed over, which suits a rig with one output
  // channel. Voice state carries on from call to call, so the calls of a test build on one
  // another.
  std::vector<float> Render(int count) {
    std::vector<float> samples(static_cast<size_t>(count), 9.0f);
    void* outputs[] = {samples.data()};
    s.synth.ProcessBlock(nullptr, outputs, 0, count);
    return samples;
  }
  // Lanes of the main block at a mixer's output.
  std::vector<float> Lanes(const CInstStreamPolyToMonoBase* mixer) {
    // The block keeps what the last rendered sample left there, so call this after RebuildAudio
    // and Render. The 16 bytes are four floats: a packed mixer has a value of its own in each, a
    // mono mixer the same value in all four.
    const BYTE* block = AudioRoadOf(s.synth).GetMainSoundProcess()->GetDataBlock();
    std::vector<float> lanes(4);
    std::memcpy(lanes.data(), block + mixer->GetOutputOffset(), 16);
    return lanes;
  }
};

// Mixers that end in a sink which reads its last input: every mixer is compiled, the output
// holds the last one's value.
CTestStream* Sink(PolyRig& p, const std::vector<CInstStreamPolyToMonoBase*>& mixers, const std::vector<int>& types) {
  // For two mixers this builds "streamin in0; streamin in1; streamout out0; movaps xmm0,in1;
  // movaps out0,xmm0;". The types need one entry per mixer, Mono4 for a packed one and Mono for
  // the others, and the list must not be empty because the last index is size - 1.
  std::string text;
  for (size_t i = 0; i < mixers.size(); ++i) text += "streamin in" + std::to_string(i) + "; ";
  text += "streamout out0; movaps xmm0,in" + std::to_string(mixers.size() - 1) + "; movaps out0,xmm0;";
  CTestStream* sink = p.Code(text, types, {Mono});
  for (size_t i = 0; i < mixers.size(); ++i) p.s.Link(mixers[i], 0, sink, static_cast<int>(i));
  p.s.Link(sink, 0, p.out, 0);
  return sink;
}

// Start returns the number of lanes it started. With no mixer or other end point to hear the
// section, that is 0 and no voice leaves the pool.
TEST(VoicesToPoly, NoEndPointTakesNoVoice) {
  PolyRig p;
  CTestStream* poly = p.Code(kCopy, {Poly}, {Poly});
  p.s.Link(p.v2p, 1, poly, 0);  // a section that ends nowhere
  AudioRoadOf(p.s.synth).RebuildAudio();
  EXPECT_EQ(p.Start(60), 0);
  EXPECT_TRUE(p.v2p->GetVoiceManager().GetActiveVoices().empty());
}

TEST(VoicesToPoly, NotesFillFourLanesBeforeASecondVoiceAndTheMixerSumsThem) {
  PolyRig p;
  p.Section(1, TypeIds::StreamPolyToMonoSum);
  AudioRoadOf(p.s.synth).RebuildAudio();
  EXPECT_EQ(p.v2p->GetEndPoints().size(), 1u);
  EXPECT_EQ(p.v2p->GetVoiceManager().GetPool().size(), 4u);
  // With no voice playing the sum is a written 0, not the 9 that Render fills in.
  EXPECT_EQ(p.Render(2), std::vector<float>(2, 0.0f));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p.Start(60 + i), 1);
    ASSERT_EQ(p.v2p->GetVoiceManager().GetActiveVoices().size(), 1u);
    EXPECT_EQ(p.v2p->GetVoiceManager().GetActiveVoices()[0]->GetLane(i).free, 0);
  }
  EXPECT_EQ(p.Start(64), 1);
  ASSERT_EQ(p.v2p->GetVoiceManager().GetActiveVoices().size(), 2u);
  // The fifth note finds the four lanes of voice 0 taken and opens voice 1, so the sum below runs
  // over both voices: 310.
  EXPECT_EQ(p.v2p->GetVoiceManager().GetActiveVoices()[1]->GetIndex(), 1);
  EXPECT_EQ(p.Render(3), std::vector<float>(3, 60 + 61 + 62 + 63 + 64));
  // Released without an envelope: gone at the end of the block.
  EXPECT_EQ(p.Send(wb::voice::kRelease, 0, 2), 1);
  EXPECT_EQ(p.Render(1), std::vector<float>(1, 60 + 61 + 62 + 63 + 64));  // the block still plays it
  EXPECT_EQ(p.Render(1), std::vector<float>(1, 60 + 62 + 63 + 64));
  EXPECT_EQ(p.Send(wb::voice::kRelease, 0, 2), 0);  // no longer known
  // Note 64 is alone in voice 1, so once the next block has swept it, the whole voice goes back to
  // the pool.
  EXPECT_EQ(p.Send(wb::voice::kRelease, 0, 5), 1);
  p.Render(1);
  EXPECT_EQ(p.v2p->GetVoiceManager().GetActiveVoices().size(), 1u);
  EXPECT_EQ(p.v2p->GetVoiceManager().GetPool().size(), 3u);  // two taken, one back
  EXPECT_EQ(p.Send(7, 0, 1), 0);  // an unknown kind
}

// The code adds in all four lanes at once, so starting note 61 must set lane 1 back to its initial
// count and leave lane 0 alone. Lane 0 has run 5 + 3 = 8 samples, lane 1 only 3. Lanes 2 and 3
// play nothing and read 0.
TEST(VoicesToPoly, AStartReinitialisesOnlyItsOwnLane) {
  PolyRig p;
  auto* mixer = p.Section(1, TypeIds::StreamPolyToMonoPacked, kCount, false);
  Sink(p, {mixer}, {Mono4});
  AudioRoadOf(p.s.synth).RebuildAudio();
  p.Start(60);
  p.Render(5);
  p.Start(61);
  p.Render(3);
  EXPECT_EQ(p.Lanes(mixer), (std::vector<float>{8, 3, 0, 0}));
}

// Two mixers share one section. If each of them ran the voices, the counter would advance twice
// per sample.
TEST(VoicesToPoly, TwoMixersRunTheVoicesOnce) {
  PolyRig p;
  CTestStream* poly = p.Code(kCount, {Poly}, {Poly});
  p.s.Link(p.v2p, 1, poly, 0);
  auto* first = p.Make<CInstStreamPolyToMonoBase>(TypeIds::StreamPolyToMonoSum);
  auto* second = p.Make<CInstStreamPolyToMonoBase>(TypeIds::StreamPolyToMonoMaxMax);
  p.s.Link(poly, 0, first, 0);
  p.s.Link(poly, 0, second, 0);
  CTestStream* add = p.Code("streamin in0; streamin in1; streamout out0; movaps xmm0,in0; addps xmm0,in1; movaps out0,xmm0;",
                            {Mono, Mono}, {Mono});
  p.s.Link(first, 0, add, 0);
  p.s.Link(second, 0, add, 1);
  p.s.Link(add, 0, p.out, 0);
  AudioRoadOf(p.s.synth).RebuildAudio();
  EXPECT_EQ(p.v2p->GetEndPoints().size(), 2u);
  // Exactly one of the two mixers holds the entry to the voice code, whichever it is; the
  // comparison is true when one pointer is null and the other is not.
  EXPECT_NE(first->GetVoiceCodeEntry() == nullptr, second->GetVoiceCodeEntry() == nullptr);
  p.Start(60);
  // Sum and maximum of one lane that counts 1, 2, 3 ...: 2n per sample.
  EXPECT_EQ(p.Render(3), (std::vector<float>{2, 4, 6}));
}

TEST(VoicesToPoly, ARebuildOfTheSameGenerationDoesNothing) {
  PolyRig p;
  p.Section(1, TypeIds::StreamPolyToMonoSum);
  AudioRoadOf(p.s.synth).RebuildAudio();
  const BYTE* code = p.v2p->GetVoiceCode().Data();
  const int size = p.v2p->GetDataSize();
  EXPECT_GT(size, wb::datablock::kStreamDataOffset);
  p.Start(60);
  const DWORD g = AudioRoadOf(p.s.synth).GetGeneration();
  // The pointer to compare is taken after two calls with the current generation, and the third
  // call must leave it alone. The pointer from before these calls is checked for null and nothing
  // more. The playing voice and the data size must survive all three.
  p.v2p->RebuildVoices(g);
  p.v2p->RebuildVoices(g);
  const BYTE* again = p.v2p->GetVoiceCode().Data();
  p.v2p->RebuildVoices(g);
  EXPECT_EQ(p.v2p->GetVoiceCode().Data(), again);
  EXPECT_NE(code, nullptr);
  EXPECT_EQ(p.v2p->GetDataSize(), size);
  EXPECT_EQ(p.v2p->GetVoiceManager().GetActiveVoices().size(), 1u);
}

TEST(VoicesToPoly, RerouteStopsVoicesThatNoOwnerHolds) {
  PolyRig p;
  p.Section(1, TypeIds::StreamPolyToMonoSum);
  wbtest::CProbe* source = p.s.Probe({}, {Voices});
  p.s.Link(source, 0, p.v2p, 0);
  AudioRoadOf(p.s.synth).RebuildAudio();
  p.Start(60);
  // Records the ids of ended voices. It subscribes in its constructor and unsubscribes in its
  // destructor; being declared after the rig, it is destroyed before the synth it is subscribed
  // to.
  struct Owner : IVoiceOwner {
    explicit Owner(CSynth* s) : IVoiceOwner(s) { Subscribe(); }
    ~Owner() override { Unsubscribe(); }
    std::vector<DWORD> ended;
    void OnVoiceEnded(DWORD id) override { ended.push_back(id); }
  } owner(&p.s.synth);
  // Note 60 was sent to the voice engine directly, so no owner answers for its voice, id 1. The
  // notice of a change ends it: the subscriber hears the id once and the next block is silent.
  p.s.synth.NotifyAfterChangeListeners();
  EXPECT_EQ(owner.ended, std::vector<DWORD>{1});
  EXPECT_EQ(p.Render(1), std::vector<float>(1, 0.0f));
}

// Notes 60 to 63 fill voice 0, and 64 and 65 take lanes 0 and 1 of voice 1. The packed mixer adds
// lane by lane across the voices, the plain one adds all lanes and spreads the total, 314, over
// its four.
TEST(PolyToMono, PackedAndPlainSumsMaskTheFreedLanes) {
  PolyRig p;
  CTestStream* poly = p.Code(kCopy, {Poly}, {Poly});
  p.s.Link(p.v2p, 1, poly, 0);
  auto* packed = p.Make<CInstStreamPolyToMonoBase>(TypeIds::StreamPolyToMonoPacked);
  auto* plain = p.Make<CInstStreamPolyToMonoBase>(TypeIds::StreamPolyToMonoSum);
  p.s.Link(poly, 0, packed, 0);
  p.s.Link(poly, 0, plain, 0);
  Sink(p, {packed, plain}, {Mono4, Mono});
  AudioRoadOf(p.s.synth).RebuildAudio();
  for (int i = 0; i < 6; ++i) p.Start(60 + i);
  p.Send(wb::voice::kRelease, 0, 2);  // voice 0, lane 1
  // The released lane still sounds in this block and is swept at its end, so the next block is the
  // first without note 61.
  p.Render(1);
  EXPECT_EQ(p.Render(1), std::vector<float>(1, 60 + 62 + 63 + 64 + 65));
  EXPECT_EQ(p.Lanes(packed), (std::vector<float>{60 + 64, 65, 62, 63}));
  EXPECT_EQ(p.Lanes(plain), std::vector<float>(4, 60 + 62 + 63 + 64 + 65));
}

// With no voice the mixers give the neutral value of their operation, -infinity for a maximum and
// +infinity for a minimum. Lanes without a note must count as neutral too: a free lane read as 0
// would win the minimum over note 50.
TEST(PolyToMono, ExtremesOfNoVoiceAndOfMaskedLanes) {
  PolyRig p;
  CTestStream* poly = p.Code(kCopy, {Poly}, {Poly});
  p.s.Link(p.v2p, 1, poly, 0);
  auto* max = p.Make<CInstStreamPolyToMonoBase>(TypeIds::StreamPolyToMonoMaxMax);
  auto* min = p.Make<CInstStreamPolyToMonoBase>(TypeIds::StreamPolyToMonoMinMin);
  auto* maxPacked = p.Make<CInstStreamPolyToMonoBase>(TypeIds::StreamPolyToMonoMaxPacked);
  for (auto* m : {max, min, maxPacked}) p.s.Link(poly, 0, m, 0);
  Sink(p, {max, min, maxPacked}, {Mono, Mono, Mono4});
  AudioRoadOf(p.s.synth).RebuildAudio();
  const float inf = std::numeric_limits<float>::infinity();
  p.Render(1);
  EXPECT_EQ(p.Lanes(max), std::vector<float>(4, -inf));
  EXPECT_EQ(p.Lanes(min), std::vector<float>(4, inf));
  p.Start(70);
  p.Start(50);
  p.Render(1);
  EXPECT_EQ(p.Lanes(max), std::vector<float>(4, 70));
  EXPECT_EQ(p.Lanes(min), std::vector<float>(4, 50));
  EXPECT_EQ(p.Lanes(maxPacked), (std::vector<float>{70, 50, -inf, -inf}));
}

// The index is rounded to the nearest whole number, so 2.6 picks voice 3 and -0.6 picks none. Four
// voices play, which makes 3 the last valid index. NaN and values beyond the integer range must
// select nothing instead of reading outside the table.
TEST(PolyToMono, SelectiveReadsOnlyAVoiceInsideTheTable) {
  // The index as the mono input gives it; the expected voice (-1: none, output 0).
  struct Case {
    float index;
    int voice;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case c : {Case{2.6f, 3}, Case{0.0f, 0}, Case{3.0f, 3}, Case{4.0f, -1}, Case{-1.0f, -1}, Case{-0.6f, -1},
                       Case{nan, -1}, Case{1e10f, -1}, Case{-1e10f, -1}, Case{-2147483648.0f, -1}}) {
    PolyRig p;
    CTestStream* poly = p.Code(kCopy, {Poly}, {Poly});
    p.s.Link(p.v2p, 1, poly, 0);
    auto* selective = p.Make<CInstStreamPolyToMonoBase>(TypeIds::StreamPolyToMonoSelective);
    p.s.Link(poly, 0, selective, 0);
    p.s.Link(p.Code(Constant(c.index), {}, {Mono}), 0, selective, 1);
    Sink(p, {selective}, {Mono4});
    AudioRoadOf(p.s.synth).RebuildAudio();
    for (int i = 0; i < 14; ++i) p.Start(20 + i);  // voices 0..2 full, voice 3 lanes 0 and 1
    // The mixer runs in the first stage pass, before the index's own code: it reads the index of
    // the sample before.
    p.Render(2);
    // Stays all zero when no voice is expected. Otherwise lane k of voice v holds note 20 + 4v +
    // k, as long as that note was among the 14 started: voice 3 gives 32, 33, 0, 0.
    std::vector<float> want(4, 0.0f);
    if (c.voice >= 0)
      for (int k = 0; k < 4; ++k) want[static_cast<size_t>(k)] = 4 * c.voice + k < 14 ? 20.0f + 4 * c.voice + k : 0.0f;
    EXPECT_EQ(p.Lanes(selective), want) << c.index;
  }
}

// Zero and negative counts give 1, a count of 1 gives 2, powers of two from 2 up to 4096 stay as
// they are, and larger counts stop at 4096.
TEST(PolyToMono, HopRoundsUpToAPowerOfTwo) {
  struct Case {
    int n, hop;
  };
  for (const Case c : {Case{5, 8}, Case{1, 2}, Case{0, 1}, Case{-3, 1}, Case{2, 2}, Case{3, 4}, Case{4096, 4096},
                       Case{10000, 4096}})
    EXPECT_EQ(CInstStreamPolyToMonoHop::HopOf(c.n), c.hop) << c.n;
}

TEST(PolyToMono, HopCollectsEveryHopSamples) {
  PolyRig p;
  CTestStream* poly = p.Code(kCount, {Poly}, {Poly});
  p.s.Link(p.v2p, 1, poly, 0);
  auto* hop = p.Make<CInstStreamPolyToMonoHop>(TypeIds::StreamPolyToMonoHopSum);
  p.s.Link(poly, 0, hop, 0);
  wbtest::CProbe* n = p.s.Probe({}, {Int});
  n->integer = 3;
  p.s.Link(n, 0, hop, 1);
  // The trigger on input 1 makes the mixer fetch the count. 3 rounds up to a hop of 4, and the
  // mask is the hop less one, 3.
  hop->L2R_TriggerId(hop->NewTriggerId(), 1);
  EXPECT_EQ(hop->GetHopMask(), 3);
  p.s.Link(hop, 0, p.out, 0);
  AudioRoadOf(p.s.synth).RebuildAudio();
  p.Start(60);
  EXPECT_EQ(p.v2p->GetEndPoints().size(), 1u);
  // The counter runs every sample; the output follows at samples 0, 4, 8 ... of the engine.
  EXPECT_EQ(p.Render(9), (std::vector<float>{1, 1, 1, 1, 5, 5, 5, 5, 9}));
}

// The velocity link into in0 does no more than attach the section to the voice engine; the value
// heard is the mono 0.5 on in1. Two playing lanes each see it, so the sum is 1.0.
TEST(MonoToPoly, EveryVoiceSeesTheMonoValue) {
  PolyRig p;
  auto* m2p = p.Make<CInstStreamMonoToPoly>(TypeIds::StreamMonoToPoly);
  p.s.Link(p.Code(Constant(0.5f), {}, {Mono}), 0, m2p, 0);
  CTestStream* poly = p.Code(kSecond, {Poly, Poly}, {Poly});
  p.s.Link(p.v2p, 2, poly, 0);
  p.s.Link(m2p, 0, poly, 1);
  auto* mixer = p.Make<CInstStreamPolyToMonoBase>(TypeIds::StreamPolyToMonoSum);
  p.s.Link(poly, 0, mixer, 0);
  p.s.Link(mixer, 0, p.out, 0);
  AudioRoadOf(p.s.synth).RebuildAudio();
  EXPECT_EQ(m2p->GetSharedBlock()[0], 1.0f);
  p.Start(60);
  p.Start(61);
  // These two samples are not checked, so the test does not fix how soon the mono value arrives in
  // the voices.
  p.Render(2);
  EXPECT_EQ(p.Render(1), std::vector<float>(1, 1.0f));
  EXPECT_EQ(m2p->GetSharedBlock()[3], 0.5f);
}

TEST(VoicesToPoly, AScalarInputReachesEveryVoiceAndFollowsItsChanges) {
  PolyRig p;
  wbtest::CProbe* value = p.s.Probe({}, {Float});
  value->number = 0.75f;
  CTestStream* poly = p.Code(kSecond, {Poly, Poly}, {Poly});
  p.s.Link(p.v2p, 2, poly, 0);
  p.s.Link(value, 0, poly, 1);
  auto* mixer = p.Make<CInstStreamPolyToMonoBase>(TypeIds::StreamPolyToMonoSum);
  p.s.Link(poly, 0, mixer, 0);
  p.s.Link(mixer, 0, p.out, 0);
  AudioRoadOf(p.s.synth).RebuildAudio();
  p.Start(60);
  p.Start(61);
  EXPECT_EQ(p.Render(1), std::vector<float>(1, 1.5f));
  value->number = 0.25f;
  // Changes the value while two lanes play: the trigger from the output carries it to them, and
  // the sum falls from 2 * 0.75 to 2 * 0.25.
  value->GetOutput(0)->L2R_TriggerId(p.v2p->NewTriggerId());
  EXPECT_EQ(p.Render(1), std::vector<float>(1, 0.5f));
  p.Start(62);  // a new voice lane starts from the template, which has the new value too
  p.Start(63);
  p.Start(64);
  EXPECT_EQ(p.Render(1), std::vector<float>(1, 1.25f));
}

// Each id field is 16 bytes, one float-sized slot for each of four lanes, so the three lie 16
// apart. An output without a field gives 0.
TEST(PolyIds, OffsetsOfTheIdFields) {
  PolyRig p;
  auto* ids = p.Make<CInstStreamPolyIds>(TypeIds::StreamPolyIds);
  EXPECT_EQ(ids->R2L_GetOffset(1, 0), 4288);
  EXPECT_EQ(ids->R2L_GetOffset(1, 1), 4304);
  EXPECT_EQ(ids->R2L_GetOffset(1, 2), 4320);
  EXPECT_EQ(ids->R2L_GetOffset(1, 3), 0);
  EXPECT_EQ(p.v2p->R2L_GetOffset(1, 0), 4240);
  // The voice engine's fields are not evenly spaced: 4240 + 5 * 16 would be 4320, which is an id
  // field, while output 5 lies at 4336. Do not compute one offset from another.
  EXPECT_EQ(p.v2p->R2L_GetOffset(1, 5), 4336);
  EXPECT_EQ(p.v2p->R2L_GetOffset(1, 8), 0);
}

// Something that uses the shared code cache must wait while another thread holds the engine
// mutex: the holder sees it unfinished until it lets go.
void ExpectWaitsForTheEngineMutex(const std::function<void()>& work) {
  // False is the passing result: the work had not finished while the mutex was held.
  EXPECT_FALSE(wb::test::FinishesWhileHeld(GlobalEngineMutex(), work));
}

TEST(PolyBridges, TakeTheEngineMutexAroundTheCodeCache) {
  // The clone is deleted inside the work, so the caller owns it and both making and releasing it
  // fall in the time the mutex is held.
  ExpectWaitsForTheEngineMutex([] { delete CloneBridgeCode("PolyTest:mutex", "xorps xmm0,xmm0;"); });
  // Made outside the work, so that what has to wait below is the creation and adding of the mixer,
  // not the setup of the schematic.
  wbtest::Schematic s{false};
  ExpectWaitsForTheEngineMutex([&] {
    const float at[2] = {0, 0};
    s.Add(CreateComponent(TypeIds::StreamPolyToMonoSum, s.root(), at));
  });
}

}  // namespace
