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
#include "components/stream/InstStreamCounter.h"
#include "components/stream/InstStreamKind.h"
#include "components/stream/StreamKindTexts.h"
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

CInst* Make(int typeId, CInstCustom* parent) {
  const float at[2] = {0, 0};
  return CreateComponent(static_cast<ComponentTypeId>(typeId), parent, at);
}

TEST(StreamKinds, WithoutEngineNoCodeAndHandlersCope) {
  for (int id = 0; id < wb::kComponentTypeIdCount; ++id) {
    const wb::TypeIdRow* row = wb::FindTypeIdRow(id);
    if (!row->creator || std::string_view(row->className).rfind("CInstStream", 0) != 0) continue;
    const std::string_view name(row->className);
    if (name == "CInstStreamCode" || name.rfind("CInstStreamVst", 0) == 0) continue;
    std::unique_ptr<CInst> c(Make(id, nullptr));
    ASSERT_NE(c, nullptr) << id;
    auto* stream = dynamic_cast<CInstStreamBase*>(c.get());
    ASSERT_NE(stream, nullptr) << id;
    EXPECT_EQ(stream->GetCode(), nullptr) << id;
    for (int i = 0; i < c->GetInputCount(); ++i) c->L2R_TriggerId(1, static_cast<WORD>(i));
    c->AfterLoad();
  }
}

TEST(StreamKinds, InstancesShareTheCachedTextAndKeepTheirOwnCode) {
  wbtest::Schematic s;
  CInst* a = s.Add(Make(TypeIds::StreamOscSaw, s.root()));
  CInst* b = s.Add(Make(TypeIds::StreamOscSaw, s.root()));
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
  } cases[] = {{72, 27}, {157, 27}, {196, 27}};
  for (const Case& c : cases) {
    std::unique_ptr<CInst> inst(Make(c.requested, s.root()));
    ASSERT_NE(inst, nullptr) << c.requested;
    EXPECT_EQ(inst->GetTypeId(), c.saved) << c.requested;
  }
}

// Each pitch-to-frequency component keeps the base of its own engine's rate: two engines at
// different rates in one process do not overwrite each other's.
TEST(StreamKinds, PitchToFrequencyBasePerEngine) {
  wbtest::Schematic a;
  wbtest::Schematic b;
  a.synth.SetSampleRate(44100.0f, true);
  b.synth.SetSampleRate(96000.0f, true);
  auto* pa = static_cast<CInstStreamPitchToFreq*>(a.Add(Make(TypeIds::StreamPitchToFreq, a.root())));
  auto* pb = static_cast<CInstStreamPitchToFreq*>(b.Add(Make(TypeIds::StreamPitchToFreq, b.root())));
  auto* pd = static_cast<CInstStreamPitchToFreqDouble*>(b.Add(Make(TypeIds::StreamPitchToFreqDouble, b.root())));
  EXPECT_FLOAT_EQ(pa->GetBase(), 880.0f / 44100.0f);
  EXPECT_FLOAT_EQ(pb->GetBase(), 880.0f / 96000.0f);
  EXPECT_DOUBLE_EQ(pd->GetBase(), 440.0 / 96000.0);
  a.synth.SetSampleRate(48000.0f, true);
  EXPECT_FLOAT_EQ(pa->GetBase(), 880.0f / 48000.0f);
  EXPECT_FLOAT_EQ(pb->GetBase(), 880.0f / 96000.0f);
  std::unique_ptr<CInst> alone(Make(TypeIds::StreamPitchToFreq, nullptr));
  EXPECT_FLOAT_EQ(static_cast<CInstStreamPitchToFreq*>(alone.get())->GetBase(), 880.0f / 44100.0f);
}

}  // namespace
