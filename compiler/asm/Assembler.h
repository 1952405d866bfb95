// The assembler: one assembler text in, one new compiled-code object out.
//
// AssembleCode parses the text with the grammar of the assembler language (AsmGrammar.cpp),
// whose actions emit machine code for the x86 or x64 target into the object's four stage slots,
// create its variables, inputs and outputs and record labels; label references are resolved
// after the parse. A text that does not parse gives an empty object and the debugger line
// "ASM Code Error near: ..." (nothing is thrown, nothing is shown to the user). These two
// functions are the assembler's whole interface; both may be called from any thread. Each
// assembly has a working state of its own (AsmState.h), and one assembly runs at a time.
#pragma once

#include <vector>

#include "code/CompiledCode.h"
#include "platform/CString.h"
#include "util/TextColourRanges.h"

// A new object (owned by the caller, never null) for target CODE_TARGET_X86 or CODE_TARGET_X64.
CCompiledCode* AssembleCode(const CString& text, int target);

namespace wb {
// Where the last AssembleCode of the process stopped matching its text (a byte offset into
// it); -1 when that text parsed.
int LastAsmErrorOffset();
// Whether the last AssembleCode of the process parsed its text and resolved its labels. A
// failure is also said on the debug output, but not everything said there is a failure (the
// large-array warning is a message, and the code assembles).
bool LastAsmSucceeded();

// Colours assembler code for the code editor: parses the text up to its first NUL as
// AssembleCode would for the target and appends the spans of its tokens (offsets into the text,
// the editor's token kinds 0..34) in the order the grammar matched them. Returns -1 when the
// text parses, else the offset of the first directive, declaration or statement that does not.
// Labels are not resolved: a jump to a missing label is coloured as any other.
int FormatAsmCode(const CString& text, int target, std::vector<CTextColourRange>& spans);
}  // namespace wb
