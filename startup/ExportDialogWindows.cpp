/*
 * Puts the export dialogs on screen: the options of a program, the two-page options of a plug-in,
 * the overwrite question, the device-library warning and a progress window with a Cancel button.
 * The two option windows are faces of dialog objects that hold the records: OnInit fills the
 * controls from the records, Apply sends the inputs back through SetControl and then greys
 * controls by the new state. A button runs Apply first and then the object's Press, and what Press
 * changed is copied back into the window. The free functions at the end of each group run a window
 * beside a given rectangle and reduce its outcome to one result.
 */
#include "startup/ExportDialogWindows.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "editor/controls/StaticLink.h"
#include "engine/EnginePhases.h"
#include "engine/PluginCategories.h"
#include "look/DrawingHelpers.h"
#include "platform/gdiplus/Gdiplus.h"
#include "startup/ExportPayload.h"
#include "util/TextWrap.h"

namespace wb {

namespace {

// The check boxes of template 8700 with their texts, two a row.
struct CheckBox {
  int id;
  const char* text;
};
// The order decides the place: OnInit puts the first eight under "Running" and the rest under
// "Building", so a new box has to join the right group. Apply walks the same table, so a box added
// here is also sent to the dialog object; its starting state needs a case in CheckOf.
constexpr CheckBox kChecks[] = {
    {8723, "Launch the 32-bit program"}, {8724, "Launch the 64-bit program"},
    {8720, "Start full screen"},         {8721, "Escape quits"},
    {8722, "Right-click menu"},          {8727, "Devices menu"},
    {8729, "Start the default audio"},   {8730, "Loading screen"},
    {8725, "Pack with UPX"},             {8726, "Embed all libraries"},
    {8728, "Wave-table files"},          {8732, "Embed Ruby libraries"},
};
// The program's name, the 32-bit folder and the 64-bit folder.
constexpr int kEdits[] = {8719, 8715, 8716};
constexpr int kExportBoxes[] = {8707, 8708};

// The two entries of a Ruby-libraries list (the index is the mode without its bit of 16).
std::vector<CString> RubyListEntries() { return {"Every Ruby library file", "Only the files Ruby has loaded"}; }

// The first image of an icon file (as IconImages gives it), for an icon picture.
std::vector<std::uint32_t> FirstIconImage(const CString& path) {
  // The data begins with two words whose product counts the pixels after them, so the first image
  // ends at 2 + images[0] * images[1]: a 32 by 32 image keeps 2 + 1024 = 1026 words. The min keeps
  // resize from padding a shorter buffer with zeros, and with fewer than two words there is no
  // size to read, so the data passes through as it is.
  std::vector<std::uint32_t> images = IconImages(ReadIconFile(path));
  if (images.size() >= 2) images.resize(std::min<size_t>(images.size(), 2 + size_t{images[0]} * images[1]));
  return images;
}

// The launch boxes 8723 and 8724 have no case because each reads its own record; OnInit handles
// them before it asks here, and from here they would come back false.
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
    // One number holds two controls: the list's index in the low four bits and this box in the bit
    // of 16. A value of 17 is the second list entry with the box ticked (17 & 15 = 1, 17 & 16 =
    // 16).
    case 8732: return (r.m_embedRubyLibs & 16) != 0;
    default: return false;
  }
}

}  // namespace

LRESULT CExportOptionsWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The base class handles the click first, so Apply reads the state after it; the other way round
  // the records would lag one click behind. This override does not react to typing: text reaches
  // the records with the next left click or button.
  const LRESULT result = CCodeDialog::WindowProc(message, wParam, lParam);
  if (message == WM_LBUTTONDOWN) Apply();  // a box may have been clicked
  return result;
}

CExportExecutableWnd::CExportExecutableWnd(CExportExecutableDlg& dialog)
    : CExportOptionsWnd("Export Executable", kWidth, kHeight), m_dialog(dialog) {}

