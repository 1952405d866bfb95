// The application settings that the Ruby host reads: "ADV Ruby Interpreter On" (default on)
// and "Ruby timeout" (milliseconds, default 8000; an exported plug-in takes it from its plug-in
// header). Process-wide, read from any thread.
//
// LATER(settings): filled from the settings object once it exists.
#pragma once

namespace wb {
bool RubyInterpreterOn();
void SetRubyInterpreterOn(bool on);
int RubyTimeout();
void SetRubyTimeout(int milliseconds);

}  // namespace wb
