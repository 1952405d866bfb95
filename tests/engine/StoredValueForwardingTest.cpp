// Stored values forwarded in the run loop's copy of the stages: each text is linked as a per-sample
// buffer (as listed) and as a run of one sample (forwarded), both run on the same data block
// (NaNs with payloads, a denormal, infinities, numbers) and must leave the same bits; the number
// of reads forwarded is the one expected, and every instruction keeps its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code/CompiledCode.h"
#include "compiler/asm/Assembler.h"
#include "engine/AudioOutputProcessing.h"
#include "engine/CodeCache.h"
#include "engine/LinkedCodeReading.h"
#include "engine/MonoSoundProcess.h"
#include "engine/StoredValueForwarding.h"
#include "platform/ExecMemory.h"
#include "tests/support/RunOneSample.h"

namespace {

constexpr int kA = CMonoSoundProcess::kStreamDataOffset;
constexpr int kB = kA + 16;
constexpr int kC = kA + 32;
constexpr int kStoredValueForwardingBlockSize = kA + 48;

std::vector<BYTE> StoredValueForwardingStageOf(const CCompiledCode& code) {
  return std::vector<BYTE>(code.GetStageCode(1), code.GetStageCode(1) + code.GetStageSize(1));
}

std::vector<const BYTE*> Boundaries(const std::vector<BYTE>& code) {
  std::vector<const BYTE*> starts;
  wb::WalkLinkedCode(code.data(), static_cast<int>(code.size()), [&](int at, int) {
    starts.push_back(code.data() + at);
    return true;
  });
  return starts;
}

struct Case {
  std::string text;  // after "float a=0; float b=0; float c=0;"
  int forwarded;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // A read of the slot just stored, by a move and by an operation; the copy holds it too.
      {"movaps xmm0,a; addps xmm0,b; movaps c,xmm0; movaps xmm1,c; mulps xmm1,c; movaps a,xmm1;", 2},
      // The register changed after the store: nothing held.
      {"movaps xmm0,a; movaps c,xmm0; movaps xmm0,b; addps xmm0,c; movaps a,xmm0;", 0},
      // A second store to the slot: the register of the last one stands in.
      {"movaps xmm0,a; movaps c,xmm0; movaps xmm1,b; movaps c,xmm1; addps xmm0,c; movaps a,xmm0;", 1},
      // Part of the slot stored by the x87 unit, and through another register than rbp.
      {"movaps xmm0,a; movaps c,xmm0; fld b[0]; fstp c[2]; movaps xmm1,c; movaps a,xmm1;", 0},
      {"movaps xmm0,a; movaps c,xmm0; movaps xmm1,b; movaps [rdx+" + std::to_string(kC) +
           "],xmm1; addps xmm0,c; movaps a,xmm0;",
       0},
      // A place a branch lands on: the store may not have run.
      {"movaps xmm0,a; cmp ecx,1; jne skip; movaps c,xmm0; skip: mulps xmm0,c; movaps a,xmm0;", 0},
      // A branch taken past other code: what the fall-through knows holds on it.
      {"movaps xmm0,a; movaps c,xmm0; cmp ecx,1; jne skip; addps xmm0,c; skip: movaps b,xmm0;", 1},
      // An unaligned store is not forwarded to a read that needs an aligned address; it is to movups.
      {"movaps xmm0,a; movups c,xmm0; movups xmm1,c; addps xmm0,c; movaps b,xmm1; movaps a,xmm0;", 1},
      // A scalar read fills the other lanes with zeros, the register form would keep them: kept.
      {"movaps xmm0,a; movaps c,xmm0; movaps xmm1,b; movss xmm1,c; movaps a,xmm1;", 0},
      // A compare keeps its predicate byte.
      {"movaps xmm0,a; movaps c,xmm0; movaps xmm1,b; cmpltps xmm1,c; movaps xmm2,c; andps xmm2,xmm1; movaps a,xmm2;",
       2},
      // A call may change anything.
      {"movaps xmm0,a; movaps c,xmm0; push rcx; call skip; skip: pop rcx; pop rcx; addps xmm0,c; movaps a,xmm0;", 0},
  };
  return cases;
}

TEST(StoredValueForwarding, RunsLeaveTheListedBuffersBits) {
  const uint32_t values[12] = {0x7F800001u, 0xFFC00123u, 0x00000001u, 0xFF800000u, 0x80000000u, 0x3FC00000u,
                               0x7F800000u, 0x40490FDBu, 0xBF000000u, 0x00800000u, 0x7FC00000u, 0x42F60000u};
  const CCompiledCode& prologue = *GetBuiltinSnippet(wb::kSnippetPrologue);
  const CCompiledCode& epilogue = *GetBuiltinSnippet(wb::kSnippetEpilogue);
  const std::vector<BYTE> in = StoredValueForwardingStageOf(prologue), out = StoredValueForwardingStageOf(epilogue);
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.text);
    std::unique_ptr<CCompiledCode> code(
        AssembleCode(("float a=0; float b=0; float c=0; " + c.text).c_str(), wb::kBuildCodeTarget));
    ASSERT_TRUE(code);
    code->SetVarOffset("a", kA);
    code->SetVarOffset("b", kB);
    code->SetVarOffset("c", kC);
    const std::vector<BYTE> stages = StoredValueForwardingStageOf(*code);

    std::vector<BYTE> forwarded = stages;
    EXPECT_EQ(wb::ForwardStoredValues(forwarded, 0, static_cast<int>(forwarded.size())), c.forwarded);
    // Every instruction of the listing starts at the same place in the copy.
    const std::vector<const BYTE*> listed = Boundaries(stages), copied = Boundaries(forwarded);
    for (const BYTE* at : listed) {
      const BYTE* same = forwarded.data() + (at - stages.data());
      EXPECT_NE(std::find(copied.begin(), copied.end(), same), copied.end()) << at - stages.data();
    }

    std::vector<BYTE> perSample = in;
    perSample.insert(perSample.end(), stages.begin(), stages.end());
    perSample.insert(perSample.end(), out.begin(), out.end());
    const std::vector<BYTE> run =
        wb::LinkRunLoop(in.data(), static_cast<int>(in.size()), stages.data(), static_cast<int>(stages.size()),
                        out.data(), static_cast<int>(out.size()), 0);
    wb::ExecBuffer sampleBuffer, runBuffer;
    ASSERT_TRUE(sampleBuffer.Allocate(perSample.size()) && sampleBuffer.Assign(perSample.data(), perSample.size()));
    ASSERT_TRUE(runBuffer.Allocate(run.size()) && runBuffer.Assign(run.data(), run.size()));
    for (int counter : {0, 1}) {
      alignas(16) BYTE listedBlock[kStoredValueForwardingBlockSize] = {}, runBlock[kStoredValueForwardingBlockSize] = {};
      for (BYTE* block : {listedBlock, runBlock}) std::memcpy(block + kA, values, sizeof values);
      wb::test::RunOneSample(sampleBuffer, runBuffer, counter, listedBlock, runBlock);
      EXPECT_EQ(std::memcmp(listedBlock + kA, runBlock + kA, 48), 0) << "counter " << counter;
    }
  }
}

}  // namespace
