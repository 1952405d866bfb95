// Operands of the assembler language: the operand record that the grammar's operand rules fill
// while one operand form is parsed, the memory operand, the register numbering and names, and
// the two shared encoders that every instruction encoder calls: EmitModRM (ModRM, SIB,
// displacement, data-block reference or symbol patch) and EmitLabelReference (a rel32 field that
// is filled in once the whole text has been parsed).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/CString.h"

constexpr uint8_t kAsmNoRegister = 0xFF;

// A memory operand: a variable of the data block (addressed from the data-block base register,
// rbp on x64 and ebp on x86) with an optional element part, or a bracketed address.
class CAsmMemOperand {
 public:
  CString m_varName;
  uint8_t m_base = kAsmNoRegister;
  uint8_t m_index = kAsmNoRegister;
  char m_scale = '1';
  int32_t m_disp = 0;
  CString m_symbol;  // a known name inside brackets (x86 syntax)

  void Clear();
  // Clear, but the variable name stays (an element part follows its variable).
  void ClearAddress();
  // True when base or index is set, the displacement is not 0 or a symbol is named.
  bool IsSet() const;
  // Element-size code 1 -> "2", 2 -> "4", 3 -> "8", anything else -> "1".
  void SetScale(int code);
  // The operand as text that the grammar reads back to the same bytes ("v[12byte]").
  CString ToText() const;
};

struct AsmOperandRecord {
  uint8_t reg1 = kAsmNoRegister;
  uint8_t reg2 = kAsmNoRegister;
  uint8_t stIndex = kAsmNoRegister;
  int64_t immediate = 0;
  CString immediateName;
  CString jumpTarget;
  CString labelName;  // the label being defined
  uint8_t byteFlag = 0;
  CAsmMemOperand mem;
};

// The operand record at the start of every operand form (byte flag and label name kept).
void ResetAsmOperands();

// The register names by size class (0 8-bit, 1 32-bit, 2 64-bit, 3 xmm) and register code: the
// one list that the grammar reads registers by and that operand texts are written with.
inline constexpr std::string_view kAsmRegisterNames[4][8] = {
    {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"},
    {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"},
    {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi"},
    {"xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7"}};

// The size class of a register name (a row of kAsmRegisterNames), -1 for any other text.
int GetAsmRegisterClass(std::string_view name);
// The register code of a register name (eax/rax/xmm0/al ... -> 0..7); 0 for any other text.
int GetAsmRegisterCode(const char* text);
// The name of a register: size class 0 8-bit, 1 32-bit, 2 64-bit, 3 xmm, 4 x87; "" otherwise.
CString GetAsmRegisterName(int code, int sizeClass);

// Appends the ModRM byte for reg field and r/m operand (a register code, or kAsmNoRegister for
// the memory operand of the record) and everything that follows it.
void EmitModRM(uint8_t regField, uint8_t rm);
// Records a reference to the record's jump target at the current position and emits 4 zero
// bytes; AssembleCode writes label - field - 4 there after the parse.
void EmitLabelReference();
