#include "plugin/RubyHost.h"

#include <atomic>

#include "platform/Debug.h"

namespace wb {
namespace {

class CUnavailableRubyHost : public IRubyHost {
 public:
  void SetFolder(const CString&) override {}
  bool Start() override {
    OutputDebugString("Ruby interpreter not available");
    return false;
  }
  void Destroy() override {}
};

std::atomic<IRubyHost*> g_host{nullptr};

}  // namespace

IRubyHost& GetRubyHost() {
  static CUnavailableRubyHost standIn;
  IRubyHost* host = g_host.load();
  return host ? *host : standIn;
}

// The former host is handed back, not deleted.
IRubyHost* SetRubyHost(IRubyHost* host) { return g_host.exchange(host); }

}  // namespace wb
