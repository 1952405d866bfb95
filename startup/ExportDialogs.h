// The export dialogs without a window: the option dialogs of the executable and the plug-in
// export, the overwrite question and the answers that stand in for the user. A dialog holds copies
// of the option records (both bitnesses); its controls are addressed by their ids and read and
// write those records; the enabling rules decide whether its confirming button acts. A dialog
// starts from the settings as they are when it opens (what another process saved meanwhile
// included); confirmed records go to the settings, which are saved at once (the next export, in
// this process or another, starts from them), and are remembered by the engine for the module.
// The plug-in dialog saves only the records of the page confirmed.
//
// Answers: "ID=VALUE" sets the control of that id when the dialog or page that holds it is shown
// (text; check boxes 0 or 1; combo boxes the index; 8801 the plug-in dialog's tab: 0 VST 2,
// 1 VST 3; a picker's button, the icon choosers 8711 and 8712 and the folder browsers 8717, 8718,
// 8916, 8917, 9016 and 9017: pressed, with the value as its platform dialog's answer); "ID" alone
// presses it (a picker then asks the platform dialog services, platform/Dialogs.h). A dialog
// whose answers press no closing button is closed with its default button (OK, or the shown
// page's export button). An answer that the dialog does not take (no such control, a value out of
// its range, a value for a button, 8921=VALUE while the VST 3 page shows, where 8921 is "New class
// id", or a button pressed that is none) ends the run unconfirmed at
// once, and GetWhyNotConfirmed says which answer and what the control takes; so does a run whose
// default button stays disabled (no bitness chosen, an empty name or folder).
// An answer is given as a user would give it on screen: an answer to a control that a bitness's
// export box enables (its folder, its browse button, its launch box; the program's icon buttons)
// ticks that box first unless the answers set the box themselves, and in the plug-in dialog an
// answer to a control of the page not shown turns to that page first (8921, on both pages, turns
// to none). So the name and the 64-bit folder alone (9009=NAME, 9015=FOLDER) export a VST 3
// plug-in of that bitness, and both folders (8715, 8716) both programs.
#pragma once

#include <string>
#include <vector>

#include "platform/CString.h"
#include "startup/AppSettings.h"

class CInstCustom;

namespace wb {

struct DialogAnswer {
  int id = 0;
  bool press = false;
  CString value;
};
using DialogAnswers = std::vector<DialogAnswer>;
// "ID=VALUE" or "ID"; false for anything else.
bool ParseDialogAnswer(const std::string& text, DialogAnswer& answer);

constexpr int kDialogOk = 1, kDialogCancel = 2;

// Why a dialog without a window was not confirmed, in a user's words ("--answer 9010=99: control
// 9010 (the type list) takes 0 to 25"), and whether an answer was at fault; empty when it was
// confirmed or cancelled by an answer, or when a message box said why.
struct NotConfirmed {
  CString why;
  bool badAnswer = false;
};

class CExportExecutableDlg {
 public:
  explicit CExportExecutableDlg(CInstCustom& module);
  // Applies the answers in order, then the default button; kDialogOk once confirmed.
  int RunHeadless(const DialogAnswers& answers);
  // False when the dialog has no such control (or the value does not fit it).
  bool SetControl(int id, const CString& value);
  // A button; answers whether the dialog closed and how (0: still open).
  int Press(int id);
  bool IsOkEnabled() const;
  const NotConfirmed& GetWhyNotConfirmed() const { return m_notConfirmed; }

  CExeExportOptions m_records[2];

 private:
  CInstCustom& m_module;
  NotConfirmed m_notConfirmed;
};

class CExportVst {
 public:
  explicit CExportVst(CInstCustom& module);
  int RunHeadless(const DialogAnswers& answers);
  bool SetControl(int id, const CString& value);
  int Press(int id);
  bool IsExportEnabled() const;
  // 0 none, 1 VST 2, 3 VST 3 (after the dialog was confirmed).
  int GetKind() const { return m_kind; }
  int GetPage() const { return m_page; }
  // The class id's edit box: the GUID without its braces. It follows the plug-in's name (the id
  // recorded for it, else one made in this process for it, the same at every opening) until an
  // id is given: typed (9020), made by "New class id" (8921), remembered by the engine for the
  // module or given by its plug-in info component.
  const CString& GetClassIdText() const { return m_classIdText; }
  // After a confirmed VST 3 page: whether the class id was made here for a name that had another
  // or none, that is, whether hosts meet a new plug-in.
  bool IsClassIdNew() const { return m_newClassId; }
  const NotConfirmed& GetWhyNotConfirmed() const { return m_notConfirmed; }

  CPluginExportOptions m_records;

 private:
  bool SetVst2Control(int id, const CString& value);
  bool SetVst3Control(int id, const CString& value);
  // What a user does before answering control `id` on screen: turns to its page, ticks the export
  // box that enables it (unless `boxesAnswered` holds that box).
  void PrepareAnswer(int id, const std::vector<int>& boxesAnswered);
  int Confirm(int kind);
  // The class id of the plug-in's name.
  void FollowName();

  CInstCustom& m_module;
  int m_page = 0;  // 0 the VST 2 page, 1 the VST 3 page
  int m_kind = 0;
  CString m_classIdText;
  bool m_classIdChosen = false;  // given, not following the name
  bool m_classIdMade = false;    // made here (for a name without one, or on request)
  bool m_newClassId = false;
  NotConfirmed m_notConfirmed;
};

// The icon of a program record: the path when it is an icon file, else the default icon
// (install folder + "/icon.ico", which the build copies there).
void SetExeIcon(CExeExportOptions& record, const CString& path);

// A new random VST 2 plug-in id: four characters from 32 to 124, none of blank, "!", quotation
// mark, "%", "&", "<" and ">".
CString NewVst2PluginId();
// Asks whether an existing file may be replaced (only while "Warn Overwrites" is on); its default
// button allows it, and 7202=1 also turns the question off.
bool ConfirmOverwrite(const CString& path, const DialogAnswers& answers);

}  // namespace wb
