// The export's dialogs on screen, as modal dialog windows of the code editor's dialog kind
// (codeedit/CodeDialogs.h) over the same records and rules as the dialogs without a window
// (startup/ExportDialogs.h): the executable export's options (template 8700), the plug-in
// dialog with its VST 2 and VST 3 pages, the overwrite question, the device-library warnings and
// the progress dialog.
//
// In the option dialogs every change goes through the dialog's SetControl, then the enabling rules
// run: each bitness's folder, launch and default-icon controls follow its export box, and OK (or
// Export) waits until the records may be exported. The icon and folder pickers ask through the
// platform's dialog services (platform/Dialogs.h).
#pragma once

#include "codeedit/CodeDialogs.h"
#include "model/LoadProgress.h"
#include "startup/ExportDialogs.h"

class CSynth;

namespace wb {

// The progress dialog (template 7400) while a product is written: modeless, beside the view, with
// the text (7401), the progress bar (7402) that the engine's progress object moves, and Cancel,
// which sets that object's stop flag (the save then writes nothing more and the product is not
// written) and closes the dialog. Its clicks arrive while the save pumps the thread's messages.
class CProgressDlg : public CWnd, public IProgressBarWindow {
 public:
  static constexpr int kWidth = 360, kHeight = 110;
  static constexpr RECT kCancel{266, 72, 350, 98};
  CProgressDlg(CSynth& engine, const CString& text);
  ~CProgressDlg() override;
  bool Open(const RECT& view);
  void SendProgressMessage(UINT message, unsigned wParam, long lParam) override;
  int GetPos() const { return m_pos; }
  int GetRange() const { return m_range; }
  const CString& GetText() const { return m_text; }
  // Cancel: the stop flag of the engine's current progress object, and the dialog goes.
  void Cancel();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;

 private:
  CSynth& m_engine;
  CString m_text;
  int m_pos = 0, m_range = 100;
  bool m_pressed = false;
};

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
  static constexpr int kWidth = 440, kHeight = 506;

 protected:
  void OnInit() override;
  bool OnButton(int id) override;
  void Apply() override;

 private:
  CExportExecutableDlg& m_dialog;
};

// The plug-in export's dialog on screen (template 8800): the tab control (8801) over the VST 2
// page (template 8900) and the VST 3 page (9000), the page of "Exported VST3 last" shown first.
// Each page's controls edit the dialog's records; its type list names the export types ("Fx",
// "Instrument"; the 26 VST 3 sub-categories), its Ruby-libraries list has its two entries, the
// browse buttons ask for a folder, "New id" (8919) and "New class id" (8921) make one, and its
// Export button (8924, 9027; the default button) waits for a bitness to export with its folder
// and a name.
class CExportVstWnd : public CExportOptionsWnd {
 public:
  static constexpr int kHeight = 648;
  explicit CExportVstWnd(CExportVst& dialog);

 protected:
  void OnInit() override;
  bool OnButton(int id) override;
  void Apply() override;

 private:
  CExportVst& m_dialog;
  // What the class id box (9020) was last given by the dialog: the id follows the name until the
  // box shows something else.
  CString m_shownClassId;
};
// Runs it beside the view; kDialogOk once confirmed (the dialog's kind is then 1 or 3).
int RunExportPluginOnScreen(CExportVst& dialog, const RECT& view);

// The overwrite question on screen beside the view (only while "Warn Overwrites" is on): the path
// (7201), the box that turns the question off (7202), OK and Cancel. True when OK allows the
// overwrite; OK with the box checked also turns the question off, Cancel changes nothing.
bool ConfirmOverwriteOnScreen(const CString& path, const RECT& view);

// One device-library warning on screen beside the view: the text in lines, the hyperlink (7510) to
// `link` (a web address; none when empty), the box that turns this family's warning off (7509) and
// OK. Answers whether the box was checked when OK closed it (closing it otherwise leaves the
// warning on).
bool WarnDeviceLibraryOnScreen(const CString& text, const CString& link, const RECT& view);

// Runs the dialog on screen beside the view (screen pixels); kDialogOk once confirmed (the
// records then stored as the dialog without a window stores them), else kDialogCancel.
int RunExportExecutableOnScreen(CExportExecutableDlg& dialog, const RECT& view);

}  // namespace wb