// Record 0 is the 32-bit product and record 1 the 64-bit one. Values that both share, such as the
// name and most boxes, are shown from record 0 alone. Apply comes last because it reads every
// input by its id and sets which controls are enabled, so all of them must exist by then.
void CExportExecutableWnd::OnInit() {
  const CExeExportOptions* r = m_dialog.m_records;
  // Six sections, each under its heading (8701 to 8706).
  AddHeading(8701, RECT{10, 8, 430, 26}, "Program");
  AddLabel(RECT{10, 34, 105, 54}, "Name");
  AddEdit(8719, RECT{110, 30, 430, 54}, r[0].m_name);
  AddHeading(8702, RECT{10, 62, 430, 80}, "Folders");
  AddCheck(8707, RECT{10, 86, 105, 106}, "32-bit", r[0].m_export);
  AddEdit(8715, RECT{110, 84, 350, 108}, r[0].m_folder);
  AddButton(8717, RECT{356, 83, 430, 109}, "Browse...");
  AddCheck(8708, RECT{10, 118, 105, 138}, "64-bit", r[1].m_export);
  AddEdit(8716, RECT{110, 116, 350, 140}, r[1].m_folder);
  AddButton(8718, RECT{356, 115, 430, 141}, "Browse...");
  // The first eight boxes say how the program runs, the last four how it is built.
  AddHeading(8703, RECT{10, 148, 430, 166}, "Running");
  AddHeading(8704, RECT{10, 274, 430, 292}, "Building");
  int i = 0;
  for (const CheckBox& box : kChecks) {
    // Two columns 215 pixels apart, rows 26 apart, and 22 more from the ninth box on to clear the
    // "Building" heading. Box 7 lands at x = 225, y = 170 + 3 * 26 = 248; box 8 at x = 10, y = 170
    // + 4 * 26 + 22 = 296, just under the heading that ends at 292.
    const int x = 10 + (i % 2) * 215, y = 170 + (i / 2) * 26 + (i >= 8 ? 22 : 0);
    // The launch boxes belong to their own record; the rest to the 32-bit one.
    const bool checked = box.id == 8723 ? r[0].m_launch : box.id == 8724 ? r[1].m_launch : CheckOf(r[0], box.id);
    AddCheck(box.id, RECT{x, y, x + 205, y + 20}, box.text, checked);
    ++i;
  }
  AddHeading(8705, RECT{10, 348, 430, 366}, "Ruby");
  AddLabel(RECT{10, 372, 105, 394}, "Ruby files");
  AddList(8731, RECT{110, 370, 430, 394}, RubyListEntries(), r[0].m_embedRubyLibs & 15);
  AddHeading(8706, RECT{10, 408, 430, 426}, "Icons");
  AddButton(8711, RECT{10, 430, 105, 456}, "Icon (32)...");
  AddButton(8713, RECT{110, 430, 200, 456}, "Default");
  AddButton(8712, RECT{215, 430, 310, 456}, "Icon (64)...");
  AddButton(8714, RECT{315, 430, 405, 456}, "Default");
  AddPicture(8709, RECT{10, 462, 42, 494}, FirstIconImage(r[0].m_iconPath));
  AddPicture(8710, RECT{215, 462, 247, 494}, FirstIconImage(r[1].m_iconPath));
  AddButton(kDialogOk, RECT{250, 468, 334, 494}, "OK", true);
  AddButton(kDialogCancel, RECT{346, 468, 430, 494}, "Cancel");
  Apply();
}

// The inputs go to the dialog object first, because the enabled states below are read back from
// its records and from IsOkEnabled; in the other order they would show the state before this
// change.
void CExportExecutableWnd::Apply() {
  for (int id : kEdits) m_dialog.SetControl(id, GetText(id));
  for (int id : kExportBoxes) m_dialog.SetControl(id, IsChecked(id) ? "1" : "0");
  for (const CheckBox& box : kChecks) m_dialog.SetControl(box.id, IsChecked(box.id) ? "1" : "0");
  m_dialog.SetControl(8731, FormatString("%d", GetIndex(8731)));
  const bool x86 = m_dialog.m_records[0].m_export, x64 = m_dialog.m_records[1].m_export;
  // Unticking a bitness greys its folder, Browse button, icon buttons and launch box. The name and
  // the shared options stay usable.
  for (int id : {8715, 8717, 8711, 8713, 8723}) EnableControl(id, x86);
  for (int id : {8716, 8718, 8712, 8714, 8724}) EnableControl(id, x64);
  EnableControl(kDialogOk, m_dialog.IsOkEnabled());
}

