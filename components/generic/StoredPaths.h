// Paths as schematics store them (Windows form: backslashes, drive letters, relative to the start
// folder) turned into the paths the file system opens. The file components of every family use
// these, so that a stored path means the same file to all of them.
#pragma once

#include "platform/CString.h"

class CInst;

namespace wb {
// The path as the file system takes it: backslashes become slashes.
CString NativePath(CString path);
// A stored path resolved for a component: with an engine, a relative path is made absolute
// against the engine's start folder (beside the plug-in, or beside the schematic in the editor)
// and a bare file name is looked for in that folder; without an engine the path as given.
CString ResolveStoredPath(const CInst& component, const CString& text);
}  // namespace wb
