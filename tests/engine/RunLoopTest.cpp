// The run loop's SSE form of a lane-wise table read against the x87 form it stands for: the same
// text linked as a per-sample buffer and as a run of one sample stores the same bits, which are
// the x87 unit's (a signalling NaN comes back with its quiet bit set, everything else as it was).
// Both code targets: each build runs its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "code/CompiledCode.h"
#include "compiler/asm/Assembler.h"
#include "engine/AudioOutputProcessing.h"
#include "engine/CodeCache.h"
#include "engine/MonoSoundProcess.h"
#include "platform/ExecMemory.h"
#include "tests/support/RunOneSample.h"

namespace {

using wb::test::RunOneSample;

constexpr int kIndex = CMonoSoundProcess::kStreamDataOffset;
constexpr int kDestination = kIndex + 16;
constexpr int kSecondDestination = kDestination + 16;
constexpr int kBlockSize = kSecondDestination + 16;

// One lane's table load in the kinds' form for the build's target: the table into rcx and fld
// through it (x64), fld [table+eax*4] (x86).
std::string Load(const std::string& table) {
  if (wb::kBuildCodeTarget == CODE_TARGET_X64) return "mov rcx," + table + ";fld [rcx+rax*4];";
  return "fld [" + table + "+eax*4];";
}

// One table, and two tables read with each lane's index (as the biquad coefficients read sine and
// cosine): the second table's entries are the first's, eight further on.
const std::string kRead = [] {
  std::string text = "int i=0; float d=0; __const p_table; push rcx;";
  for (int lane = 0; lane < 4; ++lane) {
    const std::string n = std::to_string(lane);
    text += "mov eax,i[" + n + "];" + Load("p_table") + "fstp d[" + n + "];";
  }
  return text + "pop rcx;";
}();
const std::string kReadTwo = [] {
  std::string text = "int i=0; float d=0; float e=0; __const p_table; __const p_second; push rcx;";
  for (int lane = 0; lane < 4; ++lane) {
    const std::string n = std::to_string(lane);
    text += "mov eax,i[" + n + "];" + Load("p_table") + "fstp d[" + n + "];" + Load("p_second") + "fstp e[" + n + "];";
  }
  return text + "pop rcx;";
}();
// Two reads one right after the other, with the same index: into d from the first table, then
// into e from `second` (another table, or the same one again).
std::string ReadAfterRead(const std::string& second) {
  std::string text = "int i=0; float d=0; float e=0; __const p_table; __const p_second;";
  for (const auto& [table, destination] : {std::pair<std::string, std::string>{"p_table", "d"}, {second, "e"}}) {
    text += "push rcx;";
    for (int lane = 0; lane < 4; ++lane) {
      const std::string n = std::to_string(lane);
      text += "mov eax,i[" + n + "];" + Load(table) + "fstp " + destination + "[" + n + "];";
    }
    text += "pop rcx;";
  }
  return text;
}

std::vector<BYTE> StageOf(const CCompiledCode& code) {
  return std::vector<BYTE>(code.GetStageCode(1), code.GetStageCode(1) + code.GetStageSize(1));
}

// The code's stages linked as a per-sample buffer (the prologue, the stages, the epilogue) and as
// a run loop without channels, both in executable pages; the run's moves and kept slots.
struct Linked {
  std::vector<BYTE> run;
  std::vector<wb::RunMove> moves;
  int kept = 0;
  int stagesEnd = 0;  // where the stages end in the run
  int copied = 0;     // the bytes of the stages' start made before the loop
  wb::ExecBuffer sampleBuffer, runBuffer;
};
std::unique_ptr<Linked> LinkBoth(const CCompiledCode& code) {
  const std::vector<BYTE> stages = StageOf(code), in = StageOf(*GetBuiltinSnippet(wb::kSnippetPrologue)),
                          out = StageOf(*GetBuiltinSnippet(wb::kSnippetEpilogue));
  std::vector<BYTE> perSample = in;
  perSample.insert(perSample.end(), stages.begin(), stages.end());
  perSample.insert(perSample.end(), out.begin(), out.end());
  auto linked = std::make_unique<Linked>();
  linked->run = wb::LinkRunLoop(in.data(), static_cast<int>(in.size()), stages.data(), static_cast<int>(stages.size()),
                                out.data(), static_cast<int>(out.size()), 0, &linked->stagesEnd, &linked->moves,
                                &linked->kept, nullptr, nullptr, &linked->copied);
  linked->stagesEnd += static_cast<int>(stages.size()) - linked->copied;
  if (!linked->sampleBuffer.Allocate(perSample.size()) ||
      !linked->sampleBuffer.Assign(perSample.data(), perSample.size()) ||
      !linked->runBuffer.Allocate(linked->run.size()) ||
      !linked->runBuffer.Assign(linked->run.data(), linked->run.size()))
    return nullptr;
  return linked;
}

TEST(RunLoop, ATableReadStoresTheX87UnitsBits) {
  // Signalling NaNs of both signs, quiet NaNs with payloads, a denormal, infinities, zeros, a
  // number.
  const uint32_t table[16] = {0x7F800001u, 0xFFA00000u, 0x7FC00123u, 0x00000001u, 0xFF800000u, 0x80000000u,
                              0x3FC00000u, 0xFFFFFFFFu, 0x3F800000u, 0x7F800002u, 0x80000001u, 0xFFC00000u,
                              0x7F800000u, 0xFF800003u, 0x00000000u, 0xC0000000u};
  // The tables read, the reads they take, and where the second table starts in `table`.
  struct Case {
    std::string text;
    int tables;
    int reads;
    int second;
  };
  const Case cases[] = {{kRead, 1, 1, 0},
                        {kReadTwo, 2, 1, 8},
                        {ReadAfterRead("p_second"), 2, 2, 8},
                        {ReadAfterRead("p_table"), 2, 2, 0}};
  // After the reads the registers their SSE forms borrow are overwritten, so the forms keep none
  // of them and fit in place on x64.
  const std::string overwrite = "xorps xmm1,xmm1; xorps xmm2,xmm2; xorps xmm3,xmm3;";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::unique_ptr<CCompiledCode> code(AssembleCode((c.text + overwrite).c_str(), wb::kBuildCodeTarget));
    ASSERT_TRUE(code);
    code->SetVarOffset("i", kIndex);
    code->SetVarOffset("d", kDestination);
    if (c.tables == 2) code->SetVarOffset("e", kSecondDestination);
    code->BindPointer("p_table", table);
    if (c.tables == 2) code->BindPointer("p_second", table + c.second);
    const std::unique_ptr<Linked> linked = LinkBoth(*code);
    ASSERT_TRUE(linked);
    // Four lane loads per table and the rest of each read: the SSE forms are in the run, on x64
    // in place of the x87 forms.
    ASSERT_EQ(linked->moves.size(), static_cast<size_t>(4 * c.tables + c.reads));
    if (wb::kBuildCodeTarget == CODE_TARGET_X64)
      for (const wb::RunMove& move : linked->moves) EXPECT_LE(move.runEnd, linked->stagesEnd);

    for (const int32_t first : {0, 4}) {
      alignas(16) BYTE a[kBlockSize] = {}, b[kBlockSize] = {};
      for (BYTE* block : {a, b})
        for (int lane = 0; lane < 4; ++lane) {
          const int32_t index = first + lane;
          std::memcpy(block + kIndex + 4 * lane, &index, 4);
        }
      EXPECT_EQ(RunOneSample(linked->sampleBuffer, linked->runBuffer, 0, a, b), 1);
      for (int t = 0; t < c.tables; ++t)
        for (int lane = 0; lane < 4; ++lane) {
          const int at = (t == 0 ? kDestination : kSecondDestination) + 4 * lane;
          const uint32_t value = table[c.second * t + first + lane];
          const bool nan = (value & 0x7F800000u) == 0x7F800000u && (value & 0x007FFFFFu) != 0;
          uint32_t x87, sse;
          std::memcpy(&x87, a + at, 4);
          std::memcpy(&sse, b + at, 4);
          EXPECT_EQ(x87, nan ? value | 0x00400000u : value) << "table " << t << " entry " << first + lane;
          EXPECT_EQ(sse, x87) << "table " << t << " entry " << first + lane;
        }
    }
  }
}

