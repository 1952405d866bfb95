// The run buffer against the per-sample buffer: every built-in stream kind (each type id whose
// class is one), its inputs fed by moving streams and its outputs stored by a test output,
// rendered in blocks of several sizes by two engines, one calling the per-sample code once per
// sample and one taking runs, gives the same output samples, the same data block and the same
// fault record, bit for bit. The same kinds in a poly section, rendered with the voice code as
// linked and with its copy whose table reads are SSE loads, give the same bits in every voice.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "code/CodeFault.h"
#include "components/stream/InstStreamKind.h"
#include "components/stream/InstVoicesToPoly.h"
#include "components/stream/StreamKindTexts.h"
#include "engine/AudioRoad.h"
#include "engine/CodeCache.h"
#include "engine/HostTransport.h"
#include "engine/LinkedCodeReading.h"
#include "engine/MonoSoundProcess.h"
#include "model/Connector.h"
#include "model/TimedEvent.h"
#include "model/values/VoiceEvent.h"
#include "platform/Debug.h"
#include "platform/RunMode.h"
#include "tests/support/TestStreams.h"

namespace {

// A table read of the kinds' form for the build's target: the sine table at the indexes of i into d.
std::string TableRead() {
  std::string text = "push rcx;";
  for (int lane = 0; lane < 4; ++lane) {
    const std::string n = std::to_string(lane);
    text += "mov eax,i[" + n + "];" + wb::streamtext::TableLoad(wb::kBuildCodeTarget, "fld", "rcx", "sine", "rax*4").GetString() +
            "fstp d[" + n + "];";
  }
  return text + "pop rcx;";
}

// The faulting table read: lane 3's index lies far outside the table.
std::string FaultingRead() { return "int i={0,1,2,-268435456}; float d=0; " + TableRead(); }

// The variables of TableReadFaultingAt.
const char* const kFaultingReadData = "float d=0; int good={1,2,3,4}; int bad={5,6,7,-268435456}; int i=0;";
// The table read with indexes inside the table but at the sample whose counter is `counter`,
// where lane 3's lies far outside it (and lanes 0 to 2 read other entries, which the linked code
// stores before its fault).
std::string TableReadFaultingAt(int counter) {
  return "movaps xmm1,good; cmp ecx," + std::to_string(counter) + "; jne fine; movaps xmm1,bad; fine: movaps i,xmm1;" +
         TableRead();
}

// A stream that moves on every sample, with a different step in each lane; input i's starts
// elsewhere and moves faster, so that two inputs differ.
std::string Moving(int input) {
  const float start = 0.1f + 0.37f * static_cast<float>(input), rate = 1.0f + static_cast<float>(input);
  return "streamout out0; float x=" + std::to_string(start) + "; float step={" + std::to_string(0.0173f * rate) + "," +
         std::to_string(0.0311f * rate) + "," + std::to_string(-0.0097f * rate) + "," + std::to_string(0.25f * rate) +
         "}; movaps xmm0,x; movaps out0,xmm0; addps xmm0,step; movaps x,xmm0;";
}

constexpr int kBlocks[] = {64, 37, 1, 2, 100, 64};

// The data block as the stages leave it: the slots where the prologue keeps the caller's xmm6 and
// xmm7 hold whatever the calling C++ code had there, and are left out.
std::vector<BYTE> StagesBlock(const CMonoSoundProcess& process) {
  std::vector<BYTE> block(process.GetDataBlock(), process.GetDataBlock() + process.GetDataSize());
  if (block.size() >= CMonoSoundProcess::kXmm6Slot + 32u)
    std::fill_n(block.begin() + CMonoSoundProcess::kXmm6Slot, 32, BYTE{0});
  return block;
}

// The blocks of kBlocks rendered one after another into `channels` channels (9 where nothing was
// stored); `between` runs after each block.
std::vector<std::vector<float>> RenderBlocks(wbtest::Schematic& s, int channels,
                                             const std::function<void()>& between = {}) {
  int total = 0;
  for (int n : kBlocks) total += n;
  std::vector<std::vector<float>> out(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(total), 9.0f));
  std::vector<void*> buffers;
  for (auto& c : out) buffers.push_back(c.data());
  int first = 0;
  for (int n : kBlocks) {
    s.synth.ProcessBlock(nullptr, buffers.data(), first, n);
    first += n;
    if (between) between();
  }
  return out;
}

