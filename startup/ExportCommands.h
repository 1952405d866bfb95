// The export commands of the editing environment: a module becomes a program or a plug-in
// (startup/ExportDialogs.h for the options, startup/ExportedProgram.h and startup/ProductFile.h
// for the products). Each command asks for its options, checks every chosen target before any is
// written (a target that another program holds locked stops the whole command; an existing one
// is replaced after the overwrite question), writes the 32-bit product, then the 64-bit one, and
// starts each written product whose record asks for it: a program itself, a VST 3 plug-in in our
// test host with its editor, each only where an X display can show its window (else the result
// says why it was not started). On Linux a program is the template program "wbprogram" with the
// archive appended (packed by Debian's upx when asked and installed), a VST 3 plug-in a bundle;
// each program or test host started is reaped when it ends (no zombie stays behind the editor);
// there is no VST 2 template, so a VST 2 export fails with its message. A record that cannot be
// written says so in a message box: the failure's text, then the target file and why (its template
// is missing from this build, or the writer's reason). Messages are message boxes (logged without
// a handler).
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/Window.h"
#include "startup/ExportDialogs.h"

class CInstCustom;

namespace wb {

struct ExportResult {
  bool confirmed = false;        // the options dialog was confirmed and the targets passed
  // Why the dialog without a window was not confirmed (an answer it does not take, its default
  // button disabled); empty otherwise.
  NotConfirmed notConfirmed;
  int chosen = 0;                // bitnesses chosen
  std::vector<CString> written;  // the files written, 32-bit first
  // The targets of chosen records that this build cannot write, for want of a template of that
  // kind and bitness (each also named in a message with the reason); the rest are still written.
  std::vector<CString> skipped;
  // The log of each test host started on a written plug-in (its levels and what it found; empty:
  // its output goes nowhere), 32-bit first.
  std::vector<CString> hostLogs;
  // Each test host that was not started, 32-bit first: why, in a few words ("this machine cannot
  // run it": programs of its bitness do not run here; or that there is no X display to show the
  // plug-in's editor on), and the log that says it in full (empty: no log folder).
  struct HostNotStarted {
    CString reason;
    CString log;
    CString detail;  // the reason in full, in one line
  };
  std::vector<HostNotStarted> hostsNotStarted;
  // What else the export has to say, a line each: a class id made for a plug-in that hosts have
  // not met ("CG" is a new plug-in to hosts: ...).
  std::vector<CString> notes;
  // Each written program whose record asks to start it ("Launch on completion"), 32-bit first:
  // started (where a display can show its window), or not, with why in a few words.
  std::vector<CString> programsStarted;
  struct ProgramNotStarted {
    CString program;
    CString reason;
  };
  std::vector<ProgramNotStarted> programsNotStarted;
};

// With `view` (the schematic window's client area in screen pixels) the options dialog shows on
// screen beside it, and so does each message of the export, in a message window (the VST 2
// page's Export names there why no VST 2 plug-in is made); otherwise the answers stand in for
// the user.
ExportResult ExportExecutable(CInstCustom& module, const DialogAnswers& answers, const RECT* view = nullptr);
// With `view` the dialog (its VST 2 and VST 3 pages) and its questions show on screen beside it,
// and at its end one message window says, a line each, where each plug-in was written, the notes,
// and why a test host was not started.
ExportResult ExportPlugin(CInstCustom& module, const DialogAnswers& answers, const RECT* view = nullptr);

// Makes the two commands, with their dialogs on screen, the editor's export of a module
// (CItemHandle::ExportExecutable and ExportPlugin): the editing environment does at start-up.
void InstallModuleExportCommands();

// The warning about the device libraries a product will use: for each family whose components
// the module holds (sub-modules included; each family once, in the order the walk meets them,
// lower bits first within a component) and whose warning is not turned off ("Hide DLL Warning"),
// a warning that names the family's library files; answering 7509=1 turns the warnings shown off
// for good (the settings are saved at once); on screen beside `view` when given, where the
// warning's own box does that. Families without a library on Linux (the game controllers read
// evdev) are not warned about.
void CheckDeviceLibraries(CInstCustom& module, const DialogAnswers& answers, const RECT* view = nullptr);

// Whether a target may be written: it does not exist, or it is not locked by another program and
// the overwrite question allows it (on screen beside `view` when given, else answered); a locked
// one shows `lockedMessage` with the path.
bool CheckExportTarget(const CString& path, UINT lockedMessage, const DialogAnswers& answers,
                       const RECT* view = nullptr);

}  // namespace wb
