// Assembled snippets run on real data through the generated code's call (first argument in rcx,
// second in rdx; in a 32-bit process the x86 forms of the same texts, fastcall in ecx and edx). The expected values were computed independently with python3 (math, and struct to
// round to single precision); x87 results are rounded to the stored width.
#include <gtest/gtest.h>

#include <cstring>

#include "code/CodeVar.h"
#include "platform/ExecMemory.h"
#include "tests/compiler/asm/AsmTestUtil.h"

namespace wb::test {
namespace {

using Snippet = void(WB_CODE_CALL*)(void* a, void* b);

// Assembles a text for this process's target and calls its stage 2 (the default slot) with two
// pointers. The x86 target reads the 64-bit register names as their 32-bit halves.
class Runner {
 public:
  explicit Runner(const std::string& text) : m_asm(Assemble(text, wb::kBuildCodeTarget)) {}
  CCompiledCode& Code() { return *m_asm.code; }
  void Run(void* a, void* b) {
    ASSERT_TRUE(m_asm.debug.empty()) << m_asm.debug;
    ASSERT_TRUE(m_buffer.Allocate(4096));
    ASSERT_TRUE(m_buffer.Assign(Code().GetStageCode(1), static_cast<size_t>(Code().GetStageSize(1))));
    m_buffer.Entry<Snippet>()(a, b);
  }

 private:
  Assembled m_asm;
  ExecBuffer m_buffer;
};

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

TEST(AsmExecute, PackedSingleArithmetic) {
  alignas(16) float a[4] = {1.5f, -2.25f, 3.0f, 1e3f};
  alignas(16) float b[4] = {0.5f, 4.0f, -1.0f, 2.5f};
  // (a + b) * b - a, lane by lane
  Runner r("movaps xmm0, [rcx]; movaps xmm1, [rdx]; movaps xmm2, xmm0; addps xmm0, xmm1; mulps xmm0, xmm1;"
           "subps xmm0, xmm2; movaps [rcx], xmm0; ret;");
  r.Run(a, b);
  const float expected[4] = {-0.5f, 9.25f, -5.0f, 1506.25f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], expected[i]) << i;
}

TEST(AsmExecute, SquareRootsShufflesAndMasks) {
  alignas(16) float a[4] = {2.0f, 9.0f, 0.25f, 1e-4f};
  alignas(16) float b[4] = {};
  Runner r("sqrtps xmm0, [rcx]; shufps xmm0, xmm0, 0x1B; movaps [rdx], xmm0;"
           "movaps xmm1, [rcx]; cmpltps xmm1, [rdx]; andps xmm1, [rdx]; movaps [rcx], xmm1; ret;");
  r.Run(a, b);
  // sqrt of the lanes, reversed: 0x3c23d70a, 0x3f000000, 0x40400000, 0x3fb504f3
  EXPECT_EQ(Bits(b[0]), 0x3c23d70au);
  EXPECT_EQ(Bits(b[1]), 0x3f000000u);
  EXPECT_EQ(Bits(b[2]), 0x40400000u);
  EXPECT_EQ(Bits(b[3]), 0x3fb504f3u);
  // lanes where a < sqrt reversed keep the root, the others are 0
  EXPECT_EQ(a[0], 0.0f);
  EXPECT_EQ(a[1], 0.0f);
  EXPECT_EQ(a[2], 3.0f);
  EXPECT_EQ(Bits(a[3]), 0x3fb504f3u);
}

TEST(AsmExecute, Conversions) {
  alignas(16) float a[4] = {1.5f, 2.5f, -1.5f, 3.7f};
  alignas(16) int32_t out[8] = {};
  Runner r("cvtps2dq xmm0, [rcx]; cvttps2dq xmm1, [rcx]; movaps [rdx], xmm0; movaps [rdx+16], xmm1;"
           "cvtps2pd xmm2, [rcx]; cvtpd2ps xmm3, xmm2; movaps [rcx], xmm3; ret;");
  r.Run(a, out);
  const int32_t rounded[4] = {2, 2, -2, 4}, truncated[4] = {1, 2, -1, 3};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i], rounded[i]) << i;
    EXPECT_EQ(out[4 + i], truncated[i]) << i;
  }
  EXPECT_EQ(a[0], 1.5f);
  EXPECT_EQ(a[1], 2.5f);
  EXPECT_EQ(a[2], 0.0f);  // cvtpd2ps fills the high lanes with zero
}

TEST(AsmExecute, X87) {
  alignas(16) float f[4] = {0.5f, 0, 0, 0};
  alignas(16) double d[2] = {2.0, 0};
  // sin 0.5 as float; sqrt 2 as double; pi + 1 as float; log2 8
  Runner r("fld [rcx]; fsin; fstp [rcx+4]; dfld [rdx]; fsqrt; dfstp [rdx+8]; fldpi; fld1; faddp st(1), st(0);"
           "fstp [rcx+8]; fld1; mov eax, 8; mov [rcx+12], eax; fild [rcx+12]; fyl2x; fistp [rcx+12]; ret;");
  r.Run(f, d);
  EXPECT_EQ(Bits(f[1]), 0x3ef57744u);
  EXPECT_EQ(d[1], 1.4142135623730951);
  EXPECT_EQ(f[2], 4.141592502593994f);
  int32_t log2of8;
  std::memcpy(&log2of8, &f[3], 4);
  EXPECT_EQ(log2of8, 3);
}

// The data-block convention: variables are addressed from rbp, which holds the block.
TEST(AsmExecute, VariablesLiveInTheDataBlock) {
  alignas(16) float a[4] = {1, 2, 3, 4};
  alignas(16) BYTE block[128] = {};
  Runner r("float k = {2, 0.5, -1, 10}; push rbp; mov rbp, rdx; movaps xmm0, [rcx]; mulps xmm0, k; maxps xmm0, _ZERO;"
           "movaps [rcx], xmm0; pop rbp; ret;");
  r.Code().SetVarOffset("k", 32);
  r.Code().SetVarOffset("_ZERO", 64);
  r.Code().FindVar("k")->WriteValue(0, block);
  r.Code().FindVar("_ZERO")->WriteValue(0, block);
  r.Run(a, block);
  EXPECT_EQ(a[0], 2.0f);
  EXPECT_EQ(a[1], 1.0f);
  EXPECT_EQ(a[2], 0.0f);
  EXPECT_EQ(a[3], 40.0f);
}

}  // namespace
}  // namespace wb::test
