// The calling thread's last error, as the Windows functions keep it: set by the functions of
// our layer that document it, read with GetLastError. Codes are those of WinError.h.
#pragma once

#include "platform/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD error);
