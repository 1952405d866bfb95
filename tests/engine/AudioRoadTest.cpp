// The audio road end to end: test stream components with hand-written assembler code chained
// into an output component, linked by the engine's rebuild and rendered through ProcessBlock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "code/CodeFault.h"
#include "engine/AudioOutputProcessing.h"
#include "engine/AudioRoad.h"
#include "engine/Synth.h"
#include "model/InstAllIn.h"
#include "model/InstAllOut.h"
#include "model/InstWireless.h"
#include "model/TimedEvent.h"
#include "model/TimedEventQueue.h"
#include "platform/Debug.h"
#include "platform/MessageBox.h"
#include "platform/RunMode.h"
#include "tests/support/Objdump.h"
#include "tests/support/TestStreams.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CTestOutput;
using wbtest::CTestStream;

const char* const kConstant = "streamout out0; float c=0.25; movaps xmm0,c; movaps out0,xmm0;";
const char* const kHalf = "streamout out0; float c=0.5; movaps xmm0,c; movaps out0,xmm0;";
// The engine's sample counter, which the code receives in ecx.
const char* const kCounter = "streamout out0; cvtsi2ss xmm0,ecx; shufps xmm0,xmm0,0; movaps out0,xmm0;";
// A variable that counts up from 0 and is reset by the init pass.
const char* const kAccumulator =
    "streamout out0; float n=0; float one=1; movaps xmm0,n; movaps out0,xmm0; addps xmm0,one; movaps n,xmm0;";
const char* const kCopy = "streamin in0; streamout out0; movaps xmm0,in0; movaps out0,xmm0;";
const char* const kDouble =
    "streamdoubleout out0; double d=0.125; movapd xmm0,d; movapd out0,xmm0; movapd out0[4],xmm0;";
// Deliberate faults before the output is written: a wild read, an integer division by zero.
const char* const kWildRead = "streamout out0; float c=1; xor eax,eax; mov eax,[rax]; movaps xmm0,c; movaps out0,xmm0;";
const char* const kDivideByZero =
    "streamout out0; float c=1; xor ecx,ecx; xor eax,eax; cdq; idiv ecx; movaps xmm0,c; movaps out0,xmm0;";

struct Road {
  wb::ScopedRunMode mode;
  wbtest::Schematic s{false};
  CTestOutput* out;
  explicit Road(int runMode = 3, int channels = 1) : mode(runMode) {
    out = s.Add(new CTestOutput(s.root(), channels));
  }
  CTestStream* Code(const char* text, std::vector<int> inputs = {}, std::vector<int> outputs = {ConnectorTypes::Stream}) {
    return s.Add(new CTestStream(s.root(), text, std::move(inputs), std::move(outputs)));
  }
  void Feed(CInst* source, int channel = 0) { s.Link(source, 0, out, channel); }
  // `count` samples of channel 0 rendered from sample `offset` of a buffer prefilled with 9.
  std::vector<float> Render(int count, int offset = 0, int size = 0) {
    std::vector<float> samples(static_cast<size_t>(std::max(size, offset + count)), 9.0f);
    void* outputs[] = {samples.data()};
    s.synth.ProcessBlock(nullptr, outputs, offset, count);
    return samples;
  }
};

std::vector<float> Repeat(float value, int n) { return std::vector<float>(static_cast<size_t>(n), value); }

TEST(AudioRoad, ConstantCounterCopyMergeAndConversionRenderExactSamples) {
  struct Case {
    const char* name;
    std::function<void(Road&)> build;
    std::vector<float> expected;  // the first four samples
  };
  const std::vector<Case> cases = {
      {"constant", [](Road& r) { r.Feed(r.Code(kConstant)); }, Repeat(0.25f, 4)},
      {"counter", [](Road& r) { r.Feed(r.Code(kCounter)); }, {0, 1, 2, 3}},
      {"accumulator", [](Road& r) { r.Feed(r.Code(kAccumulator)); }, {0, 1, 2, 3}},
      {"copy",
       [](Road& r) {
         CTestStream* copy = r.Code(kCopy, {Stream});
         r.s.Link(r.Code(kConstant), 0, copy, 0);
         r.Feed(copy);
       },
       Repeat(0.25f, 4)},
      // Two outputs into one input: loaded, merged and stored in the input's own slot.
      {"merge",
       [](Road& r) {
         r.Feed(r.Code(kConstant));
         r.Feed(r.Code(kHalf));
       },
       Repeat(0.75f, 4)},
      // A double stream into a float input: converted through the scratch area.
      {"double to float", [](Road& r) { r.Feed(r.Code(kDouble, {}, {StreamDouble})); }, Repeat(0.125f, 4)},
      {"nothing linked", [](Road&) {}, Repeat(0.0f, 4)},
  };
  for (const Case& c : cases) {
    Road r;
    c.build(r);
    AudioRoadOf(r.s.synth).RebuildAudio();
    ASSERT_TRUE(r.out->IsCodeReady()) << c.name;
    EXPECT_EQ(r.Render(4), c.expected) << c.name;
  }
}

