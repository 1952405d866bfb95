// What the commands on code texts share: reading a text from a file or standard input, the
// "--target" word, and assembling with the assembler's debug line caught.
#pragma once

#include <memory>
#include <string>

#include "code/CompiledCode.h"
#include "platform/CString.h"

namespace wb::tool {

// The whole file, or standard input for "-"; false when the file cannot be read.
bool ReadSource(const std::string& path, std::string& text);
// "x64" or "x86" as a code target; false for any other word.
bool ParseCodeTarget(const std::string& word, int& target);
// The code object of an assembler text; on failure null, with the assembler's line (without
// carriage returns, ending in a line feed) in error.
std::unique_ptr<CCompiledCode> AssembleText(const CString& text, int target, std::string& error);

}  // namespace wb::tool