// The SSE form borrows xmm1, xmm2 and xmm3. It gives back those the code after it may read (on any
// way through the stages, at their end, or past a form the pass does not model) and leaves alone
// those overwritten first: a run of one sample stores what the per-sample buffer stores, with
// the saves expected.
TEST(RunLoop, ATableReadKeepsTheRegistersReadAfterIt) {
  const uint32_t table[8] = {0x3F800000u, 0x40000000u, 0x40400000u, 0x40800000u, 0x7F800001u, 0, 0, 0};
  const std::string read = kRead.substr(kRead.find("push rcx"));
  const std::string before = "float u=0; float v=0; float w=0; float r=0; float q=0; int i=0; float d=0; __const p_table;"
                             "movaps xmm1,u; movaps xmm2,v; movaps xmm3,w;";
  struct Case {
    const char* after;
    int saves;
  };
  // The registers are overwritten from the read's destination, which no stored value forwarding
  // turns into a read of a register.
  const Case cases[] = {
      {"movaps xmm1,d; movaps xmm2,d; xorps xmm3,xmm3; addps xmm1,xmm2; addps xmm1,xmm3; movaps r,xmm1;", 0},
      {"addps xmm2,d; movaps r,xmm2; movaps xmm1,d; movaps xmm3,d;", 1},
      {"cmp ecx,1; jne skip; movaps r,xmm3; skip: movaps xmm1,d; movaps xmm2,d; movaps xmm3,d;", 1},
      {"movaps xmm0,d; movaps q,xmm0; jmp over; movaps r,xmm1; over: movaps xmm1,d; movaps xmm2,d; movaps xmm3,d;", 0},
      {"xorps xmm3,xmm2; movaps r,xmm3; movaps xmm1,d; movaps xmm2,d;", 2},
      {"movaps r,xmm1;", 3},
      {"comiss xmm0,xmm0; movaps xmm1,d; movaps xmm2,d; movaps xmm3,d;", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    std::unique_ptr<CCompiledCode> code(AssembleCode((before + read + c.after).c_str(), wb::kBuildCodeTarget));
    ASSERT_TRUE(code);
    const char* names[] = {"i", "d", "u", "v", "w", "r", "q"};
    for (int k = 0; k < 7; ++k) code->SetVarOffset(names[k], kIndex + 16 * k);
    code->BindPointer("p_table", table);
    const std::unique_ptr<Linked> linked = LinkBoth(*code);
    ASSERT_TRUE(linked);
    const std::vector<BYTE>& run = linked->run;
    int saves = 0;  // movdqu [rsp+n],xmmN
    for (size_t k = 0; k + 4 < run.size(); ++k)
      if (run[k] == 0xF3 && run[k + 1] == 0x0F && run[k + 2] == 0x7F && run[k + 4] == 0x24) ++saves;
    EXPECT_EQ(saves, c.saves);
    alignas(16) BYTE a[kIndex + 16 * 7] = {}, b[kIndex + 16 * 7] = {};
    for (BYTE* block : {a, b})
      for (int lane = 0; lane < 4; ++lane) {
        const int32_t index = lane + 1;
        const float u = 1.25f + lane, v = -2.5f * lane, w = 1e-40f * (lane + 1);
        std::memcpy(block + kIndex + 4 * lane, &index, 4);
        std::memcpy(block + kIndex + 32 + 4 * lane, &u, 4);
        std::memcpy(block + kIndex + 48 + 4 * lane, &v, 4);
        std::memcpy(block + kIndex + 64 + 4 * lane, &w, 4);
      }
    EXPECT_EQ(RunOneSample(linked->sampleBuffer, linked->runBuffer, 1, a, b), 1);
    EXPECT_EQ(std::memcmp(a + kIndex, b + kIndex, 16 * 7), 0);
  }
}

// A table read after the stores of slots that the run keeps in registers (in xmm8 and up on x64,
// whose forms carry a REX prefix) still becomes its SSE form, and the run stores what the
// per-sample buffer stores.
TEST(RunLoop, ATableReadAfterSlotsKeptInRegistersIsReadBySseLoads) {
  const uint32_t table[8] = {0x3F800000u, 0x40000000u, 0x40400000u, 0x40800000u, 0x7F800001u, 0, 0, 0};
  const std::string count = "movaps xmm0,n; addps xmm0,one; movaps n,xmm0; movaps xmm4,m; mulps xmm4,n; movaps m,xmm4;";
  const std::string text = "float n=0; float one=1; float m=1; " + kRead.substr(0, kRead.find("push rcx")) + count +
                           kRead.substr(kRead.find("push rcx")) + "movaps xmm0,d; addps xmm0,n; addps xmm0,m; movaps n,xmm0;";
  std::unique_ptr<CCompiledCode> code(AssembleCode(text.c_str(), wb::kBuildCodeTarget));
  ASSERT_TRUE(code);
  const char* names[] = {"i", "d", "n", "one", "m"};
  for (int k = 0; k < 5; ++k) code->SetVarOffset(names[k], kIndex + 16 * k);
  code->BindPointer("p_table", table);
  const std::unique_ptr<Linked> linked = LinkBoth(*code);
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->kept, 2);
  EXPECT_EQ(linked->moves.size(), 5u);
  alignas(16) BYTE a[kIndex + 16 * 5] = {}, b[kIndex + 16 * 5] = {};
  for (BYTE* block : {a, b})
    for (int lane = 0; lane < 4; ++lane) {
      const int32_t index = lane + 1;
      const float one = 1.0f, m = 0.5f + lane;
      std::memcpy(block + kIndex + 4 * lane, &index, 4);
      std::memcpy(block + kIndex + 48 + 4 * lane, &one, 4);
      std::memcpy(block + kIndex + 64 + 4 * lane, &m, 4);
    }
  for (int counter = 0; counter < 3; ++counter) {
    EXPECT_EQ(RunOneSample(linked->sampleBuffer, linked->runBuffer, counter, a, b), 1);
    EXPECT_EQ(std::memcmp(a + kIndex, b + kIndex, 16 * 5), 0) << counter;
  }
}

