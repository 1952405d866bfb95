// Debugger output. OutputDebugString goes to standard error when WIREBENCH_DEBUG is set in the
// environment, and to a hook when one is installed (tests read what was written).
#pragma once

#include <functional>

#include "platform/CString.h"

void OutputDebugString(const char* text);

namespace wb {
using DebugOutputHook = std::function<void(const char*)>;
// Installs a hook that receives every debug text; returns the former one.
DebugOutputHook SetDebugOutputHook(DebugOutputHook hook);

// Writes a text to the debug output the first time a given key is seen in this process; for
// faults that could repeat on every sample or message.
void LogOnce(const char* key, const char* text);
}  // namespace wb
