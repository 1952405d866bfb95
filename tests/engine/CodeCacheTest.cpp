// The compiled-code cache, the built-in snippets (checked with GNU objdump as the oracle) and the
// stream conversions, run on a data block.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "compiler/asm/Assembler.h"
#include "engine/CodeCache.h"
#include "platform/ExecMemory.h"
#include "tests/support/Objdump.h"

namespace {

using wbtest::Listing;

TEST(CodeCache, KeysAreAssembledOnceAndOwnersTakeClones) {
  const CString key = "CodeCacheTest.unique";
  // The cache outlives a single test, so the key must be one that no other test uses.
  EXPECT_EQ(FindCachedCode(key), nullptr);
  CCompiledCode* cached = CompileAndCacheCode(key, "movaps xmm0,xmm1;");
  EXPECT_EQ(FindCachedCode(key), cached);
  // With true the lookup hands out a copy that the caller owns and deletes. The plain pointer in
  // cached stays the cache's and must not be deleted here.
  std::unique_ptr<CCompiledCode> clone(FindCachedCode(key, true));
  ASSERT_NE(clone.get(), cached);
  ASSERT_EQ(clone->GetStageSize(1), cached->GetStageSize(1));
  // The instruction assembles to three bytes, hence the length.
  EXPECT_EQ(std::memcmp(clone->GetStageCode(1), cached->GetStageCode(1), 3), 0);
  // A text that does not assemble is cached too, as an empty object.
  EXPECT_TRUE(CompileAndCacheCode("CodeCacheTest.bad", "movaps xmm0;")->IsEmpty());
  // Snippets are cached under their text: asked twice, assembled once.
  EXPECT_EQ(GetBuiltinSnippet(3), GetBuiltinSnippet(3));
  EXPECT_EQ(GetBuiltinSnippet(3), FindCachedCode(wb::GetBuiltinSnippetText(3)));
  // These numbers have no snippet, and asking for one answers null instead of throwing.
  for (int none : {4, 9, 19, 29, 33, -1}) EXPECT_EQ(GetBuiltinSnippet(none), nullptr) << none;
}

TEST(CodeCache, SnippetsAsObjdumpReadsThem) {
  if (!wbtest::HaveObjdump()) GTEST_SKIP() << "objdump is not installed";
  struct Case {
    int number;
    int target;
    Listing expected;
  };
  // Labels starting with @ stand for jump targets, whose addresses depend on the layout. Snippets
  // 0 and 1 are a pair: what one pushes and saves, the other restores; the Windows x64 convention
  // requires xmm6 and xmm7 to be preserved. Snippet 3 keeps a minimum at 0x1200, a maximum at
  // 0x1220 and a ring of 256 values from 0x1240. A negative counter skips the comparison, so the
  // first value becomes both extremes. Counter -1 goes to slot 0, and 255 becomes 256 & 0xff = 0.
  // Slots are 16 bytes for floats (shl 4), 32 for doubles (shl 5).
  const std::vector<Case> cases = {
      {0, CODE_TARGET_X64,
       {"push rbp", "mov rbp,rdx", "movaps XMMWORD PTR [rbp+0x1060],xmm6", "movaps XMMWORD PTR [rbp+0x1070],xmm7"}},
      {1, CODE_TARGET_X64,
       {"movaps xmm6,XMMWORD PTR [rbp+0x1060]", "movaps xmm7,XMMWORD PTR [rbp+0x1070]", "pop rbp", "ret"}},
      {2, CODE_TARGET_X64, {"push rcx", "mov eax,DWORD PTR [rbp+0x1030]", "sub ecx,eax"}},
      {0, CODE_TARGET_X86, {"push ebp", "mov ebp,edx"}},
      {1, CODE_TARGET_X86, {"pop ebp", "ret"}},
      {3, CODE_TARGET_X64,
       {"cmp DWORD PTR [rbp+0x11f4],0x1", "je @double",
        "mov eax,DWORD PTR [rbp+0x11f0]", "movaps xmm0,XMMWORD PTR [rbp+rax*1+0x0]", "movaps xmm2,xmm0",
        "movaps xmm4,xmm0", "mov eax,DWORD PTR [rbp+0x11f8]", "cmp eax,0x0", "jl @first1",
        "minps xmm2,XMMWORD PTR [rbp+0x1200]", "maxps xmm4,XMMWORD PTR [rbp+0x1220]", "@first1:",
        "movaps XMMWORD PTR [rbp+0x1200],xmm2", "movaps XMMWORD PTR [rbp+0x1220],xmm4", "inc eax", "and eax,0xff",
        "mov DWORD PTR [rbp+0x11f8],eax", "shl eax,0x4", "movaps XMMWORD PTR [rbp+rax*1+0x1240],xmm0",
        "jmp @done", "@double:", "mov eax,DWORD PTR [rbp+0x11f0]", "movapd xmm0,XMMWORD PTR [rbp+rax*1+0x0]",
        "movapd xmm1,XMMWORD PTR [rbp+rax*1+0x10]", "movapd xmm2,xmm0", "movapd xmm3,xmm1", "movapd xmm4,xmm0",
        "movapd xmm5,xmm1", "mov eax,DWORD PTR [rbp+0x11f8]", "cmp eax,0x0", "jl @first2",
        "minpd xmm2,XMMWORD PTR [rbp+0x1200]", "minpd xmm3,XMMWORD PTR [rbp+0x1210]",
        "maxpd xmm4,XMMWORD PTR [rbp+0x1220]", "maxpd xmm5,XMMWORD PTR [rbp+0x1230]", "@first2:",
        "movapd XMMWORD PTR [rbp+0x1200],xmm2", "movapd XMMWORD PTR [rbp+0x1210],xmm3",
        "movapd XMMWORD PTR [rbp+0x1220],xmm4", "movapd XMMWORD PTR [rbp+0x1230],xmm5", "inc eax", "and eax,0xff",
        "mov DWORD PTR [rbp+0x11f8],eax", "shl eax,0x5", "movapd XMMWORD PTR [rbp+rax*1+0x1240],xmm0",
        "movapd XMMWORD PTR [rbp+rax*1+0x1250],xmm1", "@done:"}},
  };
  for (const Case& c : cases) {
    // Assembled directly, not through the cache, so this object belongs to the loop.
    std::unique_ptr<CCompiledCode> code(AssembleCode(wb::GetBuiltinSnippetText(c.number, c.target), c.target));
    const auto actual = wbtest::Objdump(code->GetStageCode(1), static_cast<size_t>(code->GetStageSize(1)),
                                        c.target == CODE_TARGET_X64);
    // Resolve replaces the labels with addresses from the actual listing. It also gets the code
    // size because @done stands after the last instruction, where no listed line has an address.
    EXPECT_EQ(wbtest::Texts(actual), wbtest::Resolve(c.expected, actual, static_cast<unsigned>(code->GetStageSize(1))))
        << "snippet " << c.number << " target " << c.target;
  }
}

// Runs a conversion's code on a data block: xmm0/xmm1 are stored after it to 0x200 and 0x210.
std::vector<BYTE> RunConversion(CCompiledCode* conversion, std::vector<BYTE> block, bool store = false) {
  // The conversion is the caller's to delete, so tests can pass a fresh one straight in.
  std::unique_ptr<CCompiledCode> owned(conversion);
  // The block's address arrives in rdx as the second argument, and the conversions address their
  // slots from rbp. The old rbp is pushed because the calling C++ code relies on it.
  std::vector<BYTE> code = {0x55, 0x48, 0x8B, 0xEA};  // push rbp; mov rbp, rdx
  if (store) {
    // Registers in: xmm0, xmm1 loaded from 0x200 and 0x210.
    for (BYTE b : {0x66, 0x0F, 0x28, 0x85, 0x00, 0x02, 0x00, 0x00, 0x66, 0x0F, 0x28, 0x8D, 0x10, 0x02, 0x00, 0x00})
      code.push_back(b);
  }
  const BYTE* stage = owned->GetStageCode(1);
  code.insert(code.end(), stage, stage + owned->GetStageSize(1));
  if (!store) {
    for (BYTE b : {0x66, 0x0F, 0x29, 0x85, 0x00, 0x02, 0x00, 0x00, 0x66, 0x0F, 0x29, 0x8D, 0x10, 0x02, 0x00, 0x00})
      code.push_back(b);
  }
  // This must undo the push before the return, or ret would take the saved rbp for its return
  // address.
  code.push_back(0x5D);  // pop rbp
  code.push_back(0xC3);
  wb::ExecBuffer buffer(code.size());
  EXPECT_TRUE(buffer.Assign(code.data(), code.size()));
  // Aligned moves such as movapd fault on addresses that are not multiples of 16. With an aligned
  // base, offsets like 0x40 and 0x200 are aligned too.
  alignas(16) static BYTE data[1024];
  // The array is static and shared by all calls; blocks from Block fill its 1024 bytes, so nothing
  // of an earlier run remains.
  std::memcpy(data, block.data(), block.size());
  buffer.Entry<wb::CodeEntry>()(0, data);
  return std::vector<BYTE>(data, data + 1024);
}

// Puts the lanes at byte offset at. Passing another Block as the last argument lays several values
// into one block.
template <typename T, size_t N>
std::vector<BYTE> Block(int at, const T (&lanes)[N], std::vector<BYTE> block = std::vector<BYTE>(1024, 0)) {
  std::memcpy(block.data() + at, lanes, sizeof lanes);
  return block;
}

template <typename T>
std::vector<T> Read(const std::vector<BYTE>& block, int at, int n) {
  std::vector<T> v(static_cast<size_t>(n));
  std::memcpy(v.data(), block.data() + at, sizeof(T) * static_cast<size_t>(n));
  return v;
}

TEST(CodeCache, ConversionsLoadMergeAndStoreStreamValues) {
  using namespace wb;
  const float f[4] = {1.5f, 0.0f, -2.0f, 0.25f};
  const double d[4] = {0.5, -1.0, 0.0, 3.0};
  const int b[4] = {-1, 0, -1, 0};
  // io at 0x40, tmp at 0x80; the registers come out at 0x200 (xmm0) and 0x210 (xmm1).
  EXPECT_EQ(Read<float>(RunConversion(GetStreamLoadConversion(0, 0, 0x40, -1), Block(0x40, f)), 0x200, 4),
            (std::vector<float>{1.5f, 0.0f, -2.0f, 0.25f}));
  // The first argument is the variant in the slot, the second the one wanted: 0 float, 1 double, 2
  // boolean. Four doubles need both registers, lanes 0 and 1 in xmm0, 2 and 3 in xmm1, and the
  // adjoining offsets 0x200 and 0x210 let Read take them as one array.
  EXPECT_EQ(Read<double>(RunConversion(GetStreamLoadConversion(0, 1, 0x40, 0x80), Block(0x40, f)), 0x200, 4),
            (std::vector<double>{1.5, 0.0, -2.0, 0.25}));
  EXPECT_EQ(Read<float>(RunConversion(GetStreamLoadConversion(1, 0, 0x40, 0x80), Block(0x40, d)), 0x200, 4),
            (std::vector<float>{0.5f, -1.0f, 0.0f, 3.0f}));
  // Any value other than zero, negative ones included, becomes a lane of all ones, which reads as
  // -1.
  EXPECT_EQ(Read<int>(RunConversion(GetStreamLoadConversion(0, 2, 0x40, 0x80), Block(0x40, f)), 0x200, 4),
            (std::vector<int>{-1, 0, -1, -1}));
  EXPECT_EQ(Read<float>(RunConversion(GetStreamLoadConversion(2, 0, 0x40, 0x80), Block(0x40, b)), 0x200, 4),
            (std::vector<float>{1.0f, 0.0f, 1.0f, 0.0f}));
  // Each boolean lane becomes 1.0 or 0.0 on its own, and nothing past the 16-byte value is read.
  const int beyond[4] = {-1, -1, -1, -1};
  // The boolean value fills 0x40 to 0x4F, and the ones start right behind it at 0x50. Were lanes 2
  // and 3 taken from there, the result would end in 1.0, 1.0 instead of 1.0, 0.0.
  EXPECT_EQ(Read<double>(RunConversion(GetStreamLoadConversion(2, 1, 0x40, 0x80), Block(0x50, beyond, Block(0x40, b))),
                         0x200, 4),
            (std::vector<double>{1.0, 0.0, 1.0, 0.0}));
  EXPECT_EQ(Read<int>(RunConversion(GetStreamLoadConversion(1, 2, 0x40, 0x80), Block(0x40, d)), 0x200, 4),
            (std::vector<int>{-1, -1, 0, -1}));
  // A store writes the registers (here from 0x200 and 0x210) into the slot.
  const double stored[4] = {7.0, 8.0, 9.0, 10.0};
  // With store set, the registers are loaded before the conversion runs and the result is read
  // from the slot, 32 bytes from 0x40.
  EXPECT_EQ(Read<double>(RunConversion(GetStreamStoreConversion(1, 0x40), Block(0x200, stored), true), 0x40, 4),
            (std::vector<double>{7.0, 8.0, 9.0, 10.0}));
  // Errors: a variant difference needs the scratch area; there are no variants beyond boolean.
  EXPECT_NO_THROW(delete GetStreamLoadConversion(0, 0, 0x40, -1));
  // The thrown types differ: a plain string here, a CString for an unknown variant below. A
  // handler for one does not catch the other.
  EXPECT_THROW(GetStreamLoadConversion(0, 1, 0x40, -1), const char*);
  EXPECT_THROW(GetStreamMergeConversion(3, 0, 0x40, 0x80), CString);
  EXPECT_THROW(GetStreamStoreConversion(5, 0x40), CString);
}

TEST(CodeCache, LinkScopesNeverWritePastTheirBuffer) {
  std::vector<BYTE> buffer(8, 0xEE);
  int position = 0;
  {
    // The limit of 6 is smaller than the real 8 bytes, so a write past it would show in the vector
    // without leaving it.
    wb::CodeLinkScope scope(buffer.data(), 6);
    const BYTE four[4] = {1, 2, 3, 4};
    wb::AppendCode(buffer.data(), position, four, 4);
    wb::AppendCode(buffer.data(), position, four, 4);  // does not fit: only counted
  }
  // The position goes on to 4 + 4 = 8 although nothing was copied, so it tells how much room the
  // whole code needs.
  EXPECT_EQ(position, 8);
  // A piece is copied whole or not at all: bytes 4 and 5 lie within the limit and still hold 0xEE.
  EXPECT_EQ(buffer, (std::vector<BYTE>{1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE}));
}

}  // namespace
