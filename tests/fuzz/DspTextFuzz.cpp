// The DSP translator on any text: it translates, refuses with a syntax error or reports an
// internal error, and never faults; a text it translates assembles for both targets. The code
// editor's colouring fails exactly where the parse does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "compiler/asm/Assembler.h"
#include "compiler/dsp/DspSyntax.h"
#include "compiler/dsp/DspTranslator.h"
#include "platform/Debug.h"
#include "platform/RunMode.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wb::ScopedRunMode mode(3);
  const CString text(std::string(reinterpret_cast<const char*>(data), size).c_str());
  // The editor's colouring fails exactly when the translator's parse does.
  std::vector<CTextColourRange> spans;
  const int stopped = wb::FormatDspCode(text, spans);
  if ((stopped < 0) != CDspTranslator().ParseDspCode(text)) wb::fuzz::Broken("the colouring and the parse disagree");
  for (const CTextColourRange& r : spans)
    if (r.start < 0 || r.start > r.end || r.end >= text.GetLength()) wb::fuzz::Broken("a span outside the text");
  const wb::DspTranslation t = wb::TranslateDspText(text);
  if (!t.ok) return 0;
  std::string debug;
  bool assembled = true;
  auto previous = wb::SetDebugOutputHook([&debug](const char* line) { debug += line; });
  for (int target : {CODE_TARGET_X64, CODE_TARGET_X86}) {
    std::unique_ptr<CCompiledCode>(AssembleCode(t.assembler, target));
    assembled = assembled && wb::LastAsmSucceeded();
  }
  wb::SetDebugOutputHook(previous);
  if (!assembled) {
    std::fprintf(stderr, "%s\n%s", t.assembler.GetString(), debug.c_str());
    wb::fuzz::Broken("a translated text does not assemble");
  }
  return 0;
}
