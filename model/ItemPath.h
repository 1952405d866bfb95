// Item paths: a component located below a root module by positions only, one entry per module
// level between the root and the item, the item's own level first: entry 0 is the item's place in
// its parent module, the next entry its parent's place one level up, and the last entry the place
// of the root's child on the way down. The root itself has the empty path. Stored paths (an i32
// count, then the entries in that order) locate wireless partners, the preset manager and the
// delay compensation of an exported schematic.
#pragma once

#include <vector>

#include "platform/CString.h"

class CArchive;
class CInst;
class CInstCustom;

namespace wb {

// Fills the path of item below root, item level first; true when the item lies under the root
// (an empty path when it is the root). While the engine's export-exclusion flag is set, modules
// excluded from export are not counted, and an item that is such a module or lies inside one has
// no path. The five components of a module's built-in panel chains are numbered past its contents
// count: count + 0 the front-panel chain's panel, + 1 its wireless input, + 2 its wireless output,
// + 3 the property-panel chain's panel, + 4 its wireless output. An item inside a property
// editor's module is reached through the property component that owns the editor, whose editor
// is then kept open.
bool BuildItemPath(CInstCustom* root, CInst* item, std::vector<int>& path);
// The component the path leads to from root, walking the last entry first; the root itself for
// an empty path. A property component on the way stands for its editor's module: one not built
// yet ends the walk, unless allowBuild, which builds it and keeps the editor open. Null when an
// entry leaves its module's contents and chain members or a level before the item's is not a
// module.
CInst* ResolveItemPath(CInstCustom* root, const std::vector<int>& path, bool allowBuild = false);
// The item at the same place inside `target` as `item` has inside `source` (modules kept in sync
// are alike), counting every component; null when the item is not below source or the place does
// not exist in target. Purely positional: the kind of the item found is not compared. Property
// editors on the way in target are built when needed.
CInst* RetargetItem(CInst* item, CInstCustom* source, CInstCustom* target);
// A stored path: its count, then the entries. A negative count, or one longer than any schematic
// can nest, is a damaged record ("Schematic Load: damaged item path"); nothing is allocated
// before the count is checked.
std::vector<int> ReadItemPath(CArchive& ar);
// The item's label after the labels of its enclosing modules from the topmost one down, each
// followed by a backslash; "[noname]" stands for every unlabelled module, while an unlabelled
// item contributes nothing.
CString ItemPathText(CInst* item);

}  // namespace wb
