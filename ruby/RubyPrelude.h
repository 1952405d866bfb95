// What the Ruby thread defines right after the interpreter has started, before the other script
// classes: the class ConsoleOut (the `$stdout` of every script, writing to the console of the
// component whose event runs), the global functions (alert, showCursor, messageBox, playSound,
// extractGoalData, schematicLocation, console, playbackInfo) and the prelude, which points the
// library path at the product's folders and makes `exec` run a command like `system`.
#pragma once

#include "platform/CString.h"
#include "platform/WinTypes.h"

namespace wb {

// Ruby thread, once each, in this order.
void DefineConsoleOut();
void DefineGlobalFunctions();
// The folders are set as Ruby Strings (backslashes turned into slashes) and handed to fixed
// prelude code: no folder name becomes part of evaluated source. Errors are not reported.
void RunPrelude(const CString& moduleFolder, const CString& installFolder, const CString& hostFolder);

// The message-box style of messageBox's options text (lower-cased and searched for button,
// icon and default-button words); MB_OK for an empty text.
UINT MessageBoxStyleFromOptions(const CString& options);

// The library subfolder of this build: "RubyBin64" (64-bit) or "RubyBin32".
const char* RubyLibrarySubfolder();

}  // namespace wb
