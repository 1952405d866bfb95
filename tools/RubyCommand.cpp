// wirebench ruby eval: starts the Ruby host as the plug-in does (run mode 3), evaluates a text
// through the host's protected evaluation on the Ruby thread, and prints what the text wrote to
// its console. An error prints "Line N: message" (N counts the text's lines from 1) and fails.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "components/ruby/ScriptDrawingClasses.h"
#include "platform/RunMode.h"
#include "ruby/RubyEval.h"
#include "ruby/RubyInterpreter.h"
#include "tools/Command.h"

namespace {

// Without carriage returns.
void PrintLines(const CString& text) {
  std::string s = text.str();
  std::erase(s, '\r');
  std::fputs(s.c_str(), stdout);
  if (!s.empty() && s.back() != '\n') std::fputc('\n', stdout);
}

// The folder of this program, in place of the plug-in library's folder.
CString ProgramFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return CString();
  std::string s(path, static_cast<size_t>(n));
  return CString(s.substr(0, s.rfind('/')));
}

int RunRubyEval(const std::vector<std::string>& args) {
  if (args.empty()) return wb::tool::UsageError("ruby eval needs a text, or - for standard input");
  if (args.size() > 1)
    return wb::tool::UsageError("ruby eval takes one text (quoted as one argument), not " + std::to_string(args.size()) +
                                " arguments");
  std::string text = args[0];
  if (text == "-") text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());

  SetRunMode(3);
  wb::RegisterDrawingScriptClasses();
  CRubyInterpreter* host = CRubyInterpreter::GetInstance();
  host->SetPreludeFolders(ProgramFolder(), CString());
  host->Start();
  if (!host->IsStarted()) {
    CRubyInterpreter::DestroyInstance();
    return wb::tool::Fail("the Ruby interpreter did not start");
  }
  const wb::RubyEvalResult result = wb::EvaluateOnRubyThread(CString(text));
  CRubyInterpreter::DestroyInstance();
  if (!result.ran) return wb::tool::Fail("the Ruby thread did not run the text");
  PrintLines(result.console);
  if (!result.error.IsEmpty()) {
    PrintLines(result.error);
    return 1;
  }
  return 0;
}

}  // namespace

WB_COMMAND("ruby eval", "TEXT|-", "evaluate Ruby text on the Ruby thread; print its console output or \"Line N: error\"",
           RunRubyEval);
