// The Ruby host's settings, process-wide.
#include "ruby/RubySettings.h"

#include "util/BoundSetting.h"

namespace wb {
namespace {
BoundSetting<bool> g_interpreterOn{true};
BoundSetting<int> g_timeout{8000};
}  // namespace

void BindRubySettings(bool* interpreterOn, int* timeout) {
  g_interpreterOn.Bind(interpreterOn);
  g_timeout.Bind(timeout);
}

bool RubyInterpreterOn() { return g_interpreterOn.Get(); }
void SetRubyInterpreterOn(bool on) { g_interpreterOn.Set(on); }
int RubyTimeout() { return g_timeout.Get(); }
void SetRubyTimeout(int milliseconds) { g_timeout.Set(milliseconds); }
}  // namespace wb