// The frame's afterSample runs after each sample's stores (of every channel), with the index
// already advanced, and the loop goes on with its registers as they were; the counter is written
// when the run ends.
std::vector<std::pair<int, float>> g_steps;
float* g_samples = nullptr;
void WB_CODE_CALL RecordStep(wb::RunFrame* frame) { g_steps.emplace_back(frame->index, g_samples[frame->index - 1]); }

TEST(RunLoop, AfterSampleIsCalledAfterEachSamplesStores) {
  std::unique_ptr<CCompiledCode> code(AssembleCode(kRead.c_str(), wb::kBuildCodeTarget));
  ASSERT_TRUE(code);
  const uint32_t table[8] = {0x3F800000u, 0x40000000u, 0x40400000u, 0x40800000u, 0, 0, 0, 0};
  code->SetVarOffset("i", kIndex);
  code->SetVarOffset("d", kDestination);
  code->BindPointer("p_table", table);
  const CCompiledCode& prologue = *GetBuiltinSnippet(wb::kSnippetPrologue);
  const CCompiledCode& epilogue = *GetBuiltinSnippet(wb::kSnippetEpilogue);
  const std::vector<BYTE> stages = StageOf(*code), in = StageOf(prologue), out = StageOf(epilogue);
  const std::vector<BYTE> run = wb::LinkRunLoop(in.data(), static_cast<int>(in.size()), stages.data(),
                                                static_cast<int>(stages.size()), out.data(),
                                                static_cast<int>(out.size()), 2);
  wb::ExecBuffer runBuffer;
  ASSERT_TRUE(runBuffer.Allocate(run.size()) && runBuffer.Assign(run.data(), run.size()));
  alignas(16) BYTE block[kBlockSize] = {};
  for (int lane = 0; lane < 4; ++lane) std::memcpy(block + kIndex + 4 * lane, &lane, 4);
  float samples[6] = {9, 9, 9, 9, 9, 9}, second[6] = {7, 7, 7, 7, 7, 7};
  wb::RunFrame frame;
  frame.counter = 40;
  frame.index = 2;
  frame.end = 5;
  frame.sources[0] = reinterpret_cast<const float*>(block + kDestination + 4);  // lane 1: 2.0
  frame.destinations[0] = samples;
  frame.sources[1] = reinterpret_cast<const float*>(block + kDestination + 12);  // lane 3: 4.0
  frame.destinations[1] = second;
  frame.afterSample = RecordStep;
  g_steps.clear();
  g_samples = samples;
  runBuffer.Entry<wb::RunEntry>()(frame.counter, block, &frame);
  EXPECT_EQ(g_steps, (std::vector<std::pair<int, float>>{{3, 2.0f}, {4, 2.0f}, {5, 2.0f}}));
  EXPECT_EQ(std::vector<float>(samples, samples + 6), (std::vector<float>{9, 9, 2, 2, 2, 9}));
  EXPECT_EQ(std::vector<float>(second, second + 6), (std::vector<float>{7, 7, 4, 4, 4, 7}));
  EXPECT_EQ(frame.index, 5);
  EXPECT_EQ(frame.counter, 43);
}

