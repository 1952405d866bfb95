// The toolbox's SDK module libraries: one row per library file (NAME.wb64) in the installed and
// the user's module folders and in the SDK registry's base folder (`wirebench --modules`), each
// an SDK component (TypeIds::Sdk) bound to that library; its key carries the library's location.
#pragma once

#include <vector>

#include "editor/items/ModuleFileLocation.h"
#include "platform/CString.h"

class CInst;
class CInstCustom;
class CToolbox;

// Rows for the libraries found; those that do not load go to *skipped ("path: why").
void AddSdkModuleItems(CToolbox& toolbox, std::vector<CString>* skipped);
// The location of the library an SDK component is bound to; kind 0 for other components and for
// libraries held in memory.
CModuleFileLocation SdkLibraryLocationOf(CInst* component);
// A new SDK component bound to the library of the location, with a fresh instance of its module,
// appended to the parent at (x, y) pixels of a grid of the cell size; null when the library does
// not load.
CInst* InstantiateSdkModule(const CModuleFileLocation& location, CInstCustom* parent, float x, float y, float cell);
