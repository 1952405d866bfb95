// The editor layer's code editors for the components (ICodeEditors, model/CodeEditors.h): per
// component a drawing editor with the picture of its code, and the editor window while the user
// edits. InstallCodeEditors makes them the installed ones (once per process; the schematic window
// and the command line call it).
#pragma once

namespace wb {

void InstallCodeEditors();

}  // namespace wb
