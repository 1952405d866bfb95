// The language around the instructions: declarations and what they create, initialisers,
// architecture blocks, stages, labels, comments, the compatibility directive and syntax errors.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "code/CodeVar.h"
#include "tests/compiler/asm/AsmTestUtil.h"

namespace wb::test {
namespace {

template <typename T>
const T* VarAs(const CCompiledCode& code, const char* name) {
  return dynamic_cast<const T*>(code.FindVar(name));
}

uint32_t AsmLanguageBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

TEST(AsmLanguage, EmptyTextsGiveEmptyObjects) {
  for (const char* text : {"", "  \r\n\t", "// only a comment", "/* a */ // b\n/* c */"}) {
    auto a = Assemble(text);
    EXPECT_TRUE(a.debug.empty()) << text;
    EXPECT_TRUE(a.code->IsEmpty()) << text;
  }
}

TEST(AsmLanguage, CommentsStandBetweenTokens) {
  EXPECT_EQ(Hex("movaps /* a */ xmm0 , // b\n xmm1 ; // end"), "0f 28 c1");
  auto a = Assemble("movaps xmm0, xmm1; /* never closed");
  EXPECT_TRUE(a.code->IsEmpty());
  EXPECT_EQ(a.debug, "ASM Code Error near: /* never closed\r\n");
}

TEST(AsmLanguage, KeywordsDoNotMatchInsideNames) {
  // "fld" is not the start of "fld1", "x86" not the start of "x86_64".
  EXPECT_EQ(Hex("fld1;"), "d9 e8");
  auto a = Assemble("x86_64; float a; movaps xmm0, a;", CODE_TARGET_X86);
  EXPECT_TRUE(a.debug.empty());
  EXPECT_EQ(a.code->GetStageSize(1), 0);
  EXPECT_NE(a.code->FindVar("a"), nullptr);  // declarations ignore the block
  // A mnemonic followed by name characters is a name: here a label.
  auto b = Assemble("addx: movaps xmm0, xmm1; jmp addx;");
  EXPECT_TRUE(b.debug.empty()) << b.debug;
  EXPECT_EQ(Hex(*b.code), "0f 28 c1 e9 f8 ff ff ff");
  // "in0x" is not the declared "in0": it is another (implicit) variable.
  auto c = Assemble("streamin in0; movaps xmm0, in0x;");
  EXPECT_NE(c.code->FindVar("in0x"), nullptr);
}

TEST(AsmLanguage, ArchitectureBlocks) {
  const char* text = "x86_32; float a; movaps xmm0, a; x86_64; addps xmm0, xmm0; x86_64_32; xorps xmm1, xmm1;";
  EXPECT_EQ(Hex(text, CODE_TARGET_X64), "0f 58 c0 0f 57 c9");
  EXPECT_EQ(Hex(text, CODE_TARGET_X86), "0f 28 85 00 00 00 00 0f 57 c9");
  // The wave-table lookup the DSP translator writes, one block per target: the x86 block reads the
  // table through a patched displacement, which only the x86 syntax accepts.
  const char* lookup = "x86_64; mov rax, sine; fld [ecx*4+rax]; x86_32; fld [ecx*4+sine]; x86;";
  auto x64 = Assemble(lookup, CODE_TARGET_X64);
  ASSERT_TRUE(x64.debug.empty()) << x64.debug;
  EXPECT_EQ(Hex(*x64.code).substr(0, 6), "48 b8 ");
  EXPECT_EQ(Hex(*x64.code).substr(30), "d9 04 88");
  auto x86 = Assemble(lookup, CODE_TARGET_X86);
  ASSERT_TRUE(x86.debug.empty()) << x86.debug;
  EXPECT_EQ(Hex(*x86.code).substr(0, 8), "d9 04 8d");
  ASSERT_EQ(x86.code->GetPatches().size(), 1u);
  EXPECT_EQ(x86.code->GetPatches()[0].offset, 3);
  // The block does not outlive its text.
  Assemble("x86_64;", CODE_TARGET_X86);
  EXPECT_EQ(Hex("xorps xmm0, xmm0;", CODE_TARGET_X86), "0f 57 c0");
  // A statement of a block for the other target is still checked.
  EXPECT_TRUE(Assemble("x86_32; movaps xmm0;", CODE_TARGET_X64).code->IsEmpty());
  // Labels and stages inside such a block have no effect.
  auto a = Assemble("x86_32; stage0; here: x86; jmp here;", CODE_TARGET_X64);
  EXPECT_TRUE(a.code->IsEmpty());
}

TEST(AsmLanguage, StagesAndLabels) {
  auto a = Assemble("stage0; ret; stage1; cdq; stage2; rdtsc; stage3; fldz; stage 2; l: jmp l;");
  ASSERT_TRUE(a.debug.empty()) << a.debug;
  EXPECT_EQ(Hex(*a.code, 0), "c3");
  EXPECT_EQ(Hex(*a.code, 2), "99");
  EXPECT_EQ(Hex(*a.code, 1), "0f 31 e9 fb ff ff ff");
  EXPECT_EQ(Hex(*a.code, 3), "d9 ee");
  EXPECT_TRUE(Assemble("stage4;").code->IsEmpty());
  // A label is seen only in its own stage; the same name may be defined once per stage.
  auto b = Assemble("jmp end; stage1; end: ret;");
  EXPECT_TRUE(b.code->IsEmpty());
  EXPECT_TRUE(b.debug.empty());  // an unresolved label is no syntax error
  auto c = Assemble("end: stage1; end: jmp end; stage2; jz end; done: done: cdq;");
  ASSERT_TRUE(c.debug.empty()) << c.debug;
  EXPECT_EQ(Hex(*c.code, 2), "e9 fb ff ff ff");
  EXPECT_EQ(Hex(*c.code, 1), "0f 84 fa ff ff ff 99");
  EXPECT_EQ(Hex("jz done; cdq; cdq; cdq; cdq; cdq; cdq; cdq; cdq; cdq; cdq; done:"),
            "0f 84 0a 00 00 00 99 99 99 99 99 99 99 99 99 99");
  // A variable is no label name.
  EXPECT_TRUE(Assemble("float a; a: ret;").code->IsEmpty());
}

TEST(AsmLanguage, StreamDeclarations) {
  auto a = Assemble("streamin in0, in1; streamout out0; monodoubleout m; polyboolin b;");
  ASSERT_TRUE(a.debug.empty()) << a.debug;
  const CCompiledCode& code = *a.code;
  ASSERT_EQ(code.GetInputs().size(), 3u);
  EXPECT_EQ(code.GetInputs()[0], (CodeIo{"in0", 39}));
  EXPECT_EQ(code.GetInputs()[1], (CodeIo{"in1", 39}));
  EXPECT_EQ(code.GetInputs()[2], (CodeIo{"b", 25}));
  ASSERT_EQ(code.GetOutputs().size(), 2u);
  EXPECT_EQ(code.GetOutputs()[0], (CodeIo{"out0", 39}));
  EXPECT_EQ(code.GetOutputs()[1], (CodeIo{"m", 47}));
  EXPECT_NE(VarAs<CVarFloat>(code, "in0"), nullptr);
  EXPECT_NE(VarAs<CVarDouble>(code, "m"), nullptr);
  EXPECT_EQ(code.GetVarCount(), 5);
}

TEST(AsmLanguage, InputArraysAndMemoryReferences) {
  auto a = Assemble("streamin x; floatarrayin fa[8]; intarrayin ia[4]; memin mi[16]; memrefin mr; memarrayrefin m;");
  ASSERT_TRUE(a.debug.empty()) << a.debug;
  const CCompiledCode& code = *a.code;
  const auto* fa = VarAs<CVarFloatArray>(code, "fa");
  ASSERT_NE(fa, nullptr);
  EXPECT_EQ(fa->GetCount(), 8);
  EXPECT_EQ(fa->GetMode(), ARRAY_FROM_INPUT);
  EXPECT_EQ(fa->GetInputIndex(), 1);
  EXPECT_EQ(VarAs<CVarIntArray>(code, "ia")->GetInputIndex(), 2);
  EXPECT_EQ(VarAs<CVarFloatArray>(code, "mi")->GetInputIndex(), 3);
  EXPECT_EQ(VarAs<CVarMemRef>(code, "mr")->GetInputIndex(), 4);
  EXPECT_EQ(VarAs<CVarMemArrayRef>(code, "m")->GetInputIndex(), 5);
  const int types[] = {39, 23, 24, 35, 35, 36};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(code.GetInputs()[i].type, types[i]);
}

TEST(AsmLanguage, Initialisers) {
  auto a = Assemble(
      "float x = 0.5, y = {1,2,3,4}, f = true; bool b = 5, c = false; int i = 0x10; double dd = -2.5;"
      "float t[16] = rand(-1,1); float u[16]; int k[2] = {1,2,3,4}; bool bb[3] = 7;");
  ASSERT_TRUE(a.debug.empty()) << a.debug;
  const CCompiledCode& code = *a.code;
  EXPECT_EQ(VarAs<CVarFloat>(code, "x")->GetLane(3), 0.5f);
  EXPECT_EQ(VarAs<CVarFloat>(code, "y")->GetLane(2), 3.0f);
  EXPECT_EQ(AsmLanguageBits(VarAs<CVarFloat>(code, "f")->GetLane(0)), 0xFFFFFFFFu);
  EXPECT_EQ(VarAs<CVarInt>(code, "b")->GetLane(1), -1);
  EXPECT_EQ(VarAs<CVarInt>(code, "c")->GetLane(1), 0);
  EXPECT_EQ(VarAs<CVarInt>(code, "i")->GetLane(0), 16);
  EXPECT_EQ(VarAs<CVarDouble>(code, "dd")->GetLane(0), -2.5);
  const auto* t = VarAs<CVarFloatArray>(code, "t");
  EXPECT_EQ(t->GetCount(), 16);
  EXPECT_EQ(t->GetMode(), ARRAY_RANDOM);
  EXPECT_EQ(t->GetLow(), -1.0f);
  EXPECT_EQ(t->GetHigh(), 1.0f);
  const auto* u = VarAs<CVarFloatArray>(code, "u");
  EXPECT_EQ(u->GetMode(), ARRAY_ZERO);
  EXPECT_EQ(u->GetLow(), 0.0f);
  EXPECT_EQ(u->GetHigh(), 1.0f);
  EXPECT_EQ(VarAs<CVarIntArray>(code, "k")->GetLaneValue(3), 4);
  EXPECT_EQ(VarAs<CVarIntArray>(code, "k")->GetMode(), ARRAY_CONSTANT);
  EXPECT_EQ(VarAs<CVarIntArray>(code, "bb")->GetLaneValue(0), -1);
}

// Hexadecimal literals give the variables their bits as they are, a signalling NaN's too, in both
// builds (the lanes are read through the data block: a float returned by a call on 32-bit x86
// passes the x87 stack, which turns it quiet).
TEST(AsmLanguage, HexLiteralsKeepTheirBits) {
  auto a = Assemble("float s = {0x7f800001, 0xff800001, 0x7fc00000, true}; double d = 0x7ff0000000000001;");
  ASSERT_TRUE(a.debug.empty()) << a.debug;
  BYTE block[64] = {};
  CVar* s = a.code->FindVar("s");
  CVar* d = a.code->FindVar("d");
  ASSERT_TRUE(s && d);
  s->SetOffset(0);
  s->WriteValue(0, block);
  d->SetOffset(16);
  d->WriteValue(0, block);
  uint32_t floats[4];
  uint64_t doubles[4];
  std::memcpy(floats, block, sizeof floats);
  std::memcpy(doubles, block + 16, sizeof doubles);
  EXPECT_EQ(floats[0], 0x7F800001u);
  EXPECT_EQ(floats[1], 0xFF800001u);
  EXPECT_EQ(floats[2], 0x7FC00000u);
  EXPECT_EQ(floats[3], 0xFFFFFFFFu);
  for (uint64_t bits : doubles) EXPECT_EQ(bits, 0x7FF0000000000001ull);
}

// The DSP translator passes "rand" initialisers through with none, one or two bounds.
TEST(AsmLanguage, RandomInitialisersTakeMissingBoundsAsZeroAndOne) {
  auto a = Assemble("float a[4] = rand(); double b[4] = rand(0.25); int c[4] = rand(-3, 3); float d[2] = rand(2,4);");
  ASSERT_TRUE(a.debug.empty()) << a.debug;
  const CCompiledCode& code = *a.code;
  EXPECT_EQ(VarAs<CVarFloatArray>(code, "a")->GetMode(), ARRAY_RANDOM);
  EXPECT_EQ(VarAs<CVarFloatArray>(code, "a")->GetLow(), 0.0f);
  EXPECT_EQ(VarAs<CVarFloatArray>(code, "a")->GetHigh(), 1.0f);
  EXPECT_EQ(VarAs<CVarDoubleArray>(code, "b")->GetLow(), 0.25);
  EXPECT_EQ(VarAs<CVarDoubleArray>(code, "b")->GetHigh(), 1.0);
  EXPECT_EQ(VarAs<CVarIntArray>(code, "c")->GetLow(), -3);
  EXPECT_EQ(VarAs<CVarIntArray>(code, "c")->GetHigh(), 3);
  EXPECT_EQ(VarAs<CVarFloatArray>(code, "d")->GetHigh(), 4.0f);
}

TEST(AsmLanguage, DeclarationErrors) {
  for (const char* text : {"float x = {1,2};", "float x = {1,2,3};", "float a, a;", "float eax;", "float sine;",
                           "float _PI;", "float s = rand(0,1);", "bool b[4] = rand(0,1);", "float t[0];", "float t[0x0];",
                           "float x", "streamin a[4];", "floatarrayin f;", "int i = 2147483648;",
                           "float a; x86 ;; ", "__const eax;", "float p; __const p;", "movaps xmm0, xmm1; #COMPATIBILITY_3_0_8"}) {
    auto a = Assemble(text);
    EXPECT_TRUE(a.code->IsEmpty()) << text;
    EXPECT_FALSE(a.debug.empty()) << text;
  }
}

TEST(AsmLanguage, CompatibilityDirective) {
  auto a = Assemble("#COMPATIBILITY_3_0_8 float sine; float _PI; movaps xmm0, sine;");
  ASSERT_TRUE(a.debug.empty()) << a.debug;
  EXPECT_NE(a.code->FindVar("sine"), nullptr);
  EXPECT_TRUE(a.code->GetPatches().empty());
  // The next assembly starts afresh.
  EXPECT_TRUE(Assemble("float sine;").code->IsEmpty());
}

TEST(AsmLanguage, BuiltinNames) {
  auto a = Assemble("movaps xmm0, _PI; addps xmm0, _PI; movaps xmm1, _CHANNEL_MASK_OFFSET[2];");
  ASSERT_TRUE(a.debug.empty()) << a.debug;
  ASSERT_EQ(a.code->GetVarCount(), 1);
  EXPECT_EQ(a.code->GetVar(0)->GetRefs().size(), 2u);
  EXPECT_EQ(Hex(*a.code), "0f 28 85 00 00 00 00 0f 58 85 00 00 00 00 0f 28 8d 50 10 00 00");
}

TEST(AsmLanguage, SyntaxErrorsLeaveNothingAndNameThePlace) {
  const std::string text = "float a; streamout o; movaps xmm0, a;\r\nmovaps o, xmm0;\r\nbogus xmm0;";
  auto a = Assemble(text);
  EXPECT_TRUE(a.code->IsEmpty());
  EXPECT_EQ(a.debug, "ASM Code Error near: bogus xmm0;\r\n");
  EXPECT_EQ(LastAsmErrorOffset(), static_cast<int>(text.find("bogus")));
  EXPECT_TRUE(Assemble("movaps xmm0, xmm1").code->IsEmpty());  // missing ";"
  EXPECT_TRUE(Assemble("ret; )").code->IsEmpty());
  Assemble("ret;");
  EXPECT_EQ(LastAsmErrorOffset(), -1);
}

// Every assembly has a state of its own: assemblies on several threads at once give exactly what
// each text gives alone (declarations, labels, index parts and errors never cross), and the last
// error offset may be read meanwhile.
TEST(AsmLanguage, ConcurrentAssembliesKeepApart) {
  const std::string texts[] = {
      "float a; streamout o; movaps xmm0, a[1]; movaps o, xmm0;",
      "x86_64; again: dec eax; mov eax, [rbx+rcx*4+8]; jnz again;",
      "int a[4] = {1,2,3,4}; movaps xmm1, a[2]; mov eax, [rdx+rsi*8];",
      "float a; movaps xmm0, a; bogus xmm0;",
  };
  std::vector<std::string> alone;
  for (const std::string& text : texts) alone.push_back(Hex(text));
  ASSERT_FALSE(alone[1].empty());
  ASSERT_TRUE(alone[3].empty());

  auto previous = SetDebugOutputHook([](const char*) {});
  std::vector<std::string> failures(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        const int which = (t + i) % 4;
        std::unique_ptr<CCompiledCode> code(AssembleCode(CString(texts[which]), CODE_TARGET_X64));
        if (Hex(*code) != alone[which]) failures[t] = texts[which];
        const int offset = LastAsmErrorOffset();
        if (offset != -1 && offset != static_cast<int>(texts[3].find("bogus"))) failures[t] = "offset";
      }
    });
  for (std::thread& thread : threads) thread.join();
  SetDebugOutputHook(previous);
  for (const std::string& f : failures) EXPECT_EQ(f, "");
}

