// The built-in stream kinds as components: every text assembles for x64 and x86, a kind made
// without an engine has no code and copes, instances share the cached text, and older ids load as
// the current kind.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "code/CompiledCode.h"
#include "compiler/asm/Assembler.h"
#include "compiler/asm/Disassembler.h"
#include "components/stream/InstStreamCounter.h"
#include "components/stream/InstStreamKind.h"
#include "components/stream/InstStreamMath.h"
#include "components/stream/InstStreamMidiValue.h"
#include "components/stream/InstStreamSamplePos.h"
#include "components/stream/InstStreamVstOutput.h"
#include "components/stream/StreamKindTexts.h"
#include "engine/AudioRoad.h"
#include "engine/HostTransport.h"
#include "model/TimedEventQueue.h"
#include "model/values/MidiMessage.h"
#include "platform/RunMode.h"
#include "tests/support/TestKinds.h"

namespace {

TEST(StreamKinds, EveryTextAssemblesForBothTargets) {
  ASSERT_FALSE(wb::StreamKindTexts().empty());
  for (const wb::StreamKindText& kind : wb::StreamKindTexts()) {
    for (int target : {CODE_TARGET_X64, CODE_TARGET_X86}) {
      const CString text = kind.text(target);
      std::unique_ptr<CCompiledCode> code(AssembleCode(text, target));
      EXPECT_TRUE(wb::LastAsmSucceeded()) << kind.key.str() << " target " << target << " stops at "
                                          << text.str().substr(static_cast<size_t>(std::max(0, wb::LastAsmErrorOffset())), 60);
      int bytes = 0;
      for (int stage = 0; stage < 4; ++stage) bytes += code->GetStageSize(stage);
      EXPECT_GT(bytes, 0) << kind.key.str();
      EXPECT_EQ(code->GetTarget(), target);
    }
  }
}

// The disassembler reads every kind's code back, on both targets, without an unknown opcode.
TEST(StreamKinds, EveryTextListsBack) {
  for (const wb::StreamKindText& kind : wb::StreamKindTexts())
    for (int target : {CODE_TARGET_X64, CODE_TARGET_X86}) {
      std::unique_ptr<CCompiledCode> code(AssembleCode(kind.text(target), target));
      for (int stage = 0; stage < 4; ++stage) {
        const std::string listing =
            wb::DisassembleToText(code->GetStageCode(stage), code->GetStageSize(stage), 0, 100000, target).str();
        EXPECT_EQ(listing.find("ERROR"), std::string::npos) << kind.key.str() << " target " << target << "\n" << listing;
      }
    }
}

// Host pointers appear only as patches of the x64 text's "mov reg,p_..." or the x86 text's
// direct operands: both texts name the same host pointers.
TEST(StreamKinds, BothTargetsBindTheSameHostPointers) {
  for (const wb::StreamKindText& kind : wb::StreamKindTexts()) {
    std::set<std::string> names[2];
    int i = 0;
    for (int target : {CODE_TARGET_X64, CODE_TARGET_X86}) {
      std::unique_ptr<CCompiledCode> code(AssembleCode(kind.text(target), target));
      for (const SymbolPatch& patch : code->GetPatches()) names[i].insert(patch.name.str());
      ++i;
    }
    EXPECT_EQ(names[0], names[1]) << kind.key.str();
  }
}

CInst* StreamKindsMake(int typeId, CInstCustom* parent) {
  const float at[2] = {0, 0};
  return CreateComponent(static_cast<ComponentTypeId>(typeId), parent, at);
}

TEST(StreamKinds, WithoutEngineNoCodeAndHandlersCope) {
  for (int id = 0; id < wb::kComponentTypeIdCount; ++id) {
    const wb::TypeIdRow* row = wb::FindTypeIdRow(id);
    if (!row->creator || std::string_view(row->className).rfind("CInstStream", 0) != 0) continue;
    const std::string_view name(row->className);
    if (name == "CInstStreamCode" || name.rfind("CInstStreamVst", 0) == 0) continue;
    std::unique_ptr<CInst> c(StreamKindsMake(id, nullptr));
    ASSERT_NE(c, nullptr) << id;
    auto* stream = dynamic_cast<CInstStreamBase*>(c.get());
    // The bridges of a poly section and the device streams (option selectors) are no stream base
    // (they handle their passes themselves); the mixers hold their cached mixing code even
    // without an engine.
    const bool bridge = name.rfind("CInstStreamPolyToMono", 0) == 0 || name == "CInstStreamMonoToPoly" ||
                        name == "CInstStreamPolyIds" || name.rfind("CInstStreamDirectSound", 0) == 0 ||
                        name.rfind("CInstStreamAsio", 0) == 0;
    if (!bridge) {
      ASSERT_NE(stream, nullptr) << id;
      EXPECT_EQ(stream->GetCode(), nullptr) << id;
    }
    for (int i = 0; i < c->GetInputCount(); ++i) c->L2R_TriggerId(1, static_cast<WORD>(i));
    c->AfterLoad();
  }
}

TEST(StreamKinds, InstancesShareTheCachedTextAndKeepTheirOwnCode) {
  wbtest::Schematic s;
  CInst* a = s.Add(StreamKindsMake(TypeIds::StreamOscSaw, s.root()));
  CInst* b = s.Add(StreamKindsMake(TypeIds::StreamOscSaw, s.root()));
  auto* ca = static_cast<CInstStreamBase*>(a)->GetCode();
  auto* cb = static_cast<CInstStreamBase*>(b)->GetCode();
  ASSERT_NE(ca, nullptr);
  ASSERT_NE(cb, nullptr);
  EXPECT_NE(ca, cb);
  EXPECT_EQ(ca->GetStageSize(1), cb->GetStageSize(1));
}

TEST(StreamKinds, OlderIdsLoadAsTheCurrentKind) {
  wbtest::Schematic s;
  struct Case {
    int requested;
    int saved;
  } cases[] = {{72, 27},   {157, 27},  {196, 27},  {298, 15},  {78, 20},   {296, 294}, {297, 295},
               {307, 86},  {308, 85},  {322, 318}, {323, 319}, {324, 320}, {325, 321}, {534, 535}};
  for (const Case& c : cases) {
    std::unique_ptr<CInst> inst(StreamKindsMake(c.requested, s.root()));
    ASSERT_NE(inst, nullptr) << c.requested;
    EXPECT_EQ(inst->GetTypeId(), c.saved) << c.requested;
    // In every respect the current kind: its texts, and (for the maths and compares) its text's key.
    std::unique_ptr<CInst> current(StreamKindsMake(c.saved, s.root()));
    EXPECT_EQ(inst->GetName(), current->GetName()) << c.requested;
    if (auto* v = dynamic_cast<CInstStreamVariantKind*>(inst.get()))
      EXPECT_EQ(v->GetVariant(), static_cast<CInstStreamVariantKind*>(current.get())->GetVariant()) << c.requested;
  }
}

// Each pitch-to-frequency component keeps the base of its own engine's rate: two engines at
// different rates in one process do not overwrite each other's.
TEST(StreamKinds, PitchToFrequencyBasePerEngine) {
  wbtest::Schematic a;
  wbtest::Schematic b;
  a.synth.SetSampleRate(44100.0f, true);
  b.synth.SetSampleRate(96000.0f, true);
  auto* pa = static_cast<CInstStreamPitchToFreq*>(a.Add(StreamKindsMake(TypeIds::StreamPitchToFreq, a.root())));
  auto* pb = static_cast<CInstStreamPitchToFreq*>(b.Add(StreamKindsMake(TypeIds::StreamPitchToFreq, b.root())));
  auto* pd = static_cast<CInstStreamPitchToFreqDouble*>(b.Add(StreamKindsMake(TypeIds::StreamPitchToFreqDouble, b.root())));
  EXPECT_FLOAT_EQ(pa->GetBase(), 880.0f / 44100.0f);
  EXPECT_FLOAT_EQ(pb->GetBase(), 880.0f / 96000.0f);
  EXPECT_DOUBLE_EQ(pd->GetBase(), 440.0 / 96000.0);
  a.synth.SetSampleRate(48000.0f, true);
  EXPECT_FLOAT_EQ(pa->GetBase(), 880.0f / 48000.0f);
  EXPECT_FLOAT_EQ(pb->GetBase(), 880.0f / 96000.0f);
  std::unique_ptr<CInst> alone(StreamKindsMake(TypeIds::StreamPitchToFreq, nullptr));
  EXPECT_FLOAT_EQ(static_cast<CInstStreamPitchToFreq*>(alone.get())->GetBase(), 880.0f / 44100.0f);
}

// An engine in run mode 3 whose host output renders the outputs of one kind: output i of the
// kind feeds host channel i.
struct KindHost {
  wb::ScopedRunMode mode{3};
  CSynth synth;
  CInst* kind = nullptr;
  explicit KindHost(int typeId) {
    synth.Phases().GetEventQueue()->StopTimer();
    CInstCustom* root = synth.GetRootModule();
    const float at[2] = {0, 0};
    kind = CreateComponent(typeId, root, at);
    root->GetContents()->AddComponent(kind);
    auto* out = static_cast<CInstStreamVstOutput*>(CreateComponent(TypeIds::StreamVstOutput, root, at));
    root->GetContents()->AddComponent(out);
    for (int i = 0; i < kind->GetOutputCount(); ++i) {
      out->AddChannelInput();
      root->CreateLink(kind, i, out, i);
    }
    AudioRoadOf(synth).RebuildAudio();
  }
  // The last sample of each host channel after rendering `frames` samples.
  std::vector<float> Render(int frames = 4) {
    std::vector<std::vector<float>> data(static_cast<size_t>(kind->GetOutputCount()), std::vector<float>(64));
    std::vector<void*> out;
    for (auto& d : data) out.push_back(d.data());
    synth.ProcessBlock(nullptr, out.data(), 0, frames);
    std::vector<float> last;
    for (auto& d : data) last.push_back(d[static_cast<size_t>(frames - 1)]);
    return last;
  }
};

// The transport streams follow the process-wide values from the next sample on.
TEST(StreamKinds, TransportStreamsFollowTheHostValues) {
  struct Case {
    int typeId;
    std::vector<float> defaults, changed;
  } cases[] = {
      {TypeIds::StreamTempo, {120}, {97.25f}},       {TypeIds::StreamTempoDouble, {120}, {97.25f}},
      {TypeIds::StreamPPQPos, {0}, {17.5f}},         {TypeIds::StreamPPQPosDouble, {0}, {17.5f}},
      {TypeIds::StreamBarStartPos, {0}, {15}},       {TypeIds::StreamBarStartPosDouble, {0}, {15}},
      {TypeIds::StreamTimeSignature, {4, 4}, {5, 8}}, {TypeIds::StreamTimeSignatureDouble, {4, 4}, {5, 8}},
      {TypeIds::StreamIsPlaying, {0}, {1}},
  };
  for (const Case& c : cases) {
    wb::ResetHostTransport();
    KindHost h(c.typeId);
    EXPECT_EQ(h.Render(), c.defaults) << c.typeId;
    SetHostTempo(97.25);
    SetHostTimeSigNumerator(5);
    SetHostTimeSigDenominator(8);
    SetHostProjectTime(17.5);
    SetHostBarStart(15);
    SetHostPlaying(true);
    EXPECT_EQ(h.Render(), c.changed) << c.typeId;
  }
  wb::ResetHostTransport();
}

// The sample position follows the frame position of its own engine's main process while the
// host plays; two engines in one process each read their own.
TEST(StreamKinds, SamplePositionReadsItsOwnEngine) {
  KindHost a(TypeIds::StreamSamplePos);
  KindHost b(TypeIds::StreamSamplePosDouble);
  AudioRoadOf(a.synth).GetPlayStateNotifier().SetPlaying(true);
  AudioRoadOf(b.synth).GetPlayStateNotifier().SetPlaying(true);
  const float first = a.Render(4)[0];
  a.Render(4);
  const float later = a.Render(4)[0];
  EXPECT_EQ(later - first, 8.0f);
  EXPECT_EQ(b.Render(4)[0], first);  // b has rendered 4 samples only
  std::unique_ptr<CInst> alone(StreamKindsMake(TypeIds::StreamSamplePos, nullptr));
  EXPECT_EQ(*static_cast<CInstStreamSamplePos*>(alone.get())->GetPositionPointer(), 0.0f);
}

TEST(StreamKinds, MidiValues) {
  KindHost cc(TypeIds::StreamMidiCC);
  auto* ccKind = static_cast<CInstStreamMidiCC*>(cc.kind);
  EXPECT_EQ(ccKind->GetValue(), 0.0f);  // default 0, nothing received
  ccKind->L2R_TriggerIdMidi(1, CMidiMessage(0xB4, 0, 100), 0);  // controller 0 (unlinked input 1)
  EXPECT_FLOAT_EQ(cc.Render()[0], 100.0f / 127.0f);
  ccKind->L2R_TriggerIdMidi(2, CMidiMessage(0xB4, 1, 5), 0);  // another controller: unchanged
  EXPECT_FLOAT_EQ(cc.Render()[0], 100.0f / 127.0f);
  ccKind->L2R_TriggerIdMidi(3, CMidiMessage(), 0);  // an empty message does nothing
  EXPECT_FLOAT_EQ(cc.Render()[0], 100.0f / 127.0f);

  KindHost bend(TypeIds::StreamMidiPitchBend);
  auto* bendKind = static_cast<CInstStreamMidiPitchBend*>(bend.kind);
  const BYTE twoBytes[] = {0xE3, 0x05};
  bendKind->L2R_TriggerIdMidi(1, CMidiMessage(twoBytes, 2), 0);  // the second data byte reads 0
  EXPECT_FLOAT_EQ(bend.Render()[0], 5.0f / 8192.0f - 1.0f);
  bendKind->L2R_TriggerIdMidi(2, CMidiMessage(0xE0, 0, 64), 0);
  EXPECT_EQ(bend.Render()[0], 0.0f);

  KindHost touch(TypeIds::StreamMidiAftertouch);
  static_cast<CInstStreamMidiAftertouch*>(touch.kind)->L2R_TriggerIdMidi(1, CMidiMessage(0xD9, 127, 0), 0);
  EXPECT_EQ(touch.Render()[0], 1.0f);
}

}  // namespace
