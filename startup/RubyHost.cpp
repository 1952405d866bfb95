#include "startup/RubyHost.h"

#include <atomic>

#include "components/ruby/ScriptDrawingClasses.h"
#include "ruby/RubyInterpreter.h"

namespace wb {
namespace {

// The process's interpreter host, made on first use. The prelude takes the library's folder and
// the install folder itself (util/Folders.h).
class CInterpreterRubyHost : public IRubyHost {
 public:
  void SetFolder(const CString& folder) override { CRubyInterpreter::GetInstance()->SetFolder(folder); }
  bool Start() override {
    RegisterDrawingScriptClasses();
    CRubyInterpreter* host = CRubyInterpreter::GetInstance();
    host->Start();  // a failure has been reported; start-up goes on without Ruby
    return host->IsStarted();
  }
  void Destroy() override { CRubyInterpreter::DestroyInstance(); }
};

std::atomic<IRubyHost*> g_rubyHostHost{nullptr};

}  // namespace

IRubyHost& GetRubyHost() {
  static CInterpreterRubyHost interpreter;
  IRubyHost* host = g_rubyHostHost.load();
  return host ? *host : interpreter;
}

IRubyHost* SetRubyHost(IRubyHost* host) { return g_rubyHostHost.exchange(host); }

}  // namespace wb
