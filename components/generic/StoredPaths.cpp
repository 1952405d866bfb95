/*
 * Rewrites stored Windows paths for the file system. ResolveStoredPath joins and parses with
 * backslashes throughout, and its results pass through NativePath last.
 */
#include "components/generic/StoredPaths.h"

#include "engine/EngineSchematic.h"
#include "model/Inst.h"
#include "util/PathParsing.h"
#include "util/StringUtils.h"

namespace wb {

CString NativePath(CString path) {
  path.Replace('\\', '/');
  return path;
}

CString ResolveStoredPath(const CInst& component, const CString& text) {
  CSynth* synth = component.GetSynth();
  if (!synth) return NativePath(text);
  // The folder in the stored paths' own form, so that ".." climbs its elements.
  CString start = FileDialogStartFolderOf(*synth);
  start.Replace('/', '\\');
  CParsePath path(text);
  if (path.IsRelative()) {
    const CString absolute = path.GetAbsolutePath(start);
    path.Parse(absolute, false, false);
  }
  // Still no folder, so the start folder goes in front, with a trailing backslash to keep the two
  // names apart.
  if (path.GetFolder().IsEmpty()) return NativePath(AddTrailingBackslash(start) + path.GetFileName());
  return NativePath(path.GetPath());
}

}  // namespace wb
