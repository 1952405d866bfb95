// wirebench export exe|plugin FILE [--answer ID=VALUE|ID]... [--modules DIR]: runs the export
// command of the editing environment on the top module of a module file, its dialogs without a
// window (startup/ExportDialogs.h: an answer sets the control of that id when its dialog shows,
// an id alone presses it; otherwise the default button). Message boxes print a line ("message:
// TEXT"); each written file prints its path. A chosen record that this build has no template for
// is skipped, named in its message with the reason, and the others are written: the exit status
// is 0 when every chosen record was written or skipped so and at least one was written, 1 when
// nothing was written (a message or a line on standard error says why: a refused class id, the
// dialog's default button disabled) or a record failed for another reason, 2 for wrong usage (an
// answer the dialog does not take among it, named with what its control takes).
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "components/devices/sdk/SdkModuleRegistry.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "platform/MessageBox.h"
#include "platform/RunMode.h"
#include "startup/AppSettings.h"
#include "startup/ExportCommands.h"
#include "tools/Command.h"
#include "tools/ModuleFile.h"
#include "util/Folders.h"

namespace {

constexpr const char* kExportUsage = "exe|plugin FILE [--answer ID=VALUE|ID]... [--modules DIR]";

const char* const kExportHelp =
    "usage: wirebench export exe|plugin FILE [--answer ID=VALUE|ID]... [--modules DIR]\n"
    "\n"
    "Exports the top module of FILE (a module blob or its JSON tree) as the editor's \"Create\n"
    "Standalone\" (exe) or \"Create VST/VSTi\" (plugin) does, its dialogs answered from the command\n"
    "line: ID=VALUE sets a control (a text, 0 or 1 for a check box, an index for a list), ID alone\n"
    "presses a button; the default button then ends each dialog. An answer the dialog does not take\n"
    "(no such control, a value out of its range) ends the command before anything is written.\n"
    "Unanswered controls keep the values last confirmed (the settings, which each confirmed export\n"
    "saves: the next export, as the editor's, starts from them), at first the defaults: the VST 3\n"
    "tab, the 32-bit record. Each written file prints its path, each message box a line\n"
    "\"message: TEXT\".\n"
    "\n"
    "Common answers of `export plugin` (VST 3 page; the VST 2 page has 89xx in place of 90xx):\n"
    "  8801=1         the VST 3 tab (0: VST 2, whose Export fails: there is no VST 2 template on\n"
    "                 Linux; answering a control of a page also turns to it)\n"
    "  9007=0|1       write the 32-bit plug-in (chosen by default in a 32-bit build; %s)\n"
    "  9008=0|1       write the 64-bit plug-in (chosen by default in a 64-bit build)\n"
    "  9009=NAME      the plug-in's name\n"
    "  9014=FOLDER    the 32-bit plug-ins folder (default ~/.vst3)\n"
    "  9015=FOLDER    the 64-bit plug-ins folder (default ~/.vst3); answering it (or 9017, 9025)\n"
    "                 chooses the 64-bit plug-in unless 9008 is answered too\n"
    "  9012=VENDOR    the vendor's name       9010=N   the category (0 Fx .. 25 Instrument|Synth|Sampler)\n"
    "  9020=ID        the class id, as `wirebench product list` prints it first (the GUID's registry\n"
    "                 form); unanswered it is the one the plug-in's name was exported with, a new one\n"
    "                 for a name never exported (a line says so)\n"
    "  8921           a new class id for the name (a new plug-in for hosts)\n"
    "  9024=0, 9025=0 do not start the 32-bit, 64-bit test host with the plug-in's editor afterwards\n"
    "                 (without an X display it is not started, and the command says so)\n"
    "  9026=0|1       Host may resize: hosts may resize the plug-in's editor, the panel following\n"
    "Common answers of `export exe`: 8707=0|1 and 8708=0|1 (32-bit, 64-bit), 8719=NAME,\n"
    "8715=FOLDER and 8716=FOLDER (32-bit, 64-bit; answering 8716, or 8718, 8724, chooses the\n"
    "64-bit program unless 8708 is answered too), 8724=0 (do not start the 64-bit program).\n"
    "\n"
    "A VST 3 plug-in into ~/.vst3, where hosts look for plug-ins: ~/.vst3/Gain (64).vst3 from a\n"
    "64-bit build (--answer 9014=FOLDER adds the 32-bit one when this build finds its template):\n"
    "  wirebench export plugin tests/tools/fixtures/gain.json --answer 9009=Gain --answer 9015=$HOME/.vst3\n"
    "\n"
    "A chosen record that this build has no template for (32-bit, VST 2) is skipped: its message\n"
    "names the file and why, and the others are still written. Exit status: 0 when at least one\n"
    "file was written and every other chosen record was skipped so; 1 when nothing was written (a\n"
    "message or a line says why: the dialog's Export disabled, a refused class id) or a file could\n"
    "not be written; 2 for wrong usage, an answer the dialog does not take among it.\n"
    "\n"
    "  --modules DIR  the folder where SDK components find their module libraries\n";

// What the help says of the 32-bit plug-in template: where this build finds it, or that it has none.
std::string Vst3Template32Note() {
  const std::string path = GetVst3TemplatePath(false).str();
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) return "this build finds its template at " + path;
  return "this build has no 32-bit template: " + path + " does not exist";
}

// "wirebench export: TEXT" and status 2.
int WrongUsage(const std::string& text) {
  std::fprintf(stderr, "wirebench export: %s\n", text.c_str());
  return 2;
}

