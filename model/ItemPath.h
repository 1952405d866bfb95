// Index paths: a component addressed by the child indexes that lead from a module down to it, one
// index per level (its place in the contents of the module at that level). Stored paths locate
// wireless partners, the preset manager and the delay compensation of an exported schematic.
#pragma once

#include <vector>

#include "platform/CString.h"

class CArchive;
class CInst;
class CInstCustom;

namespace wb {

// Fills the path from root down to item; false (and an empty path) when the item is not below
// root. While the engine's export-exclusion flag is set, sub-modules excluded from export are not
// counted, and an item that is such a module or lies inside one has no path.
// LATER(panels): the components of the built-in panel chains, past the contents count.
bool BuildItemPath(CInstCustom* root, CInst* item, std::vector<int>& path);
// The component the path leads to from root; null when an index leaves the contents or a step
// before the last is not a module.
CInst* ResolveItemPath(CInstCustom* root, const std::vector<int>& path);
// A stored path: its count, then the indexes. A negative count, or one longer than any schematic
// can nest, is a damaged record ("Schematic Load: damaged item path"); nothing is allocated
// before the count is checked.
std::vector<int> ReadItemPath(CArchive& ar);
// The labels of the modules from the root of the item's tree down to the item, separated by
// backslashes ("[noname]" for an empty label).
CString ItemPathText(CInst* item);

}  // namespace wb
