// What the commands on code texts share: reading a text from a file or standard input, the
// "--target" word, and assembling with the assembler's debug line caught.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "code/CompiledCode.h"
#include "platform/CString.h"

namespace wb::tool {

// The whole file, or standard input for "-"; false when the file cannot be read (errno says why).
bool ReadSource(const std::string& path, std::string& text);
// The code target named by "--target x64|x86" at args[i] (which then moves past the name):
// CODE_TARGET_X64 or CODE_TARGET_X86; 0 when args[i] is not that option or names no target, with
// a line on standard error that says so (the command then ends with status 2).
int TakeTargetOption(const std::vector<std::string>& args, size_t& i);
// The code object of an assembler text; on failure null, with the assembler's line (without
// carriage returns, ending in a line feed) in error.
std::unique_ptr<CCompiledCode> AssembleText(const CString& text, int target, std::string& error);

}  // namespace wb::tool
