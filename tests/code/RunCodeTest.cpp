// From code object to running code: stage bytes emitted with variable references and patches,
// bound to a data-block offset and host addresses, copied into an executable buffer and called
// with a data block, as the engine does.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "code/CompiledCode.h"
#include "code/WaveTables.h"
#include "platform/ExecMemory.h"

namespace {

using ReadFn = int(WB_CODE_CALL*)(int, void*);

// Copies slot 1 into an executable buffer.
wb::ExecBuffer Link(const CCompiledCode& code) {
  std::vector<BYTE> bytes(static_cast<size_t>(code.GetStageSize(1)));
  code.CopyStageCode(bytes.data(), 1);
  wb::ExecBuffer buffer(bytes.size());
  EXPECT_TRUE(buffer.Assign(bytes.data(), bytes.size()));
  return buffer;
}

TEST(RunCode, AVariableReferenceReadsTheDataBlockAtItsOffset) {
  CCompiledCode code;
  code.AddVar(new CVarInt(&code, "x", 10, 20, 30, 40));
  code.EmitByte(0x8B);  // mov eax, [rdx + disp32]
  code.EmitByte(0x82);
  code.EmitVarRef("x", 4);  // lane 1
  code.EmitByte(0xC3);  // ret
  code.SetVarOffset("x", 12864);

  alignas(16) static BYTE block[16384];
  code.FindVar("x")->WriteValue(0, block);
  wb::ExecBuffer buffer = Link(code);
  EXPECT_EQ(buffer.Entry<ReadFn>()(0, block), 20);

  // A relayout moves the variable; the code follows once linked again.
  code.SetVarOffset("x", 13000);
  static_cast<CVarInt*>(code.FindVar("x"))->SetLane(1, 21);
  code.FindVar("x")->WriteValue(0, block);
  wb::ExecBuffer moved = Link(code);
  EXPECT_EQ(moved.Entry<ReadFn>()(0, block), 21);
}

// The address of a patch into the accumulator, in this process's own form: mov rax, imm64 in a
// 64-bit process, mov eax, imm32 in a 32-bit one.
void EmitLoadAddress(CCompiledCode& code, const char* patch) {
  if constexpr (sizeof(void*) == 8) {
    code.EmitByte(0x48);
    code.EmitByte(0xB8);
    code.EmitPatch64(patch, 0);
  } else {
    code.EmitByte(0xB8);
    code.EmitPatch32(patch, 0);
  }
}

TEST(RunCode, BoundHostAddressesAndWaveTablesAreRead) {
  static int hostValue = 1234;
  CCompiledCode code;
  EmitLoadAddress(code, "p_value");
  code.EmitByte(0x8B);  // mov eax, [rax] (or [eax])
  code.EmitByte(0x00);
  code.EmitByte(0xC3);  // ret
  code.BindPointer("p_value", &hostValue);
  EXPECT_EQ(Link(code).Entry<ReadFn>()(0, nullptr), 1234);

  // The same code reading the first cosine entry through a wave-table patch.
  CCompiledCode table;
  EmitLoadAddress(table, "cosine");
  table.EmitByte(0x8B);
  table.EmitByte(0x00);
  table.EmitByte(0xC3);
  EXPECT_EQ(std::bit_cast<float>(Link(table).Entry<ReadFn>()(0, nullptr)), 1.0f);
}

}  // namespace
