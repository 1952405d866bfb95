// The DSP translator's output as the tests compare it: the assembler text of a DSP text with
// "\r\n" shown as "\n", and whether an assembler text assembles for both targets.
#pragma once

#include <memory>
#include <string>

#include "compiler/asm/Assembler.h"
#include "compiler/dsp/DspTranslator.h"
#include "platform/Debug.h"

namespace wb::test {

// The translation with "\r\n" shown as "\n".
inline std::string Translate(const std::string& text) {
  const std::string s = TranslateDspCode(CString(text)).str();
  std::string result;
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) result += s[i];
  return result;
}

// The assembler's complaint about a text, empty when it assembles for both targets.
inline std::string AssemblerError(const std::string& assembler) {
  std::string debug;
  auto previous = wb::SetDebugOutputHook([&debug](const char* line) { debug += line; });
  for (int target : {CODE_TARGET_X64, CODE_TARGET_X86}) std::unique_ptr<CCompiledCode>(AssembleCode(CString(assembler), target));
  wb::SetDebugOutputHook(previous);
  return debug;
}

// One row of a table of DSP texts and the exact assembler texts they translate to.
struct DspGolden {
  const char* dsp;
  const char* assembler;
};

}  // namespace wb::test
