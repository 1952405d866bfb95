#include "startup/ExportDialogWindows.h"

#include <iterator>
#include <string>
#include <vector>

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

LRESULT CExportOptionsWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CCodeDialog::WindowProc(message, wParam, lParam);
  if (message == WM_LBUTTONDOWN) Apply();  // a box may have been clicked
  return result;
}

CExportExecutableWnd::CExportExecutableWnd(CExportExecutableDlg& dialog)
    : CExportOptionsWnd("Export Executable", kWidth, kHeight), m_dialog(dialog) {}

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

bool CExportExecutableWnd::OnButton(int id) {
  Apply();
  if (id == kDialogCancel) return true;
  return m_dialog.Press(id) == kDialogOk;  // the icon buttons act and the dialog stays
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

// Templates 7500 to 7508: the family's text, wrapped, and the box that turns it off (7509).
class CDllWarningWnd : public CCodeDialog {
 public:
  static constexpr int kLine = 18, kChars = 64;
  explicit CDllWarningWnd(const std::vector<CString>& lines)
      : CCodeDialog("Device Libraries", 460, 90 + kLine * static_cast<int>(lines.size())), m_lines(lines) {}

 protected:
  void OnInit() override {
    int y = 10;
    for (const CString& line : m_lines) {
      AddLabel(RECT{10, y, 450, y + kLine}, line);
      y += kLine;
    }
    AddCheck(7509, RECT{10, y + 10, 450, y + 30}, "Do not show this warning again", false);
    AddButton(kDialogOk, RECT{366, y + 44, 450, y + 70}, "OK", true);
  }

 private:
  std::vector<CString> m_lines;
};

// Words into lines of at most `width` characters (a longer word has a line of its own).
std::vector<CString> WrapWords(const CString& text, int width) {
  std::vector<CString> lines;
  std::string line;
  std::string s = text.str();
  size_t at = 0;
  while (at < s.size()) {
    const size_t end = s.find(' ', at);
    const std::string word = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? s.size() : end + 1;
    if (word.empty()) continue;
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.emplace_back(line.c_str());
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.emplace_back(line.c_str());
  return lines;
}

}  // namespace

bool WarnDeviceLibraryOnScreen(const CString& text, const RECT& view) {
  CDllWarningWnd dialog(WrapWords(text, CDllWarningWnd::kChars));
  return dialog.DoModal(view) == kDialogOk && dialog.IsChecked(7509);
}

namespace {

struct EditBox {
  int id;
  const char* label;
};
constexpr EditBox kVst3Edits[] = {{9009, "Name"},        {9012, "Vendor"},   {9013, "Version"},
                                  {9010, "Category"},    {9018, "E-mail"},   {9019, "URL"},
                                  {9020, "Class id"},    {9014, "32-bit folder"}, {9015, "64-bit folder"}};
constexpr CheckBox kVst3Checks[] = {
    {9007, "Export 32-bit"},          {9008, "Export 64-bit"},
    {9024, "Launch the 32-bit host"}, {9025, "Launch the 64-bit host"},
    {9022, "Wave-table files"},       {9026, "Host may resize"},
    {9023, "Embed all libraries"},    {9002, "Embed Ruby libraries"},
    {9001, "Only the loaded Ruby files"},
};

}  // namespace

CExportVst3Wnd::CExportVst3Wnd(CExportVst& dialog) : CExportOptionsWnd("Export Plug-in", 440, 520), m_dialog(dialog) {}

void CExportVst3Wnd::OnInit() {
  const CVst3ExportOptions* r = m_dialog.m_records.m_vst3;
  const CString texts[] = {r[0].m_name,  r[0].m_vendor, FormatString("%d", r[0].m_version),
                           FormatString("%d", r[0].m_exportType), r[0].m_email, r[0].m_url,
                           m_dialog.GetClassIdText(), r[0].m_folder, r[1].m_folder};
  int y = 10;
  for (size_t i = 0; i < std::size(kVst3Edits); ++i, y += 30) {
    AddLabel(RECT{10, y + 2, 105, y + 22}, kVst3Edits[i].label);
    AddEdit(kVst3Edits[i].id, RECT{110, y, 430, y + 24}, texts[i]);
  }
  const bool checked[] = {r[0].m_export,       r[1].m_export,           r[0].m_launchHost,
                          r[1].m_launchHost,   r[0].m_waveTableFiles,   r[0].m_hostEditorResizing,
                          r[0].m_embedAllDlls, (r[0].m_embedRubyLibs & 16) != 0, (r[0].m_embedRubyLibs & 15) == 1};
  for (size_t i = 0; i < std::size(kVst3Checks); ++i) {
    const int x = 10 + static_cast<int>(i % 2) * 215, cy = y + static_cast<int>(i / 2) * 26;
    AddCheck(kVst3Checks[i].id, RECT{x, cy, x + 205, cy + 20}, kVst3Checks[i].text, checked[i]);
  }
  AddButton(8921, RECT{10, 478, 150, 504}, "New class id");
  AddButton(9027, RECT{250, 478, 334, 504}, "Export", true);
  AddButton(kDialogCancel, RECT{346, 478, 430, 504}, "Cancel");
  Apply();
}

void CExportVst3Wnd::Apply() {
  for (const EditBox& box : kVst3Edits) m_dialog.SetControl(box.id, GetText(box.id));
  for (const CheckBox& box : kVst3Checks) m_dialog.SetControl(box.id, IsChecked(box.id) ? "1" : "0");
  const bool x86 = m_dialog.m_records.m_vst3[0].m_export, x64 = m_dialog.m_records.m_vst3[1].m_export;
  for (int id : {9014, 9024}) EnableControl(id, x86);
  for (int id : {9015, 9025}) EnableControl(id, x64);
  EnableControl(9027, m_dialog.IsExportEnabled());
}

bool CExportVst3Wnd::OnButton(int id) {
  Apply();
  if (id == kDialogCancel) return m_dialog.Press(kDialogCancel) != 0;
  const int closed = m_dialog.Press(id);
  if (id == 8921) SetText(9020, m_dialog.GetClassIdText());
  return closed == kDialogOk;
}

int RunExportPluginOnScreen(CExportVst& dialog, const RECT& view) {
  dialog.SetControl(8801, "1");  // the VST 3 page
  CExportVst3Wnd wnd(dialog);
  return wnd.DoModal(view) == 9027 && dialog.GetKind() == 3 ? kDialogOk : kDialogCancel;
}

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
