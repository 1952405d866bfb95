// CToolboxItemKey: names a toolbox item apart from the item object: a component kind by its type
// id (with an empty location), a module file by type id -1 and the file's location. The wrapper
// of an SDK module carries the location of the module library it wraps.
#pragma once

#include "editor/items/ModuleFileLocation.h"

struct CToolboxItemKey {
  int typeId = -1;
  CModuleFileLocation location;

  CToolboxItemKey() = default;
  CToolboxItemKey(int type, const CModuleFileLocation& where) : typeId(type), location(where) {}
  static CToolboxItemKey ForKind(int type) { return CToolboxItemKey(type, CModuleFileLocation()); }
  bool IsModuleFile() const { return typeId == -1; }
};

// Equal kinds and full paths equal ignoring case.
inline bool SameModuleFileLocation(const CModuleFileLocation& a, const CModuleFileLocation& b) {
  return a.GetKind() == b.GetKind() && a.GetPath().CompareNoCase(b.GetPath().GetString()) == 0;
}
inline bool operator==(const CToolboxItemKey& a, const CToolboxItemKey& b) {
  return a.typeId == b.typeId && SameModuleFileLocation(a.location, b.location);
}
