// Helpers of the assembler tests: assemble a text, read a stage as hex, catch the debug line.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "compiler/asm/Assembler.h"
#include "platform/Debug.h"

namespace wb::test {

// An assembly with what it wrote to the debug output.
struct Assembled {
  std::unique_ptr<CCompiledCode> code;
  std::string debug;
};

inline Assembled Assemble(const std::string& text, int target = CODE_TARGET_X64) {
  Assembled result;
  auto previous = SetDebugOutputHook([&result](const char* line) { result.debug += line; });
  result.code.reset(AssembleCode(CString(text), target));
  SetDebugOutputHook(previous);
  return result;
}

// The bytes of a stage slot as lower-case hex separated by spaces ("0f 57 c0").
inline std::string Hex(const CCompiledCode& code, int slot = 1) {
  std::string out;
  const BYTE* bytes = code.GetStageCode(slot);
  for (int i = 0; i < code.GetStageSize(slot); ++i) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%s%02x", i ? " " : "", bytes[i]);
    out += buf;
  }
  return out;
}

inline std::string Hex(const std::string& text, int target = CODE_TARGET_X64) {
  return Hex(*Assemble(text, target).code);
}

}  // namespace wb::test