struct Render {
  bool kind = false;  // the id made a stream kind
  std::vector<std::vector<float>> channels;
  std::vector<BYTE> block;
  bool faulted = false;
  ptrdiff_t faultOffset = -1;  // from the start of the per-sample buffer
  int counter = -1;            // the sample counter after the blocks
  int lateSlots = 0;           // slots the run buffer stores only when a run ends
  int copied = 0;              // bytes of the stages' start the run buffer makes before its loop
  int innerCopies = 0;         // copies further on in the stages that it makes there too
  int kept = 0;                // slots the run buffer keeps in registers
  int steady = 0;              // blocks run every few samples that it runs once a run
  int steadyValues = 0;        // registers computed from slots the loop never writes, made before it
  std::vector<std::vector<BYTE>> blocks;  // the data block after each block of samples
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

// A test stream of the text with two stream outputs.
Maker TwoOutputs(const std::string& text) {
  return [text](wbtest::Schematic& s) -> CInst* {
    return s.Add(new wbtest::CTestStream(s.root(), text.c_str(), {}, {ConnectorTypes::Stream, ConnectorTypes::Stream}));
  };
}

// No fault recorded, the transport where every render starts; `playing`: the host plays (the
// transport moves after every sample).
void StartFromTheSamePlace(wbtest::Schematic& s, bool playing) {
  ClearCodeFault();
  wb::ResetHostTransport();
  AudioRoadOf(s.synth).SetBeatsPerSample(0.0123);
  AudioRoadOf(s.synth).GetPlayStateNotifier().SetPlaying(playing);
}

// `change` (when given) writes the data block after each block of samples, as the host's events
// may between blocks.
Render RenderKind(const Maker& make, bool runs, bool playing = false, const std::function<void(BYTE*)>& change = {}) {
  wb::ScopedRunMode mode(3);
  wbtest::Schematic s{false};
  StartFromTheSamePlace(s, playing);
  CInst* kind = make(s);
  Render r;
  if (!kind) return r;
  r.kind = true;
  const int channels = std::max(1, kind->GetOutputCount());
  auto* out = s.Add(new wbtest::CTestOutput(s.root(), channels));
  for (int i = 0; i < kind->GetInputCount(); ++i) s.Link(s.Add(new wbtest::CTestStream(s.root(), Moving(i).c_str())), 0, kind, i);
  for (int o = 0; o < kind->GetOutputCount(); ++o) s.Link(kind, o, out, o);
  AudioRoadOf(s.synth).RebuildAudio();
  out->SetRunsEnabled(runs);
  r.channels = RenderBlocks(s, channels, [&] {
    if (CMonoSoundProcess* process = out->GetSoundProcess()) {
      r.blocks.push_back(StagesBlock(*process));
      if (change) change(process->GetDataBlock());
    }
  });
  if (CMonoSoundProcess* process = out->GetSoundProcess()) r.block = StagesBlock(*process);
  r.counter = out->GetSampleCounter();
  r.lateSlots = out->GetRunLateSlots();
  r.copied = out->GetRunCopiedBytes();
  r.innerCopies = out->GetRunInnerCopies();
  r.kept = out->GetRunKeptSlots();
  r.steady = out->GetRunSteadyBlocks();
  r.steadyValues = out->GetRunSteadyValues();
  const CodeFaultRecord fault = GetCodeFaultRecord();
  r.faulted = fault.faultAddress != nullptr;
  if (r.faulted && fault.codeBase == out->GetSampleCode().Data())
    r.faultOffset = static_cast<const BYTE*>(fault.faultAddress) - out->GetSampleCode().Data();
  EXPECT_TRUE(out->IsCodeReady());
  // Runs take a run buffer that stores every channel.
  EXPECT_FALSE(out->GetRunCode().IsEmpty());
  EXPECT_EQ(out->GetRunChannels(), channels);
  ClearCodeFault();
  wb::ResetHostTransport();
  return r;
}

// Each kind while the host stands and while it plays.
TEST(StreamRuns, EveryKindRendersTheSameBitsInRunsAsSampleBySample) {
  const wb::DebugOutputHook previous = wb::SetDebugOutputHook([](const char*) {});  // fault lines
  std::vector<std::pair<int, bool>> cases;
  for (int id = 0; id < wb::kComponentTypeIdCount; ++id) {
    const wb::TypeIdDescription d = wb::DescribeTypeId(id);
    if (d.state == wb::TypeIdState::Built && std::string(d.className).rfind("CInstStream", 0) == 0)
      for (const bool playing : {false, true}) cases.emplace_back(id, playing);
  }
  int kinds = 0, moving[2] = {0, 0};
  for (const auto& [id, playing] : cases) {
    const Render single = RenderKind(KindOf(id), false, playing);
    if (!single.kind) continue;
    kinds += !playing;
    const Render runs = RenderKind(KindOf(id), true, playing);
    const std::string name = std::to_string(id) + " " + wb::DescribeTypeId(id).className + (playing ? " playing" : "");
    ASSERT_EQ(single.channels.size(), runs.channels.size()) << name;
    bool moves = false;
    for (size_t c = 0; c < single.channels.size(); ++c) {
      const auto& a = single.channels[c];
      const auto& b = runs.channels[c];
      EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << name << " channel " << c;
      for (float v : a) moves = moves || std::memcmp(&v, &a.front(), sizeof v) != 0;
    }
    moving[playing] += moves;
    EXPECT_EQ(single.block, runs.block) << name << ": the data blocks differ";
    // A fault is recorded against the same instruction of the per-sample buffer.
    EXPECT_EQ(single.faulted, runs.faulted) << name;
    EXPECT_EQ(single.faultOffset, runs.faultOffset) << name;
    EXPECT_EQ(single.counter, runs.counter) << name;
  }
  wb::SetDebugOutputHook(previous);
  // Every built-in kind's text was linked by one of the components (the code cache holds them
  // under their keys), and most outputs move (the transport, MIDI, file and table readers stand
  // still without their sources).
  for (const wb::StreamKindText& text : wb::StreamKindTexts())
    EXPECT_NE(FindCachedCode(text.key, false), nullptr) << text.key.GetString() << " was not rendered";
  EXPECT_GT(kinds, 60);
  EXPECT_GT(moving[0], kinds * 2 / 3) << moving[0] << " of " << kinds;
  // The transport and sample position readers move while the host plays.
  EXPECT_GT(moving[1], moving[0]);
}

// The built-in stream kinds (each type id whose class is one).
std::vector<int> StreamKindIds() {
  std::vector<int> ids;
  for (int id = 0; id < wb::kComponentTypeIdCount; ++id) {
    const wb::TypeIdDescription d = wb::DescribeTypeId(id);
    if (d.state != wb::TypeIdState::Built || std::string(d.className).rfind("CInstStream", 0) != 0) continue;
    wb::ScopedRunMode mode(3);
    wbtest::Schematic s{false};
    if (KindOf(id)(s)) ids.push_back(id);
  }
  return ids;
}

struct ChainRender {
  std::vector<std::vector<float>> channels;
  std::vector<std::vector<BYTE>> blocks;  // the data block after each block of samples
  bool faulted = false;
  ptrdiff_t faultOffset = -1;
  int counter = -1;
  bool kept = false;  // the run buffer keeps slots in registers
};

// The kinds `ids` linked in a chain by `seed`: each input of a kind from an output of a kind
// before it (two times in three, where the link takes) or from a moving stream; the test output
// reads up to six outputs along the chain, the last kind's first among them.
ChainRender RenderChain(const std::vector<int>& ids, unsigned seed, bool runs, bool playing) {
  wb::ScopedRunMode mode(3);
  wbtest::Schematic s{false};
  StartFromTheSamePlace(s, playing);
  std::mt19937 random(seed);
  auto pick = [&random](size_t n) { return static_cast<size_t>(random() % static_cast<unsigned>(n)); };
  std::vector<std::pair<CInst*, int>> outputs;
  const float at[2] = {0, 0};
  int sources = 0;
  for (const int id : ids) {
    CInst* kind = s.Add(CreateComponent(id, s.root(), at));
    for (int i = 0; i < kind->GetInputCount(); ++i) {
      bool linked = false;
      if (!outputs.empty() && pick(3) != 0) {
        const auto& [from, o] = outputs[pick(outputs.size())];
        linked = s.Link(from, o, kind, i) != nullptr;
      }
      if (!linked) s.Link(s.Add(new wbtest::CTestStream(s.root(), Moving(sources++ % 4).c_str())), 0, kind, i);
    }
    for (int o = 0; o < kind->GetOutputCount(); ++o) outputs.push_back({kind, o});
  }
  // The output's channels read mono float streams (a pin of another type would leave one unlinked).
  std::vector<std::pair<CInst*, int>> read;
  for (size_t k = outputs.size(); k-- > 0 && read.size() < 6;) {
    const int type = outputs[k].first->GetOutput(outputs[k].second)->GetType();
    const bool mono = IsConnectorTypeInClass(type, ConnectorTypes::ClassMono) &&
                      IsConnectorTypeInClass(type, ConnectorTypes::ClassFloatStream);
    if (mono && (read.empty() || pick(2) == 0)) read.push_back(outputs[k]);
  }
  if (read.empty()) read.push_back({s.Add(new wbtest::CTestStream(s.root(), Moving(0).c_str())), 0});
  ChainRender r;
  auto* out = s.Add(new wbtest::CTestOutput(s.root(), static_cast<int>(read.size())));
  for (size_t c = 0; c < read.size(); ++c) s.Link(read[c].first, read[c].second, out, static_cast<int>(c));
  AudioRoadOf(s.synth).RebuildAudio();
  out->SetRunsEnabled(runs);
  r.kept = out->GetRunKeptSlots() > 0;
  r.channels = RenderBlocks(s, out->GetChannelCount(), [&] {
    if (CMonoSoundProcess* process = out->GetSoundProcess())
      r.blocks.push_back(StagesBlock(*process));
  });
  r.counter = out->GetSampleCounter();
  const CodeFaultRecord fault = GetCodeFaultRecord();
  r.faulted = fault.faultAddress != nullptr;
  if (r.faulted && fault.codeBase == out->GetSampleCode().Data())
    r.faultOffset = static_cast<const BYTE*>(fault.faultAddress) - out->GetSampleCode().Data();
  ClearCodeFault();
  wb::ResetHostTransport();
  return r;
}

// Chains of two to five kinds linked at random (a fixed seed), half of them while the host plays
// (the transport moves and the frame position is written after every sample): the samples of every
// channel (read from the block after every sample of a run), the data block after every block (as a
// readout or a sampler reads it) and the fault record are the same bits in runs as sample by sample.
TEST(StreamRuns, RandomChainsOfKindsRenderTheSameBitsInRunsAsSampleBySample) {
  const wb::DebugOutputHook previous = wb::SetDebugOutputHook([](const char*) {});
  const std::vector<int> kinds = StreamKindIds();
  ASSERT_GT(kinds.size(), 60u);
  std::mt19937 random(69);
  int kept = 0, faulted = 0;
  constexpr int kChains = 300;
  for (int chain = 0; chain < kChains; ++chain) {
    std::vector<int> ids(2 + random() % 4);
    for (int& id : ids) id = kinds[random() % kinds.size()];
    const unsigned seed = static_cast<unsigned>(random());
    const bool playing = chain % 2 == 1;
    std::string name = "chain " + std::to_string(chain) + ":";
    for (int id : ids) name += std::string(" ") + wb::DescribeTypeId(id).className;
    const ChainRender single = RenderChain(ids, seed, false, playing);
    const ChainRender runs = RenderChain(ids, seed, true, playing);
    kept += runs.kept;
    faulted += single.faulted;
    ASSERT_EQ(single.channels.size(), runs.channels.size()) << name;
    for (size_t c = 0; c < single.channels.size(); ++c)
      EXPECT_EQ(std::memcmp(single.channels[c].data(), runs.channels[c].data(), single.channels[c].size() * sizeof(float)), 0)
          << name << " channel " << c;
    EXPECT_TRUE(single.blocks == runs.blocks) << name << ": the data blocks differ";
    EXPECT_EQ(single.faulted, runs.faulted) << name;
    EXPECT_EQ(single.faultOffset, runs.faultOffset) << name;
    EXPECT_EQ(single.counter, runs.counter) << name;
  }
  wb::SetDebugOutputHook(previous);
  // Most runs keep values in registers.
  EXPECT_GT(kept, kChains / 2) << kept << " of " << kChains << " (" << faulted << " faulted)";
}

}  // namespace