int RunExport(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::string help = kExportHelp;
    help.replace(help.find("%s"), 2, Vst3Template32Note());
    std::fputs(help.c_str(), stdout);
    return 0;
  }
  if (!args.empty() && args[0] != "exe" && args[0] != "plugin" && args[0].rfind('-', 0) != 0)
    std::fprintf(stderr, "wirebench export: unknown subcommand %s (exe or plugin)\n", args[0].c_str());
  if (args.size() < 2 || (args[0] != "exe" && args[0] != "plugin")) {
    std::fprintf(stderr, "usage: wirebench export %s\n", kExportUsage);
    return 2;
  }
  // The file comes first; an option in its place means that it was left out.
  if (args[1].rfind('-', 0) == 0) {
    std::fprintf(stderr, "wirebench export: a module file is needed after %s (found %s)\nusage: wirebench export %s\n",
                 args[0].c_str(), args[1].c_str(), kExportUsage);
    return 2;
  }
  wb::ScopedRunMode mode(0);
  wb::DialogAnswers answers;
  std::string modules;
  for (size_t i = 2; i < args.size(); ++i) {
    std::string error;
    if (wb::tool::ParseModulesOption(args, i, modules, error)) {
      if (!error.empty()) return WrongUsage(error);
      continue;
    }
    // Wrong usage, named: an argument that is no option, an answer missing or not ID=VALUE or ID.
    if (args[i] != "--answer")
      return WrongUsage("unexpected argument " + args[i] + " (answers go after --answer)");
    if (i + 1 >= args.size()) return WrongUsage("--answer needs ID=VALUE or ID");
    wb::DialogAnswer answer;
    if (!wb::ParseDialogAnswer(args[i + 1], answer))
      return WrongUsage(wb::tool::Takes("--answer", "ID=VALUE or ID, ID a control's number", args[i + 1]));
    // A product's name is also its file name: an answer that names it with a character that no
    // file name holds is refused here, where it was typed, rather than dropped from the file name.
    if ((answer.id == 8719 || answer.id == 8909 || answer.id == 9009) && !answer.press &&
        wb::CleanExportName(answer.value) != answer.value)
      return WrongUsage("--answer " + args[i + 1] + ": the name is also the file name, which cannot hold any of " +
                        wb::kNotInFileNames);
    answers.push_back(answer);
    ++i;
  }
  if (const int refused = wb::tool::RefuseMissingModulesFolder("export", modules)) return refused;
  // The editor offers no program export without a template; here that is said, not kept quiet.
  if (args[0] == "exe" && !ExecutableTemplateExists())
    return wb::tool::Fail("this build has no program template (" + GetExeTemplatePath(true).str() + " does not exist)");
  // Each message box prints its line while the export runs (the handler goes with the command).
  int messages = 0;
  const wb::MessageBoxHandler previous = wb::SetMessageBoxHandler([&messages](const CString& text, UINT type) {
    ++messages;
    std::printf("message: %s\n", text.GetString());
    return wb::DefaultMessageBoxAnswer(type);
  });
  int code = 0;
  try {
    wb::ScopedSdkBaseFolder base(modules.c_str());
    const std::vector<BYTE> blob = wb::tool::ReadModuleFile(args[1]);
    CSynth engine(false);
    std::unique_ptr<CInstCustom> module =
        wb::tool::ReadNamedModuleBlob(blob, args[1], &engine, nullptr, engine.GetRootModule());
    const wb::ExportResult result =
        args[0] == "exe" ? wb::ExportExecutable(*module, answers) : wb::ExportPlugin(*module, answers);
    for (const CString& file : result.written) std::printf("%s\n", file.GetString());
    for (const CString& note : result.notes) std::printf("%s\n", note.GetString());
    for (const CString& program : result.programsStarted) std::printf("program started: %s\n", program.GetString());
    for (const wb::ExportResult::ProgramNotStarted& program : result.programsNotStarted)
      std::printf("program not started: %s: %s\n", program.program.GetString(), program.reason.GetString());
    for (const CString& log : result.hostLogs)
      std::printf("test host started; its levels go to %s\n", log.IsEmpty() ? "nowhere (no log folder)" : log.GetString());
    for (const wb::ExportResult::HostNotStarted& host : result.hostsNotStarted) {
      if (host.log.IsEmpty()) std::printf("test host not started: %s\n", host.reason.GetString());
      else std::printf("test host not started: %s; %s says why\n", host.reason.GetString(), host.log.GetString());
    }
    // Nothing written is a failure: the reason is the dialog's (an answer it does not take, its
    // default button disabled), a message's (a refused class id, a target held locked, a record
    // skipped), or the answers cancelled it.
    if (!result.notConfirmed.why.IsEmpty()) {
      std::fprintf(stderr, "wirebench export: %s\n", result.notConfirmed.why.GetString());
      code = result.notConfirmed.badAnswer ? 2 : 1;
    } else if (result.written.empty()) {
      if (messages == 0) std::fprintf(stderr, "wirebench export: nothing was written: the answers cancelled the dialog\n");
      code = 1;
    } else if (result.written.size() + result.skipped.size() < static_cast<size_t>(result.chosen)) {
      code = 1;
    }
  } catch (const std::exception& e) {
    code = wb::tool::Fail(e.what());
  }
  wb::SetMessageBoxHandler(previous);
  return code;
}

}  // namespace

WB_COMMAND_OWN_HELP("export", kExportUsage, "export a module file's top module as a program or a plug-in, the dialogs answered", RunExport);
