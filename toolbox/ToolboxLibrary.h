// Filling the toolbox as the editor does: an item for every component kind whose descriptor may
// be listed (the device switches decide at each filter), then one for every module file below
// the installed and the user's module folders (sub-folders included, names kept with "\"), the
// tag files of the user's "Tags" folder, and what the settings store keeps of each item
// (favourite, last use, insert count).
#pragma once

#include <vector>

#include "platform/CString.h"

class CToolbox;

// Files that could not be read are left out; "path: why" of each goes to *skipped when asked.
void FillToolbox(CToolbox& toolbox, std::vector<CString>* skipped = nullptr);

// What the module-folder watcher reported (full paths of files and folders that changed): a
// module file that is there is read again (a new one joins, keeping nothing of an old row but its
// favourite and counts), one that is gone leaves, and a folder is read again with everything
// below it. Paths outside the module folders are ignored. The list is filtered again.
void ApplyModuleFolderChanges(CToolbox& toolbox, const std::vector<CString>& paths,
                              std::vector<CString>* skipped = nullptr);

// The settings store's record of favourites, last use and insert counts (key "Toolbox Items"
// below the application's key). Saving writes only when the usage changed, then clears the flag.
void LoadToolboxUsage(CToolbox& toolbox);
void SaveToolboxUsage(CToolbox& toolbox);