// What afterSample changes in the block between samples: 8 added to the four lanes at kIndex.
BYTE* g_bumped = nullptr;
void WB_CODE_CALL Bump(wb::RunFrame*) {
  float lanes[4];
  std::memcpy(lanes, g_bumped + kIndex, sizeof lanes);
  for (float& lane : lanes) lane += 8;
  std::memcpy(g_bumped + kIndex, lanes, sizeof lanes);
}

// Copies of one slot into another at the stages' start are made once before the loop (and after
// each afterSample) where nothing else writes either slot and the register they go through is
// overwritten before it is read: three samples from counter 40 leave the block as three
// per-sample calls do, with and without afterSample between them.
TEST(RunLoop, CopiesAtTheStagesStartAreMadeBeforeTheLoopWhereEverySampleMakesThemAlike) {
  struct Case {
    std::string text;
    int copies;  // made before the loop
  };
  const std::string vars = "float a=1; float b=0; float g=0; float h=0; float one=1; ";
  const std::string copy = "movaps xmm0,a; movaps b,xmm0; ";
  const Case cases[] = {
      {vars + copy + "movaps xmm0,b; addps xmm0,one; movaps g,xmm0;", 1},
      // two copies; a copy of the first one's copy stays in the loop
      {vars + copy + "movaps xmm1,a; movaps h,xmm1; movaps xmm0,b; movaps xmm1,h; addps xmm0,xmm1; movaps g,xmm0;", 2},
      {vars + copy + "movaps xmm1,b; movaps h,xmm1; movaps xmm1,one; movaps xmm0,h; movaps g,xmm0;", 1},
      // the source written later, in whole or in part; the copy written later
      {vars + copy + "movaps xmm0,b; addps xmm0,one; movaps g,xmm0; movaps a,xmm0;", 0},
      {vars + copy + "movaps xmm0,b; movaps g,xmm0; mov a,ecx;", 0},
      {vars + copy + "movaps xmm0,b; addps xmm0,one; movaps g,xmm0; movaps b,xmm0;", 0},
      // the register read after the copy, at once or at the stages' end
      {vars + copy + "addps xmm0,one; movaps g,xmm0;", 0},
      {vars + copy + "movaps xmm1,b; addps xmm1,one; movaps g,xmm1;", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::unique_ptr<CCompiledCode> code(AssembleCode(c.text.c_str(), wb::kBuildCodeTarget));
    ASSERT_TRUE(code);
    int offset = kIndex;
    for (const char* name : {"a", "b", "g", "h", "one"}) {
      code->SetVarOffset(name, offset);
      offset += 16;
    }
    const std::unique_ptr<Linked> linked = LinkBoth(*code);
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->copied, 14 * c.copies);  // movaps with [rbp+disp32], 7 bytes each
    for (const bool bump : {false, true}) {
      SCOPED_TRACE(bump ? "afterSample" : "no afterSample");
      alignas(16) BYTE a[kIndex + 80] = {}, b[kIndex + 80] = {};
      for (BYTE* block : {a, b})
        for (int lane = 0; lane < 4; ++lane) {
          const float value = 1.0f + static_cast<float>(lane);
          std::memcpy(block + kIndex + 4 * lane, &value, 4);
          std::memcpy(block + kIndex + 64 + 4 * lane, &value, 4);
        }
      for (int counter = 40; counter < 43; ++counter) {
        linked->sampleBuffer.Entry<wb::CodeEntry>()(counter, a);
        g_bumped = a;
        if (bump) Bump(nullptr);
      }
      wb::RunFrame frame;
      frame.counter = 40;
      frame.index = 0;
      frame.end = 3;
      frame.afterSample = bump ? Bump : nullptr;
      g_bumped = b;
      linked->runBuffer.Entry<wb::RunEntry>()(frame.counter, b, &frame);
      EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
      EXPECT_EQ(frame.index, 3);
    }
  }
}

