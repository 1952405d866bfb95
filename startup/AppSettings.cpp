/*
 * Keeps the settings object in step with the user's stored key, remembers VST 3 class ids by
 * plug-in name and builds the paths of exported products. Construction sets the defaults before
 * loading, because a read falls back on what the member already holds. Load, Save and Refresh
 * share one store version per group of values, so that a change by another process is noticed and
 * only stale groups are read again. GetAppSettings makes the shared object and binds its members
 * to the lower parts before a caller can get it. In an exported product the loading, saving and
 * class id functions return before they touch the store.
 */
#include "startup/AppSettings.h"
#include "startup/ProductFile.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "components/devices/boards/InstKestrix.h"
#include "components/stream/InstStreamCode.h"
#include "engine/CodeBuffer.h"
#include "engine/DeviceStreams.h"
#include "model/ModelSettings.h"
#include "platform/RegistryStore.h"
#include "platform/RunMode.h"
#include "ruby/RubySettings.h"
#include "util/Folders.h"
#include "util/RegistryAccess.h"
#include "util/StringUtils.h"

namespace {

// Each read passes the member's value as the default, so a missing value keeps it.
void ReadBool(CRegistry& reg, const char* name, bool& member) { member = reg.ReadBool(name, member ? 1 : 0) == 1; }
void ReadInt(CRegistry& reg, const char* name, int& member) { member = reg.ReadInt(name, member); }
void ReadFloat(CRegistry& reg, const char* name, float& member) {
  member = static_cast<float>(reg.ReadFloat(name, member));
}
void ReadText(CRegistry& reg, const char* name, CString& member) { member = reg.ReadString(name, member); }
void ReadGuid(CRegistry& reg, const char* name, GUID& member) {
  const CString text = reg.ReadString(name, GuidToString(member));
  ParseGuid(text, member);  // a text that is no GUID leaves the all-zero GUID
}
void ReadPlacement(CRegistry& reg, const char* name, CWindowPlacement& member) {
  // Read into a local first, so that a failed read cannot leave the member half overwritten.
  CWindowPlacement placement;
  if (!reg.ReadBinary(name, &placement, sizeof placement)) return;
  member = placement;
}

void WriteBool(CRegistry& reg, const char* name, bool member) { reg.WriteInt(name, member ? 1 : 0); }
void WriteInt(CRegistry& reg, const char* name, int member) { reg.WriteInt(name, member); }
void WriteFloat(CRegistry& reg, const char* name, float member) { reg.WriteFloat(name, member); }
void WriteText(CRegistry& reg, const char* name, const CString& member) { reg.WriteString(name, member); }
void WriteGuid(CRegistry& reg, const char* name, const GUID& member) { reg.WriteString(name, GuidToString(member)); }
void WritePlacement(CRegistry& reg, const char* name, const CWindowPlacement& member) {
  // The length field doubles as the mark of a known placement: one that was never filled holds 0
  // there and is not written.
  if (member.m_length == sizeof member) reg.WriteBinary(name, REG_BINARY, &member, sizeof member);
}

const wb::CRegistryStore& SettingsStore() {
  static const wb::CRegistryStore store(wb::RegistryHiveName(HKEY_CURRENT_USER));
  return store;
}

// Below the settings key: one value per class id (its braced text) holding its plug-in's name.
const std::string kClassIdsKey = std::string(kSettingsKey) + "\\VST3 Class Ids";

CString TargetPath(const CString& folder, const CString& name, const CString& suffix, const char* extension) {
  CString file = wb::CleanExportName(name);
  if (file.IsEmpty()) file = "noname";
  return AddTrailingSeparator(folder) + file + wb::CleanExportName(suffix) + extension;
}

}  // namespace

namespace wb {
CString CleanExportName(CString name) {
  // The list is written for display, with spaces between the characters. The spaces are skipped
  // here so that those in a name survive: "A/B C" becomes "AB C".
  for (const char* c = kNotInFileNames; *c; ++c)
    if (*c != ' ') name.Remove(*c);
  return name;
}
}  // namespace wb

