// Shared helpers of the commands on code texts.
#include "tools/CodeTools.h"

#include <cerrno>
#include <fstream>
#include <iostream>
#include <iterator>

#include "compiler/asm/Assembler.h"
#include "platform/Debug.h"
#include "tools/Command.h"

namespace wb::tool {

// For "-" this reads standard input to its end and returns true even when nothing came. Callers
// build their failure message from errno, so nothing may disturb it after the file read.
bool ReadSource(const std::string& path, std::string& text) {
  auto readAll = [](std::istream& in) {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  if (path == "-") {
    text = readAll(std::cin);
    return true;
  }
  return ReadWholeFile(path, text);
}

// Zero means the usage error is already reported, and callers just return 2. On success i is left
// on the value, so the caller's own ++i steps past it: "--target x86" at 0 leaves i at 1.
int TakeTargetOption(const std::vector<std::string>& args, size_t& i) {
  if (args[i] != "--target") {
    UsageError(args[i].rfind('-', 0) == 0 ? "unknown option " + args[i] : "unexpected argument " + args[i]);
    return 0;
  }
  if (i + 1 >= args.size()) {
    UsageError("--target needs a code target: x64 or x86");
    return 0;
  }
  const std::string& name = args[++i];
  if (name == "x64") return CODE_TARGET_X64;
  if (name == "x86") return CODE_TARGET_X86;
  UsageError("--target takes x64 or x86, not " + name);
  return 0;
}

std::unique_ptr<CCompiledCode> AssembleText(const CString& text, int target, std::string& error) {
  error.clear();
  // The hook holds a reference to the caller's string, so the previous one must be back before
  // returning.
  auto previous = SetDebugOutputHook([&error](const char* line) { error += line; });
  std::unique_ptr<CCompiledCode> code(AssembleCode(text, target));
  SetDebugOutputHook(previous);
  // Success may leave a warning in error, so callers test the pointer.
  if (wb::LastAsmSucceeded()) {
    if (!error.empty()) std::fputs(error.c_str(), stderr);  // a message, such as the large-array warning
    return code;
  }
  if (error.empty()) error = "the assembler refused the text";
  std::erase(error, '\r');
  if (error.back() != '\n') error += '\n';
  return nullptr;
}

}  // namespace wb::tool
