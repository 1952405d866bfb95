// The file, folder and message-box dialogs of platform/Dialogs.h and the colour dialog of
// platform/ColourDialog.h as modal windows of our own, for
// a window layer with a display. Each is a dialog of the code editor's kind (codeedit/CodeDialogs.h:
// Return presses the default button, Escape cancels, Tab goes to the next field, input for other
// windows is dropped while it runs), centred on the desktop, titled with its caption.
//  - The message box: the text, line by line, beside its icon (information, question, warning,
//    error), and its buttons (OK; OK and Cancel; Yes and No; Yes, No and Cancel) right-aligned
//    along the bottom, the first the default. Escape answers Cancel, No for Yes and No, OK alone.
//  - The chooser of a file to open, a name to save or a folder: the folder field on top (a folder
//    typed there and Return opens it), the list of the folder's entries below it ("..", then its
//    folders with a trailing "/", then, for files, those that the filter's first pattern list
//    matches, case-blind), and for files the name field. A click on a folder of the list opens
//    it, a click on a file puts its name in the name field; the wheel scrolls the list. OK (Open,
//    Save, Choose) with a name that is a folder opens that folder; a file to open must exist; a
//    name to save without an extension gets the default one, and one that exists is replaced only
//    after Yes in a message box; a folder chooser answers the folder shown.
//  - The colour dialog: red, green and blue fields (whole numbers from 0 to 255, starting with the
//    initial colour) beside a swatch of the colour they make; OK with a field that is not such a
//    number says so in a message box and stays.
#pragma once

#include <optional>
#include <vector>

#include "platform/CString.h"
#include "platform/Dialogs.h"
#include "platform/gdiplus/GdiplusTypes.h"

namespace wb {

// Installs the windows as the handlers of ChooseFile, ChooseFolder, ShowDialogBox and
// ChooseColour; Stop takes them out again (the dialogs then take queued answers or are cancelled).
void UseDialogWindows();
void StopDialogWindows();

// Each runs its window modally on the calling thread's loop; the message box answers 0 (no box
// shown) on a thread without one.
int RunMessageBoxWindow(const CString& text, const CString& caption, UINT type);
std::optional<CString> RunFileChooserWindow(const FileDialogRequest& request);
std::optional<CString> RunFolderChooserWindow(const FolderDialogRequest& request);
// The chosen red, green and blue (0x00RRGGBB), or nothing when cancelled.
std::optional<Gdiplus::ARGB> RunColourWindow(Gdiplus::ARGB initial);

// The patterns of a dialog filter's first pair ("Wave files|*.wav;*.mp3|" gives *.wav and *.mp3)
// and whether a file name matches one of them (case-blind, `*` and `?` as wild cards).
std::vector<CString> FirstFilterPatterns(const CString& filter);
bool MatchesPatterns(const CString& name, const std::vector<CString>& patterns);

}  // namespace wb
