// Evaluation of a source text on the Ruby thread, with its console output and its error, for
// callers outside the Ruby thread that have no component (the command line, tests).
#pragma once

#include <vector>

#include "platform/CString.h"

namespace wb {

struct RubyEvalResult {
  bool ran = false;   // the Ruby thread ran the evaluation
  CString console;    // what the text wrote to `$stdout` (CR LF line ends)
  CString result;     // the text of the last expression's value (empty on error)
  CString error;      // "Line N: message", empty when the text ran without error
  int line = -1;      // zero-based line of the error, -1 when none
};

// Posts the evaluation of the text (CRubyInterpreter::EvalString) to the started host and
// waits for it. The console keeps `maxLines` lines.
RubyEvalResult EvaluateOnRubyThread(const CString& source, int maxLines = 1000);

// The files the running interpreter has loaded (`$LOADED_FEATURES`) and its library folders
// (`$LOAD_PATH`), read by the event "GetLoadedLibs" on the Ruby thread. Both stay empty when the
// host has not started or the event does not run; false then.
bool GetLoadedRubyLibraries(std::vector<CString>& loadedFiles, std::vector<CString>& libraryFolders);

}  // namespace wb