TEST(AsmLanguage, EveryTextOfTheSystemShape) {
  EXPECT_EQ(Hex("streamin in0, in1; streamout out0; movaps xmm0,in0;cmpps xmm0,in1,1;movaps out0,xmm0;"),
            "0f 28 85 00 00 00 00 0f c2 85 00 00 00 00 01 0f 29 85 00 00 00 00");
  auto a = Assemble(
      "streamin inPoly; streamout outMono;__const p_codeMem;__const p_nProcesses;__const p_dataMems;xorps xmm0,xmm0;"
      "push rbx;mov rbx,p_nProcesses;mov ebx,[rbx];cmp ebx,0;jz bypass_all_processing;push rdx;push rdi;"
      "mov rdi,p_dataMems;push rsi;mov rsi,p_codeMem;mov rsi,[rsi];cmp rsi,0;jz collect_loop;push rbx;"
      "call_loop:dec ebx;mov rdx,[rdi+rbx*8];call rsi;cmp ebx,0;jnz call_loop;pop rbx;xorps xmm0,xmm0;"
      "collect_loop:dec ebx;mov rdx,[rdi+rbx*8];xchg rbp,rdx;movaps xmm1,_CHANNEL_MASK_OFFSET;andps xmm1,inPoly;"
      "xchg rbp,rdx;addps xmm0,xmm1;cmp ebx,0;jnz collect_loop;pop rsi;pop rdi;pop rdx;"
      "bypass_all_processing:movaps outMono,xmm0;pop rbx;");
  EXPECT_TRUE(a.debug.empty()) << a.debug;
  EXPECT_FALSE(a.code->IsEmpty());
  EXPECT_EQ(a.code->GetPatches().size(), 3u);
}

}  // namespace
}  // namespace wb::test
