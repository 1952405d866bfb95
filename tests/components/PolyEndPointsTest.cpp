// The end points of a poly section besides the mixers, behind a voice engine: the signal analyser
// (found by the flood, left out as standalone, analysing the section on a voice of its own while
// the voices play on) and the stream value sampler on poly streams (the values of the lanes that
// play, voice after voice). Voice events are sent to the poly engine directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "components/generic/InstAllStreamToGreen.h"
#include "components/stream/InstSignalAnalyser.h"
#include "components/stream/InstStreamArray.h"
#include "components/stream/InstStreamPolyBridges.h"
#include "components/stream/InstVoicesToPoly.h"
#include "engine/AudioRoad.h"
#include "model/values/VoiceEvent.h"
#include "platform/RunMode.h"
#include "tests/support/TestKinds.h"
#include "tests/support/TestStreams.h"
#include "tests/support/VoicesToPolyRig.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CTestOutput;
using wbtest::CTestStream;

// Counts the samples it runs, per lane, from 0; `step` added each sample.
std::string Counter(int step) {
  return "streamin in0; streamout out0; float n=0; float one=" + std::to_string(step) +
         "; movaps xmm0,n; addps xmm0,one; movaps n,xmm0; movaps out0,xmm0;";
}

struct PolyEndPointsRig : wbtest::VoicesToPolyRig {
  using VoicesToPolyRig::VoicesToPolyRig;
  // v2p output -> poly code -> sum mixer -> output channel.
  CTestStream* Section(int v2pOutput, const std::string& code, int channel) {
    CTestStream* poly = Code(code, {Poly}, {Poly});
    s.Link(v2p, v2pOutput, poly, 0);
    auto* mixer = Make<CInstStreamPolyToMonoBase>(TypeIds::StreamPolyToMonoSum);
    s.Link(poly, 0, mixer, 0);
    s.Link(mixer, 0, out, channel);
    return poly;
  }
  // Each channel's samples, channel after channel.
  std::vector<std::vector<float>> Render(int count) {
    std::vector<std::vector<float>> channels(static_cast<size_t>(out->GetChannelCount()),
                                             std::vector<float>(static_cast<size_t>(count), 9.0f));
    std::vector<void*> outputs;
    for (auto& c : channels) outputs.push_back(c.data());
    s.synth.ProcessBlock(nullptr, outputs.data(), 0, count);
    return channels;
  }
};

// --- the signal analyser --------------------------------------------------------------------

struct Analysed {
  CInstSignalAnalyser* analyser;
  wbtest::CProbe* count;
};

Analysed Analyser(PolyEndPointsRig& p, CInst* source) {
  auto* analyser = p.Make<CInstSignalAnalyser>(TypeIds::SignalAnalyser);
  p.s.Link(source, 0, analyser, 0);
  wbtest::CProbe* count = p.s.Probe({}, {Int});
  p.s.Link(count, 0, analyser, 1);
  analyser->AfterLoad();
  return {analyser, count};
}

std::vector<float> Analyse(const Analysed& a, int samples) {
  a.count->integer = samples;
  a.analyser->L2R_TriggerId(a.analyser->NewTriggerId(), 2);
  return *a.analyser->R2L_GetFloatArray(0, 0);
}

TEST(PolyEndPoints, TheFloodFindsTheAnalyserAndTheVoiceEngineLeavesItOut) {
  PolyEndPointsRig p;
  CTestStream* poly = p.Section(1, Counter(1), 0);
  const Analysed a = Analyser(p, poly);
  AudioRoadOf(p.s.synth).RebuildAudio();
  CStreamEndPoints found;
  p.v2p->GetOutput(1)->L2R_GetPolyStreamEndPoints(p.v2p->NewTriggerId(), &found);
  EXPECT_EQ(found.size(), 2u);
  EXPECT_EQ(found.count(a.analyser), 1u);
  EXPECT_EQ(p.v2p->GetEndPoints().size(), 1u);
  EXPECT_EQ(p.v2p->GetEndPoints().count(a.analyser), 0u);
  // Reached through another input it does not join.
  CStreamEndPoints other;
  a.analyser->L2R_GetPolyStreamEndPoints(p.v2p->NewTriggerId(), &other, 1);
  EXPECT_TRUE(other.empty());
}

