// The application settings that the Ruby host reads: "ADV Ruby Interpreter On" (default on)
// and "Ruby timeout" (milliseconds, default 8000; an exported plug-in takes it from its plug-in
// header). Process-wide, read from any thread; bound to the settings object's members when it
// is made (util/BoundSetting.h).
#pragma once

namespace wb {
// Binds the values to those members of the settings object (null: kept here).
void BindRubySettings(bool* interpreterOn, int* timeout);
// "ADV Force On All Ruby Components", "ADV Force Off All Ruby Components" (both default off;
// off wins) and "Allow Save IO When Ruby Component Is Off" (default on), read when a Ruby
// component loads and saves.
void BindRubyComponentSettings(bool* forceOn, bool* forceOff, bool* allowSaveIoWhenOff);
bool ForceOnAllRubyComponents();
void SetForceOnAllRubyComponents(bool on);
bool ForceOffAllRubyComponents();
void SetForceOffAllRubyComponents(bool off);
bool AllowSaveIoWhenRubyOff();
void SetAllowSaveIoWhenRubyOff(bool allow);

bool RubyInterpreterOn();
void SetRubyInterpreterOn(bool on);
int RubyTimeout();
void SetRubyTimeout(int milliseconds);

}  // namespace wb
