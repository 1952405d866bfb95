// wirebench code snippets: the built-in snippets that the engine's code linkers put between the
// components' code, and every load, merge and store conversion between stream variants.
//
// For each snippet one line "snippet N (name):", one line "  text: ..." with its assembler text,
// and one line "  bytes: ..." with the machine code (two-digit lower-case hex, single spaces) as
// the assembler encodes it for the target (x64 unless --target x86).
#include <cstdio>
#include <memory>

#include "compiler/asm/Assembler.h"
#include "engine/CodeCache.h"
#include "tools/CodeTools.h"
#include "tools/Command.h"

namespace {

const char* const kVariantNames[3] = {"float", "double", "boolean"};

CString SnippetName(int number) {
  switch (number) {
    case wb::kSnippetPrologue: return "prologue";
    case wb::kSnippetEpilogue: return "epilogue";
    case wb::kSnippetVoicePosition: return "voice position";
    case wb::kSnippetStreamProbe: return "stream probe";
    default: break;
  }
  if (number >= wb::kSnippetStoreBase) return FormatString("store %s", kVariantNames[number - wb::kSnippetStoreBase]);
  const bool merge = number >= wb::kSnippetMergeBase;
  const int code = number - (merge ? wb::kSnippetMergeBase : wb::kSnippetLoadBase);
  return FormatString("%s %s to %s", merge ? "merge" : "load", kVariantNames[code / 3], kVariantNames[code % 3]);
}

int RunSnippets(const std::vector<std::string>& args) {
  int target = CODE_TARGET_X64;
  for (size_t i = 0; i < args.size(); ++i) {
    target = wb::tool::TakeTargetOption(args, i);
    if (target == 0) return 2;
  }
  for (int number = 0; number < 40; ++number) {
    const CString text = wb::GetBuiltinSnippetText(number, target);
    if (text.IsEmpty()) continue;
    std::unique_ptr<CCompiledCode> code(AssembleCode(text, target));
    std::printf("snippet %d (%s):\n  text: %s\n  bytes:", number, SnippetName(number).GetString(), text.GetString());
    // No snippet text selects a stage: the code lies in slot 1.
    const BYTE* bytes = code->GetStageCode(1);
    for (int i = 0; i < code->GetStageSize(1); ++i) std::printf(" %02x", bytes[i]);
    std::printf("\n");
    if (code->IsEmpty()) return wb::tool::Fail(FormatString("snippet %d does not assemble", number).str());
  }
  return 0;
}

}  // namespace

WB_COMMAND("code snippets", "[--target x64|x86]",
           "print the built-in code snippets and stream conversions as assembler text and bytes", RunSnippets);