// Each sample's stages get the counter in ecx and the block in rdx, as a per-sample call gives
// them, unless they read no general register but rbp, and the block only where they may look at
// rdx: a run of three samples from counter 40.
TEST(RunLoop, TheStagesGetTheCounterAndTheBlockWhereTheyReadThem) {
  struct Case {
    std::string text;
    bool counterGiven;  // the loop passes the counter
    bool blockGiven;    // and the block
    bool counter;       // c is the last sample's counter
    bool block;         // d is the block's address, its low half
  };
  const std::string vars = "int c=0; int d=0; float f=2; float g=0; ";
  const Case cases[] = {
      {vars + "movaps xmm0,f; addps xmm0,xmm0; movaps g,xmm0;", false, false, false, false},
      {vars + "mov c,ecx; movaps xmm0,f; movaps g,xmm0;", true, false, true, false},
      {vars + "mov d,edx; movaps xmm0,f; movaps g,xmm0;", true, true, false, true},
      // rdx as a base register, in an SSE form, and by implication (a multiply's high half)
      {vars + "mov eax,[edx+" + std::to_string(kIndex + 32) + "]; mov c,eax; movaps xmm0,f; movaps g,xmm0;", true,
       true, false, false},
      {vars + "mov c,ecx; movd xmm1,edx; movaps xmm0,f; movaps g,xmm0;", true, true, true, false},
      {vars + "mov eax,ecx; mov ecx,0; mul ecx; mov d,eax; movaps xmm0,f; movaps g,xmm0;", true, true, false, false},
  };
  const CCompiledCode& prologue = *GetBuiltinSnippet(wb::kSnippetPrologue);
  const CCompiledCode& epilogue = *GetBuiltinSnippet(wb::kSnippetEpilogue);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::unique_ptr<CCompiledCode> code(AssembleCode(c.text.c_str(), wb::kBuildCodeTarget));
    ASSERT_TRUE(code);
    code->SetVarOffset("c", kIndex);
    code->SetVarOffset("d", kIndex + 16);
    code->SetVarOffset("f", kIndex + 32);
    code->SetVarOffset("g", kIndex + 48);
    const std::vector<BYTE> stages = StageOf(*code), in = StageOf(prologue), out = StageOf(epilogue);
    int stagesAt = 0;
    const std::vector<BYTE> run = wb::LinkRunLoop(in.data(), static_cast<int>(in.size()), stages.data(),
                                                  static_cast<int>(stages.size()), out.data(),
                                                  static_cast<int>(out.size()), 0, &stagesAt);
    wb::ExecBuffer runBuffer;
    ASSERT_TRUE(runBuffer.Allocate(run.size()) && runBuffer.Assign(run.data(), run.size()));
    alignas(16) BYTE block[kIndex + 64] = {};
    const float two[4] = {2, 2, 2, 2};
    std::memcpy(block + kIndex + 32, two, sizeof two);
    wb::RunFrame frame;
    frame.counter = 40;
    frame.index = 0;
    frame.end = 3;
    runBuffer.Entry<wb::RunEntry>()(frame.counter, block, &frame);
    int counter = 0, low = 0;
    std::memcpy(&counter, block + kIndex, 4);
    std::memcpy(&low, block + kIndex + 16, 4);
    if (c.counter) {
      EXPECT_EQ(counter, 42);
    }
    if (!c.counterGiven) {
      EXPECT_EQ(counter, 0);
    }
    EXPECT_EQ(low, c.block ? static_cast<int>(reinterpret_cast<uintptr_t>(block)) : 0);
    EXPECT_EQ(frame.counter, 43);
    EXPECT_EQ(frame.index, 3);
    // What stands right before the stages: mov rdx,rbp (mov edx,ebp) when the loop gives the
    // block, after the counter's lea ecx,[rsi+r15] (mov ecx,esi).
    const BYTE* before = run.data() + stagesAt;
    const bool blockGiven = before[-2] == 0x89 && before[-1] == 0xEA;
    EXPECT_EQ(blockGiven, c.blockGiven);
    const bool x64 = wb::kBuildCodeTarget == CODE_TARGET_X64;
    const int counterEnd = blockGiven ? (x64 ? 3 : 2) : 0;
    EXPECT_EQ(x64 ? before[-counterEnd - 4] == 0x42 && before[-counterEnd - 3] == 0x8D
                             : before[-counterEnd - 2] == 0x89 && before[-counterEnd - 1] == 0xF1,
              c.counterGiven);
    // The stages' result either way; the multiply leaves f alone.
    float g[4];
    std::memcpy(g, block + kIndex + 48, sizeof g);
    EXPECT_EQ(g[0], c.counterGiven ? 2.0f : 4.0f);
  }
}

}  // namespace
