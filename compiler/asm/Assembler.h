// The assembler: one assembler text in, one new compiled-code object out.
//
// AssembleCode parses the text with the grammar of the assembler language (AsmGrammar.cpp),
// whose actions emit machine code for the x86 or x64 target into the object's four stage slots,
// create its variables, inputs and outputs and record labels; label references are resolved
// after the parse. A text that does not parse gives an empty object and the debugger line
// "ASM Code Error near: ..." (nothing is thrown, nothing is shown to the user). One assembly
// runs at a time; the working state is shared (AsmState.h).
#pragma once

#include "code/CompiledCode.h"
#include "platform/CString.h"

// A new object (owned by the caller, never null) for target CODE_TARGET_X86 or CODE_TARGET_X64.
CCompiledCode* AssembleCode(const CString& text, int target);

// True when the grammar matched the whole text; used by AssembleCode.
bool ParseAsmCode(const CString& text);
// Architecture mask 3, compatibility mode 0, fresh name tables with the wave-table names.
void ResetAsmParse();
void ClearAsmLabels();
// Whether the statements of the current architecture block take effect for the target.
bool AsmTargetMatches();
// Whether operands are read in the x64 syntax and the x64 group of forms is used.
bool AsmIsX64Encoding();

namespace wb {
// Where the last ParseAsmCode stopped matching (a byte offset into its text); -1 after a
// successful parse.
int LastAsmErrorOffset();
}  // namespace wb
