// Opening a web address in the user's browser, in place of ShellExecute with the verb "open".
// Only http and https addresses are opened, and only through `xdg-open` started with an
// argument vector: the text never reaches a shell, so no address can run a command, open a
// local file or start a program.
#pragma once

#include "platform/CString.h"

namespace wb {
// An http:// or https:// address (scheme in any case) with a host, and without blanks or
// control characters.
bool IsWebAddress(const CString& text);
// Starts `xdg-open ADDRESS` (found on PATH) without waiting for it; answers false for a text that
// is not a web address or when the program cannot be started.
bool OpenWebAddress(const CString& text);
}  // namespace wb