// Returns whether the dialog ends. Apply runs before Cancel is looked at, so the records hold the
// latest input even after a cancel; the caller must go by the result of
// RunExportExecutableOnScreen, not by the records.
bool CExportExecutableWnd::OnButton(int id) {
  Apply();
  if (id == kDialogCancel) return true;
  const int closed = m_dialog.Press(id);  // the pickers and the icon buttons act and the dialog stays
  // A browsed folder shows in its box, a chosen or reset icon in its picture.
  if (id == 8717 || id == 8718) SetText(id - 2, m_dialog.m_records[id - 8717].m_folder);
  // The ids alternate by bitness: 8711 and 8713 give (id - 8711) % 2 = 0, so picture 8709 and
  // record 0, while 8712 and 8714 give 1, so picture 8710 and record 1. Renumbering one of these
  // buttons breaks this arithmetic.
  if (id >= 8711 && id <= 8714) SetPicture(8709 + (id - 8711) % 2, FirstIconImage(m_dialog.m_records[(id - 8711) % 2].m_iconPath));
  return closed == kDialogOk;
}

namespace {

// Template 7200: the path in its header (7201), the box that turns the question off (7202). A
// path too long for a line goes on as many as it needs (broken after a '/'), the dialog taller
// by a line each.
class COverwriteFileWnd : public CCodeDialog {
 public:
  static constexpr int kLine = 18, kChars = 52;  // the bold heading's characters in 420 pixels
  // The fixed 132 pixels hold all but the path. With two lines the height is 168; OnInit then
  // leaves bottom at 36 + 2 * 18 = 72, the buttons end at 72 + 82 = 154, and 14 pixels remain
  // below them. A change to the offsets in OnInit needs the same change here.
  explicit COverwriteFileWnd(const std::vector<std::string>& lines)
      : CCodeDialog("Overwrite File", 440, 132 + kLine * static_cast<int>(lines.size())), m_lines(lines) {}

 protected:
  void OnInit() override {
    AddLabel(RECT{10, 10, 430, 30}, "The file exists already. Replace it?");
    int bottom = 36;
    for (const std::string& line : m_lines) {
      // Only the first line carries the header's id, since bottom is 36 on the first pass alone;
      // the lines after it get 0.
      AddHeading(bottom == 36 ? 7201 : 0, RECT{10, bottom, 430, bottom + kLine + 2}, CString(line));
      bottom += kLine;
    }
    AddCheck(7202, RECT{10, bottom + 14, 430, bottom + 34}, "Do not ask again", false);
    AddButton(kDialogOk, RECT{250, bottom + 56, 334, bottom + 82}, "OK", true);
    AddButton(kDialogCancel, RECT{346, bottom + 56, 430, bottom + 82}, "Cancel");
  }

 private:
  std::vector<std::string> m_lines;
};

// Templates 7500 to 7508: the family's text, wrapped, the hyperlink (7510) and the box that turns
// the warning off (7509).
class CDllWarningWnd : public CCodeDialog {
 public:
  static constexpr int kLine = 18, kChars = 64;
  CDllWarningWnd(const std::vector<CString>& lines, const CString& link)
      : CCodeDialog("Device Libraries", 460, 114 + kLine * static_cast<int>(lines.size())), m_lines(lines), m_link(link) {}