// The linked per-sample buffer, read back by GNU objdump: the prologue, each stage of the text
// for every component (sources first), the epilogue; the init buffer holds the stage 0 code.
TEST(AudioRoad, TheLinkedBufferHoldsTheStagesInOrder) {
  if (!wbtest::HaveObjdump()) GTEST_SKIP() << "objdump is not installed";
  Road r;
  CTestStream* a = r.Code("streamout out0; stage0; orps xmm0,xmm0; stage1; xorps xmm1,xmm1; stage2; xorps xmm2,xmm2;"
                          "stage3; xorps xmm3,xmm3;");
  CTestStream* b = r.Code("streamin in0; streamout out0; stage1; andps xmm1,xmm1; stage2; movaps xmm0,in0;"
                          "movaps out0,xmm0; stage3; andps xmm3,xmm3;",
                          {Stream});
  r.s.Link(a, 0, b, 0);
  r.Feed(b);
  AudioRoadOf(r.s.synth).RebuildAudio();
  // b's output is placed first (12864), then its input's source, a's output (12880).
  EXPECT_EQ(b->GetOutputOffsets(), (std::vector<int>{12864}));
  EXPECT_EQ(b->GetInputOffsets(), (std::vector<int>{12880}));
  // The x64 prologue keeps xmm6 and xmm7 in the block (the Windows x64 convention preserves
  // them); the x86 convention preserves no SSE register.
  const bool x64 = sizeof(void*) == 8;
  const std::string bp = x64 ? "rbp" : "ebp";
  const wbtest::Listing prologue =
      x64 ? wbtest::Listing{"push rbp", "mov rbp,rdx", "movaps XMMWORD PTR [rbp+0x1060],xmm6",
                            "movaps XMMWORD PTR [rbp+0x1070],xmm7"}
          : wbtest::Listing{"push ebp", "mov ebp,edx"};
  const wbtest::Listing epilogue =
      x64 ? wbtest::Listing{"movaps xmm6,XMMWORD PTR [rbp+0x1060]", "movaps xmm7,XMMWORD PTR [rbp+0x1070]", "pop rbp",
                            "ret"}
          : wbtest::Listing{"pop ebp", "ret"};
  wbtest::Listing sample = prologue;
  for (const std::string& line : std::vector<std::string>{"xorps xmm1,xmm1", "andps xmm1,xmm1", "xorps xmm2,xmm2",
                                 "movaps xmm0,XMMWORD PTR [" + bp + "+0x3250]",
                                 "movaps XMMWORD PTR [" + bp + "+0x3240],xmm0", "xorps xmm3,xmm3",
                                 "andps xmm3,xmm3"})
    sample.push_back(line);
  sample.insert(sample.end(), epilogue.begin(), epilogue.end());
  wbtest::Listing init = prologue;
  init.push_back("orps xmm0,xmm0");
  init.insert(init.end(), epilogue.begin(), epilogue.end());
  const wb::CodeBuffer& code = r.out->GetSampleCode();
  EXPECT_EQ(wbtest::Texts(wbtest::Objdump(code.Data(), static_cast<size_t>(code.size), x64)), sample);
  const wb::CodeBuffer& initCode = r.out->GetInitCode();
  EXPECT_EQ(wbtest::Texts(wbtest::Objdump(initCode.Data(), static_cast<size_t>(initCode.size), x64)), init);
}

// Made with plain new: this test program replaces the global operator new and delete.
CInst* Place(CInstCustom* module, CInst* component) {
  module->GetContents()->AddComponent(component);
  return component;
}

CInst* PlaceKind(CInstCustom* module, int typeId) {
  const float position[2] = {1, 1};
  return Place(module, wb::CreateComponentChecked(typeId, module, position));
}

// A module in `parent` whose input and output are Stream, with `inside` (given the module)
// between them; returns the module.
CInstCustom* Wrap(CInstCustom* parent, const std::function<CInst*(CInstCustom*)>& inside) {
  auto* module =
      static_cast<CInstCustom*>(Place(parent, new CInstCustom(TypeIds::Custom, parent, Gdiplus::PointF(10, 0))));
  CInst* in = Place(module, CInstAllIn::Create(TypeIds::AllIn, module, Gdiplus::PointF(0, 0)));
  CInst* out = Place(module, CInstAllOut::Create(TypeIds::AllOut, module, Gdiplus::PointF(20, 0)));
  in->SetOutputType(0, Stream);
  out->SetInputType(0, Stream);
  CInst* middle = inside(module);
  module->CreateLink(in, 0, middle, 0);
  module->CreateLink(middle, 0, out, 0);
  return module;
}

