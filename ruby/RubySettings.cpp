// The Ruby host's settings, process-wide.
#include "ruby/RubySettings.h"

#include "util/BoundSetting.h"

namespace wb {
namespace {
// The values in braces are the defaults, which stand until a bind or a setter supplies others.
BoundSetting<bool> g_interpreterOn{true};
BoundSetting<int> g_timeout{8000};
BoundSetting<bool> g_forceOn{false};
BoundSetting<bool> g_forceOff{false};
BoundSetting<bool> g_allowSaveIo{true};
}  // namespace

// Kept apart from BindRubySettings, so either group can be bound without the other.
void BindRubyComponentSettings(bool* forceOn, bool* forceOff, bool* allowSaveIoWhenOff) {
  g_forceOn.Bind(forceOn);
  g_forceOff.Bind(forceOff);
  g_allowSaveIo.Bind(allowSaveIoWhenOff);
}

bool ForceOnAllRubyComponents() { return g_forceOn.Get(); }
// Force on and force off are stored independently: setting one does not clear the other, so both
// can be true and the reader has to apply the precedence.
void SetForceOnAllRubyComponents(bool on) { g_forceOn.Set(on); }
bool ForceOffAllRubyComponents() { return g_forceOff.Get(); }
void SetForceOffAllRubyComponents(bool off) { g_forceOff.Set(off); }
bool AllowSaveIoWhenRubyOff() { return g_allowSaveIo.Get(); }
void SetAllowSaveIoWhenRubyOff(bool allow) { g_allowSaveIo.Set(allow); }

void BindRubySettings(bool* interpreterOn, int* timeout) {
  g_interpreterOn.Bind(interpreterOn);
  g_timeout.Bind(timeout);
}

bool RubyInterpreterOn() { return g_interpreterOn.Get(); }
void SetRubyInterpreterOn(bool on) { g_interpreterOn.Set(on); }
int RubyTimeout() { return g_timeout.Get(); }
// The number is passed on as given, with no range check here.
void SetRubyTimeout(int milliseconds) { g_timeout.Set(milliseconds); }
}  // namespace wb
