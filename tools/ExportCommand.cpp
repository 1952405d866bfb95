// wirebench export exe|plugin FILE [--answer ID=VALUE|ID]... [--modules DIR]: runs the export
// command of the editing environment on the top module of a module blob, its dialogs without a
// window (startup/ExportDialogs.h: an answer sets the control of that id when its dialog shows,
// an id alone presses it; otherwise the default button). Message boxes print a line ("message:
// TEXT"); each written file prints its path. Exit 1 when a chosen bitness was not written.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "components/devices/sdk/SdkModuleRegistry.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ModuleBlob.h"
#include "platform/MessageBox.h"
#include "platform/RunMode.h"
#include "startup/ExportCommands.h"
#include "tools/Command.h"

namespace {

constexpr const char* kUsage = "exe|plugin FILE [--answer ID=VALUE|ID]... [--modules DIR]";

int RunExport(const std::vector<std::string>& args) {
  if (args.size() < 2 || (args[0] != "exe" && args[0] != "plugin")) {
    std::fprintf(stderr, "usage: wirebench export %s\n", kUsage);
    return 2;
  }
  wb::ScopedRunMode mode(0);
  wb::DialogAnswers answers;
  std::string modules;
  for (size_t i = 2; i < args.size(); ++i) {
    std::string error;
    if (wb::tool::ParseModulesOption(args, i, modules, error)) {
      if (!error.empty()) return wb::tool::Fail(error);
      continue;
    }
    wb::DialogAnswer answer;
    if (args[i] != "--answer" || i + 1 >= args.size() || !wb::ParseDialogAnswer(args[i + 1], answer))
      return wb::tool::Fail("--answer takes ID=VALUE or ID");
    answers.push_back(answer);
    ++i;
  }
  std::ifstream in(args[1], std::ios::binary);
  if (!in) return wb::tool::Fail("cannot read " + args[1]);
  const std::vector<BYTE> blob((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const wb::MessageBoxHandler previous = wb::SetMessageBoxHandler([](const CString& text, UINT type) {
    std::printf("message: %s\n", text.GetString());
    return wb::DefaultMessageBoxAnswer(type);
  });
  int code = 0;
  try {
    wb::ScopedSdkBaseFolder base(modules.c_str());
    CSynth engine(false);
    std::unique_ptr<CInstCustom> module = wb::ReadModuleBlob(blob, &engine, nullptr, engine.GetRootModule());
    const wb::ExportResult result =
        args[0] == "exe" ? wb::ExportExecutable(*module, answers) : wb::ExportPlugin(*module, answers);
    for (const CString& file : result.written) std::printf("%s\n", file.GetString());
    if (static_cast<int>(result.written.size()) < result.chosen) code = 1;
  } catch (const std::exception& e) {
    code = wb::tool::Fail(args[1] + ": " + e.what());
  }
  wb::SetMessageBoxHandler(previous);
  return code;
}

}  // namespace

WB_COMMAND("export", kUsage, "export a module blob's top module as a program or a plug-in, the dialogs answered", RunExport);