// counter -> (modules ->) copy (-> modules) -> output: every depth renders what the flat chain
// renders; the passes cross each boundary on the way in and out.
TEST(AudioRoad, StreamsCrossModuleBoundariesAtAnyDepth) {
  auto build = [](Road& r, int depth) {
    std::function<CInst*(CInstCustom*)> inside = [](CInstCustom* m) { return Place(m, new CTestStream(m, kCopy, {Stream})); };
    for (int d = 0; d < depth; ++d) inside = [inside](CInstCustom* m) { return Wrap(m, inside); };
    CInst* chain = inside(r.s.root());
    r.s.Link(r.Code(kCounter), 0, chain, 0);
    r.Feed(chain);
  };
  Road flat;
  build(flat, 0);
  AudioRoadOf(flat.s.synth).RebuildAudio();
  const std::vector<float> expected = flat.Render(8);
  ASSERT_EQ(expected, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7}));
  for (int depth : {1, 2}) {
    Road r;
    build(r, depth);
    AudioRoadOf(r.s.synth).RebuildAudio();
    EXPECT_EQ(r.Render(8), expected) << depth;
  }
}

// Wireless outputs in the root feed a wireless input inside a module, whose output leaves the
// module: one feeding output passes the stream through, two are summed in the input's own slot.
TEST(AudioRoad, StreamsCrossWirelessLinks) {
  struct Case {
    std::vector<const char*> sources;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {{kCounter}, {0, 1, 2, 3}},
      {{kConstant, kHalf}, Repeat(0.75f, 4)},
      {{kCounter, kHalf, kConstant}, {0.75f, 1.75f, 2.75f, 3.75f}},
  };
  for (const Case& c : cases) {
    Road r;
    auto* module = static_cast<CInstCustom*>(
        Place(r.s.root(), new CInstCustom(TypeIds::Custom, r.s.root(), Gdiplus::PointF(10, 0))));
    auto* in = static_cast<CInstWirelessIn*>(PlaceKind(module, TypeIds::WirelessInStatic));
    in->SetWirelessName("bus");
    in->SetOutputType(0, Mono);
    CInst* out = Place(module, CInstAllOut::Create(TypeIds::AllOut, module, Gdiplus::PointF(20, 0)));
    out->SetInputType(0, Stream);
    module->CreateLink(in, 0, out, 0);
    for (const char* text : c.sources) {
      auto* sender = static_cast<CInstWirelessOut*>(PlaceKind(r.s.root(), TypeIds::WirelessOutStaticInt));
      sender->SetWirelessName("bus");
      sender->SetInputType(0, Mono);
      r.s.Link(r.Code(text), 0, sender, 0);
    }
    r.s.root()->RelinkAllWireless();
    ASSERT_EQ(in->GetFeedingOutputs().size(), c.sources.size());
    r.Feed(module);
    AudioRoadOf(r.s.synth).RebuildAudio();
    ASSERT_TRUE(r.out->IsCodeReady());
    EXPECT_EQ(r.Render(4), c.expected) << c.sources.size();
  }
}

TEST(AudioRoad, TheCounterRunsOnAcrossBlocksAndRestartsAtEachRebuild) {
  Road r;
  r.Feed(r.Code(kCounter));
  AudioRoadOf(r.s.synth).RebuildAudio();
  r.Render(64);
  EXPECT_EQ(r.Render(2), (std::vector<float>{64, 65}));
  EXPECT_EQ(AudioRoadOf(r.s.synth).GetSampleCounter(), 66);
  AudioRoadOf(r.s.synth).RebuildAudio();
  EXPECT_EQ(r.Render(1), (std::vector<float>{0}));
}