namespace {

// The table read of the kinds' form (read by SSE loads in a run) with an index far outside the
// table: the fault of a run is told at the same fld of the per-sample buffer, and the samples
// are the same.
TEST(StreamRuns, AFaultingTableReadIsToldAtItsInstructionInRunsAsSampleBySample) {
  const wb::DebugOutputHook previous = wb::SetDebugOutputHook([](const char*) {});
  const std::string text = "streamout out0; " + FaultingRead() + " movaps xmm0,d; movaps out0,xmm0;";
  const Maker make = [text](wbtest::Schematic& s) -> CInst* {
    return s.Add(new wbtest::CTestStream(s.root(), text.c_str()));
  };
  const Render single = RenderKind(make, false);
  const Render runs = RenderKind(make, true);
  wb::SetDebugOutputHook(previous);
  EXPECT_TRUE(single.faulted);
  EXPECT_TRUE(runs.faulted);
  EXPECT_GT(single.faultOffset, 0);
  EXPECT_EQ(single.faultOffset, runs.faultOffset);
  EXPECT_EQ(single.channels, runs.channels);
  // Every sample counted, the faulting ones too.
  EXPECT_EQ(runs.counter, 64 + 37 + 1 + 2 + 100 + 64);
  EXPECT_EQ(single.counter, runs.counter);
}

// A stream that faults at one sample inside a run (its counter 80, the 16th of the second block)
// and counts the samples it completes: the run goes on from the next sample with the counter
// where the per-sample calls have it, and the count where they leave it. The fault is a read
// through a register, or a table read whose index lies outside the table at that sample, after the
// count is stored: the run keeps the count in a register and stores it only when the run ends, so
// the fault takes the detour that stores it first. Stages that begin with a copy of one slot into
// another make it before the run's loop, whose fault is told at the same instruction all the same.
TEST(StreamRuns, ARunGoesOnAfterAFaultWithTheCounterInStep) {
  const wb::DebugOutputHook previous = wb::SetDebugOutputHook([](const char*) {});
  const std::string count = "movaps xmm0,n; addps xmm0,one; movaps n,xmm0;";
  const std::string out = "movaps xmm0,n; xorps xmm1,xmm1; cvtsi2ss xmm1,ecx; addps xmm0,xmm1; addps xmm0,d; movaps out0,xmm0;";
  const struct {
    const char* what;
    std::string text;
    bool late;  // the run stores the count only when it ends
    bool copy;  // the run makes the stages' first copy before its loop
  } cases[] = {
      {"a read through a register",
       "streamout out0; float n=0; float one=1; float d=0; cmp ecx,80; jne fine; push rcx; mov eax,0; mov rcx,0;"
       "fld [rcx+rax*4]; fstp d; pop rcx; fine:" + count + out,
       false, false},
      {"a table read",
       std::string("streamout out0; float n=0; float one=1; ") + kFaultingReadData +
           count + TableReadFaultingAt(80) + out,
       true, false},
      {"a table read after a copy",
       std::string("streamout out0; float n=0; float one=1; ") + kFaultingReadData +
           "float k=0.5; float c=0; movaps xmm0,k; movaps c,xmm0;" +
           count + TableReadFaultingAt(80) + out +
           "movaps xmm0,c; addps xmm0,out0; movaps out0,xmm0;",
       true, true},
  };
  for (const auto& c : cases) {
    const Maker make = [&c](wbtest::Schematic& s) -> CInst* {
      return s.Add(new wbtest::CTestStream(s.root(), c.text.c_str()));
    };
    const Render single = RenderKind(make, false);
    const Render runs = RenderKind(make, true);
    EXPECT_TRUE(runs.faulted) << c.what;
    EXPECT_EQ(single.faultOffset, runs.faultOffset) << c.what;
    EXPECT_EQ(single.channels, runs.channels) << c.what;
    EXPECT_EQ(single.block, runs.block) << c.what;
    EXPECT_EQ(runs.counter, 64 + 37 + 1 + 2 + 100 + 64) << c.what;
    EXPECT_EQ(runs.lateSlots > 0, c.late) << c.what;
    EXPECT_EQ(runs.copied > 0, c.copy) << c.what;
  }
  wb::SetDebugOutputHook(previous);
}

// Channels that read slots the stages keep in registers store from those registers, the slots
// then stored into the block only when a run ends or a fault leaves it: a slot the stages only
// store (out0) and one they carry from sample to sample (out1), read by two channels, with no
// fault, and with a table read that faults in a run's first sample (the first block's first
// sample, and the first sample of the second block), after both are stored. The samples, the
// block, the fault's place and the counter are the same as sample by sample.
TEST(StreamRuns, ChannelsStoreTheKeptSlotsTheyReadFromTheirRegisters) {
  const wb::DebugOutputHook previous = wb::SetDebugOutputHook([](const char*) {});
  const std::string outputs =
      std::string("streamout out0; streamout out1; float one=1; ") + kFaultingReadData +
      "movaps xmm0,out1; addps xmm0,one; movaps out1,xmm0; mulps xmm0,xmm0; movaps out0,xmm0;";
  auto faultingAt = [&](int counter) { return outputs + TableReadFaultingAt(counter); };
  const struct {
    const char* what;
    std::string text;
    bool faults;
  } cases[] = {
      {"no fault", outputs, false},
      {"a fault in the first run's first sample", faultingAt(0), true},
      {"a fault in a later run's first sample", faultingAt(64), true},
  };
  for (const auto& c : cases) {
    const Maker make = TwoOutputs(c.text);
    const Render single = RenderKind(make, false);
    const Render runs = RenderKind(make, true);
    EXPECT_EQ(runs.faulted, c.faults) << c.what;
    EXPECT_EQ(single.faultOffset, runs.faultOffset) << c.what;
    EXPECT_EQ(single.channels, runs.channels) << c.what;
    EXPECT_EQ(single.block, runs.block) << c.what;
    EXPECT_EQ(single.counter, runs.counter) << c.what;
    if (wb::kBuildCodeTarget == CODE_TARGET_X64) EXPECT_EQ(runs.lateSlots, 2) << c.what;
  }
  wb::SetDebugOutputHook(previous);
}

// A copy of one slot into another after a table read, whose target a channel reads: the run
// makes it before its loop, where it is the same as making it every sample, and a fault before
// its place in the sample it was made for gives the target its old value back, so that the
// faulting sample stores what the per-sample code leaves there. A copy that a branch may skip,
// whose target is read before it, or whose register is read after it stays in the loop. The
// samples, the block, the fault's place and the counter are the same as sample by sample, while
// the host stands and while it plays.
TEST(StreamRuns, SlotCopiesFurtherOnAreMadeBeforeTheLoopAndTakenBackByAFault) {
  const wb::DebugOutputHook previous = wb::SetDebugOutputHook([](const char*) {});
  const std::string head =
      "streamout out0; streamout out1; float one=1; float k=0.5; float d=0; float e=0; int good={1,2,3,4}; "
      "int bad={5,6,7,-268435456}; int i=0; movaps xmm0,out0; addps xmm0,one; movaps out0,xmm0;";
  const std::string copy = "movaps xmm0,k; movaps out1,xmm0;";
  const std::string after = "movaps xmm0,out1; addps xmm0,d; movaps out0,xmm0;";
  const bool x64 = wb::kBuildCodeTarget == CODE_TARGET_X64;
  const struct {
    const char* what;
    std::string text;
    bool playing;
    bool faults;
    int inner;  // copies made before the loop (x64)
  } cases[] = {
      {"no fault", head + TableReadFaultingAt(-1) + copy + after, false, false, 1},
      {"a fault in the first run's first sample", head + TableReadFaultingAt(0) + copy + after, false, true, 1},
      {"a fault in a later run's first sample", head + TableReadFaultingAt(64) + copy + after, false, true, 1},
      {"a fault inside a run", head + TableReadFaultingAt(80) + copy + after, false, true, 1},
      {"a fault while the host plays", head + TableReadFaultingAt(80) + copy + after, true, true, 1},
      {"a fault after the copy", head + copy + TableReadFaultingAt(0) + after, false, true, 1},
      {"a copy a branch skips", head + TableReadFaultingAt(0) + "cmp ecx,5; jl skip;" + copy + "skip:" + after, false, true, 0},
      {"a target read before the copy",
       head + "movaps xmm2,out1; movaps e,xmm2;" + TableReadFaultingAt(-1) + copy + "movaps xmm0,e; movaps out0,xmm0;", false, false,
       0},
      {"a register read after the copy", head + TableReadFaultingAt(0) + copy + "addps xmm0,one; movaps out0,xmm0;", false, true, 0},
  };
  for (const auto& c : cases) {
    const Maker make = TwoOutputs(c.text);
    const Render single = RenderKind(make, false, c.playing);
    const Render runs = RenderKind(make, true, c.playing);
    EXPECT_EQ(runs.faulted, c.faults) << c.what;
    EXPECT_EQ(single.faultOffset, runs.faultOffset) << c.what;
    EXPECT_EQ(single.channels, runs.channels) << c.what;
    EXPECT_EQ(single.block, runs.block) << c.what;
    EXPECT_EQ(single.counter, runs.counter) << c.what;
    EXPECT_EQ(runs.innerCopies, x64 ? c.inner : 0) << c.what;
  }
  wb::SetDebugOutputHook(previous);
}

// Slots whose whole life may lie within a sample, in stages that name every register below 8
// first and carry eight counters from sample to sample (which take the eight registers from xmm8
// up): t, stored from a counter and read at the end, and out0, which the channel reads. A slot
// stored on every way before it is read and before the end takes a register below 8 that the
// stages name only before its store, stored back after every sample where a table read before
// that store may fault (at the last sample of the second block, and at the first sample of a
// run); there out0, stored last on every way, goes to the channel from the register it was
// stored from (not where a way that skips its last store stores it earlier). One stored on one
// way only (read after the ways meet, or only on its own way) keeps its value from the sample
// before and takes no such register. The samples, the block after every block, the fault's place
// and the counter are the same as sample by sample, while the host stands and while it plays.
TEST(StreamRuns, SlotsLivingWithinASampleTakeRegistersTheStagesLeaveFromTheirFirstStore) {
  const wb::DebugOutputHook previous = wb::SetDebugOutputHook([](const char*) {});
  std::string counters = "streamout out0; float k=1.5; float one=0.25; float t=0; ";
  for (int c = 0; c < 8; ++c) counters += "float c" + std::to_string(c) + "=" + std::to_string(c) + "; ";
  for (int r = 0; r < 8; ++r) counters += "xorps xmm" + std::to_string(r) + ",xmm" + std::to_string(r) + "; ";
  for (int c = 0; c < 8; ++c) {
    const std::string name = "c" + std::to_string(c);
    counters += "movaps xmm4," + name + "; addps xmm4,one; movaps " + name + ",xmm4; ";
  }
  const std::string storeT = "movaps xmm0,c3; mulps xmm0,k; movaps t,xmm0; movaps xmm0,k; ";
  const std::string useT = "movaps xmm1,t; addps xmm1,xmm0; ";
  auto faultingAt = [&](int counter, const std::string& after = "") {
    return counters + kFaultingReadData + TableReadFaultingAt(counter) + storeT + useT + "addps xmm1,d; movaps out0,xmm1;" +
           after;
  };
  const struct {
    const char* what;
    std::string text;
    int kept;  // x64: the eight counters, and t and out0 where they take registers below 8
    int late;
    bool faults;
  } cases[] = {
      {"t stored before a branch and read after it",
       counters + storeT + "test ecx,3; jne skip; movaps xmm0,c1; skip:" + useT + "movaps out0,xmm1;", 10, 10, false},
      {"t stored on one way, read after the ways meet",
       counters + "test ecx,3; jne skip;" + storeT + "skip:" + useT + "movaps out0,xmm1;", 9, 9, false},
      {"t stored and read on one way only",
       counters + "movaps xmm1,c2; movaps out0,xmm1; test ecx,3; jne skip;" + storeT + useT +
           "movaps out0,xmm1; skip:",
       9, 9, false},
      {"a table read before t faults at a block's last sample", faultingAt(100), 9, 8, true},
      {"a table read before t faults at a run's first sample", faultingAt(64), 9, 8, true},
      {"out0 stored again on one way, last", faultingAt(100, "test ecx,1; jne done; movaps xmm2,c5; movaps out0,xmm2; done:"),
       10, 8, true},
  };
  for (const auto& c : cases)
    for (const bool playing : {false, true}) {
      const std::string name = std::string(c.what) + (playing ? ", playing" : "");
      const Maker make = [&c](wbtest::Schematic& s) -> CInst* {
        return s.Add(new wbtest::CTestStream(s.root(), c.text.c_str()));
      };
      const Render single = RenderKind(make, false, playing);
      const Render runs = RenderKind(make, true, playing);
      EXPECT_EQ(runs.faulted, c.faults) << name;
      EXPECT_EQ(single.faultOffset, runs.faultOffset) << name;
      EXPECT_EQ(single.channels, runs.channels) << name;
      EXPECT_TRUE(single.blocks == runs.blocks) << name << ": the data blocks differ";
      EXPECT_EQ(single.counter, runs.counter) << name;
      if (wb::kBuildCodeTarget == CODE_TARGET_X64) {
        EXPECT_EQ(runs.kept, c.kept) << name;
        EXPECT_EQ(runs.lateSlots, c.late) << name;
      }
    }
  wb::SetDebugOutputHook(previous);
}

// A block that the stages run every fourth sample (test ecx,3; jne past it) and that leaves the
// same behind every time while what it reads holds still (constants, a table read of the sine
// table at constant indexes) runs once a run, the samples after its first run going past it. Not
// where that would differ: an input or an output written outside it, an output read before the
// block writes it, a register or the flags it leaves read after it; after a copy made before the
// loop, whose jump goes on to the block's jump out of line. A register computed from
// constants alone in three instructions or more is computed before the loop, and loaded there. The
// samples, the block after every block, the fault's place and the counter are the same as sample
// by sample, while the host stands and while it plays (afterSample after every sample: the block
// runs again after it, and the register is computed again), and where the host moves a constant
// between blocks.
TEST(StreamRuns, WhatHoldsStillInARunIsComputedOnceARun) {
  const wb::DebugOutputHook previous = wb::SetDebugOutputHook([](const char*) {});
  const std::string head = "streamout out0; float c=0.75; float one=0.25; float k=0; float acc=0; float d=0; ";
  const std::string hop = "test ecx,3; jne skip;";
  const std::string block = "movaps xmm0,c; mulps xmm0,c; addps xmm0,one; movaps k,xmm0; skip:";
  const std::string tail = "movaps xmm1,acc; addps xmm1,k; movaps acc,xmm1; movaps out0,xmm1;";
  const std::string readD = "movaps xmm0,d; mulps xmm0,c; movaps k,xmm0; skip:";
  const std::string value = "movaps xmm2,c; mulps xmm2,c; addps xmm2,one; movaps xmm1,acc; addps xmm1,xmm2;"
                            "movaps acc,xmm1; movaps out0,xmm1;";
  // Between blocks the host moves c (found by its value, four lanes of 0.75) on.
  const std::function<void(BYTE*)> moveC = [](BYTE* block) {
    const float lanes[4] = {0.75f, 0.75f, 0.75f, 0.75f};
    static thread_local int at = -1;
    for (int o = 0; at < 0 && o < 16384; o += 16)
      if (std::memcmp(block + o, lanes, 16) == 0) at = o;
    float c[4];
    std::memcpy(c, block + at, 16);
    for (float& lane : c) lane += 0.125f;
    std::memcpy(block + at, c, 16);
  };
  const struct {
    const char* what;
    std::string text;
    int steady;  // x64
    bool faults;
    std::function<void(BYTE*)> change = {};
    int values = 0;  // x64
    int inner = 0;   // x64: copies further on made before the loop
  } cases[] = {
      {"a register computed from constants", head + value, 0, false, {}, 1},
      {"a register computed from constants the host moves between blocks", head + value, 0, false, moveC, 1},
      {"a register computed from a slot the stages write", head + value + "movaps xmm3,c; addps xmm3,one; movaps c,xmm3;",
       0, false},
      {"a register computed in two instructions",
       head + "movaps xmm2,c; mulps xmm2,c; movaps xmm1,acc; addps xmm1,xmm2; movaps acc,xmm1; movaps out0,xmm1;", 0,
       false},
      {"a block of constants", head + hop + block + tail, 1, false, {}, 1},
      {"a block of constants the host moves between blocks", head + hop + block + tail, 1, false, moveC, 1},
      {"a block after a copy made before the loop",
       head + "float e=0; float f=0.5; movaps xmm1,acc; addps xmm1,one; movaps acc,xmm1; movaps xmm0,f; movaps e,xmm0;" + hop +
           block + tail + "movaps xmm2,e; movaps out0,xmm2; movaps xmm0,one;",
       1, false, {}, 1, 1},
      {"a block with a table read", head + "int i={1,200,3000,40000};" + hop + TableRead() + readD + tail, 1, false},
      {"a block whose table read faults", head + "int i={0,1,2,-268435456};" + hop + TableRead() + readD + tail, 1, true},
      {"an input written after the block", head + hop + block + tail + "movaps xmm2,c; addps xmm2,one; movaps c,xmm2;", 0,
       false},
      {"an output written after the block", head + hop + block + tail + "movaps xmm2,one; movaps k,xmm2;", 0, false, {},
       1},
      {"an output read before the block writes it",
       head + hop + "movaps xmm0,k; addps xmm0,one; movaps k,xmm0; skip:" + tail, 0, false},
      {"a register the block leaves read after it",
       head + "movaps xmm3,one;" + hop + "movaps xmm3,c; mulps xmm3,c; movaps k,xmm3; skip:" +
           "movaps xmm1,acc; addps xmm1,xmm3; movaps acc,xmm1; movaps out0,xmm1;",
       0, false},
      {"the flags the block leaves read after it",
       head + hop + block + "jz ran; movaps xmm1,one; jmp done; ran: movaps xmm1,c; done: movaps out0,xmm1;", 0, false, {},
       1},
  };
  for (const auto& c : cases)
    for (const bool playing : {false, true}) {
      const std::string name = std::string(c.what) + (playing ? ", playing" : "");
      const Maker make = [&c](wbtest::Schematic& s) -> CInst* {
        return s.Add(new wbtest::CTestStream(s.root(), c.text.c_str()));
      };
      const Render single = RenderKind(make, false, playing, c.change);
      const Render runs = RenderKind(make, true, playing, c.change);
      EXPECT_EQ(runs.faulted, c.faults) << name;
      EXPECT_EQ(single.faultOffset, runs.faultOffset) << name;
      EXPECT_EQ(single.channels, runs.channels) << name;
      EXPECT_TRUE(single.blocks == runs.blocks) << name << ": the data blocks differ";
      EXPECT_EQ(single.counter, runs.counter) << name;
      EXPECT_EQ(runs.steady, wb::kBuildCodeTarget == CODE_TARGET_X64 ? c.steady : 0) << name;
      EXPECT_EQ(runs.steadyValues, wb::kBuildCodeTarget == CODE_TARGET_X64 ? c.values : 0) << name;
      EXPECT_EQ(runs.innerCopies, wb::kBuildCodeTarget == CODE_TARGET_X64 ? c.inner : 0) << name;
    }
  wb::SetDebugOutputHook(previous);
}

}  // namespace