namespace wb {

GUID FindVst3ClassId(const CString& name) {
  GUID found{};
  if (IsExportedProduct()) return found;
  if (const auto values = SettingsStore().Values(kClassIdsKey)) {
    for (const auto& [idText, value] : *values) {
      // REG_SZ: the name and its terminating zero.
      if (value.type != REG_SZ || value.data.empty() || value.data.back() != 0) continue;
      const std::string named(value.data.begin(), value.data.end() - 1);
      GUID id{};
      // The scan goes on after a match, so of several ids with this name the last one visited is
      // answered. An id text that does not parse, or is all zero, does not count.
      if (named == name.str() && ParseGuid(CString(idText.c_str()), id) && !(id == GUID{})) found = id;
    }
  }
  // The recorded ids take precedence; the "Last VST3" pair is consulted only when none of them
  // fits.
  if (!(found == GUID{})) return found;
  CRegistry reg;
  if (reg.SetRoot(HKEY_CURRENT_USER) && reg.SetKey(kSettingsKey, false, true) &&
      reg.ReadString("Last VST3 Plugin Name", CString()) == name)
    ParseGuid(reg.ReadString("Last VST3 GUID", CString()), found);
  return found;
}

void RecordVst3ClassId(const CString& name, const GUID& classId) {
  if (IsExportedProduct() || classId == GUID{}) return;
  CRegistry reg;
  if (!reg.SetRoot(HKEY_CURRENT_USER) || !reg.SetKey(kClassIdsKey.c_str(), true, false)) return;
  CRegistryStore store = SettingsStore();
  // What was saved before the names were recorded is recorded first, so that it stays found when
  // "Last VST3 GUID" moves on.
  if (CRegistry last; last.SetRoot(HKEY_CURRENT_USER) && last.SetKey(kSettingsKey, false, true)) {
    const CString lastName = last.ReadString("Last VST3 Plugin Name", CString());
    GUID lastId{};
    // The earlier plug-in is recorded only if it has another name, a usable id that differs from
    // the new one, and no record yet. An id already in the key keeps the name stored there, and an
    // id equal to `classId` is about to go to `name` anyway.
    if (!lastName.IsEmpty() && lastName != name && ParseGuid(last.ReadString("Last VST3 GUID", CString()), lastId) &&
        !(lastId == GUID{}) && !(lastId == classId) && !store.GetValue(kClassIdsKey, GuidToString(lastId).str()))
      reg.WriteString(GuidToString(lastId), lastName);
  }
  // Drops the name's other ids so that one remains. The stored size includes the terminating zero:
  // "Abc" matches only a value of 4 bytes, so "Abcd" is not taken for it. The id being recorded is
  // left alone, as the write below replaces its value and with it any former name.
  if (const auto values = store.Values(kClassIdsKey))
    for (const auto& [idText, value] : *values)
      if (value.type == REG_SZ && value.data.size() == name.str().size() + 1 &&
          std::equal(name.str().begin(), name.str().end(), value.data.begin()) && idText != GuidToString(classId).str())
        store.DeleteValue(kClassIdsKey, idText);
  reg.WriteString(GuidToString(classId), name);
}

}  // namespace wb

namespace wb::settings_defaults {

// The defaults that depend on the machine. `record` is 0 for the 32-bit record, 1 for the
// 64-bit one.
CString DefaultExeFolder(int) { return IsExportedProduct() ? CString() : GetDocumentsFolder(); }
CString DefaultIconPath(int) { return GetDefaultIconPath(); }
// The plug-in record exported by default: the one of this build's bitness, since the hosts of
// this system are of it (the 64-bit record on a 64-bit system; its template is this build's own).
bool PluginRecordExported(int record) { return record == (sizeof(void*) == 8 ? 1 : 0); }
// The user's plug-in folders on Linux, for either bitness.
CString Vst2PluginsFolder(int) {
  const CString home = GetShellFolderPath(CSIDL_PROGRAM_FILES);
  // An unknown home folder gives an empty text instead of a path made from ".vst" alone.
  return home.IsEmpty() ? home : AddTrailingSeparator(home) + ".vst";
}
CString Vst3PluginsFolder(int) {
  const CString home = GetShellFolderPath(CSIDL_PROGRAM_FILES);
  return home.IsEmpty() ? home : AddTrailingSeparator(home) + ".vst3";
}

}  // namespace wb::settings_defaults

#include "startup/AppSettingsData.inc"

CAppSettings::CAppSettings() {
  SetDefaults();
  Load();
}

void CAppSettings::Load(unsigned groups) {
  if (IsExportedProduct()) return;
  CRegistry reg;
  if (reg.SetRoot(HKEY_CURRENT_USER) && reg.SetKey(kSettingsKey, false, true)) {
    ReadValues(reg, groups);
    if (groups & kOtherValues) m_placementKnown = m_windowPlacement.m_length == sizeof m_windowPlacement;
  }
  // Noted even when the key could not be opened, so that Refresh does not try again until the
  // store's version changes.
  NoteStoreVersion(groups);
}

