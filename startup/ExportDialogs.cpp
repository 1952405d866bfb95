#include "startup/ExportDialogs.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <random>

#include "catalogue/TypeIdNames.h"
#include "components/media/presets/InstVstPluginInfo.h"
#include "engine/ModuleExportOptions.h"
#include "model/InstCustom.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "startup/ExportPayload.h"
#include "startup/ExportedSchematic.h"
#include "util/Folders.h"
#include "util/StringUtils.h"

namespace wb {

namespace {

// The export boxes of the dialogs (32-bit first) and the controls each enables on screen: the
// bitness's folder, its browse button and its launch box, and the program's icon buttons.
struct ExportBox {
  int box;
  int enables[5];
};
constexpr ExportBox kExeExportBoxes[] = {{8707, {8715, 8717, 8723, 8711, 8713}}, {8708, {8716, 8718, 8724, 8712, 8714}}};
constexpr ExportBox kPluginExportBoxes[] = {{8907, {8914, 8916, 8922}},
                                            {8908, {8915, 8917, 8923}},
                                            {9007, {9014, 9016, 9024}},
                                            {9008, {9015, 9017, 9025}}};

// The export boxes that the answers set themselves.
template <size_t N>
std::vector<int> AnsweredBoxes(const DialogAnswers& answers, const ExportBox (&boxes)[N]) {
  std::vector<int> answered;
  for (const DialogAnswer& answer : answers)
    for (const ExportBox& e : boxes)
      if (answer.id == e.box) answered.push_back(e.box);
  return answered;
}

// Whether answering control `id` ticks the box first, as a user must on screen to reach a control
// that the box enables: not when the answers set the box themselves.
bool TicksBox(const ExportBox& e, int id, const std::vector<int>& boxesAnswered) {
  if (id == 0 || std::find(std::begin(e.enables), std::end(e.enables), id) == std::end(e.enables)) return false;
  return std::find(boxesAnswered.begin(), boxesAnswered.end(), e.box) == boxesAnswered.end();
}

bool ParseCheck(const CString& value, bool& out) {
  if (value == "0" || value == "1") {
    out = value == "1";
    return true;
  }
  return false;
}

bool ParseIndex(const CString& value, int low, int high, int& out) {
  char* end = nullptr;
  const long n = std::strtol(value.GetString(), &end, 10);
  if (value.IsEmpty() || !end || *end || n < low || n > high) return false;
  out = static_cast<int>(n);
  return true;
}

// One trailing separator goes (a folder typed as "…\" or "…/"), the root excepted.
void RemoveTrailingSeparator(CString& folder) {
  const int n = folder.GetLength();
  if (n > 1 && (folder[n - 1] == '\\' || folder[n - 1] == '/')) folder.Truncate(n - 1);
}

// The Ruby-libraries mode: 16 x the check box + the list index.
void SetRubyCheck(int& mode, bool on) { mode = (on ? 16 : 0) + (mode & 15); }
void SetRubyList(int& mode, int index) { mode = (mode & 16) + index; }

GUID NewRandomGuid() {
  std::random_device device;
  std::mt19937_64 generator(device());
  GUID guid;
  BYTE bytes[16];
  for (BYTE& b : bytes) b = static_cast<BYTE>(generator());
  bytes[7] = static_cast<BYTE>((bytes[7] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<BYTE>((bytes[8] & 0x3f) | 0x80);
  std::memcpy(&guid, bytes, 16);
  return guid;
}

CString GuidText(const GUID& guid) {
  const CString braced = GuidToString(guid);
  return braced.Mid(1, braced.GetLength() - 2);
}

CSynth* EngineOfModule(CInstCustom& module) { return module.GetSynth(); }

// The class id made in this process for a plug-in name that has none recorded: made once, so that
// every opening of the dialog shows the same one until an export records it.
GUID MadeClassId(const CString& name) {
  static std::mutex mutex;
  static std::map<std::string, GUID> made;
  std::lock_guard lock(mutex);
  auto [it, added] = made.try_emplace(name.str());
  if (added) it->second = NewRandomGuid();
  return it->second;
}

// The folder browser of the option dialogs: the chosen folder replaces `folder`.
void BrowseFolder(CString& folder) {
  if (std::optional<CString> chosen = ChooseFolder(FolderDialogRequest{"Please select a folder and press 'OK'.", folder}))
    folder = *chosen;
}

// A picker's button answered headless: the value is what its platform dialog answers.
bool PressPicker(int id, const CString& value, const std::function<int(int)>& press) {
  if (value.IsEmpty()) return false;
  QueueDialogAnswer(value.str());
  press(id);
  return true;
}

// The plug-in info component of the module (the first, depth first), or null.
CInstVstPluginInfo* PluginInfoOf(CInstCustom& module) {
  return dynamic_cast<CInstVstPluginInfo*>(module.FindComponentByType(TypeIds::VstPluginInfo));
}

// The plug-in info component's inputs over the plug-in records (both bitnesses): texts only when
// not empty, the version only while its input is linked, the class id only when it is a GUID,
// the flags always.
void ApplyPluginInfo(CInstVstPluginInfo& info, CPluginExportOptions& records) {
  const CString category = info.GetInputText(0), name = info.GetInputText(1), vendor = info.GetInputText(2),
                version = info.GetInput3Number(), id = info.GetInputText(4), email = info.GetInputText(6),
                url = info.GetInputText(7), folder = info.GetInputText(11);
  const GUID classId = info.GetGuid();
  const bool resizing = info.GetInputFlag(8), waveTables = info.GetInputFlag(9), embed = info.GetInputFlag(10);
  for (int b = 0; b < 2; ++b) {
    CVst2ExportOptions& vst2 = records.m_vst2[b];
    CVst3ExportOptions& vst3 = records.m_vst3[b];
    if (!category.IsEmpty()) {
      vst2.m_exportType = info.IsEffect() ? 0 : 1;
      vst3.m_exportType = info.GetSubCategoryIndex();
    }
    if (!name.IsEmpty()) vst2.m_name = vst3.m_name = name;
    if (!vendor.IsEmpty()) vst2.m_vendor = vst3.m_vendor = vendor;
    if (!version.IsEmpty()) vst2.m_version = vst3.m_version = std::atoi(version.GetString());
    if (!id.IsEmpty()) vst2.m_pluginId = id;
    if (!(classId == GUID{})) vst3.m_classId = classId;
    if (!email.IsEmpty()) vst3.m_email = email;
    if (!url.IsEmpty()) vst3.m_url = url;
    if (!folder.IsEmpty()) vst2.m_folder = vst3.m_folder = folder;
    vst3.m_hostEditorResizing = resizing;
    vst2.m_waveTableFiles = vst3.m_waveTableFiles = waveTables;
    vst2.m_embedAllDlls = vst3.m_embedAllDlls = embed;
  }
}

// A control of a dialog without a window as an answer reaches it: its name, what a value for it
// may be (null for a button alone) and whether it is pressed (its id answered alone). The boxes of
// the questions that follow the dialog (the overwrite question, the device-library warnings) come
// with the same answers: the dialog leaves them to those questions.
struct AnswerControl {
  int id;
  const char* name;
  const char* takes;
  bool button;
  bool later = false;
};
constexpr const char* kCheck = "0 or 1";
constexpr const char* kText = "a text";
constexpr const char* kPath = "a path (or nothing: the id alone asks its dialog)";

constexpr AnswerControl kExeControls[] = {
    {1, "OK", nullptr, true}, {2, "Cancel", nullptr, true},
    {7202, "the overwrite question's box", kCheck, false, true},
    {7509, "the device-library warning's box", kCheck, false, true},
    {8707, "the 32-bit export box", kCheck, false}, {8708, "the 64-bit export box", kCheck, false},
    {8711, "the 32-bit icon chooser", kPath, true}, {8712, "the 64-bit icon chooser", kPath, true},
    {8713, "the 32-bit default icon button", nullptr, true}, {8714, "the 64-bit default icon button", nullptr, true},
    {8715, "the 32-bit folder", kText, false}, {8716, "the 64-bit folder", kText, false},
    {8717, "the 32-bit folder browser", kPath, true}, {8718, "the 64-bit folder browser", kPath, true},
    {8719, "the program's name", kText, false}, {8720, "start full screen", kCheck, false},
    {8721, "the ESC key quits", kCheck, false}, {8722, "show the right-click menu", kCheck, false},
    {8723, "launch the 32-bit program", kCheck, false}, {8724, "launch the 64-bit program", kCheck, false},
    {8725, "apply UPX compression", kCheck, false}, {8726, "embed all libraries", kCheck, false},
    {8727, "show the devices menu", kCheck, false}, {8728, "create wave-table files", kCheck, false},
    {8729, "start the default audio", kCheck, false}, {8730, "show the loading screen", kCheck, false},
    {8731, "the Ruby-libraries list", "0 or 1", false}, {8732, "embed Ruby libraries", kCheck, false},
};

constexpr AnswerControl kPluginControls[] = {
    {2, "Cancel", nullptr, true}, {8801, "the tab", "0 (VST 2) or 1 (VST 3)", false},
    {7202, "the overwrite question's box", kCheck, false, true},
    {7509, "the device-library warning's box", kCheck, false, true},
    {8901, "the VST 2 Ruby-libraries list", "0 or 1", false}, {8902, "the VST 2 embed Ruby box", kCheck, false},
    {8907, "the VST 2 32-bit export box", kCheck, false}, {8908, "the VST 2 64-bit export box", kCheck, false},
    {8909, "the VST 2 plug-in name", kText, false}, {8910, "the VST 2 type list", "0 (Fx) or 1 (Instrument)", false},
    {8912, "the VST 2 vendor", kText, false}, {8913, "the VST 2 version", kText, false},
    {8914, "the VST 2 32-bit folder", kText, false}, {8915, "the VST 2 64-bit folder", kText, false},
    {8916, "the VST 2 32-bit folder browser", kPath, true}, {8917, "the VST 2 64-bit folder browser", kPath, true},
    {8918, "the VST 2 plug-in id", kText, false}, {8919, "New id", nullptr, true},
    {8920, "the VST 2 wave-table box", kCheck, false},
    {8921, "the VST 2 embed-all box; alone: New class id", kCheck, true},
    {8922, "launch the VST 2 32-bit host", kCheck, false}, {8923, "launch the VST 2 64-bit host", kCheck, false},
    {8924, "the VST 2 page's Export", nullptr, true},
    {9001, "the VST 3 Ruby-libraries list", "0 or 1", false}, {9002, "the VST 3 embed Ruby box", kCheck, false},
    {9007, "the VST 3 32-bit export box", kCheck, false}, {9008, "the VST 3 64-bit export box", kCheck, false},
    {9009, "the VST 3 plug-in name", kText, false}, {9010, "the VST 3 type list", "0 to 25", false},
    {9012, "the VST 3 vendor", kText, false}, {9013, "the VST 3 version", kText, false},
    {9014, "the VST 3 32-bit folder", kText, false}, {9015, "the VST 3 64-bit folder", kText, false},
    {9016, "the VST 3 32-bit folder browser", kPath, true}, {9017, "the VST 3 64-bit folder browser", kPath, true},
    {9018, "the e-mail", kText, false}, {9019, "the URL", kText, false}, {9020, "the class id", kText, false},
    {9022, "the VST 3 wave-table box", kCheck, false}, {9023, "the VST 3 embed-all box", kCheck, false},
    {9024, "launch the VST 3 32-bit host", kCheck, false}, {9025, "launch the VST 3 64-bit host", kCheck, false},
    {9026, "Host may resize", kCheck, false}, {9027, "the VST 3 page's Export", nullptr, true},
};

template <size_t N>
const AnswerControl* FindAnswerControl(const AnswerControl (&controls)[N], int id) {
  for (const AnswerControl& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

// Whether a press or a value fits the control C (null: no such control) by its kind (a value's
// range is the dialog's to check; a later question's box takes 0 or 1).
bool AnswerFitsKind(const AnswerControl* c, const DialogAnswer& answer) {
  if (c && c->later) return !answer.press && (answer.value == "0" || answer.value == "1");
  return c && (answer.press ? c->button : c->takes != nullptr);
}

// The line that refuses an answer: which answer, and what its control C (null: none) takes.
NotConfirmed RefusedAnswer(const AnswerControl* c, const char* dialog, const DialogAnswer& answer) {
  const CString given = answer.press ? FormatString("--answer %d", answer.id)
                                     : FormatString("--answer %d=%s", answer.id, answer.value.GetString());
  CString why;
  if (!c) why = FormatString("the %s has no control %d", dialog, answer.id);
  else if (!c->takes) why = FormatString("control %d (%s) is a button: answer %d alone", c->id, c->name, c->id);
  else if (answer.press && !c->button) why = FormatString("control %d (%s) is no button: it takes %s", c->id, c->name, c->takes);
  else why = FormatString("control %d (%s) takes %s", c->id, c->name, c->takes);
  return {given + ": " + why, true};
}

// Whether a dialog takes an answer: a press of one of its buttons, a later question's box, or a
// value that `set` (the dialog's SetControl) takes; otherwise `refused` says why.
template <size_t N>
bool TakeAnswer(const AnswerControl (&controls)[N], const char* dialog, const DialogAnswer& answer,
                NotConfirmed& refused, const std::function<bool(int, const CString&)>& set) {
  const AnswerControl* c = FindAnswerControl(controls, answer.id);
  if (AnswerFitsKind(c, answer) && (answer.press || c->later || set(answer.id, answer.value))) return true;
  refused = RefusedAnswer(c, dialog, answer);
  return false;
}

// Why a dialog's confirming button stays disabled for these records (both bitnesses): no export
// box checked, or a checked one's folder or the name empty. Ids: the 32-bit export box (the
// 64-bit one follows), the name, the 32-bit folder (the 64-bit one follows).
template <class Record>
CString WhyDisabled(const Record (&records)[2], const char* button, int box, int name, int folder) {
  if (!records[0].m_export && !records[1].m_export)
    return FormatString("%s stays disabled: nothing to export, neither export box is checked (%d, %d)", button, box,
                        box + 1);
  for (int b = 0; b < 2; ++b) {
    if (!records[b].m_export) continue;
    if (records[b].m_name.IsEmpty()) return FormatString("%s stays disabled: the name is empty (%d)", button, name);
    if (records[b].m_folder.IsEmpty())
      return FormatString("%s stays disabled: the %s folder is empty (%d)", button, b == 1 ? "64-bit" : "32-bit",
                          folder + b);
  }
  return CString();
}

}  // namespace

bool ParseDialogAnswer(const std::string& text, DialogAnswer& answer) {
  const size_t equals = text.find('=');
  const std::string id = text.substr(0, equals);
  if (id.empty() || id.size() > 6 || id.find_first_not_of("0123456789") != std::string::npos) return false;
  answer.id = std::atoi(id.c_str());
  answer.press = equals == std::string::npos;
  answer.value = answer.press ? CString() : CString(text.substr(equals + 1).c_str());
  return true;
}

CString NewVst2PluginId() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  const unsigned seed = static_cast<unsigned>((ms / 60000 % 60) * 100000 + (ms / 1000 % 60) * 1000 + ms % 1000);
  std::minstd_rand generator(seed);
  CString id("1234");
  for (int i = 0; i < 4; ++i) {
    char c = ' ';
    while (std::strchr(" !\"%&<>", c)) c = static_cast<char>(generator() % 93 + 32);
    id.SetAt(i, c);
  }
  return id;
}

// =============================================================================================
// The executable dialog

void SetExeIcon(CExeExportOptions& record, const CString& path) {
  record.m_iconPath = path.IsEmpty() ? GetDefaultIconPath() : path;
  if (ReadIconFile(record.m_iconPath).empty()) record.m_iconPath = GetDefaultIconPath();
}

CExportExecutableDlg::CExportExecutableDlg(CInstCustom& module) : m_module(module) {
  CAppSettings& settings = GetAppSettings();
  // What another process saved since this one read the settings (a command-line export beside
  // the editor) is where the dialog starts.
  settings.Refresh(CAppSettings::kExeRecords);
  m_records[0] = settings.m_exe[0];
  m_records[1] = settings.m_exe[1];
  CSynth* engine = EngineOfModule(module);
  if (!engine) return;
  if (const CModuleExportOptions::ExeRecords* remembered = ExportOptionsOf(*engine).FindExe(&module)) {
    m_records[0] = (*remembered)[0];
    m_records[1] = (*remembered)[1];
    return;
  }
  if (!module.GetLabel().IsEmpty()) m_records[0].m_name = m_records[1].m_name = module.GetLabel();
  // The plug-in info component gives the program's name and folder.
  if (CInstVstPluginInfo* info = PluginInfoOf(module)) {
    if (const CString name = info->GetInputText(1); !name.IsEmpty()) m_records[0].m_name = m_records[1].m_name = name;
    if (const CString folder = info->GetInputText(11); !folder.IsEmpty())
      m_records[0].m_folder = m_records[1].m_folder = folder;
  }
}

bool CExportExecutableDlg::SetControl(int id, const CString& value) {
  CExeExportOptions& r = m_records[0];
  bool on = false;
  int index = 0;
  switch (id) {
    case 8707: return ParseCheck(value, m_records[0].m_export);
    case 8708: return ParseCheck(value, m_records[1].m_export);
    case 8715: m_records[0].m_folder = value; return true;
    case 8716: m_records[1].m_folder = value; return true;
    case 8719: r.m_name = m_records[1].m_name = value; return true;
    case 8711:
    case 8712:
    case 8717:
    case 8718:
      return PressPicker(id, value, [this](int button) { return Press(button); });
    case 8723: return ParseCheck(value, m_records[0].m_launch);
    case 8724: return ParseCheck(value, m_records[1].m_launch);
    case 8731:
      if (!ParseIndex(value, 0, 1, index)) return false;
      SetRubyList(r.m_embedRubyLibs, index);
      break;
    case 8732:
      if (!ParseCheck(value, on)) return false;
      SetRubyCheck(r.m_embedRubyLibs, on);
      break;
    default: {
      bool CExeExportOptions::*flag = nullptr;
      switch (id) {
        case 8720: flag = &CExeExportOptions::m_fullScreen; break;
        case 8721: flag = &CExeExportOptions::m_escapeQuits; break;
        case 8722: flag = &CExeExportOptions::m_showRightClickMenu; break;
        case 8725: flag = &CExeExportOptions::m_applyUpx; break;
        case 8726: flag = &CExeExportOptions::m_embedAllDlls; break;
        case 8727: flag = &CExeExportOptions::m_showDevicesMenu; break;
        case 8728: flag = &CExeExportOptions::m_waveTableFiles; break;
        case 8729: flag = &CExeExportOptions::m_startDefaultAudio; break;
        case 8730: flag = &CExeExportOptions::m_showLoadingScreen; break;
        default: return false;
      }
      if (!ParseCheck(value, r.*flag)) return false;
    }
  }
  // Values without a 64-bit control follow the 32-bit record.
  const CExeExportOptions& from = m_records[0];
  CExeExportOptions& to = m_records[1];
  to.m_name = from.m_name;
  to.m_fullScreen = from.m_fullScreen;
  to.m_escapeQuits = from.m_escapeQuits;
  to.m_showRightClickMenu = from.m_showRightClickMenu;
  to.m_applyUpx = from.m_applyUpx;
  to.m_embedAllDlls = from.m_embedAllDlls;
  to.m_showDevicesMenu = from.m_showDevicesMenu;
  to.m_waveTableFiles = from.m_waveTableFiles;
  to.m_startDefaultAudio = from.m_startDefaultAudio;
  to.m_showLoadingScreen = from.m_showLoadingScreen;
  to.m_embedRubyLibs = from.m_embedRubyLibs;
  return true;
}

bool CExportExecutableDlg::IsOkEnabled() const {
  if (!m_records[0].m_export && !m_records[1].m_export) return false;
  for (const CExeExportOptions& r : m_records)
    if (r.m_export && (r.m_folder.IsEmpty() || r.m_name.IsEmpty())) return false;
  return true;
}

int CExportExecutableDlg::Press(int id) {
  switch (id) {
    case kDialogCancel: return kDialogCancel;
    case 8713: SetExeIcon(m_records[0], CString()); return 0;
    case 8714: SetExeIcon(m_records[1], CString()); return 0;
    case 8711:
    case 8712: {
      FileDialogRequest request;
      request.title = "Select an icon for your application";
      request.filter = "Icon Files (*.ico)|*.ico||";
      request.fileName = "myicon.ico";
      request.extension = ".ico";
      // The chosen file becomes the icon when it exists.
      if (std::optional<CString> chosen = ChooseFile(request); chosen && FileExists(*chosen))
        SetExeIcon(m_records[id - 8711], *chosen);
      return 0;
    }
    case 8717:
    case 8718:
      BrowseFolder(m_records[id - 8717].m_folder);
      return 0;
    case kDialogOk: {
      if (!IsOkEnabled()) return 0;
      for (CExeExportOptions& r : m_records) RemoveTrailingSeparator(r.m_folder);
      if (CSynth* engine = EngineOfModule(m_module))
        ExportOptionsOf(*engine).SetExe(&m_module, {m_records[0], m_records[1]});
      GetAppSettings().m_exe[0] = m_records[0];
      GetAppSettings().m_exe[1] = m_records[1];
      GetAppSettings().Save(CAppSettings::kExeRecords);
      return kDialogOk;
    }
    default: return 0;
  }
}

int CExportExecutableDlg::RunHeadless(const DialogAnswers& answers) {
  // Opening shows both records' icons.
  for (CExeExportOptions& r : m_records) SetExeIcon(r, r.m_iconPath);
  const std::vector<int> boxesAnswered = AnsweredBoxes(answers, kExeExportBoxes);
  for (const DialogAnswer& answer : answers) {
    for (int b = 0; b < 2; ++b)
      if (TicksBox(kExeExportBoxes[b], answer.id, boxesAnswered)) m_records[b].m_export = true;
    if (!TakeAnswer(kExeControls, "program dialog", answer, m_notConfirmed,
                    [this](int id, const CString& value) { return SetControl(id, value); }))
      return kDialogCancel;
    if (answer.press)
      if (const int closed = Press(answer.id)) return closed;
  }
  const int closed = Press(kDialogOk);
  if (!closed) m_notConfirmed = {WhyDisabled(m_records, "OK", 8707, 8719, 8715), false};
  return closed ? closed : kDialogCancel;
}

// =============================================================================================
// The plug-in dialog

CExportVst::CExportVst(CInstCustom& module) : m_module(module) {
  CAppSettings& settings = GetAppSettings();
  settings.Refresh(CAppSettings::kVst2Records | CAppSettings::kVst3Records | CAppSettings::kPluginPage);
  for (int b = 0; b < 2; ++b) {
    m_records.m_vst2[b] = settings.m_vst2[b];
    m_records.m_vst3[b] = settings.m_vst3[b];
  }
  m_page = settings.m_exportedVst3Last ? 1 : 0;
  CSynth* engine = EngineOfModule(module);
  const CPluginExportOptions* remembered = engine ? ExportOptionsOf(*engine).FindPlugin(&module) : nullptr;
  if (remembered) {
    m_records = *remembered;
  } else {
    if (!module.GetLabel().IsEmpty())
      for (int b = 0; b < 2; ++b) m_records.m_vst2[b].m_name = m_records.m_vst3[b].m_name = module.GetLabel();
    if (module.HasMidiInStereoOut())
      for (int b = 0; b < 2; ++b) {
        m_records.m_vst2[b].m_exportType = 1;
        m_records.m_vst3[b].m_exportType = 19;
      }
    if (CInstVstPluginInfo* info = PluginInfoOf(module)) ApplyPluginInfo(*info, m_records);
  }
  if (m_records.m_vst2[0].m_pluginId.IsEmpty()) m_records.m_vst2[0].m_pluginId = m_records.m_vst2[1].m_pluginId = NewVst2PluginId();
  // The class id: the one the engine remembers for the module, or the plug-in info component's;
  // else the one of the plug-in's name.
  CInstVstPluginInfo* info = remembered ? nullptr : PluginInfoOf(module);
  const bool given = remembered || (info && !(info->GetGuid() == GUID{}));
  if (given && !(m_records.m_vst3[0].m_classId == GUID{})) {
    m_classIdText = GuidText(m_records.m_vst3[0].m_classId);
    m_classIdChosen = !remembered;
  } else {
    FollowName();
  }
  m_records.m_vst3[1].m_classId = m_records.m_vst3[0].m_classId;
}

void CExportVst::FollowName() {
  const CString& name = m_records.m_vst3[0].m_name;
  GUID id = FindVst3ClassId(name);
  m_classIdMade = id == GUID{};
  if (m_classIdMade) id = MadeClassId(name);
  m_records.m_vst3[0].m_classId = m_records.m_vst3[1].m_classId = id;
  m_classIdText = GuidText(id);
}

bool CExportVst::SetVst2Control(int id, const CString& value) {
  CVst2ExportOptions* r = m_records.m_vst2;
  bool on = false;
  int index = 0;
  switch (id) {
    case 8907: return ParseCheck(value, r[0].m_export);
    case 8908: return ParseCheck(value, r[1].m_export);
    case 8909: r[0].m_name = r[1].m_name = value; return true;
    case 8910:
      if (!ParseIndex(value, 0, 1, index)) return false;
      r[0].m_exportType = r[1].m_exportType = index;
      return true;
    case 8912: r[0].m_vendor = r[1].m_vendor = value; return true;
    case 8913: r[0].m_version = r[1].m_version = std::atoi(value.GetString()); return true;
    case 8914: r[0].m_folder = value; return true;
    case 8915: r[1].m_folder = value; return true;
    case 8918: r[0].m_pluginId = r[1].m_pluginId = value; return true;
    case 8916:
    case 8917: return PressPicker(id, value, [this](int button) { return Press(button); });
    case 8920:
      if (!ParseCheck(value, on)) return false;
      r[0].m_waveTableFiles = r[1].m_waveTableFiles = on;
      return true;
    case 8921:
      if (!ParseCheck(value, on)) return false;
      r[0].m_embedAllDlls = r[1].m_embedAllDlls = on;
      return true;
    case 8922: return ParseCheck(value, r[0].m_launchHost);
    case 8923: return ParseCheck(value, r[1].m_launchHost);
    case 8902:
      if (!ParseCheck(value, on)) return false;
      SetRubyCheck(r[0].m_embedRubyLibs, on);
      r[1].m_embedRubyLibs = r[0].m_embedRubyLibs;
      return true;
    case 8901:
      if (!ParseIndex(value, 0, 1, index)) return false;
      SetRubyList(r[0].m_embedRubyLibs, index);
      r[1].m_embedRubyLibs = r[0].m_embedRubyLibs;
      return true;
    default: return false;
  }
}

bool CExportVst::SetVst3Control(int id, const CString& value) {
  CVst3ExportOptions* r = m_records.m_vst3;
  bool on = false;
  int index = 0;
  switch (id) {
    case 9007: return ParseCheck(value, r[0].m_export);
    case 9008: return ParseCheck(value, r[1].m_export);
    case 9009:
      if (value == r[0].m_name) return true;
      r[0].m_name = r[1].m_name = value;
      // The class id follows the name until one is chosen for it.
      if (!m_classIdChosen) FollowName();
      return true;
    case 9010:
      if (!ParseIndex(value, 0, 25, index)) return false;
      r[0].m_exportType = r[1].m_exportType = index;
      return true;
    case 9012: r[0].m_vendor = r[1].m_vendor = value; return true;
    case 9013: r[0].m_version = r[1].m_version = std::atoi(value.GetString()); return true;
    case 9014: r[0].m_folder = value; return true;
    case 9015: r[1].m_folder = value; return true;
    case 9018: r[0].m_email = r[1].m_email = value; return true;
    case 9019: r[0].m_url = r[1].m_url = value; return true;
    case 9020:
      if (value == m_classIdText) return true;
      m_classIdText = value;
      m_classIdChosen = true;
      m_classIdMade = false;
      return true;
    case 9016:
    case 9017: return PressPicker(id, value, [this](int button) { return Press(button); });
    case 9022:
      if (!ParseCheck(value, on)) return false;
      r[0].m_waveTableFiles = r[1].m_waveTableFiles = on;
      return true;
    case 9023:
      if (!ParseCheck(value, on)) return false;
      r[0].m_embedAllDlls = r[1].m_embedAllDlls = on;
      return true;
    case 9026:
      if (!ParseCheck(value, on)) return false;
      r[0].m_hostEditorResizing = r[1].m_hostEditorResizing = on;
      return true;
    case 9024: return ParseCheck(value, r[0].m_launchHost);
    case 9025: return ParseCheck(value, r[1].m_launchHost);
    case 9002:
      if (!ParseCheck(value, on)) return false;
      SetRubyCheck(r[0].m_embedRubyLibs, on);
      r[1].m_embedRubyLibs = r[0].m_embedRubyLibs;
      return true;
    case 9001:
      if (!ParseIndex(value, 0, 1, index)) return false;
      SetRubyList(r[0].m_embedRubyLibs, index);
      r[1].m_embedRubyLibs = r[0].m_embedRubyLibs;
      return true;
    default: return false;
  }
}

bool CExportVst::SetControl(int id, const CString& value) {
  if (id == 8801) return ParseIndex(value, 0, 1, m_page);
  if (id >= 9000 && id < 9100) return SetVst3Control(id, value);
  if (id >= 8900 && id < 9000) return SetVst2Control(id, value);
  return false;
}

bool CExportVst::IsExportEnabled() const {
  auto ready = [](const auto& records) {
    if (!records[0].m_export && !records[1].m_export) return false;
    for (int b = 0; b < 2; ++b)
      if (records[b].m_export && (records[b].m_folder.IsEmpty() || records[b].m_name.IsEmpty())) return false;
    return true;
  };
  return m_page == 1 ? ready(m_records.m_vst3) : ready(m_records.m_vst2);
}

int CExportVst::Confirm(int kind) {
  if (!IsExportEnabled()) return 0;
  if (kind == 3) {
    // A class id that is no GUID is refused: a product must not share the all-zero id.
    GUID id{};
    if (!ParseGuid("{" + m_classIdText + "}", id) || id == GUID{}) {
      AfxMessageBox(FormatString("The class id \"%s\" is not a GUID.", m_classIdText.GetString()), MB_OK | MB_ICONWARNING);
      return 0;
    }
    m_records.m_vst3[0].m_classId = m_records.m_vst3[1].m_classId = id;
  }
  for (int b = 0; b < 2; ++b) {
    RemoveTrailingSeparator(m_records.m_vst2[b].m_folder);
    RemoveTrailingSeparator(m_records.m_vst3[b].m_folder);
  }
  m_kind = kind;
  if (CSynth* engine = EngineOfModule(m_module)) ExportOptionsOf(*engine).SetPlugin(&m_module, m_records);
  // The name keeps its class id from now on; one it did not have makes a new plug-in for hosts.
  const CVst3ExportOptions& record = m_records.m_vst3[0];
  m_newClassId = kind == 3 && m_classIdMade && !(FindVst3ClassId(record.m_name) == record.m_classId);
  if (kind == 3) RecordVst3ClassId(record.m_name, record.m_classId);
  // Only the confirmed page's records are saved: the other page's stay as saved (its class id
  // made for this opening among them).
  CAppSettings& settings = GetAppSettings();
  for (int b = 0; b < 2; ++b) {
    if (kind == 1) settings.m_vst2[b] = m_records.m_vst2[b];
    if (kind == 3) settings.m_vst3[b] = m_records.m_vst3[b];
  }
  settings.m_exportedVst3Last = m_page == 1;
  settings.Save((kind == 3 ? CAppSettings::kVst3Records : CAppSettings::kVst2Records) | CAppSettings::kPluginPage);
  return kDialogOk;
}

int CExportVst::Press(int id) {
  switch (id) {
    case kDialogCancel: m_kind = 0; return kDialogCancel;
    case 8919:
      m_records.m_vst2[0].m_pluginId = m_records.m_vst2[1].m_pluginId = NewVst2PluginId();
      return 0;
    case 8921:
      m_classIdText = GuidText(NewRandomGuid());
      m_classIdChosen = m_classIdMade = true;
      return 0;
    case 8916:
    case 8917: BrowseFolder(m_records.m_vst2[id - 8916].m_folder); return 0;
    case 9016:
    case 9017: BrowseFolder(m_records.m_vst3[id - 9016].m_folder); return 0;
    case 8924: return m_page == 0 ? Confirm(1) : 0;
    case 9027: return m_page == 1 ? Confirm(3) : 0;
    default: return 0;
  }
}

void CExportVst::PrepareAnswer(int id, const std::vector<int>& boxesAnswered) {
  if (id != 8921 && id >= 8900 && id < 9100) m_page = id >= 9000 ? 1 : 0;
  for (const ExportBox& e : kPluginExportBoxes) {
    if (!TicksBox(e, id, boxesAnswered)) continue;
    const int bitness = e.box % 100 == 8 ? 1 : 0;
    (e.box >= 9000 ? m_records.m_vst3[bitness].m_export : m_records.m_vst2[bitness].m_export) = true;
  }
}

int CExportVst::RunHeadless(const DialogAnswers& answers) {
  // 8921 is the VST 2 page's embed-all box and the VST 3 page's "New class id" button: on the VST 3
  // page a value for it is a value for a button.
  static constexpr AnswerControl kNewClassId = {8921, "the VST 3 page's New class id", nullptr, true};
  const std::vector<int> boxesAnswered = AnsweredBoxes(answers, kPluginExportBoxes);
  for (const DialogAnswer& answer : answers) {
    PrepareAnswer(answer.id, boxesAnswered);
    if (answer.id == kNewClassId.id && !answer.press && m_page == 1) {
      m_notConfirmed = RefusedAnswer(&kNewClassId, "plug-in dialog", answer);
      return kDialogCancel;
    }
    if (!TakeAnswer(kPluginControls, "plug-in dialog", answer, m_notConfirmed,
                    [this](int id, const CString& value) { return SetControl(id, value); }))
      return kDialogCancel;
    if (answer.press)
      if (const int closed = Press(answer.id)) return closed;
  }
  const int closed = Press(m_page == 1 ? 9027 : 8924);
  if (!closed && !IsExportEnabled())
    m_notConfirmed = {m_page == 1 ? WhyDisabled(m_records.m_vst3, "the VST 3 page's Export", 9007, 9009, 9014)
                                  : WhyDisabled(m_records.m_vst2, "the VST 2 page's Export", 8907, 8909, 8914),
                      false};
  return closed ? closed : kDialogCancel;
}

// =============================================================================================
// The overwrite question

bool ConfirmOverwrite(const CString& path, const DialogAnswers& answers) {
  CAppSettings& settings = GetAppSettings();
  if (!settings.m_warnOverwrites) return true;
  bool dontAsk = false;
  (void)path;  // the question names the file; its default button (OK) allows the overwrite
  for (const DialogAnswer& answer : answers)
    if (answer.id == 7202 && !answer.press) ParseCheck(answer.value, dontAsk);
  if (dontAsk) {
    settings.m_warnOverwrites = false;
    settings.SaveValue("Warn Overwrites");
  }
  return true;
}

}  // namespace wb