 protected:
  void OnInit() override {
    int y = 10;
    for (const CString& line : m_lines) {
      AddLabel(RECT{10, y, 450, y + kLine}, line);
      y += kLine;
    }
    // OnCreated places the link here, so it counts on OnInit having run before it.
    m_linkAt = y + 4;
    AddCheck(7509, RECT{10, y + 34, 450, y + 54}, "Do not show this warning again", false);
    AddButton(kDialogOk, RECT{366, y + 68, 450, y + 94}, "OK", true);
  }
  // The link is a child window of its own, so it can be made only once the dialog's window exists.
  // With no link given, or when the child cannot be made, the warning shows without it.
  void OnCreated() override {
    if (m_link.IsEmpty() || !m_linkWnd.Create(RECT{10, m_linkAt, 450, m_linkAt + kLine}, this, 0, true)) return;
    m_linkWnd.SetText("Which package holds the library?");
    m_linkWnd.SetTarget(m_link, false);
  }

 private:
  std::vector<CString> m_lines;
  CString m_link;
  CStaticLink m_linkWnd;
  int m_linkAt = 0;
};

// Words into lines of at most `width` characters.
std::vector<CString> WrapWords(const CString& text, int width) {
  std::vector<CString> lines;
  for (const std::string& line : WrapText(text.str(), static_cast<size_t>(width))) lines.emplace_back(line.c_str());
  return lines;
}

}  // namespace

// True means that the warning is to be turned off for good: the box was ticked and the dialog
// ended with OK. Ticking the box and leaving another way changes nothing. No setting is written
// here; that is left to the caller.
bool WarnDeviceLibraryOnScreen(const CString& text, const CString& link, const RECT& view) {
  CDllWarningWnd dialog(WrapWords(text, CDllWarningWnd::kChars), link);
  return dialog.DoModal(view) == kDialogOk && dialog.IsChecked(7509);  // the link goes with the dialog
}

