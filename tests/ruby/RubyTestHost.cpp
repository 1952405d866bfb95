// The tests' Ruby host.
#include "tests/ruby/RubyTestHost.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "components/ruby/ScriptDrawingClasses.h"
#include "platform/RunMode.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubySettings.h"
#include "ruby/RubyThreadEvent.h"

namespace wb::test {

namespace {

// Keeps one Ruby interpreter alive for the whole test program. The first call to any of the
// functions below builds the static Host, which makes the folders, notes the signal handlers and
// starts the interpreter; later calls reuse it. Work reaches Ruby through OnRubyThread, which
// posts it as an event. The static's destructor ends the interpreter at exit.
struct Host {
  Host() {
    char pattern[] = "/tmp/wb-ruby-XXXXXX";
    root = mkdtemp(pattern) ? pattern : "/tmp";
    folders.module = root + "/mod \"q\" #{raise 'pasted'}";
    folders.install = "C:\\Program Files\\Wire\"bench #{exit}";
    folders.host = root + "/host #{exit} ' \"";
    std::filesystem::create_directories(folders.module + "/RubyInc");
    std::filesystem::create_directories(folders.host);
    std::ofstream(folders.module + "/RubyInc/wbprobe.rb") << "WB_PROBE = 42\n";
    // With a null new action sigaction only reads the current handler; both reads must come before
    // Start to show the state before it.
    sigaction(SIGSEGV, nullptr, &segv);
    sigaction(SIGINT, nullptr, &interrupt);
    host = CRubyInterpreter::GetInstance();
    wb::RegisterDrawingScriptClasses();  // as the component and the start-up do
    host->SetPreludeFolders(CString(folders.module), CString(folders.install));
    host->SetFolder(CString(folders.host));
    host->Start();
  }
  ~Host() {
    CRubyInterpreter::DestroyInstance();
    std::error_code error;
    std::filesystem::remove_all(root, error);
  }

  std::string root;
  RubyTestFolders folders;
  struct sigaction segv {};
  struct sigaction interrupt {};
  CRubyInterpreter* host = nullptr;
};

Host& TheHost() {
  static Host host;
  return host;
}

}  // namespace

CRubyInterpreter* StartedRubyHost() { return TheHost().host; }
const RubyTestFolders& RubyFolders() { return TheHost().folders; }
const struct sigaction& HandlerBeforeStart(int signal) { return signal == SIGSEGV ? TheHost().segv : TheHost().interrupt; }

void OnRubyThread(std::function<void()> work) {
  CRubyInterpreter* host = StartedRubyHost();
  // A failed ASSERT returns from this function only: the work is then not posted, and the calling
  // test goes on.
  ASSERT_TRUE(host->IsStarted());
  ASSERT_TRUE(host->PostEvent(new CRubyThreadEventCustom(nullptr, "Test", std::move(work), false)));
}

}  // namespace wb::test
