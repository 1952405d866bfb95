// The instruction encoder: one switch over the encoding families of the form table.
//
// How it works: when a statement (mnemonic, one of its operand forms, ";") has matched, the
// grammar calls EncodeAsmForm with the form's row. The operand record holds the register codes
// of the first and second operand (kAsmNoRegister for a memory operand), the st index, the
// immediate with its optional known name and the jump target. A row gives its opcode bytes
// (REX.W included, never emitted for the x86 encoding because such rows are x64-only), where
// the ModRM reg and r/m fields come from, and what follows: an immediate, a patch field for a
// known name, a label reference or a fixed byte.
#include "compiler/asm/AsmState.h"

namespace wb {
namespace {

uint8_t FieldValue(uint8_t field, const AsmOperandRecord& op) {
  if (field == kFieldFirst) return op.reg1;
  if (field == kFieldSecond) return op.reg2;
  return field;
}

void EmitOpcode(CCompiledCode& code, const uint8_t* bytes, int count, uint8_t addToLast) {
  for (int i = 0; i < count; ++i)
    code.EmitByte(static_cast<BYTE>(i == count - 1 ? bytes[i] + addToLast : bytes[i]));
}

void EmitTrailing(const AsmForm& form, CCompiledCode& code, const AsmOperandRecord& op) {
  const int32_t low = static_cast<int32_t>(op.immediate);
  switch (form.trailing) {
    case AsmTrailing::None:
      break;
    case AsmTrailing::Imm32:
      if (op.immediateName.IsEmpty())
        code.EmitInt32(low);
      else
        code.EmitPatch32(op.immediateName, low);
      break;
    case AsmTrailing::Imm64:
      if (op.immediateName.IsEmpty())
        code.EmitInt64(op.immediate);
      else
        code.EmitPatch64(op.immediateName, low);
      break;
    case AsmTrailing::Imm8:
      code.EmitByte(static_cast<BYTE>(op.immediate));
      break;
    case AsmTrailing::Rel32:
      EmitLabelReference();
      break;
    case AsmTrailing::FixedByte:
      code.EmitByte(form.fixedByte);
      break;
  }
}

}  // namespace

void EncodeAsmForm(const AsmForm& form) {
  AsmState& s = Asm();
  CCompiledCode& code = *s.code;
  const AsmOperandRecord& op = s.operands;
  switch (form.encoding) {
    case AsmEncoding::Fixed:
    case AsmEncoding::Direct:
      EmitOpcode(code, form.bytes, form.byteCount, 0);
      break;
    case AsmEncoding::ModRM:
      EmitOpcode(code, form.bytes, form.byteCount, 0);
      EmitModRM(FieldValue(form.reg, op), FieldValue(form.rm, op));
      break;
    case AsmEncoding::OpReg:
      EmitOpcode(code, form.bytes, form.byteCount, op.reg1 & 7);
      break;
    case AsmEncoding::OpRegOrModRM:
      // A memory operand (a variable alone included) takes the ModRM form; deciding by the
      // address parts alone would add kAsmNoRegister to the opcode byte for "push v".
      if (op.reg1 != kAsmNoRegister) {
        EmitOpcode(code, form.bytes, form.byteCount, op.reg1 & 7);
      } else {
        EmitOpcode(code, form.altBytes, form.altCount, 0);
        EmitModRM(form.reg, kAsmNoRegister);
      }
      break;
    case AsmEncoding::StIndex:
      EmitOpcode(code, form.bytes, form.byteCount, op.stIndex == kAsmNoRegister ? 0 : op.stIndex & 7);
      break;
  }
  EmitTrailing(form, code, op);
}

std::string_view AsmOperandKindName(AsmOperandKind kind) {
  static const char* const kNames[] = {"none", "R", "Q", "A", "X", "CL", "M", "RM", "QM",
                                       "AM", "XM", "I", "I64", "I8", "P", "L", "ST", "ST0"};
  return kNames[static_cast<int>(kind)];
}

}  // namespace wb
