// The compiled-code object: emission into the stage slots, data-block references (variables,
// engine offsets, built-in constants, implicit floats), binding of offsets and host addresses,
// attachment to processes and voice managers, clones, clearing and the text dump.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "code/CompiledCode.h"
#include "code/WaveTables.h"

namespace {

// Returning a vector lets a test compare a stage's whole contents, length included, in one step.
std::vector<BYTE> CompiledCodeStageBytes(const CCompiledCode& code, int stage) {
  const BYTE* p = code.GetStageCode(stage);
  return std::vector<BYTE>(p, p + code.GetStageSize(stage));
}

int32_t Int32At(const CCompiledCode& code, int stage, int offset) {
  int32_t v;
  // The value may start at any byte of the code, so it is copied out. The caller must pick an
  // offset with four bytes left in the stage.
  std::memcpy(&v, code.GetStageCode(stage) + offset, 4);
  return v;
}

// A sound process and a voice manager that record what the code object asks of them.
struct FakeProcess : wb::ICodeProcess {
  std::vector<CCompiledCode*> codes;
  alignas(16) BYTE block[256] = {};
  void AddCodeObject(CCompiledCode* c) override { codes.push_back(c); }
  void RemoveCodeObject(CCompiledCode* c) override {
    std::erase(codes, c);
    // The call comes back into the code object while that object is still telling its processes to
    // let go. Its list of processes can therefore shrink in the middle of that work, and clearing
    // has to allow for it.
    c->RemoveSoundProcess(this);  // as a real process does when it forgets the code
  }
  BYTE* GetCodeDataBlock() override { return block; }
};

struct FakeVoiceManager : wb::ICodeVoiceManager {
  std::vector<CCompiledCode*> removed;
  std::vector<std::pair<unsigned, CVar*>> variables;
  // Unlike the process above, this fake does not call back, so the code object must finish its
  // clean-up without relying on an answer.
  void RemoveCodeObject(CCompiledCode* c) override { removed.push_back(c); }
  void SetVariable(unsigned trigger, CVar* var) override { variables.emplace_back(trigger, var); }
};

TEST(CompiledCode, AFreshObjectEmitsIntoSlotOneAndStagesClamp) {
  CCompiledCode code;
  EXPECT_EQ(code.GetStage(), 1);
  EXPECT_EQ(code.GetTarget(), wb::kBuildCodeTarget);
  code.EmitByte(0x90);
  code.EmitInt32(0x11223344);
  // Values go in with the lowest byte first, so -2 becomes FE followed by seven FF bytes.
  code.EmitInt64(-2);
  EXPECT_EQ(CompiledCodeStageBytes(code, 1), (std::vector<BYTE>{0x90, 0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  // Setting a stage outside 0 to 3 moves it to the nearest end: -2 becomes 0 and 7 becomes 3.
  code.SetStage(-2);
  EXPECT_EQ(code.GetStage(), 0);
  code.SetStage(7);
  EXPECT_EQ(code.GetStage(), 3);
  code.EmitByte(0xC3);
  EXPECT_EQ(CompiledCodeStageBytes(code, 3), (std::vector<BYTE>{0xC3}));

  // Reading does not clamp as SetStage does. A stage number outside the range gives null code and
  // size 0.
  EXPECT_EQ(code.GetStageCode(4), nullptr);
  EXPECT_EQ(code.GetStageCode(-1), nullptr);
  EXPECT_EQ(code.GetStageSize(-1), 0);
  EXPECT_EQ(code.GetStageSize(4), 0);
  BYTE copy[16] = {};
  EXPECT_EQ(code.CopyStageCode(copy, 9), 0);
  // The result is the number of bytes copied: 1 + 4 + 8 = 13. For a stage that does not exist it
  // is 0.
  EXPECT_EQ(code.CopyStageCode(copy, 1), 13);
  EXPECT_EQ(copy[0], 0x90);
}

TEST(CompiledCode, VarRefsOfEngineOffsetsVariablesConstantsAndImplicitFloats) {
  CCompiledCode code;
  // An engine offset is a constant; the addend is not added and nothing is recorded.
  code.EmitVarRef("_CHANNEL_MASK_OFFSET", 8);
  EXPECT_EQ(Int32At(code, 1, 0), 4176);
  EXPECT_EQ(code.GetVarCount(), 0);

  // A declared variable wins over a built-in constant of the same name.
  code.AddVar(new CVarInt(&code, "_PI", 1, 2, 3, 4));
  code.EmitVarRef("_PI", 4);
  ASSERT_EQ(code.GetVarCount(), 1);
  EXPECT_EQ(code.GetVar(0)->GetType(), VAR_INT);
  // A record lists offset, stage and addend, in another order than the arguments of AddRef. The
  // offset is 4 because the engine offset above took the first four bytes.
  EXPECT_EQ(code.GetVar(0)->GetRefs(), (std::vector<wb::CodeRef>{{4, 1, 4}}));
  // The four bytes stay zero until the variable gets its offset. The addend waits in the record
  // and is not written yet.
  EXPECT_EQ(Int32At(code, 1, 4), 0);

  // Two uses of a built-in constant make one variable with two references.
  code.SetStage(2);
  code.EmitVarRef("_DPI", 0);
  code.EmitVarRef("_DPI", 16);
  ASSERT_EQ(code.GetVarCount(), 2);
  auto* dpi = dynamic_cast<CVarDouble*>(code.FindVar("_DPI"));
  ASSERT_NE(dpi, nullptr);
  // Comparing bits demands the exact double nearest to pi, which a comparison with a tolerance
  // would not.
  for (int l = 0; l < 4; ++l) EXPECT_EQ(std::bit_cast<uint64_t>(dpi->GetLane(l)), 0x400921FB54442D18u);
  EXPECT_EQ(dpi->GetRefs(), (std::vector<wb::CodeRef>{{0, 2, 0}, {4, 2, 16}}));

  code.EmitVarRef("_SIGN", 0);
  auto* sign = dynamic_cast<CVarFloat*>(code.FindVar("_SIGN"));
  ASSERT_NE(sign, nullptr);
  // These bits are negative zero, which compares equal to 0.0f, so only the bit pattern shows that
  // the sign is there.
  EXPECT_EQ(std::bit_cast<uint32_t>(sign->GetLane(2)), 0x80000000u);

  // An undeclared name is an implicit float of four zero lanes.
  code.EmitVarRef("tmp", 0);
  auto* tmp = dynamic_cast<CVarFloat*>(code.FindVar("tmp"));
  ASSERT_NE(tmp, nullptr);
  EXPECT_EQ(tmp->GetLane(0), 0.0f);
  EXPECT_EQ(code.FindVar("TMP"), nullptr);  // case-sensitive
}

TEST(CompiledCode, SetVarOffsetRewritesEveryReference) {
  CCompiledCode code;
  for (int n = 1; n <= 2; ++n) {
    code.SetStage(n);
    // Both stages get 16 bytes so that the references at offsets 3 and 10 lie inside the code and
    // the one at 100 does not.
    for (int i = 0; i < 16; ++i) code.EmitByte(0x90);
  }
  auto* v = new CVarFloat(&code, "x");
  v->AddRef(3, 16, 2);
  v->AddRef(10, 0, 1);
  v->AddRef(100, 0, 1);  // beyond the code: skipped, never written out of bounds
  code.AddVar(v);
  code.SetVarOffset("x", 12864);
  EXPECT_EQ(v->GetOffset(), 12864);
  // The reference holds the offset plus its addend: 12864 + 16 = 12880.
  EXPECT_EQ(Int32At(code, 2, 3), 12880);
  EXPECT_EQ(Int32At(code, 1, 10), 12864);
  // The reference at offset 100 must not make the stage grow either.
  EXPECT_EQ(code.GetStageSize(1), 16);
  code.SetVarOffset("x", 20000);  // a relayout writes again
  // The value is worked out afresh as 20000 + 16. Adding to the 12880 already in the code would
  // give a wrong address after every relayout.
  EXPECT_EQ(Int32At(code, 2, 3), 20016);
  code.SetVarOffset("missing", 5);  // nothing happens
}

TEST(CompiledCode, BindPointerWritesEveryRecordOfTheName) {
  CCompiledCode code;
  code.EmitPatch64("p_buf", 0);
  code.EmitPatch32("p_buf", 12);
  code.SetStage(0);
  code.EmitPatch64("p_buf", -8);
  code.EmitPatch32("p_other", 0);
  // The fields are name, a width flag that is 0 for 32 bits, stage, offset and addend. The offset
  // is 8 because the 64-bit patch before it took eight bytes.
  EXPECT_EQ(code.GetPatches()[1], (SymbolPatch{"p_buf", 0, 1, 8, 12}));
  EXPECT_EQ(Int32At(code, 1, 8), 12);  // the addend alone until bound

  alignas(16) static float buffer[4];
  // Binding a second address shows that each bind writes address plus addend from the record and
  // does not build on the bytes of the first.
  for (const void* address : {static_cast<const void*>(buffer), static_cast<const void*>(buffer + 2)}) {
    code.BindPointer("p_buf", address);
    uint64_t a = reinterpret_cast<uintptr_t>(address);
    uint64_t wide;
    std::memcpy(&wide, code.GetStageCode(1), 8);
    EXPECT_EQ(wide, a);
    // A 32-bit patch keeps only the low half of the address, so in a 64-bit process the sum is
    // compared after cutting it to 32 bits.
    EXPECT_EQ(static_cast<uint32_t>(Int32At(code, 1, 8)), static_cast<uint32_t>(a + 12));
    std::memcpy(&wide, code.GetStageCode(0), 8);
    EXPECT_EQ(wide, a - 8);
  }
  // The 64-bit patch fills bytes 0 to 7 of stage 0, so the one for the other name sits at 8.
  EXPECT_EQ(Int32At(code, 0, 8), 0);  // another name is left alone
  code.BindPointer("nobody", buffer);
}

TEST(CompiledCode, EmitPatchOfAWaveTableWritesItsAddress) {
  CCompiledCode code;
  // The name of a wave table is resolved as the patch is emitted, so the address is there without
  // a call to BindPointer. The addend of 4 bytes is already included.
  code.EmitPatch64("sine", 4);
  uint64_t wide;
  std::memcpy(&wide, code.GetStageCode(1), 8);
  EXPECT_EQ(wide, reinterpret_cast<uintptr_t>(GetWaveTable("sine")) + 4);
}

TEST(CompiledCode, AttachmentPushesValuesAndDetachesOnClear) {
  // The object is held by pointer so that the test can destroy it before the fakes, which must
  // outlive it to be told.
  auto code = std::make_unique<CCompiledCode>();
  auto* v = new CVarFloat(code.get(), "gain", 1, 2, 3, 4);
  v->SetOffset(32);
  code->AddVar(v);
  FakeProcess p1, p2;
  FakeVoiceManager vm;
  EXPECT_TRUE(code->AddSoundProcess(&p1));
  // A second attachment is refused and reports false. The process is not told again either, as its
  // list with a single entry shows.
  EXPECT_FALSE(code->AddSoundProcess(&p1));
  EXPECT_TRUE(code->AddSoundProcess(&p2));
  EXPECT_EQ(p1.codes, (std::vector<CCompiledCode*>{code.get()}));
  EXPECT_TRUE(code->AddVoiceManager(&vm));
  EXPECT_FALSE(code->AddVoiceManager(&vm));

  code->PushVarToProcesses("gain", 77);
  float lanes[4];
  // The push writes the four lanes into each process's own block at the variable's offset, 32. The
  // second process is read to show that the walk goes past the first.
  std::memcpy(lanes, p2.block + 32, 16);
  EXPECT_EQ(lanes[3], 4.0f);
  ASSERT_EQ(vm.variables.size(), 1u);
  // A voice manager gets the trigger and the variable itself, not the bytes.
  EXPECT_EQ(vm.variables[0], std::make_pair(77u, static_cast<CVar*>(v)));

  // A clone is attached to nothing.
  std::unique_ptr<CCompiledCode> clone(code->Clone());
  EXPECT_TRUE(clone->GetSoundProcesses().empty());
  EXPECT_TRUE(clone->GetVoiceManagers().empty());

  code->RemoveSoundProcess(&p2);
  EXPECT_EQ(code->GetSoundProcesses().size(), 1u);
  code.reset();  // destroying makes every process and voice manager drop it
  EXPECT_TRUE(p1.codes.empty());
  EXPECT_EQ(vm.removed.size(), 1u);
}

TEST(CompiledCode, CloneCopiesCodeVariablesAndPatchesButNotTargetOrStage) {
  CCompiledCode code;
  // The target is chosen to differ from the build's own, because otherwise the test could not tell
  // a copied target from the default.
  code.SetTarget(wb::kBuildCodeTarget == 2 ? 1 : 2);
  code.AddInput("in0", 39);
  code.AddOutput("out0", 45);
  code.EmitVarRef("in0", 0);
  code.SetStage(3);
  code.EmitPatch32("p_x", 4);
  auto* arr = new CVarFloatArray(&code, "t", 5);
  arr->SetMode(ARRAY_CONSTANT);
  arr->SetLaneValue(1, 2.5f);
  code.AddVar(arr);
  // The offset is bound before cloning, so the clone's bytes already hold 12864 and must match
  // without being bound again.
  code.SetVarOffset("in0", 12864);

  std::unique_ptr<CCompiledCode> clone(code.Clone());
  EXPECT_EQ(clone->GetTarget(), wb::kBuildCodeTarget);
  EXPECT_EQ(clone->GetStage(), 1);
  EXPECT_EQ(clone->GetInputs(), code.GetInputs());
  EXPECT_EQ(clone->GetOutputs(), code.GetOutputs());
  EXPECT_EQ(clone->GetPatches(), code.GetPatches());
  for (int n = 0; n < 4; ++n) EXPECT_EQ(CompiledCodeStageBytes(*clone, n), CompiledCodeStageBytes(code, n));
  // The two variables are the implicit float made by the reference to in0 and the array t.
  // Declaring an input or output does not create a variable.
  ASSERT_EQ(clone->GetVarCount(), 2);
  CVar* in0 = clone->FindVar("in0");
  // The clone has its own variables, so later changes to one object's variables do not reach the
  // other.
  EXPECT_NE(in0, code.FindVar("in0"));
  EXPECT_EQ(in0->GetOwner(), clone.get());
  EXPECT_EQ(in0->GetOffset(), 12864);
  EXPECT_EQ(in0->GetRefs(), code.FindVar("in0")->GetRefs());
  auto* t = dynamic_cast<CVarFloatArray*>(clone->FindVar("t"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetCount(), 5);
  EXPECT_EQ(t->GetLaneValue(1), 2.5f);
  EXPECT_EQ(clone->DumpText(), code.DumpText());
}

TEST(CompiledCode, ClearEmptiesStagesButKeepsTheirCapacity) {
  CCompiledCode code;
  // 5000 bytes go beyond the 1024 checked below, so the capacity compared afterwards is one that
  // grew.
  for (int i = 0; i < 5000; ++i) code.EmitByte(0x90);
  size_t capacity = code.GetStageCapacity(1);
  code.AddInput("a", 39);
  code.EmitVarRef("v", 0);
  code.SetStage(0);
  code.Clear();
  EXPECT_TRUE(code.IsEmpty());
  // Stage 0 was selected before the call, so Clear also returns to the slot a new object starts
  // in.
  EXPECT_EQ(code.GetStage(), 1);
  EXPECT_EQ(code.GetStageSize(1), 0);
  EXPECT_EQ(code.GetStageCapacity(1), capacity);
  EXPECT_GE(code.GetStageCapacity(0), 1024u);
}

TEST(CompiledCode, WriteInt32AtStaysInsideTheStage) {
  CCompiledCode code;
  code.EmitInt32(0);
  code.WriteInt32At(1, 0, -5);
  EXPECT_EQ(Int32At(code, 1, 0), -5);
  // A write needs four bytes, and from offset 1 only three are left, so nothing is written, not
  // even in part.
  code.WriteInt32At(1, 1, 7);   // would run past the end
  code.WriteInt32At(5, 0, 7);   // no such stage
  code.WriteInt32At(1, -1, 7);
  EXPECT_EQ(Int32At(code, 1, 0), -5);
}

TEST(CompiledCode, DumpTextSpeaksInTheStagesOfTheText) {
  CCompiledCode code;
  code.AddInput("in0", 39);
  code.AddOutput("out0", 6);
  code.AddVar(new CVarFloat(&code, "g", 1, 2, 3, 4));
  code.EmitVarRef("g", 0);                       // slot 1: text stage 2
  code.SetStage(2);                              // slot 2: text stage 1
  // Eleven bytes are one more than a dump row holds, so the last one starts a second row, labelled
  // with its decimal offset 010.
  for (int i = 0; i < 11; ++i) code.EmitByte(static_cast<BYTE>(0xA0 + i));
  // Stages 1 and 2 trade places in the headings, but references keep the slot number: g is used in
  // slot 1 and reads 1.0, while its four bytes appear under stage2.
  EXPECT_EQ(code.DumpText(),
            "----- inputs -----\r\n"
            "type=39 name=in0\r\n"
            "----- outputs -----\r\n"
            "type=6 name=out0\r\n"
            "----- vars -----\r\n"
            "g={1.000000,2.000000,3.000000,4.000000}\r\n"
            "  1.0,\r\n"
            "\r\n----- stage0 -----\r\nsize=0"
            "\r\n----- stage1 -----\r\nsize=11"
            "\r\n000--A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 "
            "\r\n010--AA "
            "\r\n----- stage2 -----\r\nsize=4"
            "\r\n000--00 00 00 00 "
            "\r\n----- stage3 -----\r\nsize=0");
}

}  // namespace
