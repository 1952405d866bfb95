// Statement-by-statement encodings: the rows the instruction tables single out, for both
// targets, and the statements that must be syntax errors.
#include <gtest/gtest.h>

#include <cstdint>

#include "compiler/asm/AsmOperands.h"
#include "tests/compiler/asm/AsmTestUtil.h"

namespace wb::test {
namespace {

// Assembles short texts and compares the hex of the resulting machine code with literal bytes, so
// the tests pin the exact encoding chosen and not just its meaning. A table drives the
// single-statement checks; for a row expected to fail, the assembler must report a message and
// leave no code. The later tests follow a second step after assembly: references to variables and
// host pointers are left open in the code, then bound to offsets or addresses, and the bytes are
// read back. The last test works without a target, on operand text and register codes.
constexpr int X64 = CODE_TARGET_X64;
constexpr int X86 = CODE_TARGET_X86;
// Cannot clash with a real expectation, because the other rows hold hex pairs separated by spaces.
constexpr const char* kError = "error";

// One row of the table: a text gets a row per target when both matter, since the same statement
// can encode differently or be an error on one of them.
struct Case {
  // Holds only the statement under test; the loop puts kHead in front, so v, d and p are declared
  // for each row.
  const char* text;
  int target;
  const char* bytes;  // hex, or kError for a syntax error
};

// v: a float variable, d: a double variable, p: a host pointer name. References and patch
// fields are 4 zero bytes until bound.
const char* const kHead = "float v; double d; __const p; ";

// The bytes fix one form where the processor offers several: "cmp ebx, 0" must keep a four-byte
// immediate though a one-byte form exists. To check a memory row by hand, split the ModRM and SIB
// bytes: in "48 8b 14 df", 14 is mod 0, reg 2 (rdx), rm 4 (a SIB follows), and df is scale 3
// (times 8), index 3 (rbx), base 7 (rdi). A 64-bit name on x86 is not accepted everywhere: add
// takes rax as eax, xchg rejects rbp.
const Case kCases[] = {
    // general purpose
    {"add eax, ecx;", X64, "03 c1"},
    {"add rax, rcx;", X64, "48 03 c1"},
    {"add rax, rcx;", X86, "03 c1"},
    {"add rax, ecx;", X64, kError},
    {"add rax, ecx;", X86, "03 c1"},
    {"and rax, rcx;", X64, kError},
    {"and rax, rcx;", X86, kError},
    {"cmp ebx, 0;", X64, "81 fb 00 00 00 00"},
    {"mov ebx, [rbx];", X64, "8b 1b"},
    {"mov rdx, [rdi+rbx*8];", X64, "48 8b 14 df"},
    {"mov rbx, p;", X64, "48 bb 00 00 00 00 00 00 00 00"},
    {"mov rbx, p;", X86, "c7 c3 00 00 00 00"},
    {"mov eax, p;", X64, kError},
    {"mov eax, p;", X86, "c7 c0 00 00 00 00"},
    {"mov rax, 5;", X64, "48 b8 05 00 00 00 00 00 00 00"},
    {"mov rax, 0x123456789abcdef0;", X64, "48 b8 f0 de bc 9a 78 56 34 12"},
    {"mov eax, 5;", X64, "c7 c0 05 00 00 00"},
    {"mov eax, true;", X64, "c7 c0 ff ff ff ff"},
    {"mov cl, eax;", X64, "8a c8"},
    {"mov eax, cl;", X64, "88 c8"},
    {"mov [rbx], cl;", X64, "88 0b"},
    {"add [rbx], 1;", X64, "81 03 01 00 00 00"},
    {"xchg rbp, rdx;", X64, "48 87 ea"},
    {"imul eax, 10;", X64, "69 c0 0a 00 00 00"},
    {"imul eax, ecx, 3;", X64, "69 c1 03 00 00 00"},
    {"imul ecx;", X64, "f7 e9"},
    {"shl eax, 3;", X64, "c1 e0 03"},
    {"shl eax, cl;", X64, "d3 e0"},
    {"sar edx, 0x1F;", X64, "c1 fa 1f"},
    {"dec ebx;", X64, "ff cb"},
    {"push rbx;", X64, "53"},
    {"pop rbx;", X64, "5b"},
    {"push ebx;", X86, "53"},
    {"push 5;", X64, "68 05 00 00 00"},
    {"push v;", X64, "ff b5 00 00 00 00"},
    {"pop v;", X86, "8f 85 00 00 00 00"},
    {"push [rbx+8];", X64, "ff b3 08 00 00 00"},
    {"call rsi;", X64, "ff d6"},
    {"jmp eax;", X64, "ff e0"},
    {"add v, 1;", X64, "81 85 00 00 00 00 01 00 00 00"},
    {"cdq; rdtsc; ret;", X64, "99 0f 31 c3"},
    {"cmovge eax, ecx;", X64, "0f 4d c1"},
    // the x86 target never takes a 64-bit operand-size prefix
    {"xchg rbp, rdx;", X86, kError},
    {"xchg ebp, edx;", X86, "87 ea"},
    {"movsxd rax, ecx;", X64, "48 63 c1"},
    {"movsxd rax, ecx;", X86, kError},
    {"movsxd eax, ecx;", X86, kError},
    {"x86_64; xchg rbp, rdx; x86; xchg ebp, edx;", X86, "87 ea"},
    // operands
    {"mov eax, [rax];", X64, "8b 00"},
    {"mov eax, [rbp];", X64, "8b 85 00 00 00 00"},
    {"mov eax, [rsp];", X64, kError},
    {"mov eax, [esp];", X64, "8b 04 24"},
    {"mov eax, [esp+8];", X64, "8b 84 24 08 00 00 00"},
    {"mov eax, [edx*4];", X86, "8b 04 95 00 00 00 00"},
    {"mov eax, [rcx+rax*4];", X64, "8b 04 81"},
    {"mov eax, [rax+rcx*8+4];", X64, "8b 84 c8 04 00 00 00"},
    {"mov eax, [rax*4+rcx];", X64, "8b 04 81"},
    {"mov eax, [rbp-16];", X64, "8b 85 f0 ff ff ff"},
    {"mov eax, [0x10];", X64, "8b 04 25 10 00 00 00"},  // absolute, not relative to rip
    {"mov eax, [0x10];", X86, "8b 05 10 00 00 00"},
    {"mov eax, [ecx*4+p];", X86, "8b 04 8d 00 00 00 00"},
    {"mov eax, [ecx*4+sine];", X64, kError},
    {"movaps xmm0, v;", X64, "0f 28 85 00 00 00 00"},
    {"movaps xmm0, v[eax*4];", X64, "0f 28 84 85 00 00 00 00"},
    {"cmpps xmm0, xmm1, 0x7;", X64, "0f c2 c1 07"},
    {"cmpps xmm0, xmm1, 7;", X64, "0f c2 c1 07"},
    {"cmpps xmm0, xmm1, 8;", X64, kError},
    // SSE
    {"xorps xmm0, xmm0;", X64, "0f 57 c0"},
    {"addps xmm0, xmm1;", X86, "0f 58 c1"},
    {"andps xmm1, v;", X64, "0f 54 8d 00 00 00 00"},
    {"movaps xmm0, xmm1;", X64, "0f 28 c1"},
    {"movaps v, xmm2;", X64, "0f 29 95 00 00 00 00"},
    {"movups xmm3, v;", X64, "0f 10 9d 00 00 00 00"},
    {"movss xmm1, xmm2;", X64, "f3 0f 10 ca"},
    {"movlps xmm0, v;", X64, "0f 12 85 00 00 00 00"},
    {"movlps v, xmm0;", X64, "0f 13 85 00 00 00 00"},
    {"movhlps xmm0, xmm1;", X64, "0f 12 c1"},
    {"movlhps xmm0, xmm1;", X64, "0f 16 c1"},
    {"cmpltps xmm0, xmm1;", X64, "0f c2 c1 01"},
    {"cmpgtps xmm2, xmm3;", X64, "0f c2 d3 06"},
    {"cmpps xmm0, v, 0x2;", X64, "0f c2 85 00 00 00 00 02"},
    {"cmpeqpd xmm0, xmm1;", X64, "66 0f c2 c1 00"},
    {"shufps xmm0, xmm0, 0x1B;", X64, "0f c6 c0 1b"},
    {"pxor xmm7, xmm7;", X64, "66 0f ef ff"},
    {"movlps xmm0, xmm1;", X64, kError},
    {"addps xmm8, xmm1;", X64, kError},
    // x87
    {"fadd;", X64, "de c1"},
    {"fadd st(2);", X64, "d8 c2"},
    {"fadd st(0), st(2);", X64, "d8 c2"},
    {"fadd st(2), st(0);", X64, "dc c2"},
    {"faddp st(2), st(0);", X64, "de c2"},
    {"fsub st(1), st(0);", X64, "dc e9"},
    {"fsubr st(0), st(1);", X64, "d8 e9"},
    {"fdiv st(3), st(0);", X64, "dc fb"},
    {"fdivr st(3), st(0);", X64, "dc f3"},
    {"fld st(0);", X64, "d9 c0"},
    {"fstp st(0);", X64, "dd d8"},
    {"fld v;", X64, "d9 85 00 00 00 00"},
    {"dfld d;", X64, "dd 85 00 00 00 00"},
    {"dfstp d;", X86, "dd 9d 00 00 00 00"},
    {"fistp v;", X64, "db 9d 00 00 00 00"},
    {"fcomi st(1);", X64, "db f1"},
    {"fcomi st(0), st(1);", X64, "db f1"},
    {"fcomip st(0), st(1);", X64, "df f1"},
    {"fucomip st(1);", X64, "df e9"},
    {"fxch;", X64, "d9 c9"},
    {"fldpi; fldz;", X64, "d9 eb d9 ee"},
    {"fxch v;", X64, kError},
    // SSE2
    {"addpd xmm1, xmm2;", X64, "66 0f 58 ca"},
    {"pslld xmm1, 3;", X64, "66 0f 72 f1 03"},
    {"pslld xmm1, xmm2;", X64, "66 0f f2 ca"},
    {"psrad xmm2, 31;", X64, "66 0f 72 e2 1f"},
    {"psrld xmm3, xmm4;", X64, "66 0f d2 dc"},
    {"cmppd xmm0, xmm1, 2;", X64, "66 0f c2 c1 02"},
    {"shufpd xmm0, xmm1, 0x1B;", X64, "66 0f c6 c1 1b"},
    {"pslld xmm1, 255;", X86, "66 0f 72 f1 ff"},
    {"cvtsd2si eax, xmm1;", X64, "f2 0f 2d c1"},
    {"cvtsi2sd xmm1, ecx;", X86, "f2 0f 2a c9"},
    {"movd eax, xmm1;", X64, "66 0f 7e c8"},
    {"movd xmm1, eax;", X64, "66 0f 6e c8"},
    {"movsd xmm0, xmm1;", X64, "f2 0f 10 c1"},
    {"mulpd xmm0, v;", X64, "66 0f 59 85 00 00 00 00"},
    {"cmppd xmm0, v, 1;", X64, "66 0f c2 85 00 00 00 00 01"},
    {"cvtsd2si rax, xmm1;", X64, kError},
    {"pslld v, 3;", X64, kError},
    {"shufpd xmm0, xmm1, 256;", X64, kError},
    {"pslld xmm1, 0x100;", X64, kError},
    {"cmppd xmm0, xmm1, 10;", X64, kError},
};

TEST(AsmEncoding, StatementsGiveTheirBytes) {
  for (const Case& c : kCases) {
    // The declarations in kHead must add no code of their own, since the expected bytes cover the
    // statement alone.
    const Assembled a = Assemble(std::string(kHead) + c.text, c.target);
    // Compares as std::string, by content; two const char pointers would be compared by address.
    const bool error = std::string(c.bytes) == kError;
    // Names the target too, because several texts occur once for each.
    SCOPED_TRACE(std::string(c.text) + (c.target == X86 ? " (x86)" : " (x64)"));
    // A non-empty debug text is what marks a syntax error here; it is also printed, so an
    // unexpected rejection shows its reason.
    EXPECT_EQ(!a.debug.empty(), error) << a.debug;
    if (!error) {
      EXPECT_EQ(Hex(*a.code), c.bytes);
    } else {
      // A rejected statement must not leave partial code behind.
      EXPECT_TRUE(a.code->IsEmpty());
    }
  }
}

// An index in brackets counts elements, and "byte" makes it a byte count. The addend has to
// survive until the variable gets its offset, when both are summed into the 32-bit field: v[3]
// gives 0x1000 + 3 * 4 = 0x100c, stored low byte first as 0c 10 00 00.
TEST(AsmEncoding, VariableReferencesCarryTheirAddend) {
  auto a = Assemble("float v; double d; movaps xmm0, v[3]; movaps xmm0, v[3 byte]; movapd xmm0, d[1]; "
                    "movaps xmm0, w[2]; movaps xmm0, v[eax*4+4byte];");
  ASSERT_TRUE(a.debug.empty()) << a.debug;
  // Offsets are set after assembly, and each variable gets a different one so that a reference
  // bound to the wrong name shows in the bytes.
  a.code->SetVarOffset("v", 0x1000);
  a.code->SetVarOffset("d", 0x2000);
  a.code->SetVarOffset("w", 0x3000);
  EXPECT_EQ(Hex(*a.code),
            "0f 28 85 0c 10 00 00 "     // v[3]: 12 bytes
            "0f 28 85 03 10 00 00 "     // v[3 byte]
            "66 0f 28 85 08 20 00 00 "  // d[1]: 8 bytes
            "0f 28 85 08 30 00 00 "     // w is an implicit float variable
            "0f 28 84 85 04 10 00 00");
}

// A host address is unknown while assembling, so each use of p leaves a record with its place and
// addend, and BindPointer fills the fields later.
TEST(AsmEncoding, HostPointersArePatchRecords) {
  auto a = Assemble("__const p; mov rbx, p; mov rax, p+8;", X64);
  ASSERT_TRUE(a.debug.empty()) << a.debug;
  // Must stop the test on failure, as the next lines index the vector.
  ASSERT_EQ(a.code->GetPatches().size(), 2u);
  // The width is a code and not a byte count: this field takes eight bytes in the expected text
  // below.
  EXPECT_EQ(a.code->GetPatches()[0].width, 1);
  EXPECT_EQ(a.code->GetPatches()[1].addend, 8);
  // The field holds a pointer of this process, zero-extended to 64 bits in a 32-bit one.
  a.code->BindPointer("p", reinterpret_cast<const void*>(static_cast<uintptr_t>(0x1122334455667700ULL)));
  // The addend is applied on binding: the second field ends in 0x00 + 8 = 08. In a 32-bit process
  // the cast keeps only 0x55667700, hence the four zero bytes.
  EXPECT_EQ(Hex(*a.code), sizeof(void*) == 8 ? "48 bb 00 77 66 55 44 33 22 11 48 b8 08 77 66 55 44 33 22 11"
                                             : "48 bb 00 77 66 55 00 00 00 00 48 b8 08 77 66 55 00 00 00 00");
  // Covers a negative addend in an immediate and a pointer used as the displacement of a scaled
  // index.
  auto b = Assemble("__const p; mov eax, p-4; mov eax, [p+ecx*4+8];", X86);
  ASSERT_TRUE(b.debug.empty()) << b.debug;
  ASSERT_EQ(b.code->GetPatches().size(), 2u);
  EXPECT_EQ(b.code->GetPatches()[0].addend, -4);
  EXPECT_EQ(b.code->GetPatches()[1].addend, 8);
  // Offsets count from the start of the code: 6 bytes of the first statement plus opcode, ModRM
  // and SIB make 9.
  EXPECT_EQ(b.code->GetPatches()[1].offset, 9);  // c7 c0 imm32, then 8b 04 8d and the field
}

// The text made from an operand must assemble to the same operand again, so the printed form has
// to follow the assembler's own syntax.
TEST(AsmEncoding, MemOperandToTextReadsBack) {
  CAsmMemOperand m;
  m.Clear();
  m.m_base = 5;
  m.m_index = 1;
  // The scale is the digit character, not the number 4.
  m.m_scale = '4';
  m.m_disp = 12;
  EXPECT_EQ(m.ToText(), "[ebp+ecx*4+12]");
  // Also drops the base and index set above; otherwise they would belong to the variable operand
  // too.
  m.Clear();
  m.m_varName = "v";
  m.m_disp = 12;
  // The "byte" suffix is essential: v[12] would read back as element 12, which is byte 48 of a
  // float variable.
  EXPECT_EQ(m.ToText(), "v[12byte]");
  EXPECT_EQ(Hex("float v; movaps xmm0, v[12byte];"), Hex("float v; movaps xmm0, v[3];"));
  // An element index whose byte offset leaves 32 bits wraps like the displacement field.
  EXPECT_EQ(Hex("float v; movaps xmm0, v[-4byte];"), Hex("float v; movaps xmm0, v[1073741823];"));
  // 2147483647 * 8 is 2^34 - 8, whose low 32 bits are those of -8.
  EXPECT_EQ(Hex("double d; movapd xmm0, d[-8byte];"), Hex("double d; movapd xmm0, d[2147483647];"));
  // Codes are the 3-bit numbers used in the encoding and repeat between register classes, so a
  // code alone does not identify a register.
  EXPECT_EQ(GetAsmRegisterCode("ebp"), 5);
  EXPECT_EQ(GetAsmRegisterCode("rdi"), 7);
  EXPECT_EQ(GetAsmRegisterCode("xmm6"), 6);
  EXPECT_EQ(GetAsmRegisterCode("cl"), 1);
  // The second argument selects the register class, needed because the code 3 alone is ambiguous.
  EXPECT_EQ(GetAsmRegisterName(3, 4), "st(3)");
  // A code past 7 gives an empty name, in line with the table row that rejects xmm8.
  EXPECT_EQ(GetAsmRegisterName(8, 1), "");
}

}  // namespace
}  // namespace wb::test