namespace {

struct EditBox {
  int id;
  const char* label;
};

// One page of the plug-in dialog: its edit boxes (with the browse button beside each folder), its
// check boxes, the type list, the Ruby-libraries list and its buttons, by their ids.
struct PluginPage {
  int page;  // the tab control's index + 1
  // An id of 0 marks an unused slot, which the loops skip. The 32-bit folder has to come before
  // the 64-bit one, because OnInit draws the "Folders" heading when it meets folder32.
  EditBox edits[8];
  CheckBox checks[8];
  // The folder, launch and export-box ids repeat ids from the two tables above, so that code
  // shared by both pages can find a control by its role. A changed id must change in both places.
  int typeList, rubyList, browse32, browse64, folder32, folder64, launch32, launch64, exportBox32, exportBox64,
      newId, exportButton;
  const char* newIdText;
};
constexpr PluginPage kVst2Page = {
    1,
    {{8909, "Name"}, {8912, "Vendor"}, {8913, "Version"}, {8918, "Plug-in id"}, {8914, "32-bit folder"},
     {8915, "64-bit folder"}, {0, nullptr}, {0, nullptr}},
    {{8907, "Export 32-bit"}, {8908, "Export 64-bit"}, {8922, "Launch the 32-bit host"},
     {8923, "Launch the 64-bit host"}, {8920, "Wave-table files"}, {8921, "Embed all libraries"},
     {8902, "Embed Ruby libraries"}, {0, nullptr}},
    8910, 8901, 8916, 8917, 8914, 8915, 8922, 8923, 8907, 8908, 8919, 8924, "New id"};
constexpr PluginPage kVst3Page = {
    2,
    {{9009, "Name"}, {9012, "Vendor"}, {9013, "Version"}, {9018, "E-mail"}, {9019, "URL"}, {9020, "Class id"},
     {9014, "32-bit folder"}, {9015, "64-bit folder"}},
    {{9007, "Export 32-bit"}, {9008, "Export 64-bit"}, {9024, "Launch the 32-bit host"},
     {9025, "Launch the 64-bit host"}, {9022, "Wave-table files"}, {9026, "Host may resize"},
     {9023, "Embed all libraries"}, {9002, "Embed Ruby libraries"}},
    9010, 9001, 9016, 9017, 9014, 9015, 9024, 9025, 9007, 9008, 8921, 9027, "New class id"};

// Pages count from 1; any number other than 1 gives the VST 3 page.
const PluginPage& PageOf(int page) { return page == 1 ? kVst2Page : kVst3Page; }

// What a page's edit box shows from the records.
CString EditText(const CExportVst& dialog, int id) {
  // As in the program's dialog, record 0 supplies what both bitnesses share, and only the folders
  // are read from each record.
  const CVst2ExportOptions* v2 = dialog.m_records.m_vst2;
  const CVst3ExportOptions* v3 = dialog.m_records.m_vst3;
  switch (id) {
    case 8909: return v2[0].m_name;
    case 8912: return v2[0].m_vendor;
    case 8913: return FormatString("%d", v2[0].m_version);
    case 8918: return v2[0].m_pluginId;
    case 8914: return v2[0].m_folder;
    case 8915: return v2[1].m_folder;
    case 9009: return v3[0].m_name;
    case 9012: return v3[0].m_vendor;
    case 9013: return FormatString("%d", v3[0].m_version);
    case 9018: return v3[0].m_email;
    case 9019: return v3[0].m_url;
    // Asked of the dialog object and not read from a record, since the id shown can follow the
    // name.
    case 9020: return dialog.GetClassIdText();
    case 9014: return v3[0].m_folder;
    case 9015: return v3[1].m_folder;
    default: return CString();
  }
}

bool CheckOf(const CExportVst& dialog, int id) {
  const CVst2ExportOptions* v2 = dialog.m_records.m_vst2;
  const CVst3ExportOptions* v3 = dialog.m_records.m_vst3;
  // The export and launch boxes belong to each bitness; the rest are read from record 0.
  switch (id) {
    case 8907: return v2[0].m_export;
    case 8908: return v2[1].m_export;
    case 8922: return v2[0].m_launchHost;
    case 8923: return v2[1].m_launchHost;
    case 8920: return v2[0].m_waveTableFiles;
    case 8921: return v2[0].m_embedAllDlls;
    case 8902: return (v2[0].m_embedRubyLibs & 16) != 0;
    case 9007: return v3[0].m_export;
    case 9008: return v3[1].m_export;
    case 9024: return v3[0].m_launchHost;
    case 9025: return v3[1].m_launchHost;
    case 9022: return v3[0].m_waveTableFiles;
    case 9026: return v3[0].m_hostEditorResizing;
    case 9023: return v3[0].m_embedAllDlls;
    case 9002: return (v3[0].m_embedRubyLibs & 16) != 0;
    default: return false;
  }
}

}  // namespace

// m_shownClassId starts as the same text that OnInit puts into box 9020, so the first Apply does
// not take the id for something the user typed.
CExportVstWnd::CExportVstWnd(CExportVst& dialog)
    : CExportOptionsWnd("Export Plug-in", 440, kHeight), m_dialog(dialog), m_shownClassId(dialog.GetClassIdText()) {}

