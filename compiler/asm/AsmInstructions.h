// The instruction forms of the assembler language, as data.
//
// Every operand form of every mnemonic is one AsmForm row, generated at build time by
// scripts/gen-asm-tables.py from compiler/asm/data/instructions.tsv, where the forms are written
// in the manual's notation ("REX.W 81 /0 id"). The grammar tries the rows of a mnemonic in
// table order; the encoder (AsmEncoder.cpp) switches on the row's encoding family and reads the
// opcode bytes, the ModRM field sources and the trailing field from the row. Adding a form is
// one line in the data file.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace wb {

// Operand kinds, as the form tables name them.
enum class AsmOperandKind : uint8_t {
  None,
  R,    // a 32-bit register
  Q,    // a 64-bit register
  A,    // a 32-bit or 64-bit register
  X,    // xmm0..xmm7
  CL,   // "cl"
  M,    // a memory operand
  RM,   // R or M
  QM,   // Q or M
  AM,   // A or M
  XM,   // X or M
  I,    // 32-bit immediate (a known name allowed with the x86 encoding)
  I64,  // immediate of the 64-bit move
  I8,   // byte immediate 0..255
  P,    // compare predicate 0..7
  L,    // label name
  ST,   // st(i)
  ST0,  // st(0)
};

// Encoding families: how the row's bytes and the operand record become machine code.
enum class AsmEncoding : uint8_t {
  Fixed,         // the opcode bytes alone
  ModRM,         // opcode bytes, then ModRM (+ SIB, displacement, reference), then the trailing field
  OpReg,         // the register code added to the last opcode byte, then the trailing field
  OpRegOrModRM,  // a register operand: OpReg; a memory operand: the alternative bytes with ModRM
  Direct,        // opcode bytes, then the trailing field (immediate or label)
  StIndex,       // the st index added to the last opcode byte
};

enum class AsmTrailing : uint8_t {
  None,
  Imm32,      // 4-byte immediate, or a 4-byte patch field for a known name
  Imm64,      // 8-byte immediate, or an 8-byte patch field
  Imm8,       // low byte of the immediate
  Rel32,      // 4-byte label reference
  FixedByte,  // the row's fixed byte (the predicate of "cmpltps" and its kin)
};

// Which encodings may use a row: both, or only the x64 / x86 syntax (AsmIsX64Encoding).
enum class AsmTarget : uint8_t { Any, X64, X86 };

// Sources of the ModRM reg and r/m fields besides a fixed extension 0..7.
constexpr uint8_t kFieldFirst = 0xF0;   // the first operand
constexpr uint8_t kFieldSecond = 0xF1;  // the second operand
constexpr uint8_t kFieldNone = 0xFF;

struct AsmForm {
  const char* mnemonic;
  AsmOperandKind operands[3];
  uint8_t operandCount;
  AsmEncoding encoding;
  AsmTarget target;
  uint8_t bytes[4];  // prefixes and opcode, REX.W included
  uint8_t byteCount;
  uint8_t altBytes[4];  // OpRegOrModRM: the opcode of the memory form
  uint8_t altCount;
  uint8_t reg;  // ModRM reg field: 0..7 or kFieldFirst / kFieldSecond
  uint8_t rm;   // ModRM r/m operand: kFieldFirst / kFieldSecond / kFieldNone
  AsmTrailing trailing;
  uint8_t fixedByte;
  uint8_t memWidth;    // bytes of a memory operand (1, 4, 8, 16), 0 when the form has none
  const char* opcode;  // the manual notation of the data file
};

struct AsmMnemonic {
  const char* name;
  int first;  // index of its first row in kAsmForms
  int count;
};

extern const AsmForm kAsmForms[];
extern const AsmMnemonic kAsmMnemonics[];
extern const int kAsmFormCount;
extern const int kAsmMnemonicCount;

inline std::span<const AsmForm> AsmForms() { return {kAsmForms, static_cast<size_t>(kAsmFormCount)}; }
inline std::span<const AsmMnemonic> AsmMnemonics() {
  return {kAsmMnemonics, static_cast<size_t>(kAsmMnemonicCount)};
}
inline std::span<const AsmForm> AsmFormsOf(const AsmMnemonic& m) {
  return {kAsmForms + m.first, static_cast<size_t>(m.count)};
}

// The operand kinds of a form as the data file writes them ("RM,I", "none").
std::string_view AsmOperandKindName(AsmOperandKind kind);

}  // namespace wb