TEST(AudioRoad, SilenceWhileUncompiledOrOffCoversExactlyTheRange) {
  Road r;
  r.Feed(r.Code(kConstant));
  // Before the first rebuild: zeros in [2, 5), the rest of the buffer untouched.
  EXPECT_EQ(r.Render(3, 2, 7), (std::vector<float>{9, 9, 0, 0, 0, 9, 9}));
  AudioRoadOf(r.s.synth).RebuildAudio();
  EXPECT_EQ(r.Render(3, 2, 7), (std::vector<float>{9, 9, 0.25f, 0.25f, 0.25f, 9, 9}));
  // Inside a suspension that stops the devices the engine is off.
  AudioRoadOf(r.s.synth).SuspendEngine(true, true, false);
  EXPECT_EQ(r.Render(3, 2, 7), (std::vector<float>{9, 9, 0, 0, 0, 9, 9}));
  // Nested: one resume leaves it off but clears rebuild-suspended.
  AudioRoadOf(r.s.synth).SuspendEngine(true, true, false);
  AudioRoadOf(r.s.synth).ResumeEngine(true, true, false, false);
  EXPECT_EQ(AudioRoadOf(r.s.synth).GetEngineOffCount(), 1);
  EXPECT_FALSE(AudioRoadOf(r.s.synth).IsRebuildSuspended());
  EXPECT_EQ(r.Render(1), (std::vector<float>{0}));
  AudioRoadOf(r.s.synth).ResumeEngine(true, true, false, false);
  EXPECT_EQ(r.Render(1), (std::vector<float>{0.25f}));
  // Adding into the buffer instead of writing it.
  std::vector<float> samples = {1, 1};
  void* outputs[] = {samples.data()};
  r.s.synth.ProcessBlock(nullptr, outputs, 0, 2, false);
  EXPECT_EQ(samples, (std::vector<float>{1.25f, 1.25f}));
}

TEST(AudioRoad, GenerationsAndTheSoundResetArming) {
  {
    Road bare;
    AudioRoadOf(bare.s.synth).SetHostAudioOutput(nullptr);
    const DWORD before = AudioRoadOf(bare.s.synth).GetGeneration();
    AudioRoadOf(bare.s.synth).RebuildAudio();  // no output: nothing changes
    EXPECT_EQ(AudioRoadOf(bare.s.synth).GetGeneration(), before);
    EXPECT_FALSE(AudioRoadOf(bare.s.synth).IsAudioCompiled());
    AudioRoadOf(bare.s.synth).SetHostAudioOutput(bare.out);
  }
  Road r;
  r.Feed(r.Code(kAccumulator));
  const DWORD before = AudioRoadOf(r.s.synth).GetGeneration();
  AudioRoadOf(r.s.synth).RebuildAudio();
  EXPECT_EQ(AudioRoadOf(r.s.synth).GetGeneration(), before + 1);
  EXPECT_TRUE(AudioRoadOf(r.s.synth).IsAudioCompiled());
  r.Render(5);
  // All Sound Off writes the initial values again; a second one waits for the re-arming.
  EXPECT_TRUE(AudioRoadOf(r.s.synth).ResetAllSound());
  EXPECT_EQ(r.Render(2), (std::vector<float>{0, 1}));
  EXPECT_FALSE(AudioRoadOf(r.s.synth).ResetAllSound());
  EXPECT_EQ(r.Render(1), (std::vector<float>{2}));
  AudioRoadOf(r.s.synth).AllowSoundReset();
  EXPECT_TRUE(AudioRoadOf(r.s.synth).ResetAllSound());
  EXPECT_EQ(r.Render(1), (std::vector<float>{0}));
}

TEST(AudioRoad, TimedEventsFireAtTheirSampleBetweenRenderedSamples) {
  Road r;
  r.Feed(r.Code(kCounter));
  AudioRoadOf(r.s.synth).RebuildAudio();
  std::vector<int> counters;
  auto* event = new CTimedEventCustom(nullptr, "e", [&] { counters.push_back(AudioRoadOf(r.s.synth).GetSampleCounter()); }, [] {});
  event->m_time = 3.0 / 44100.0;
  r.s.synth.Phases().QueueTimedEvent(event);
  EXPECT_EQ(r.Render(6), (std::vector<float>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(counters, (std::vector<int>{3}));  // after three samples, before the fourth
}

// An event inside a block lands on the same sample whether the engine calls the code once per
// sample or in runs between events: it writes 1 into the copy stream's input slot, and the copy
// passes it on from the first sample at or after the event's time.
TEST(AudioRoad, AnEventInsideABlockLandsOnItsSampleInRunsAsSampleBySample) {
  for (bool runs : {false, true})
    for (int at : {0, 1, 5, 62, 63, 64}) {
      Road r;
      CTestStream* copy = r.Code(kCopy, {Stream});
      r.Feed(copy);
      AudioRoadOf(r.s.synth).RebuildAudio();
      r.out->SetRunsEnabled(runs);
      BYTE* slot = r.out->GetSoundProcess()->GetDataBlock() + copy->GetInputOffsets().at(0);
      auto* event = new CTimedEventCustom(nullptr, "e", [slot] {
        const float one[4] = {1, 1, 1, 1};
        std::memcpy(slot, one, sizeof one);
      }, [] {});
      event->m_time = at / 44100.0;
      r.s.synth.Phases().QueueTimedEvent(event);
      std::vector<float> expected(64, 0.0f);
      std::fill(expected.begin() + at, expected.end(), 1.0f);
      EXPECT_EQ(r.Render(64), expected) << "event before sample " << at << (runs ? " in runs" : " sample by sample");
    }
}

struct FaultCase {
  const char* name;
  const char* text;
};

class AudioRoadFault : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    ClearCodeFault();
    previous = wb::SetDebugOutputHook([this](const char* text) { debug += text; });
  }
  void TearDown() override {
    wb::SetDebugOutputHook(previous);
    ClearCodeFault();
  }
  std::string debug;
  wb::DebugOutputHook previous;
};