// Both pages are built at once by the same code, each from its own table, whichever tab is shown
// first.
void CExportVstWnd::OnInit() {
  AddTabs(8801, RECT{10, 8, 430, 32}, {"VST2", "VST3"}, m_dialog.GetPage());
  std::vector<CString> vst3Types;
  // The list's index is stored as the export type, so the entries must keep the order of the
  // category numbers.
  for (int i = 0; i < kPluginCategoryCount; ++i) vst3Types.push_back(GetVst3SubCategory(i));
  for (const PluginPage* page : {&kVst2Page, &kVst3Page}) {
    BeginPage(page->page);
    const bool vst3 = page == &kVst3Page;
    // Four sections, each under its heading (8903 to 8906, 9003 to 9006).
    const int heading = vst3 ? 9003 : 8903;
    AddHeading(heading, RECT{10, 44, 430, 62}, "Plug-in");
    // y runs down the page as rows are added, so the sections move with the number of edit boxes:
    // the "Folders" heading sits at 66 + 4 * 30 = 186 on the VST 2 page and at 66 + 6 * 30 = 246
    // on the VST 3 page. The bottom buttons hang from kHeight instead, so added rows must still
    // end above them; the last check boxes of the VST 3 page end at 534.
    int y = 66;
    for (const EditBox& box : page->edits) {
      if (!box.id) continue;
      const bool folder = box.id == page->folder32 || box.id == page->folder64;
      if (box.id == page->folder32) {
        AddHeading(heading + 1, RECT{10, y, 430, y + 18}, "Folders");
        y += 22;
      }
      AddLabel(RECT{10, y + 2, 105, y + 22}, box.label);
      AddEdit(box.id, RECT{110, y, folder ? 350 : 430, y + 24}, EditText(m_dialog, box.id));
      if (folder) AddButton(box.id == page->folder32 ? page->browse32 : page->browse64, RECT{356, y - 1, 430, y + 25}, "Browse...");
      y += 30;
    }
    const int type = vst3 ? m_dialog.m_records.m_vst3[0].m_exportType : m_dialog.m_records.m_vst2[0].m_exportType;
    AddHeading(heading + 2, RECT{10, y, 430, y + 18}, "Type and Ruby");
    y += 22;
    AddLabel(RECT{10, y + 2, 105, y + 22}, "Type");
    AddList(page->typeList, RECT{110, y, 430, y + 24}, vst3 ? vst3Types : std::vector<CString>{"Fx", "Instrument"}, type);
    y += 30;
    const int ruby = vst3 ? m_dialog.m_records.m_vst3[0].m_embedRubyLibs : m_dialog.m_records.m_vst2[0].m_embedRubyLibs;
    AddLabel(RECT{10, y + 2, 105, y + 22}, "Ruby files");
    AddList(page->rubyList, RECT{110, y, 430, y + 24}, RubyListEntries(), ruby & 15);
    y += 34;
    AddHeading(heading + 3, RECT{10, y, 430, y + 18}, "Options");
    y += 22;
    int i = 0;
    for (const CheckBox& box : page->checks) {
      if (!box.id) continue;
      const int x = 10 + (i % 2) * 215, cy = y + (i / 2) * 26;
      AddCheck(box.id, RECT{x, cy, x + 205, cy + 20}, box.text, CheckOf(m_dialog, box.id));
      ++i;
    }
    AddButton(page->newId, RECT{10, kHeight - 42, 150, kHeight - 16}, page->newIdText);
    AddButton(page->exportButton, RECT{250, kHeight - 42, 334, kHeight - 16}, "Export", true);
  }
  // Cancel is added once, outside the two pages, while each page has an Export button with an id
  // of its own.
  BeginPage(0);
  AddButton(kDialogCancel, RECT{346, kHeight - 42, 430, kHeight - 16}, "Cancel");
  Apply();
}

void CExportVstWnd::Apply() {
  // Only the page shown takes input: the hidden one's values are in the records already.
  const PluginPage& page = PageOf(GetPage());
  // The tab control counts from 0 and GetPage from 1, so the VST 3 page is sent as "1".
  m_dialog.SetControl(8801, FormatString("%d", GetPage() - 1));
  for (const EditBox& box : page.edits) {
    // The class id box counts as typed only when it no longer shows what the dialog put there.
    if (box.id == 9020 && GetText(box.id) == m_shownClassId) continue;
    // The name comes before the class id in the table, so a new name has reached the dialog object
    // before the id is looked at. Without the skip above, each Apply would send back the id this
    // window had put there itself, as if the user had typed it.
    if (box.id) m_dialog.SetControl(box.id, GetText(box.id));
  }
  // The class id that follows a name just typed shows at once.
  if (&page == &kVst3Page && GetText(9020) != m_dialog.GetClassIdText()) {
    // The remembered text and the box change together. If only the box changed, the next Apply
    // would find them different and send the id as typed.
    m_shownClassId = m_dialog.GetClassIdText();
    SetText(9020, m_shownClassId);
  }
  for (const CheckBox& box : page.checks)
    if (box.id) m_dialog.SetControl(box.id, IsChecked(box.id) ? "1" : "0");
  m_dialog.SetControl(page.typeList, FormatString("%d", GetIndex(page.typeList)));
  m_dialog.SetControl(page.rubyList, FormatString("%d", GetIndex(page.rubyList)));
  const bool x86 = IsChecked(page.exportBox32), x64 = IsChecked(page.exportBox64);
  for (int id : {page.folder32, page.browse32, page.launch32}) EnableControl(id, x86);
  for (int id : {page.folder64, page.browse64, page.launch64}) EnableControl(id, x64);
  // Asked last, after all inputs of the page have been sent, so that the answer fits what is on
  // screen.
  EnableControl(page.exportButton, m_dialog.IsExportEnabled());
}

