// The disassembler: compiled machine code listed back as assembler-like text for people (code
// listings and the fault report). It knows the instructions that the assembler produces, with
// the mnemonics the assembler reads ("dfld", "dfadd" ... for the x87 double-precision memory
// forms), and the no-operations that the engine pads its rewritten copies of linked code with
// (90 and 0F 1F /0, "nop;" and "nop [eax];", and the one prefix before a register form, a REX
// prefix naming no register from 8 up or the DS override, which the text leaves out); a REX
// prefix's register bits name xmm8 to xmm15 and r8 to r15, in memory operands too, and the forms
// the engine writes around linked code on x64 (lea, short jumps and branches, arithmetic with a byte
// immediate, ret with a count, ud2) are read; anything else is an unknown opcode, listed as
// "<-ERROR->" with a hex dump, after which the listing stops. Nothing parses the text.
//
// An instruction is its mnemonic, one space, the operands separated by "," and ";" ("ret;"
// without operands). Immediates and branch displacements are decimal (a 32-bit one signed, an
// 8-bit one 0..255); branch and call targets are the raw displacement. Memory operands print as
// the assembler writes them, base and index with 32-bit names ("[ebx+edi*4+16]", "[ebp+-16]").
// A ModRM byte with mod 1 takes its 8-bit displacement, and the byte moves through cl name a
// register operand by its 8-bit name ("mov cl,dh;"). General registers after a REX.W prefix are named as 64-bit registers; push and pop name the
// target's pointer width.
#pragma once

#include "code/CompiledCode.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

namespace wb {

// The listing of `length` bytes at `code` from the first instruction at or after `startOffset`,
// at most `maxCount` instructions: each as "%-30s\t//" and its bytes " %02x", ending "\r\n";
// then, when bytes are left, "// there are N more machine codes\r\n". An unknown opcode or an
// instruction cut off by the end ends the listing with its error text.
CString DisassembleToText(const BYTE* code, int length, int startOffset, int maxCount, int target = kBuildCodeTarget);

// One instruction at `cursor` (the last valid byte at `last`); the cursor moves past it. On an
// error the text is the error text and the cursor is last + 10.
CString DisassembleInstruction(const BYTE*& cursor, const BYTE* last, int target = kBuildCodeTarget);

}  // namespace wb