TEST_P(AudioRoadFault, TheEditorSurvivesRecordsSkipsAndReportsOnItsUiThread) {
  Road r(0);
  r.Feed(r.Code(GetParam().text));
  AudioRoadOf(r.s.synth).RebuildAudio();
  EXPECT_EQ(r.Render(4), Repeat(0.0f, 4));  // the fault came before the output was written
  const CodeFaultRecord record = GetCodeFaultRecord();
  const wb::CodeBuffer& code = r.out->GetSampleCode();
  ASSERT_NE(record.faultAddress, nullptr);
  EXPECT_EQ(record.codeBase, code.Data());
  EXPECT_EQ(record.codeSize, code.size);
  EXPECT_GE(static_cast<const BYTE*>(record.faultAddress), code.Data());
  EXPECT_LT(static_cast<const BYTE*>(record.faultAddress), code.Data() + code.size);
  // One line: later samples skip the compiled code.
  EXPECT_EQ(debug, std::string(FormatString("Assembler Exception at 0x%p\r\n", record.faultAddress)));
  r.Render(4);
  EXPECT_EQ(std::count(debug.begin(), debug.end(), '\n'), 1);
  // The report is the UI thread's, once.
  EXPECT_TRUE(AudioRoadOf(r.s.synth).GetCrashText().IsEmpty());
  r.s.synth.OnUiTimer();
  const std::string text = AudioRoadOf(r.s.synth).GetCrashText().str();
  // The instructions before the fault, then from the faulting one on, marked ">>>  ".
  const std::string first = sizeof(void*) == 8 ? "push rbp;" : "push ebp;";  // the prologue's
  EXPECT_EQ(text.rfind("Stream assmembler code caused a crash\r\n" + first, 0), 0u) << text;
  const size_t mark = text.find("\r\n>>>  ");
  ASSERT_NE(mark, std::string::npos) << text;
  EXPECT_NE(text.find("\t// ", mark), std::string::npos) << text;
  EXPECT_EQ(text.find("<-ERROR->"), std::string::npos) << text;
  // Clearing the record runs the code again.
  ClearCodeFault();
  r.Render(1);
  EXPECT_NE(GetCodeFaultRecord().faultAddress, nullptr);
}

TEST_P(AudioRoadFault, AnExportedProductRunsTheCodeAgainEverySample) {
  Road r(3);
  r.Feed(r.Code(GetParam().text));
  AudioRoadOf(r.s.synth).RebuildAudio();
  EXPECT_EQ(r.Render(3), Repeat(0.0f, 3));
  EXPECT_EQ(std::count(debug.begin(), debug.end(), '\n'), 3);
  EXPECT_EQ(AudioRoadOf(r.s.synth).GetSampleCounter(), 3);
}

INSTANTIATE_TEST_SUITE_P(Faults, AudioRoadFault,
                         ::testing::Values(FaultCase{"WildRead", kWildRead}, FaultCase{"DivideByZero", kDivideByZero}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AudioRoad, CodeTooLargeIsSilentAndToldOnTheUiThread) {
  Road r;
  r.Feed(r.Code(kConstant));
  const int size = GetCodeBufferSize();
  SetCodeBufferSize(8);  // not even the prologue fits
  AudioRoadOf(r.s.synth).RebuildAudio();
  SetCodeBufferSize(size);
  EXPECT_FALSE(r.out->IsCodeReady());
  EXPECT_EQ(r.Render(2), Repeat(0.0f, 2));
  wb::TakeLoggedMessages();
  EXPECT_TRUE(wb::TakeLoggedMessages().empty());  // nothing shown by the rebuild itself
  r.s.synth.OnUiTimer();
  EXPECT_EQ(wb::TakeLoggedMessages().size(), 1u);
}

}  // namespace
