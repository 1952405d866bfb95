// wirebench asm: assembles an assembler text and prints what the code object holds.
//
// For each stage that holds code, one line "stage N: " and the bytes as two-digit lower-case hex
// separated by single spaces (N is the stage as the text writes it: slot 2 is "stage 1"), then
// one line per variable (its dump text with references as stage.position) and one per patch
// record. A text that does not assemble prints the assembler's error line and fails.
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>

#include "compiler/asm/Assembler.h"
#include "platform/Debug.h"
#include "tools/CodeTools.h"
#include "tools/Command.h"

namespace {

// A dump text without carriage returns.
std::string Lines(const CString& text) {
  std::string s = text.str();
  std::erase(s, '\r');
  return s;
}

int RunAsm(const std::vector<std::string>& args) {
  int target = CODE_TARGET_X64;
  std::string path = "-";
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--target") {
      target = wb::tool::TakeTargetOption(args, i);
      if (target == 0) return 2;
    } else if (args[i].size() > 1 && args[i][0] == '-' && args[i] != "-") {
      return wb::tool::UsageError("unknown option " + args[i]);
    } else {
      path = args[i];
    }
  }
  std::string text;
  if (!wb::tool::ReadSource(path, text)) return wb::tool::Fail(wb::tool::CannotRead(path, errno));

  std::string error;
  const std::unique_ptr<CCompiledCode> code = wb::tool::AssembleText(CString(text), target, error);
  if (!code) {
    std::fputs(error.c_str(), stdout);
    return 1;
  }

  static const int kTextStageOfSlot[4] = {0, 2, 1, 3};
  static const int kSlotOfTextStage[4] = {0, 2, 1, 3};
  for (int stage = 0; stage < 4; ++stage) {
    const int slot = kSlotOfTextStage[stage];
    const int size = code->GetStageSize(slot);
    if (size == 0) continue;
    std::printf("stage %d:", kTextStageOfSlot[slot]);
    const BYTE* bytes = code->GetStageCode(slot);
    for (int i = 0; i < size; ++i) std::printf(" %02x", bytes[i]);
    std::printf("\n");
  }
  for (const CVar* var : code->GetVars()) std::printf("var %s", Lines(var->DumpText()).c_str());
  for (const SymbolPatch& p : code->GetPatches())
    std::printf("patch %s width=%d stage=%d offset=%d addend=%d\n", p.name.GetString(), p.width ? 8 : 4,
                kTextStageOfSlot[p.stage & 3], p.offset, p.addend);
  return 0;
}

}  // namespace

WB_COMMAND("asm", "[--target x64|x86] [FILE|-]",
           "assemble an assembler text and print its stage bytes, variables and patches", RunAsm);
