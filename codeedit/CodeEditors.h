// The editor layer's code editors for the components (ICodeEditors, model/CodeEditorsFace.h): per
// component a drawing editor with the picture of its code, and the editor window while the user
// edits. InstallCodeEditors makes them the installed ones (once per process): whatever makes a
// schematic window calls it first (the command line, the plug-in, an exported program), since the
// window's layer below the code editors cannot.
#pragma once

namespace wb {

void InstallCodeEditors();

}  // namespace wb
