// The run buffer against the per-sample buffer: every built-in stream kind (each type id whose
// class is one), its inputs fed by moving streams and its outputs stored by a test output,
// rendered in blocks of several sizes by two engines, one calling the per-sample code once per
// sample and one taking runs, gives the same output samples, the same data block and the same
// fault record, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIds.h"
#include "code/CodeFault.h"
#include "components/stream/InstStreamKind.h"
#include "components/stream/StreamKindTexts.h"
#include "engine/CodeCache.h"
#include "engine/MonoSoundProcess.h"
#include "model/Connector.h"
#include "platform/Debug.h"
#include "platform/RunMode.h"
#include "tests/support/TestStreams.h"

namespace {

// A stream that moves on every sample, with a different step in each lane; input i's starts
// elsewhere and moves faster, so that two inputs differ.
std::string Moving(int input) {
  const float start = 0.1f + 0.37f * static_cast<float>(input), rate = 1.0f + static_cast<float>(input);
  return "streamout out0; float x=" + std::to_string(start) + "; float step={" + std::to_string(0.0173f * rate) + "," +
         std::to_string(0.0311f * rate) + "," + std::to_string(-0.0097f * rate) + "," + std::to_string(0.25f * rate) +
         "}; movaps xmm0,x; movaps out0,xmm0; addps xmm0,step; movaps x,xmm0;";
}

constexpr int kBlocks[] = {64, 37, 1, 2, 100, 64};

struct Render {
  bool kind = false;  // the id made a stream kind
  std::vector<std::vector<float>> channels;
  std::vector<BYTE> block;
  bool faulted = false;
  ptrdiff_t faultOffset = -1;  // from the start of the per-sample buffer
};

// A stream kind of the type id, or null (deleted) when the id makes none.
using Maker = std::function<CInst*(wbtest::Schematic&)>;
Maker KindOf(int typeId) {
  return [typeId](wbtest::Schematic& s) -> CInst* {
    const float at[2] = {0, 0};
    CInst* kind = CreateComponent(typeId, s.root(), at);
    if (dynamic_cast<CInstStreamKind*>(kind)) return s.Add(kind);
    delete kind;
    return nullptr;
  };
}

Render RenderKind(const Maker& make, bool runs) {
  wb::ScopedRunMode mode(3);
  ClearCodeFault();
  wbtest::Schematic s{false};
  CInst* kind = make(s);
  Render r;
  if (!kind) return r;
  r.kind = true;
  const int channels = std::max(1, kind->GetOutputCount());
  auto* out = s.Add(new wbtest::CTestOutput(s.root(), channels));
  for (int i = 0; i < kind->GetInputCount(); ++i) s.Link(s.Add(new wbtest::CTestStream(s.root(), Moving(i).c_str())), 0, kind, i);
  for (int o = 0; o < kind->GetOutputCount(); ++o) s.Link(kind, o, out, o);
  s.synth.RebuildAudio();
  out->SetRunsEnabled(runs);
  int total = 0;
  for (int n : kBlocks) total += n;
  r.channels.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(total), 9.0f));
  std::vector<void*> buffers;
  for (auto& c : r.channels) buffers.push_back(c.data());
  int first = 0;
  for (int n : kBlocks) {
    s.synth.ProcessBlock(nullptr, buffers.data(), first, n);
    first += n;
  }
  if (CMonoSoundProcess* process = out->GetSoundProcess())
    r.block.assign(process->GetDataBlock(), process->GetDataBlock() + process->GetDataSize());
  const CodeFaultRecord fault = GetCodeFaultRecord();
  r.faulted = fault.faultAddress != nullptr;
  if (r.faulted && fault.codeBase == out->GetSampleCode().Data())
    r.faultOffset = static_cast<const BYTE*>(fault.faultAddress) - out->GetSampleCode().Data();
  EXPECT_TRUE(out->IsCodeReady());
  // Runs take a run buffer that stores every channel.
  EXPECT_FALSE(out->GetRunCode().IsEmpty());
  EXPECT_EQ(out->GetRunChannels(), channels);
  ClearCodeFault();
  return r;
}

TEST(StreamRuns, EveryKindRendersTheSameBitsInRunsAsSampleBySample) {
  const wb::DebugOutputHook previous = wb::SetDebugOutputHook([](const char*) {});  // fault lines
  int kinds = 0, moving = 0;
  for (int id = 0; id < wb::kComponentTypeIdCount; ++id) {
    const wb::TypeIdDescription d = wb::DescribeTypeId(id);
    if (d.state != wb::TypeIdState::Built || std::string(d.className).rfind("CInstStream", 0) != 0) continue;
    const Render single = RenderKind(KindOf(id), false);
    if (!single.kind) continue;
    ++kinds;
    const Render runs = RenderKind(KindOf(id), true);
    const std::string name = std::to_string(id) + " " + d.className;
    ASSERT_EQ(single.channels.size(), runs.channels.size()) << name;
    bool moves = false;
    for (size_t c = 0; c < single.channels.size(); ++c) {
      const auto& a = single.channels[c];
      const auto& b = runs.channels[c];
      EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << name << " channel " << c;
      for (float v : a) moves = moves || std::memcmp(&v, &a.front(), sizeof v) != 0;
    }
    moving += moves;
    EXPECT_EQ(single.block, runs.block) << name << ": the data blocks differ";
    // A fault is recorded against the same instruction of the per-sample buffer.
    EXPECT_EQ(single.faulted, runs.faulted) << name;
    EXPECT_EQ(single.faultOffset, runs.faultOffset) << name;
  }
  wb::SetDebugOutputHook(previous);
  // Every built-in kind's text was linked by one of the components (the code cache holds them
  // under their keys), and most outputs move (the transport, MIDI, file and table readers stand
  // still without their sources).
  for (const wb::StreamKindText& text : wb::StreamKindTexts())
    EXPECT_NE(FindCachedCode(text.key, false), nullptr) << text.key.GetString() << " was not rendered";
  EXPECT_GT(kinds, 60);
  EXPECT_GT(moving, kinds * 2 / 3) << moving << " of " << kinds;
}

}  // namespace

namespace {

// The table read of the kinds' form (read by SSE loads in a run) with an index far outside the
// table: the fault of a run is told at the same fld of the per-sample buffer, and the samples
// are the same.
TEST(StreamRuns, AFaultingTableReadIsToldAtItsInstructionInRunsAsSampleBySample) {
  const wb::DebugOutputHook previous = wb::SetDebugOutputHook([](const char*) {});
  const char* const text =
      "streamout out0; int i={0,1,2,-268435456}; float d=0; push rcx;"
      "mov eax,i[0];mov rcx,sine;fld [rcx+rax*4];fstp d[0];mov eax,i[1];mov rcx,sine;fld [rcx+rax*4];fstp d[1];"
      "mov eax,i[2];mov rcx,sine;fld [rcx+rax*4];fstp d[2];mov eax,i[3];mov rcx,sine;fld [rcx+rax*4];fstp d[3];"
      "pop rcx; movaps xmm0,d; movaps out0,xmm0;";
  const Maker make = [text](wbtest::Schematic& s) -> CInst* { return s.Add(new wbtest::CTestStream(s.root(), text)); };
  const Render single = RenderKind(make, false);
  const Render runs = RenderKind(make, true);
  wb::SetDebugOutputHook(previous);
  EXPECT_TRUE(single.faulted);
  EXPECT_TRUE(runs.faulted);
  EXPECT_GT(single.faultOffset, 0);
  EXPECT_EQ(single.faultOffset, runs.faultOffset);
  EXPECT_EQ(single.channels, runs.channels);
}

}  // namespace