namespace {

// A kind inside a poly section: its inputs fed by moving poly streams that add the note number
// (so the lanes differ), its first output through a packed poly-to-mono mixer (the four lanes
// kept) to the output. Notes start before the first block and between blocks, filling two
// voices. Compared: the samples, the main data block, every voice block and the fault's place
// in the listed voice buffer. The reference calls the per-sample buffer and the voice code as
// linked; the other takes runs and the voice code's copy (`copy`), or without it the voice code
// as linked through the mixer's own voice loop.
struct VoiceRender {
  bool kind = false;
  bool copied = false;  // the voice code had table reads to copy
  int atOnce = 0;       // mixers whose calls of the voices the run made at once
  int collects = 0;     // of them, those whose collect the voice loop made
  std::vector<std::vector<float>> channels;
  std::vector<BYTE> block;
  std::vector<std::vector<BYTE>> voices;
  ptrdiff_t faultOffset = -1;  // from the start of the listed voice buffer
};

std::string MovingPoly(int input) {
  const std::string text = Moving(input);
  return "streamin in0; " + text.substr(0, text.size() - std::string("movaps x,xmm0;").size()) +
         "movaps x,xmm0; addps xmm0,in0; movaps out0,xmm0;";
}

// More of a render: `inside`, notes start and are released at samples inside blocks instead, as
// timed events (a second voice block joins inside a block, and a block that starts without a
// voice gets one inside it); `after`, main code between the mixers and the output (an input for
// each), which may read what the last mixer leaves in the registers; `mixers` of the kind's
// output (a second one only collects: the first calls the voices).
struct VoiceSetup {
  bool inside = false;
  const char* after = nullptr;
  int mixers = 1;
};

VoiceRender RenderVoiceKind(const Maker& make, bool fast, int mixerType = TypeIds::StreamPolyToMonoPacked,
                            bool copy = true, const VoiceSetup& setup = {}) {
  wb::ScopedRunMode mode(3);
  ClearCodeFault();
  wbtest::Schematic s{false};
  s.synth.SetSampleRate(48000.0f, true);
  const float at[2] = {0, 0};
  auto* v2p = static_cast<CInstVoicesToPoly*>(s.Add(CreateComponent(TypeIds::VoicesToPoly, s.root(), at)));
  v2p->SetVoiceCopyEnabled(fast && copy);
  CInst* kind = make(s);
  VoiceRender r;
  if (!kind) return r;
  r.kind = true;
  const int channels = 1;
  auto* out = s.Add(new wbtest::CTestOutput(s.root(), channels));
  std::vector<std::string> texts;
  for (int i = 0; i < kind->GetInputCount(); ++i) texts.push_back(MovingPoly(i));
  // Only the pins that take float poly streams join the section (a double pin reads 32 bytes).
  auto poly = [](const CConnectorBase* pin) {
    const int type = pin->GetType();
    return (IsConnectorTypeInClass(type, ConnectorTypes::ClassPoly) ||
            IsConnectorTypeInClass(type, ConnectorTypes::ClassAdaptableStream)) &&
           !IsConnectorTypeInClass(type, ConnectorTypes::ClassDoubleStream);
  };
  for (int i = 0; i < kind->GetInputCount(); ++i) {
    if (!poly(kind->GetInput(i))) continue;
    auto* feed = s.Add(new wbtest::CTestStream(s.root(), texts[static_cast<size_t>(i)].c_str(),
                                               {ConnectorTypes::Poly}, {ConnectorTypes::Poly}));
    s.Link(v2p, 1, feed, 0);
    s.Link(feed, 0, kind, i);
  }
  // One mixer, so that the voice block is laid out alike in both engines (a poly engine lays out
  // its end points in address order); the kind's code computes every output into the block.
  for (int o = 0; o < kind->GetOutputCount(); ++o) {
    if (!poly(kind->GetOutput(o))) continue;
    CInst* reader = setup.after ? s.Add(new wbtest::CTestStream(
                                      s.root(), setup.after, std::vector<int>(setup.mixers, ConnectorTypes::Stream)))
                                : nullptr;
    for (int m = 0; m < setup.mixers; ++m) {
      CInst* mixer = s.Add(CreateComponent(mixerType, s.root(), at));
      s.Link(kind, o, mixer, 0);
      if (mixerType == TypeIds::StreamPolyToMonoSelective) {
        auto* choice = s.Add(new wbtest::CTestStream(
            s.root(), "streamout out0; stage1; xorps xmm6,xmm6; xorps xmm7,xmm7; xorps xmm0,xmm0; movaps out0,xmm0;",
            {}));
        s.Link(choice, 0, mixer, 1);
      }
      s.Link(mixer, 0, reader ? reader : out, reader ? m : 0);
    }
    if (reader) s.Link(reader, 0, out, 0);
    break;
  }
  AudioRoadOf(s.synth).RebuildAudio();
  out->SetRunsEnabled(fast);
  int note = 40, id = 1;
  auto start = [&](int count) {
    for (int k = 0; k < count; ++k) {
      CVoiceEvent e;
      e.note = static_cast<BYTE>(note++);
      e.velocity = 100;
      e.voiceId = id++;
      v2p->L2R_Voices(v2p->NewTriggerId(), &e, wb::voice::kStart, 0);
    }
  };
  start(3);
  auto release = [&](int first, int last) {
    for (int k = first; k <= last; ++k) {
      CVoiceEvent e;
      e.voiceId = k;
      v2p->L2R_Voices(v2p->NewTriggerId(), &e, wb::voice::kRelease, 0);
    }
  };
  if (setup.inside) {
    // Samples inside the blocks of kBlocks (64, 37, 1, 2, 100, 64): at 103 inside the block of 2.
    // A released lane (no envelope holds it) ends when its block ends: none is left after 204.
    const std::pair<int, std::function<void()>> events[] = {
        {20, [&] { start(2); }}, {70, [&] { release(1, 2); }}, {103, [&] { start(1); }},
        {150, [&] { release(1, id - 1); }}, {230, [&] { start(3); }}};
    for (const auto& [sample, action] : events) {
      auto* event = new CTimedEventCustom(nullptr, "voices", action, [] {});
      event->m_time = sample / 48000.0;
      s.synth.Phases().QueueTimedEvent(event);
    }
  }
  r.channels = RenderBlocks(s, channels, setup.inside ? std::function<void()>() : [&] { start(1); });
  r.copied = !v2p->GetVoiceCopy().IsEmpty();
  r.atOnce = out->GetRunVoiceCalls();
  r.collects = out->GetRunVoiceCollects();
  if (CMonoSoundProcess* process = out->GetSoundProcess()) r.block = StagesBlock(*process);
  // The note serial numbers count on across engines: they are left out.
  for (const CVoice* voice : v2p->GetVoiceManager().GetActiveVoices()) {
    r.voices.emplace_back(voice->GetBlock(), voice->GetBlock() + voice->GetBlockSize());
    std::fill_n(r.voices.back().begin() + CMonoSoundProcess::kNoteIdOffset, 16, BYTE{0});
    // The caller's xmm6 and xmm7, kept there by the voice code's prologue.
    std::fill_n(r.voices.back().begin() + CMonoSoundProcess::kXmm6Slot, 32, BYTE{0});
  }
  const CodeFaultRecord fault = GetCodeFaultRecord();
  const wb::CodeBuffer& code = v2p->GetVoiceCode();
  const BYTE* at0 = static_cast<const BYTE*>(fault.faultAddress);
  if (at0 && !code.IsEmpty() && at0 >= code.Data() && at0 < code.Data() + code.size) r.faultOffset = at0 - code.Data();
  ClearCodeFault();
  return r;
}

// The mixers that sum the voices (plain or packed).
bool IsSumMixer(int mixer) {
  return mixer == TypeIds::StreamPolyToMonoSum || mixer == TypeIds::StreamPolyToMonoPacked;
}

// `blocks`: the data blocks are compared too (not after a faulting table read: the x87 form has
// stored the lanes before the faulting one, the SSE form stores the four at once).
void ExpectSameVoices(const VoiceRender& plain, const VoiceRender& fast, const std::string& name, bool blocks = true) {
  ASSERT_EQ(plain.channels.size(), fast.channels.size()) << name;
  for (size_t c = 0; c < plain.channels.size(); ++c)
    EXPECT_EQ(std::memcmp(plain.channels[c].data(), fast.channels[c].data(), plain.channels[c].size() * sizeof(float)),
              0)
        << name << " channel " << c;
  EXPECT_EQ(plain.voices.size(), fast.voices.size()) << name;
  if (blocks) {
    EXPECT_EQ(plain.block, fast.block) << name << ": the main data blocks differ";
    EXPECT_EQ(plain.voices, fast.voices) << name << ": the voice blocks differ";
  }
  EXPECT_EQ(plain.faultOffset, fast.faultOffset) << name;
}

TEST(StreamRuns, EveryKindRendersTheSameBitsInVoicesThroughTheVoiceCodesCopy) {
  const wb::DebugOutputHook previous = wb::SetDebugOutputHook([](const char*) {});
  int kinds = 0, copied = 0, played = 0, atOnce = 0;
  for (int id = 0; id < wb::kComponentTypeIdCount; ++id) {
    const wb::TypeIdDescription d = wb::DescribeTypeId(id);
    if (d.state != wb::TypeIdState::Built || std::string(d.className).rfind("CInstStream", 0) != 0) continue;
    const VoiceRender plain = RenderVoiceKind(KindOf(id), false);
    if (!plain.kind) continue;
    ++kinds;
    EXPECT_FALSE(plain.copied);
    const VoiceRender fast = RenderVoiceKind(KindOf(id), true);
    copied += fast.copied;
    ExpectSameVoices(plain, fast, std::to_string(id) + " " + d.className);
    played += !plain.voices.empty();
    atOnce += fast.atOnce;
  }
  wb::SetDebugOutputHook(previous);
  EXPECT_GT(kinds, 60);
  // The kinds without a float poly pin (MIDI readers, end points of the main code, the double
  // kinds) play no voice.
  EXPECT_GT(played, 50) << played << " of " << kinds;
  // The oscillators, shapers and table readers read tables lane by lane.
  EXPECT_GE(copied, 8);
  // Each run called the voices at once.
  EXPECT_GE(atOnce, played);
}

// Every mixer that calls the voices: the same bits from the voice loop as from the calls, the
// voices called at once in the runs, through the loop made around the voice code's copy and
// through the mixer's own loop that calls the voice code as linked. The selective mixer's choice
// comes from main code that zeroes xmm6 and xmm7 before the mixer calls the voices (its code's
// first stage comes before the mixer's code), whose code then adds to them first: the voice loop
// must save and restore them for every voice as each call does.
TEST(StreamRuns, EveryMixerHearsTheSameVoicesFromItsVoiceLoop) {
  const wb::DebugOutputHook previous = wb::SetDebugOutputHook([](const char*) {});
  const std::string plainText = "streamin in0; streamout out0; movaps xmm0,in0; mulps xmm0,in0; movaps out0,xmm0;";
  const std::string upperText =
      "streamin in0; streamout out0; addps xmm6,in0; addps xmm7,xmm6; movaps xmm0,xmm7; movaps out0,xmm0;";
  // Voices that read the voice position (ecx, and eax as the position leaves it), before or after
  // a table read of the kinds' form, or only read a table (which overwrites eax).
  const std::string tableRead = TableRead();
  const std::string table = "streamin in0; streamout out0; int i={3,90,700,2000}; float d=0;";
  const std::string position = "xorps xmm1,xmm1; cvtsi2ss xmm1,ecx; shufps xmm1,xmm1,0; addps xmm0,xmm1;";
  const std::string readsEcxText = "streamin in0; streamout out0; movaps xmm0,in0;" + position + "movaps out0,xmm0;";
  const std::string readsEaxText =
      "streamin in0; streamout out0; xorps xmm0,xmm0; cvtsi2ss xmm0,eax; addps xmm0,in0; movaps out0,xmm0;";
  const std::string tableText = table + tableRead + "movaps xmm0,d; addps xmm0,in0; movaps out0,xmm0;";
  const std::string tableThenEcxText = table + tableRead + "movaps xmm0,d;" + position + "movaps out0,xmm0;";
  // A voice that compares into the flags, which the branch back over the voice blocks reads.
  const std::string flagsText =
      "streamin in0; streamout out0; movaps xmm0,in0; mulps xmm0,in0; ucomiss xmm0,xmm0; movaps out0,xmm0;";
  const std::string ecxThenTableText =
      table + "movaps xmm0,in0;" + position + "movaps out0,xmm0;" + tableRead + "movaps xmm0,d; addps xmm0,out0; movaps out0,xmm0;";
  const std::pair<int, const std::string*> cases[] = {
      {TypeIds::StreamPolyToMonoSum, &plainText},        {TypeIds::StreamPolyToMonoPacked, &plainText},
      {TypeIds::StreamPolyToMonoMaxMax, &plainText},     {TypeIds::StreamPolyToMonoMinPacked, &plainText},
      {TypeIds::StreamPolyToMonoHopSum, &plainText},     {TypeIds::StreamPolyToMonoSelective, &plainText},
      {TypeIds::StreamPolyToMonoSelective, &upperText},  {TypeIds::StreamPolyToMonoPacked, &readsEcxText},
      {TypeIds::StreamPolyToMonoPacked, &readsEaxText},  {TypeIds::StreamPolyToMonoPacked, &tableText},
      {TypeIds::StreamPolyToMonoPacked, &tableThenEcxText}, {TypeIds::StreamPolyToMonoHopSum, &ecxThenTableText},
      {TypeIds::StreamPolyToMonoSum, &flagsText}};
  for (const auto& [mixer, text] : cases) {
    const Maker make = [text = text](wbtest::Schematic& s) -> CInst* {
      return s.Add(new wbtest::CTestStream(s.root(), text->c_str(), {ConnectorTypes::Poly}, {ConnectorTypes::Poly}));
    };
    const std::string name = std::to_string(mixer) + " " + *text;
    const VoiceRender plain = RenderVoiceKind(make, false, mixer);
    const VoiceRender fast = RenderVoiceKind(make, true, mixer);
    const VoiceRender each = RenderVoiceKind(make, true, mixer, false);
    ASSERT_FALSE(plain.voices.empty()) << name;
    ExpectSameVoices(plain, fast, name);
    ExpectSameVoices(plain, each, name + " through the mixer's own loop");
    EXPECT_EQ(fast.atOnce, 1) << name;
    EXPECT_EQ(each.atOnce, 1) << name;
    // x64: the sum mixers' collect goes along (through the mixer's own loop, after it).
    const int collects = wb::kLinkedX64 && IsSumMixer(mixer);
    EXPECT_EQ(fast.collects, collects) << name;
    EXPECT_EQ(each.collects, collects) << name;
  }
  wb::SetDebugOutputHook(previous);
}

// Notes that start and are released inside blocks (a block without a voice until one starts),
// rendered through each mixer: the same bits from the voice loop, its collect along for the sums (x64), as from the
// calls. Main code after a packed sum reads the xmm1 that the mixer leaves (the last voice's
// masked slot); two sum mixers of one output (the second only collects); voices with table reads,
// one that overwrites the register it stored its output from, one that compares into the flags,
// and one that names xmm6 and xmm7 (whose loop keeps the saves: its sum collects after it).
TEST(StreamRuns, VoicesStartingAndEndingInsideABlockSoundTheSameThroughTheVoiceLoop) {
  const wb::DebugOutputHook previous = wb::SetDebugOutputHook([](const char*) {});
  const std::string plainText = "streamin in0; streamout out0; movaps xmm0,in0; mulps xmm0,in0; movaps out0,xmm0;";
  const std::string tableText = "streamin in0; streamout out0; int i={3,90,700,2000}; float d=0;" + TableRead() +
                                "movaps xmm0,d; addps xmm0,in0; movaps out0,xmm0;";
  const std::string flagsText =
      "streamin in0; streamout out0; movaps xmm0,in0; mulps xmm0,in0; ucomiss xmm0,xmm0; movaps out0,xmm0;";
  const std::string upperText =
      "streamin in0; streamout out0; movaps xmm6,in0; addps xmm7,xmm6; movaps xmm0,xmm7; movaps out0,xmm0;";
  // The output stored from a register that is overwritten after the store: the collect must read
  // the slot.
  const std::string clobberText = "streamin in0; streamout out0; movaps xmm2,in0; mulps xmm2,in0; movaps out0,xmm2;"
                                  "xorps xmm2,xmm2; movaps xmm0,xmm2;";
  const char* const readsXmm1 = "streamin in0; streamout out0; movaps xmm0,in0; addps xmm0,xmm1; movaps out0,xmm0;";
  const char* const addsTwo = "streamin in0; streamin in1; streamout out0; movaps xmm0,in0; addps xmm0,in1; movaps out0,xmm0;";
  const VoiceSetup inside{true}, thenXmm1{true, readsXmm1}, two{true, addsTwo, 2};
  struct Case {
    int mixer;
    const std::string* text;
    VoiceSetup setup;
  };
  const Case cases[] = {{TypeIds::StreamPolyToMonoSum, &plainText, inside},
                        {TypeIds::StreamPolyToMonoPacked, &plainText, thenXmm1},
                        {TypeIds::StreamPolyToMonoSum, &tableText, two},
                        {TypeIds::StreamPolyToMonoSum, &clobberText, inside},
                        {TypeIds::StreamPolyToMonoPacked, &tableText, thenXmm1},
                        {TypeIds::StreamPolyToMonoPacked, &flagsText, inside},
                        {TypeIds::StreamPolyToMonoPacked, &upperText, thenXmm1},
                        {TypeIds::StreamPolyToMonoMaxMax, &tableText, inside},
                        {TypeIds::StreamPolyToMonoHopSum, &plainText, inside}};
  for (const Case& c : cases) {
    const Maker make = [text = c.text](wbtest::Schematic& s) -> CInst* {
      return s.Add(new wbtest::CTestStream(s.root(), text->c_str(), {ConnectorTypes::Poly}, {ConnectorTypes::Poly}));
    };
    const std::string name = std::to_string(c.mixer) + " " + *c.text + " x" + std::to_string(c.setup.mixers) +
                             (c.setup.after ? std::string(" then ") + c.setup.after : std::string());
    const VoiceRender plain = RenderVoiceKind(make, false, c.mixer, true, c.setup);
    ASSERT_FALSE(plain.voices.empty()) << name;
    for (bool copy : {true, false}) {
      const VoiceRender fast = RenderVoiceKind(make, true, c.mixer, copy, c.setup);
      ExpectSameVoices(plain, fast, name + (copy ? "" : " through the mixer's own loop"));
      EXPECT_EQ(fast.atOnce, c.setup.mixers) << name;
      EXPECT_EQ(fast.collects, wb::kLinkedX64 && IsSumMixer(c.mixer) ? c.setup.mixers : 0) << name;
    }
  }
  wb::SetDebugOutputHook(previous);
}

// The faulting table read of the test above inside a poly section: told at its fld in the listed
// voice buffer either way, through each sum mixer (whose collect goes along on x64) and another.
TEST(StreamRuns, AFaultingTableReadInAVoiceIsToldAtTheListedVoiceBuffersInstruction) {
  const wb::DebugOutputHook previous = wb::SetDebugOutputHook([](const char*) {});
  const std::string text =
      "streamin in0; streamout out0; " + FaultingRead() + " movaps xmm0,d; addps xmm0,in0; movaps out0,xmm0;";
  const Maker make = [text](wbtest::Schematic& s) -> CInst* {
    return s.Add(new wbtest::CTestStream(s.root(), text.c_str(), {ConnectorTypes::Poly}, {ConnectorTypes::Poly}));
  };
  for (int mixer : {TypeIds::StreamPolyToMonoPacked, TypeIds::StreamPolyToMonoSum, TypeIds::StreamPolyToMonoMaxMax}) {
    const std::string name = "the faulting read through " + std::to_string(mixer);
    const VoiceRender plain = RenderVoiceKind(make, false, mixer);
    const VoiceRender fast = RenderVoiceKind(make, true, mixer);
    EXPECT_TRUE(fast.copied) << name;
    EXPECT_GT(plain.faultOffset, 0) << name;
    EXPECT_EQ(fast.collects, wb::kLinkedX64 && IsSumMixer(mixer)) << name;
    ExpectSameVoices(plain, fast, name, false);
  }
  wb::SetDebugOutputHook(previous);
}

}  // namespace