// The analysed section is the second of the voice engine's two sections: the analysis lays it
// out from the start of the stream data, the voice engine lays it out after the first. Both
// sections go on playing from where they were, and each analysis starts from the initial values.
TEST(PolyEndPoints, TheAnalyserRunsASectionThatVoicesPlayWhileTheyPlayOn) {
  PolyEndPointsRig p(2);
  p.Section(1, Counter(1), 0);
  CTestStream* second = p.Section(1, Counter(10), 1);
  const Analysed a = Analyser(p, second);
  AudioRoadOf(p.s.synth).RebuildAudio();
  ASSERT_EQ(p.v2p->GetEndPoints().size(), 2u);
  ASSERT_EQ(p.Start(60), 1);
  auto rendered = p.Render(3);
  EXPECT_EQ(rendered[0], (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(rendered[1], (std::vector<float>{10, 20, 30}));
  const size_t pool = p.v2p->GetVoiceManager().GetPool().size();

  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(Analyse(a, 4), (std::vector<float>{10, 20, 30, 40})) << k;
    EXPECT_TRUE(a.analyser->IsCompiled());
  }
  EXPECT_EQ(p.v2p->GetEndPoints().size(), 2u);
  ASSERT_EQ(p.v2p->GetVoiceManager().GetActiveVoices().size(), 1u);
  EXPECT_LE(p.v2p->GetVoiceManager().GetPool().size(), CVoiceManager::kPoolLimit);
  EXPECT_GE(p.v2p->GetVoiceManager().GetPool().size(), pool);
  rendered = p.Render(2);
  EXPECT_EQ(rendered[0], (std::vector<float>{4, 5}));
  EXPECT_EQ(rendered[1], (std::vector<float>{40, 50}));
  // A note started after the analyses starts from the section's initial values.
  ASSERT_EQ(p.Start(61), 1);
  rendered = p.Render(1);
  EXPECT_EQ(rendered[0], (std::vector<float>{6 + 1}));
  EXPECT_EQ(rendered[1], (std::vector<float>{60 + 10}));
}

TEST(PolyEndPoints, ScalarValuesReachTheAnalysedVoiceAndStillReachThePlayingVoices) {
  PolyEndPointsRig p;
  wbtest::CProbe* level = p.s.Probe({}, {Float});
  level->number = 0.5f;
  CTestStream* scaled = p.Code("streamin in0; streamin in1; streamout out0; movaps xmm0,in0; mulps xmm0,in1; movaps out0,xmm0;",
                               {Poly, Poly}, {Poly});
  p.s.Link(p.v2p, 2, scaled, 0);  // velocity / 127
  p.s.Link(level, 0, scaled, 1);
  auto* mixer = p.Make<CInstStreamPolyToMonoBase>(TypeIds::StreamPolyToMonoSum);
  p.s.Link(scaled, 0, mixer, 0);
  p.s.Link(mixer, 0, p.out, 0);
  const Analysed a = Analyser(p, scaled);
  AudioRoadOf(p.s.synth).RebuildAudio();
  ASSERT_EQ(p.Start(60, 127), 1);
  EXPECT_EQ(p.Render(1)[0], std::vector<float>{0.5f});
  // The analysed voice plays no note: velocity 0.
  EXPECT_EQ(Analyse(a, 2), (std::vector<float>{0, 0}));
  // A new value still reaches the playing voice.
  level->number = 0.25f;
  level->GetOutput(0)->SendTrigger(level->NewTriggerId());
  EXPECT_EQ(p.Render(1)[0], std::vector<float>{0.25f});
}

// --- the stream value sampler on poly streams ---------------------------------------------

struct Sampler {
  CInstAllStreamToGreen* sampler;
  wbtest::CProbe* watcher;
};

Sampler PolySampler(PolyEndPointsRig& p, CInst* source, int output) {
  auto* sampler = p.Make<CInstAllStreamToGreen>(TypeIds::AllStreamToGreen);
  p.s.Link(source, output, sampler, 0);
  sampler->AdaptInputTypes(0);  // Template adopts the linked type
  wbtest::CProbe* watcher = p.s.Probe({Trigger}, {});
  p.s.Link(sampler, 0, watcher, 0);
  return {sampler, watcher};
}

std::vector<float> Sample(const Sampler& s) {
  s.sampler->L2R_TriggerId(s.sampler->NewTriggerId(), 1);
  const wb::FloatArray* values = s.sampler->R2L_GetFloatArray(0, 0);
  return values ? *values : std::vector<float>{-1};
}

TEST(PolyEndPoints, TheSamplerGivesEveryPlayingLaneVoiceAfterVoice) {
  PolyEndPointsRig p;
  const Sampler velocity = PolySampler(p, p.v2p, 2);
  const Sampler gate = PolySampler(p, p.v2p, 3);
  EXPECT_EQ(velocity.sampler->GetStreamType(), Poly);
  EXPECT_EQ(gate.sampler->GetStreamType(), PolyBoolean);
  EXPECT_EQ(velocity.sampler->GetOutput(0)->GetType(), FloatArray);
  AudioRoadOf(p.s.synth).RebuildAudio();
  // The samplers are the voice engine's end points: voices start without a mixer.
  EXPECT_EQ(p.v2p->GetEndPoints().size(), 2u);
  EXPECT_EQ(velocity.sampler->GetVoiceOwner(), p.v2p);
  EXPECT_EQ(Sample(velocity), std::vector<float>{});
  EXPECT_EQ(velocity.watcher->triggers.size(), 1u);  // bound: the empty list is sent on

  const int velocities[5] = {127, 64, 1, 100, 27};
  for (int k = 0; k < 5; ++k) ASSERT_EQ(p.Start(60 + k, velocities[k]), 1);
  ASSERT_EQ(p.v2p->GetVoiceManager().GetActiveVoices().size(), 2u);
  auto v = [](int velocity) { return static_cast<float>(velocity) / 127.0f; };
  EXPECT_EQ(Sample(velocity), (std::vector<float>{v(127), v(64), v(1), v(100), v(27)}));
  EXPECT_EQ(Sample(gate), (std::vector<float>{1, 1, 1, 1, 1}));
  // Lanes 2 and 3 of the first voice released: their gates fall, and after the block's sweep
  // they no longer play: two lanes of the first voice, then one of the second.
  EXPECT_EQ(p.Send(wb::voice::kRelease, 0, 3), 1);
  EXPECT_EQ(p.Send(wb::voice::kRelease, 0, 4), 1);
  EXPECT_EQ(Sample(gate), (std::vector<float>{1, 1, 0, 0, 1}));
  p.Render(1);
  EXPECT_EQ(Sample(velocity), (std::vector<float>{v(127), v(64), v(27)}));
  EXPECT_EQ(Sample(gate), (std::vector<float>{1, 1, 1}));
  EXPECT_EQ(velocity.watcher->triggers.size(), 3u);

  // Leaving the run, the sampler leaves the voice engine, which no longer calls it.
  velocity.sampler->Unregister(velocity.sampler);
  EXPECT_EQ(velocity.sampler->GetVoiceOwner(), nullptr);
  EXPECT_EQ(p.v2p->GetEndPoints().size(), 1u);
  EXPECT_EQ(p.v2p->GetEndPoints().count(velocity.sampler), 0u);
}

TEST(PolyEndPoints, TheSamplerReadsTheSectionsValuesInEachVoice) {
  PolyEndPointsRig p;
  CTestStream* poly = p.Section(1, Counter(1), 0);
  const Sampler counted = PolySampler(p, poly, 0);
  AudioRoadOf(p.s.synth).RebuildAudio();
  ASSERT_EQ(p.Start(60), 1);
  p.Render(3);
  ASSERT_EQ(p.Start(61), 1);
  p.Render(2);
  EXPECT_EQ(Sample(counted), (std::vector<float>{5, 2}));
  // Without a voice engine a poly sampler is bound to nothing: a trigger sends nothing more and
  // the values sampled before become 0.
  const size_t sent = counted.watcher->triggers.size();
  counted.sampler->RemoveVoiceEngine(p.v2p);
  EXPECT_EQ(Sample(counted), (std::vector<float>{0, 0}));
  EXPECT_EQ(counted.watcher->triggers.size(), sent);
}

// --- links that join poly and mono streams ------------------------------------------------

// Only a forced drawing links a poly output to a mono input (a stream recorder of the main
// process here): the main process does not reach into the voices' section through it, so the
// section keeps its place in the voice blocks, and the recorder hears silence.
TEST(PolyEndPoints, AForcedLinkFromAPolyOutputIntoAMonoEndPointCarriesNothing) {
  PolyEndPointsRig p;
  CTestStream* poly = p.Section(1, Counter(1), 0);
  auto* recorder = p.Make<CInstStreamToFloatArray>(TypeIds::StreamToFloatArray_233);
  ASSERT_EQ(recorder->GetInput(0)->GetType(), Mono);
  ASSERT_NE(p.s.Link(poly, 0, recorder, 0), nullptr);
  AudioRoadOf(p.s.synth).RebuildAudio();
  ASSERT_EQ(p.Start(60), 1);
  EXPECT_EQ(p.Render(3)[0], (std::vector<float>{1, 2, 3}));
  ASSERT_EQ(p.Start(61), 1);  // a lane of the same voice block
  EXPECT_EQ(p.Render(2)[0], (std::vector<float>{4 + 1, 5 + 2}));
  recorder->L2R_TriggerId(recorder->NewTriggerId(), 2);
  const wb::FloatArray* recorded = recorder->R2L_GetFloatArray(0, 0);
  ASSERT_NE(recorded, nullptr);
  ASSERT_FALSE(recorded->empty());
  EXPECT_TRUE(std::all_of(recorded->begin(), recorded->end(), [](float v) { return v == 0; }));
}

// The other way, a mono stream forced into a poly input that the note number feeds too: the
// section's voices do not take the mono part into their blocks and add nothing from it, and the
// main process keeps it.
TEST(PolyEndPoints, AForcedLinkFromAMonoOutputIntoAPolyInputCarriesNothing) {
  PolyEndPointsRig p(2);
  CTestStream* poly = p.Section(1, "streamin in0; streamout out0; movaps xmm0,in0; movaps out0,xmm0;", 0);
  CTestStream* mono = p.Code(Counter(1), {Mono}, {Mono});
  p.s.Link(mono, 0, p.out, 1);
  ASSERT_NE(p.s.Link(mono, 0, poly, 0), nullptr);
  AudioRoadOf(p.s.synth).RebuildAudio();
  ASSERT_EQ(p.Start(60), 1);
  const auto rendered = p.Render(3);
  EXPECT_EQ(rendered[0], (std::vector<float>{60, 60, 60}));
  EXPECT_EQ(rendered[1], (std::vector<float>{1, 2, 3}));
}

}  // namespace
