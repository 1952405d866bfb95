// The schematic file version this build writes. Writers store it once at the start of a
// schematic or module blob; every reader branches on the version it is given.
#pragma once

#include "platform/WinTypes.h"

namespace wb {
constexpr WORD kCurrentFileVersion = 175;
// The lowest file version the module-file reader accepts.
constexpr WORD kOldestFileVersion = 78;
}  // namespace wb

inline int GetCurrentFileVersion() { return wb::kCurrentFileVersion; }
inline int GetOldestFileVersion() { return wb::kOldestFileVersion; }