void CAppSettings::Save(unsigned groups) const {
  if (IsExportedProduct()) return;
  CRegistry reg;
  if (!reg.SetRoot(HKEY_CURRENT_USER) || !reg.SetKey(kSettingsKey, true, false)) return;
  WriteValues(reg, groups);
  // Noted after writing, so that this object's own save is not taken for another process's change.
  // Groups left out keep their older number and are read again at the next Refresh that names
  // them.
  NoteStoreVersion(groups);
}

void CAppSettings::SaveValue(std::string_view name) const {
  if (IsExportedProduct()) return;
  CRegistry reg;
  // The store version is not noted here: only one value was written, and noting it would hide what
  // another process changed in the rest of its group.
  if (reg.SetRoot(HKEY_CURRENT_USER) && reg.SetKey(kSettingsKey, true, false)) WriteNamedValue(reg, name);
}

void CAppSettings::NoteStoreVersion(unsigned groups) const {
  const unsigned long version = SettingsStore().Version();
  // Bit n of `groups` belongs to element n: kExeRecords | kVst3Records is 5, which updates
  // elements 0 and 2. A new group needs another element in the array.
  for (unsigned bit = 0; bit < std::size(m_storeVersions); ++bit)
    if (groups & (1u << bit)) m_storeVersions[bit] = version;
}

// Loading a stale group overwrites its members with the stored values, so changes made in memory
// and not yet saved are lost for that group. With groups 12 and only element 3 out of date,
// `stale` is 8 and only the plug-in page is loaded.
void CAppSettings::Refresh(unsigned groups) {
  if (IsExportedProduct()) return;
  const unsigned long version = SettingsStore().Version();
  unsigned stale = 0;
  for (unsigned bit = 0; bit < std::size(m_storeVersions); ++bit)
    if ((groups & (1u << bit)) && m_storeVersions[bit] != version) stale |= 1u << bit;
  if (stale) Load(stale);
}

// Hands out the addresses of members, so the object must stay in place for as long as the lower
// parts use them. The braced list is matched by position; its order must follow the structure that
// BindModelSettings takes.
void CAppSettings::BindLowerParts() {
  wb::BindModelSettings({&m_savePositionsAsBytes, &m_displayExactFloats, &m_linkCurvature, &m_defaultZoom, &m_linksOnTop,
                         &m_animateModules, &m_moduleAnimationSpeed, &m_autoCloseProperties});
  wb::BindRubySettings(&m_rubyInterpreterOn, &m_rubyTimeout);
  wb::BindRubyComponentSettings(&m_forceOnAllRuby, &m_forceOffAllRuby, &m_allowSaveIoWhenRubyOff);
  wb::BindLastMaxCodeSizeSetting(&m_lastMaxCodeSize);
  wb::BindCompileAsYouTypeSetting(&m_compileAsYouType);
  wb::BindAllowStartAudioSetting(&m_allowStartAudio);
  wb::kestrix::BindLastBoardSetting(&m_kestrix);
}

CAppSettings& GetAppSettings() {
  // C++ makes concurrent first calls wait for one construction.
  static CAppSettings& settings = [] () -> CAppSettings& {
    // A static object, so the bound addresses stay valid after the lambda returns. Binding inside
    // the initialiser of `settings` means that no thread receives the object unbound.
    static CAppSettings made;
    made.BindLowerParts();
    return made;
  }();
  return settings;
}

CString GetExeTargetPath(const CExeExportOptions& options, const CString& suffix) {
  return TargetPath(options.m_folder, options.m_name, suffix, ".exe");
}

CString GetVst2TargetPath(const CVst2ExportOptions& options, const CString& suffix) {
  return TargetPath(options.m_folder, options.m_name, suffix, ".dll");
}

CString GetVst3TargetPath(const CVst3ExportOptions& options, const CString& suffix) {
  return TargetPath(options.m_folder, options.m_name, suffix, ".wbplugin");
}

CString GetProgramTargetPath(const CExeExportOptions& options, const CString& suffix) {
  return TargetPath(options.m_folder, options.m_name, suffix, "");
}

CString GetVst3BundleTargetPath(const CVst3ExportOptions& options, const CString& suffix, bool x64) {
  CString name = wb::CleanExportName(options.m_name);
  // Tested before the suffix is joined, so that an empty name still yields "noname" followed by
  // the suffix.
  if (name.IsEmpty()) name = "noname";
  return wb::Vst3BundleLibraryPath(options.m_folder, name + suffix, x64);
}
