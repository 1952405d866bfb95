#include "startup/ExportDialogWindows.h"

namespace wb {

namespace {

// The check boxes of template 8700 with their texts, two a row.
struct CheckBox {
  int id;
  const char* text;
};
constexpr CheckBox kChecks[] = {
    {8723, "Launch the 32-bit program"}, {8724, "Launch the 64-bit program"},
    {8720, "Start full screen"},         {8721, "Escape quits"},
    {8722, "Right-click menu"},          {8727, "Devices menu"},
    {8729, "Start the default audio"},   {8730, "Loading screen"},
    {8725, "Pack with UPX"},             {8726, "Embed all libraries"},
    {8728, "Wave-table files"},          {8732, "Embed Ruby libraries"},
    {8731, "Only the loaded Ruby files"},
};
constexpr int kEdits[] = {8719, 8715, 8716};
constexpr int kExportBoxes[] = {8707, 8708};

bool CheckOf(const CExeExportOptions& r, int id) {
  switch (id) {
    case 8720: return r.m_fullScreen;
    case 8721: return r.m_escapeQuits;
    case 8722: return r.m_showRightClickMenu;
    case 8725: return r.m_applyUpx;
    case 8726: return r.m_embedAllDlls;
    case 8727: return r.m_showDevicesMenu;
    case 8728: return r.m_waveTableFiles;
    case 8729: return r.m_startDefaultAudio;
    case 8730: return r.m_showLoadingScreen;
    case 8731: return (r.m_embedRubyLibs & 15) == 1;
    case 8732: return (r.m_embedRubyLibs & 16) != 0;
    default: return false;
  }
}

}  // namespace

CExportExecutableWnd::CExportExecutableWnd(CExportExecutableDlg& dialog)
    : CCodeDialog("Export Executable", kWidth, kHeight), m_dialog(dialog) {}

void CExportExecutableWnd::OnInit() {
  const CExeExportOptions* r = m_dialog.m_records;
  AddLabel(RECT{10, 14, 105, 34}, "Name");
  AddEdit(8719, RECT{110, 10, 430, 34}, r[0].m_name);
  AddCheck(8707, RECT{10, 44, 105, 64}, "32-bit", r[0].m_export);
  AddEdit(8715, RECT{110, 42, 430, 66}, r[0].m_folder);
  AddCheck(8708, RECT{10, 76, 105, 96}, "64-bit", r[1].m_export);
  AddEdit(8716, RECT{110, 74, 430, 98}, r[1].m_folder);
  int i = 0;
  for (const CheckBox& box : kChecks) {
    const int x = 10 + (i % 2) * 215, y = 110 + (i / 2) * 26;
    // The launch boxes belong to their own record; the rest to the 32-bit one.
    const bool checked = box.id == 8723 ? r[0].m_launch : box.id == 8724 ? r[1].m_launch : CheckOf(r[0], box.id);
    AddCheck(box.id, RECT{x, y, x + 205, y + 20}, box.text, checked);
    ++i;
  }
  AddButton(8713, RECT{10, 300, 200, 326}, "Default icon (32-bit)");
  AddButton(8714, RECT{215, 300, 405, 326}, "Default icon (64-bit)");
  AddButton(kDialogOk, RECT{250, 342, 334, 368}, "OK", true);
  AddButton(kDialogCancel, RECT{346, 342, 430, 368}, "Cancel");
  Apply();
}

void CExportExecutableWnd::Apply() {
  for (int id : kEdits) m_dialog.SetControl(id, GetText(id));
  for (int id : kExportBoxes) m_dialog.SetControl(id, IsChecked(id) ? "1" : "0");
  for (const CheckBox& box : kChecks) m_dialog.SetControl(box.id, IsChecked(box.id) ? "1" : "0");
  const bool x86 = m_dialog.m_records[0].m_export, x64 = m_dialog.m_records[1].m_export;
  for (int id : {8715, 8723, 8713}) EnableControl(id, x86);
  for (int id : {8716, 8724, 8714}) EnableControl(id, x64);
  EnableControl(kDialogOk, m_dialog.IsOkEnabled());
}

void CExportExecutableWnd::OnFieldChanged(int) { Apply(); }

bool CExportExecutableWnd::OnButton(int id) {
  Apply();
  if (id == kDialogCancel) return true;
  return m_dialog.Press(id) == kDialogOk;  // the icon buttons act and the dialog stays
}

LRESULT CExportExecutableWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CCodeDialog::WindowProc(message, wParam, lParam);
  if (message == WM_LBUTTONDOWN) Apply();  // a box was clicked
  return result;
}

namespace {

// Template 7200: the path in its header (7201), the box that turns the question off (7202).
class COverwriteFileWnd : public CCodeDialog {
 public:
  explicit COverwriteFileWnd(const CString& path) : CCodeDialog("Overwrite File", 440, 150), m_path(path) {}

 protected:
  void OnInit() override {
    AddLabel(RECT{10, 10, 430, 30}, "The file exists already. Replace it?");
    AddLabel(RECT{10, 36, 430, 56}, m_path);
    AddCheck(7202, RECT{10, 70, 430, 90}, "Do not ask again", false);
    AddButton(kDialogOk, RECT{250, 112, 334, 138}, "OK", true);
    AddButton(kDialogCancel, RECT{346, 112, 430, 138}, "Cancel");
  }

 private:
  CString m_path;
};

}  // namespace

bool ConfirmOverwriteOnScreen(const CString& path, const RECT& view) {
  CAppSettings& settings = GetAppSettings();
  if (!settings.m_warnOverwrites) return true;
  COverwriteFileWnd dialog(path);
  if (dialog.DoModal(view) != kDialogOk) return false;
  if (dialog.IsChecked(7202)) settings.m_warnOverwrites = false;
  return true;
}

int RunExportExecutableOnScreen(CExportExecutableDlg& dialog, const RECT& view) {
  // Opening shows both records' icons, as without a window.
  for (CExeExportOptions& r : dialog.m_records) SetExeIcon(r, r.m_iconPath);
  CExportExecutableWnd wnd(dialog);
  return wnd.DoModal(view) == kDialogOk ? kDialogOk : kDialogCancel;
}

}  // namespace wb
