// The executable export's options dialog on screen: the controls of its template (8700) as a
// modal dialog window of the code editor's dialog kind (codeedit/CodeDialogs.h) over the same
// records and rules as the dialog without a window (startup/ExportDialogs.h). Every change goes
// through the dialog's SetControl, then the enabling rules run: each bitness's folder, launch
// and default-icon controls follow its export box, and OK waits until the records may be
// exported. The Ruby-libraries list's two entries are one box here (8731 checked: only the loaded
// files). The icon and folder pickers have no window yet.
#pragma once

#include "codeedit/CodeDialogs.h"
#include "startup/ExportDialogs.h"

namespace wb {

class CExportExecutableWnd : public CCodeDialog {
 public:
  explicit CExportExecutableWnd(CExportExecutableDlg& dialog);
  static constexpr int kWidth = 440, kHeight = 380;

 protected:
  void OnInit() override;
  void OnFieldChanged(int id) override;
  bool OnButton(int id) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The controls' values into the records, then the enabling rules.
  void Apply();
  CExportExecutableDlg& m_dialog;
};

// The overwrite question on screen beside the view (only while "Warn Overwrites" is on): the path
// (7201), the box that turns the question off (7202), OK and Cancel. True when OK allows the
// overwrite; OK with the box checked also turns the question off, Cancel changes nothing.
bool ConfirmOverwriteOnScreen(const CString& path, const RECT& view);

// Runs the dialog on screen beside the view (screen pixels); kDialogOk once confirmed (the
// records then stored as the dialog without a window stores them), else kDialogCancel.
int RunExportExecutableOnScreen(CExportExecutableDlg& dialog, const RECT& view);

}  // namespace wb