bool CExportVstWnd::OnButton(int id) {
  Apply();
  // Cancel also goes through Press, so the dialog object learns of it; a result of 0 keeps the
  // window open.
  if (id == kDialogCancel) return m_dialog.Press(kDialogCancel) != 0;
  const int closed = m_dialog.Press(id);
  // What the button made shows in its box: the new id, the browsed folder.
  switch (id) {
    // The box must take the new value at once: the next Apply sends the box's text, and an old
    // text would overwrite what Press has just put into the record. The same holds for the folders
    // below.
    case 8919: SetText(8918, m_dialog.m_records.m_vst2[0].m_pluginId); break;
    case 8921:
      // Here 8921 is the "New class id" button of the VST 3 page; the same number is a check box
      // in the VST 2 page's table. Remembering the new text keeps it from counting as typed.
      m_shownClassId = m_dialog.GetClassIdText();
      SetText(9020, m_shownClassId);
      break;
    // On both pages the folder box has the Browse button's id less 2: 8916 gives 8914, and 9017
    // gives 9015.
    case 8916:
    case 8917:
    case 9016:
    case 9017: SetText(id - 2, EditText(m_dialog, id - 2)); break;
    default: break;
  }
  return closed == kDialogOk;
}

int RunExportPluginOnScreen(CExportVst& dialog, const RECT& view) {
  CExportVstWnd wnd(dialog);
  const int ended = wnd.DoModal(view);
  // Two things make an OK: the dialog ended with the Export button of either page, and the dialog
  // object has a kind to export. Any other end is a cancel.
  return (ended == 8924 || ended == 9027) && dialog.GetKind() != 0 ? kDialogOk : kDialogCancel;
}

// True means that the file may be replaced. With the question turned off it is true at once and no
// window opens.
bool ConfirmOverwriteOnScreen(const CString& path, const RECT& view) {
  CAppSettings& settings = GetAppSettings();
  if (!settings.m_warnOverwrites) return true;
  COverwriteFileWnd dialog(WrapText(path.str(), COverwriteFileWnd::kChars));
  if (dialog.DoModal(view) != kDialogOk) return false;
  // The box counts only after OK, so ticking it and then cancelling leaves the question on. The
  // setting changes in memory for the next target and is saved at once.
  if (dialog.IsChecked(7202)) {
    settings.m_warnOverwrites = false;
    settings.SaveValue("Warn Overwrites");
  }
  return true;
}

CProgressDlg::CProgressDlg(CSynth& engine, const CString& text) : m_engine(engine), m_text(text) {}

// This also runs after Cancel has destroyed the window, or when Open made none.
CProgressDlg::~CProgressDlg() { DestroyWindow(); }

// Unlike the dialogs above, this one is not modal: Open returns while the window stays up, and the
// caller goes on working and reports through SendProgressMessage. UpdateWindow paints it before
// that work begins. False means that no window could be made.
bool CProgressDlg::Open(const RECT& view) {
  const POINT at = CCodeDialog::Placement(view, GetVirtualScreen(), kWidth, kHeight);
  if (!Create(RECT{at.x, at.y, at.x + kWidth, at.y + kHeight}, nullptr, 0, false, true, "Export")) return false;
  SetFrameStyle(CFrameStyle{false, false, false, false, true});
  // Like the other dialogs it belongs to the window it was opened from: the window manager keeps
  // it above that window.
  if (CWnd* owner = CCodeDialog::FindOwner(this)) SetOwner(owner);
  ShowWindow(true);
  UpdateWindow();
  return true;
}

