// Evaluation on the Ruby thread for callers without a component.
#include "ruby/RubyEval.h"

#include <memory>
#include <utility>

#include "ruby/RubyConsole.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyErrors.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyThreadEvent.h"

namespace wb {

namespace {
// EvalString puts one line before the source: the source's first line is the text's second.
constexpr int kEvalLineOffset = 2;
}  // namespace

RubyEvalResult EvaluateOnRubyThread(const CString& source, int maxLines) {
  RubyEvalResult result;
  CRubyInterpreter* host = GetRubyInterpreterPointer();
  if (!host) return result;
  // The work may outlive a post that timed out: it shares what it fills in.
  struct Shared {
    CRubyConsole console;
    CString source, value, error;
    int line = -1;
  };
  auto shared = std::make_shared<Shared>();
  shared->console.SetMaxLines(maxLines);
  shared->source = source;
  auto* event = new CRubyThreadEventCustom(
      nullptr, "Eval",
      [shared] {
        ScopedRubyConsole scope(&shared->console);
        int state = 0;
        RubyValue last = CRubyInterpreter::EvalString(shared->source, &state);
        if (state) {
          shared->error = FormatRubyError(kEvalLineOffset, CString(), &shared->line);
          ClearRubyError();
        } else {
          shared->value = RubyValueToString(last);
        }
      },
      false);
  result.ran = host->PostEvent(event);
  if (!result.ran) return result;
  result.console = shared->console.GetText();
  result.result = shared->value;
  result.error = shared->error;
  result.line = shared->line;
  return result;
}

bool GetLoadedRubyLibraries(std::vector<CString>& loadedFiles, std::vector<CString>& libraryFolders) {
  loadedFiles.clear();
  libraryFolders.clear();
  CRubyInterpreter* host = GetRubyInterpreterPointer();
  if (!host || !host->IsStarted()) return false;
  // The work may outlive a post that timed out: it fills lists of its own.
  struct Shared {
    std::vector<CString> files, folders;
  };
  auto shared = std::make_shared<Shared>();
  auto* event = new CRubyThreadEventCustom(
      nullptr, "GetLoadedLibs",
      [shared] {
        for (auto [global, list] : {std::pair{"$LOADED_FEATURES", &shared->files}, {"$LOAD_PATH", &shared->folders}}) {
          int state = 0;
          RubyValue value = CRubyInterpreter::EvalString(global, &state);
          if (state)
            ClearRubyError();
          else
            RubyArrayToStringVector(*list, value);
        }
      },
      true);
  if (!host->PostEvent(event)) return false;
  loadedFiles = shared->files;
  libraryFolders = shared->folders;
  return true;
}

}  // namespace wb
