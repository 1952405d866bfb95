// Shared helpers of the commands on code texts.
#include "tools/CodeTools.h"

#include <cerrno>
#include <fstream>
#include <iostream>
#include <iterator>

#include "compiler/asm/Assembler.h"
#include "platform/Debug.h"

namespace wb::tool {

bool ReadSource(const std::string& path, std::string& text) {
  auto readAll = [](std::istream& in) {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  if (path == "-") {
    text = readAll(std::cin);
    return true;
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text = readAll(in);
  return true;
}

int TakeTargetOption(const std::vector<std::string>& args, size_t& i) {
  if (args[i] != "--target" || i + 1 >= args.size()) return 0;
  const std::string& name = args[++i];
  return name == "x64" ? CODE_TARGET_X64 : name == "x86" ? CODE_TARGET_X86 : 0;
}

std::unique_ptr<CCompiledCode> AssembleText(const CString& text, int target, std::string& error) {
  error.clear();
  auto previous = SetDebugOutputHook([&error](const char* line) { error += line; });
  std::unique_ptr<CCompiledCode> code(AssembleCode(text, target));
  SetDebugOutputHook(previous);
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
