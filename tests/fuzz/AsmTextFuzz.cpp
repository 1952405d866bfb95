// The assembler on any text, for both targets: it gives an object (empty after a syntax error)
// and never faults; an object it gives saves, and that save reads back and saves the same bytes.
// The code editor's colouring of the text stops where the assembler's parse stops.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "compiler/asm/Assembler.h"
#include "model/FileVersion.h"
#include "platform/RunMode.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wb::ScopedRunMode mode(3);
  const CString text(std::string(reinterpret_cast<const char*>(data), size).c_str());
  for (int target : {CODE_TARGET_X64, CODE_TARGET_X86}) {
    std::unique_ptr<CCompiledCode> code;
    if (wb::fuzz::Refuses([&] { code.reset(AssembleCode(text, target)); })) continue;
    if (!code) wb::fuzz::Broken("the assembler gave no object");
    // The editor's colouring stops where the assembler's parse stops.
    const int stopped = wb::LastAsmErrorOffset();
    std::vector<CTextColourRange> spans;
    if (wb::FormatAsmCode(text, target, spans) != stopped) wb::fuzz::Broken("the colouring stops elsewhere");
    for (const CTextColourRange& r : spans)
      if (r.start < 0 || r.start > r.end || r.end >= text.GetLength()) wb::fuzz::Broken("a span outside the text");
    const std::vector<BYTE> saved = wb::fuzz::SaveCode(*code);
    CCompiledCode again;
    if (!wb::fuzz::LoadCode(again, saved, wb::kCurrentFileVersion)) wb::fuzz::Broken("assembled code does not load");
    wb::fuzz::ExpectSameBytes(saved, wb::fuzz::SaveCode(again), "reloaded assembled code saves other bytes");
  }
  return 0;
}
