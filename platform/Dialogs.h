// The modal dialogs that components open: a file to open or a name to save, a folder, and a
// message box with its buttons. A window layer that can show them installs handlers. An answer
// given beforehand (`wirebench run --answer`, `wirebench edit --answer`) is taken first, handler
// or not; without a handler and without an answer (headless runs, tests, tools) the dialog is
// cancelled, so a dialog never blocks a thread.
// An answer is a text: "OK", "Cancel", "Yes", "No", a path, a colour "#RRGGBB"; an empty answer
// cancels. With echo on, a dialog that takes an answer first prints one line
// `? dialog KIND key="value" ...` on the standard output.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"

namespace wb {

struct FileDialogRequest {
  bool save = false;  // a name to save (asking before overwriting), else a file to open
  CString title, filter, fileName, folder, extension;
};

struct FolderDialogRequest {
  CString title, folder;
};

using FileDialogHandler = std::function<std::optional<CString>(const FileDialogRequest&)>;
using FolderDialogHandler = std::function<std::optional<CString>(const FolderDialogRequest&)>;
// Answers the button pressed (IDOK ... IDNO), or 0 when no box could be shown.
using DialogBoxHandler = std::function<int(const CString& text, const CString& caption, UINT type)>;

// Each returns the former handler.
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);
FolderDialogHandler SetFolderDialogHandler(FolderDialogHandler handler);
DialogBoxHandler SetDialogBoxHandler(DialogBoxHandler handler);

// The answers for dialogs shown without a handler, taken in order.
void QueueDialogAnswer(const std::string& answer);
void ClearDialogAnswers();
bool HasDialogAnswer();
void SetDialogEcho(bool echo);

// The chosen path, or nothing when cancelled.
std::optional<CString> ChooseFile(const FileDialogRequest& request);
std::optional<CString> ChooseFolder(const FolderDialogRequest& request);
// The button pressed (IDOK, IDCANCEL, IDYES, IDNO), or 0 when no box was shown (no handler and no
// answer). Buttons and icon as the MB_ styles give them.
int ShowDialogBox(const CString& text, const CString& caption, UINT type);

// For the colour dialog without a handler: the next answer as a colour ("#RRGGBB", red, green
// and blue with alpha 0) when one is queued; nothing for an empty or unreadable answer or none.
// `queued` tells whether an answer was there.
std::optional<unsigned> TakeColourAnswer(unsigned initialRgb, bool& queued);

// The next answer for a dialog of another kind (a pop-up menu shown headless), printing its line
// first when echo is on; nothing without one.
std::optional<std::string> TakeDialogAnswer(const std::string& line);

// Formats one `? dialog` line: KIND then key="value" pairs (quotes and backslashes escaped).
std::string DialogLine(const char* kind, const std::vector<std::pair<const char*, std::string>>& fields);

}  // namespace wb
