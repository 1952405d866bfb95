// wirebench code colour: a text coloured as a code component's editor colours it.
//
// The text goes through an editor's text buffer (its line breaks become CR LF), the formatter of
// the language colours it, and one JSON object is printed: "error" (the offset where the code
// stops being valid, or -1), "errorLine" (its line, -1), "spans" ([start, end, kind] in the order
// the formatter recorded them, offsets into the CR LF text, end included) and "lines" (for each
// line the ranges [start, end, kind, background] that the editor draws).
#include <cstdio>
#include <string>

#include "codeedit/CrystalTextBuffer.h"
#include "components/stream/CodeParser.h"
#include "tools/CodeTools.h"
#include "tools/Command.h"

namespace {

void PrintRanges(const std::vector<CTextColourRange>& ranges, bool withBackground) {
  std::printf("[");
  for (size_t i = 0; i < ranges.size(); ++i) {
    const CTextColourRange& r = ranges[i];
    std::printf(i ? ", [%d, %d, %d" : "[%d, %d, %d", r.start, r.end, r.kind);
    if (withBackground) std::printf(", %d", r.background);
    std::printf("]");
  }
  std::printf("]");
}

int RunColour(const std::vector<std::string>& args) {
  int target = CODE_TARGET_X64;
  std::string path, language;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--target") {
      target = wb::tool::TakeTargetOption(args, i);
      if (target == 0) return 2;
    } else if (args[i] == "--language" && i + 1 < args.size()) {
      language = args[++i];
    } else if (path.empty()) {
      path = args[i];
    } else {
      return 2;
    }
  }
  if (path.empty() || (language != "dsp" && language != "asm")) return 2;
  std::string text;
  if (!wb::tool::ReadSource(path, text)) return wb::tool::Fail("cannot read " + path);
  wb::CCrystalTextBuffer buffer;
  buffer.SetText(CString(text.c_str()));
  const wb::CodeColouring c = wb::ColourCode(buffer.GetText(), language == "dsp" ? 1 : 0, target);
  std::printf("{\"error\": %d, \"errorLine\": %d, \"spans\": ", c.errorOffset, c.errorLine);
  PrintRanges(c.spans, false);
  std::printf(", \"lines\": [");
  for (size_t i = 0; i < c.lines.size(); ++i) {
    if (i) std::printf(", ");
    PrintRanges(c.lines[i].GetRanges(), true);
  }
  std::printf("]}\n");
  return 0;
}

}  // namespace

WB_COMMAND("code colour", "FILE|- --language dsp|asm [--target x64|x86]",
           "colour a code text as its editor does: the error offset and line, the token spans and each line's ranges",
           RunColour);