// Takes the range and position messages of a progress bar; the range is taken to start at 0, and
// only its upper end is kept. UpdateWindow repaints at once, without waiting for the message loop
// to get round to it. With no window, before Open or after Cancel, the numbers are just stored.
void CProgressDlg::SendProgressMessage(UINT message, unsigned wParam, long lParam) {
  if (message == kPbmSetRange32) m_range = static_cast<int>(lParam);
  if (message == kPbmSetPos) m_pos = static_cast<int>(wParam);
  if (GetSafeHwnd()) {
    Invalidate();
    UpdateWindow();
  }
}

void CProgressDlg::Cancel() {
  // There may be no load progress to stop; the window goes in either case, while this object lives
  // on for its owner.
  if (CLoadProgress* progress = PhasesOf(m_engine).GetLoadProgress()) progress->Stop();
  DestroyWindow();
}

LRESULT CProgressDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const bool onCancel = p.x >= kCancel.left && p.x < kCancel.right && p.y >= kCancel.top && p.y < kCancel.bottom;
  switch (message) {
    case WM_LBUTTONDOWN:
      // A click counts only when it is both pressed and released on the button, so dragging off it
      // before letting go cancels nothing.
      m_pressed = onCancel;
      return 0;
    case WM_LBUTTONUP:
      if (m_pressed && onCancel) Cancel();
      m_pressed = false;
      return 0;
    case WM_KEYDOWN:
      // Escape does the same as the button; other keys are swallowed.
      if (wParam == VK_ESCAPE) Cancel();
      return 0;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

void CProgressDlg::OnPaint() {
  CPaintDC dc(this);
  Gdiplus::Graphics* g = dc.GetGraphics();
  if (!g) return;
  const Gdiplus::Font font(u"Arial", 13, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  Gdiplus::SolidBrush bar(0xFF06B025), white(0xFFFFFFFF), button(0xFFE1E1E1);
  Gdiplus::Pen frame(0xFF7A7A7A, 1);
  DrawDialogFace(g, kWidth, kHeight);
  DrawTextInRect(g, Gdiplus::RectF(10, 8, kWidth - 20, 20), m_text, &font, 0xFF000000, Gdiplus::StringAlignmentNear,
                 Gdiplus::StringAlignmentCenter, false);
  const Gdiplus::RectF track(10, 36, kWidth - 20, 22);
  g->FillRectangle(&white, track);
  // The filled part of the track: position 50 of 200 gives 0.25. A range of 0, as before the first
  // range message, draws an empty bar instead of dividing by zero, and the clamp keeps a position
  // past the end inside the track.
  const float done = m_range > 0 ? std::clamp(static_cast<float>(m_pos) / static_cast<float>(m_range), 0.0f, 1.0f) : 0.0f;
  g->FillRectangle(&bar, Gdiplus::RectF(track.X, track.Y, track.Width * done, track.Height));
  g->DrawRectangle(&frame, track);
  // Drawn from the same rectangle that WindowProc tests, so the button's picture and its click
  // area stay together.
  const Gdiplus::RectF cancel(static_cast<float>(kCancel.left), static_cast<float>(kCancel.top),
                              static_cast<float>(kCancel.right - kCancel.left), static_cast<float>(kCancel.bottom - kCancel.top));
  g->FillRectangle(&button, cancel);
  g->DrawRectangle(&frame, cancel);
  DrawTextInRect(g, cancel, "Cancel", &font, 0xFF000000, Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter,
                 false);
}

int RunExportExecutableOnScreen(CExportExecutableDlg& dialog, const RECT& view) {
  // Opening shows both records' icons, as without a window.
  for (CExeExportOptions& r : dialog.m_records) SetExeIcon(r, r.m_iconPath);
  CExportExecutableWnd wnd(dialog);
  // Any end other than OK counts as Cancel.
  return wnd.DoModal(view) == kDialogOk ? kDialogOk : kDialogCancel;
}

}  // namespace wb
