// The process's real Ruby host for the tests that run Ruby: started once, on first use, with
// folder names that would break evaluated source if they were pasted into it, and ended when
// the test program ends.
#pragma once

#include <signal.h>

#include <functional>
#include <string>

#include "platform/CString.h"

class CRubyInterpreter;

namespace wb::test {

struct RubyTestFolders {
  std::string module;   // holds RubyInc/wbprobe.rb
  std::string install;  // with backslashes, as the editor gives it
  std::string host;     // the working folder
};

CRubyInterpreter* StartedRubyHost();
const RubyTestFolders& RubyFolders();
// The handlers of SIGSEGV and SIGINT just before the host started.
const struct sigaction& HandlerBeforeStart(int signal);

// Runs the work on the Ruby thread and waits for it.
void OnRubyThread(std::function<void()> work);

}  // namespace wb::test
