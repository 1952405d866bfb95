#include "startup/AppSettings.h"
#include "startup/ProductFile.h"

#include <cstring>

#include "components/devices/boards/InstKestrix.h"
#include "components/stream/InstStreamCode.h"
#include "engine/CodeBuffer.h"
#include "engine/DeviceStreams.h"
#include "model/ModelSettings.h"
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
  if (member.m_length == sizeof member) reg.WriteBinary(name, REG_BINARY, &member, sizeof member);
}

CString TargetPath(const CString& folder, const CString& name, const CString& suffix, const char* extension) {
  CString file = wb::CleanExportName(name);
  if (file.IsEmpty()) file = "noname";
  return AddTrailingSeparator(folder) + file + wb::CleanExportName(suffix) + extension;
}

}  // namespace

namespace wb {
CString CleanExportName(CString name) {
  for (const char* c = kNotInFileNames; *c; ++c)
    if (*c != ' ') name.Remove(*c);
  return name;
}
}  // namespace wb

namespace wb::settings_defaults {

// The defaults that depend on the machine. `record` is 0 for the 32-bit record, 1 for the
// 64-bit one.
CString DefaultExeFolder(int) { return IsExportedProduct() ? CString() : GetDocumentsFolder(); }
CString DefaultIconPath(int) { return GetDefaultIconPath(); }
// The user's plug-in folders on Linux, for either bitness.
CString Vst2PluginsFolder(int) {
  const CString home = GetShellFolderPath(CSIDL_PROGRAM_FILES);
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

void CAppSettings::Load() {
  if (IsExportedProduct()) return;
  CRegistry reg;
  if (reg.SetRoot(HKEY_CURRENT_USER) && reg.SetKey(kSettingsKey, false, true)) {
    ReadValues(reg);
    m_placementKnown = m_windowPlacement.m_length == sizeof m_windowPlacement;
  }
}

void CAppSettings::Save() const {
  if (IsExportedProduct()) return;
  CRegistry reg;
  if (!reg.SetRoot(HKEY_CURRENT_USER) || !reg.SetKey(kSettingsKey, true, false)) return;
  WriteValues(reg);
}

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
  if (name.IsEmpty()) name = "noname";
  return wb::Vst3BundleLibraryPath(options.m_folder, name + suffix, x64);
}
