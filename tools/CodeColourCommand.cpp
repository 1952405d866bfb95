// wirebench code colour: a text coloured as a code component's editor colours it.
//
// The text goes through an editor's text buffer (its line breaks become CR LF), the formatter of
// the language colours it, and one JSON object is printed: "error" (the offset where the code
// stops being valid, or -1), "errorLine" (its line, -1), "spans" ([start, end, kind] in the order
// the formatter recorded them, offsets into the CR LF text, end included) and "lines" (for each
// line the ranges [start, end, kind, background] that the editor draws). A Ruby text is the
// script of a Ruby component in an engine of its own: the script's `parse` colours it, and the
// error line is the component's error mark (no spans: a script colours lines, not the text).
#include <cerrno>
#include <cstdio>
#include <string>

#include "catalogue/TypeIdNames.h"
#include "codeedit/CrystalTextBuffer.h"
#include "components/ruby/InstRubyEdit.h"
#include "components/stream/CodeParser.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "tools/CodeTools.h"
#include "tools/Command.h"
#include "tools/HostedModule.h"
#include "tools/ModuleJson.h"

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

// The colouring of a Ruby component whose script is the text.
wb::CodeColouring ColourRuby(const CString& text) {
  const std::string json = "{\"type\": 1, \"components\": [{\"type\": " + std::to_string(TypeIds::RubyEdit) +
                           ", \"x\": 1, \"y\": 1, \"code\": " + wb::tool::JsonString(text) + "}], \"links\": []}";
  const std::vector<BYTE> blob = wb::tool::BuildModuleBlob(json);
  CSynth synth(false);
  CInstCustom* top = wb::tool::LoadHostedModule(blob, "ruby", synth);
  wb::CodeColouring c;
  for (CInst* component : top->GetContents()->GetComponents())
    if (auto* ruby = dynamic_cast<CInstRubyEdit*>(component)) ruby->ParseText(text, c.lines, c.errorLine);
  return c;
}

int RunColour(const std::vector<std::string>& args) {
  int target = CODE_TARGET_X64;
  std::string path, language;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--target") {
      target = wb::tool::TakeTargetOption(args, i);
      if (target == 0) return 2;
    } else if (args[i] == "--language") {
      if (i + 1 >= args.size()) return wb::tool::UsageError("--language needs a language: dsp, asm or ruby");
      language = args[++i];
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return wb::tool::UsageError("unknown option " + args[i]);
    } else if (path.empty()) {
      path = args[i];
    } else {
      return wb::tool::UsageError("more than one file: " + path + " and " + args[i]);
    }
  }
  if (path.empty()) return wb::tool::UsageError("code colour needs a file (or - for standard input)");
  if (language.empty()) return wb::tool::UsageError("code colour needs --language dsp, asm or ruby");
  if (language != "dsp" && language != "asm" && language != "ruby")
    return wb::tool::UsageError("--language takes dsp, asm or ruby, not " + language);
  std::string text;
  if (!wb::tool::ReadSource(path, text)) return wb::tool::Fail(wb::tool::CannotRead(path, errno));
  wb::CCrystalTextBuffer buffer;
  buffer.SetText(CString(text.c_str()));
  wb::CodeColouring c;
  try {
    c = language == "ruby" ? ColourRuby(buffer.GetText()) : wb::ColourCode(buffer.GetText(), language == "dsp" ? 1 : 0, target);
  } catch (const std::exception& e) {
    return wb::tool::Fail(e.what());
  }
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

WB_COMMAND("code colour", "FILE|- --language dsp|asm|ruby [--target x64|x86]",
           "colour a code text as its editor does: the error offset and line, the token spans and each line's ranges",
           RunColour);
