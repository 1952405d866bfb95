// The export's dialogs on screen, as modal dialog windows of the code editor's dialog kind
// (codeedit/CodeDialogs.h) over the same records and rules as the dialogs without a window
// (startup/ExportDialogs.h): the executable export's options (template 8700), the plug-in
// dialog's VST 3 page, the overwrite question and the device-library warnings.
//
// In the option dialogs every change goes through the dialog's SetControl, then the enabling rules
// run: each bitness's folder, launch and default-icon controls follow its export box, and OK (or
// Export) waits until the records may be exported. A Ruby-libraries list's two entries are one box
// here (8731 or 9001 checked: only the loaded files). The icon and folder pickers have no window
// yet.
#pragma once

#include "codeedit/CodeDialogs.h"
#include "startup/ExportDialogs.h"

namespace wb {

// An option dialog's window: every change (a text edited, a box clicked) runs Apply, which takes
// the controls' values into the dialog's records and runs the enabling rules.
class CExportOptionsWnd : public CCodeDialog {
 public:
  using CCodeDialog::CCodeDialog;

 protected:
  virtual void Apply() = 0;
  void OnFieldChanged(int) override { Apply(); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CExportExecutableWnd : public CExportOptionsWnd {
 public:
  explicit CExportExecutableWnd(CExportExecutableDlg& dialog);
  static constexpr int kWidth = 440, kHeight = 380;

 protected:
  void OnInit() override;
  bool OnButton(int id) override;
  void Apply() override;

 private:
  CExportExecutableDlg& m_dialog;
};

// The plug-in export's dialog on screen with its VST 3 page (template 9000; a Linux build has no
// VST 2 template, so that page has no window): the page's controls over the dialog's records, the
// sub-category as its index (0 to 25), "New class id" (8921) and Export (9027, the default
// button), whose enabling rule waits for a bitness to export with its folder and a name.
class CExportVst3Wnd : public CExportOptionsWnd {
 public:
  explicit CExportVst3Wnd(CExportVst& dialog);

 protected:
  void OnInit() override;
  bool OnButton(int id) override;
  void Apply() override;

 private:
  CExportVst& m_dialog;
};
// Runs it beside the view; kDialogOk once confirmed (the dialog's kind is then 3).
int RunExportPluginOnScreen(CExportVst& dialog, const RECT& view);

// The overwrite question on screen beside the view (only while "Warn Overwrites" is on): the path
// (7201), the box that turns the question off (7202), OK and Cancel. True when OK allows the
// overwrite; OK with the box checked also turns the question off, Cancel changes nothing.
bool ConfirmOverwriteOnScreen(const CString& path, const RECT& view);

// One device-library warning on screen beside the view: the text in lines, the box that turns
// this family's warning off (7509) and OK. Answers whether the box was checked when OK closed it
// (closing it otherwise leaves the warning on).
bool WarnDeviceLibraryOnScreen(const CString& text, const RECT& view);

// Runs the dialog on screen beside the view (screen pixels); kDialogOk once confirmed (the
// records then stored as the dialog without a window stores them), else kDialogCancel.
int RunExportExecutableOnScreen(CExportExecutableDlg& dialog, const RECT& view);

}  // namespace wb
