// CAppSettings: the one settings object of the process: the export options of every product
// kind for 32-bit and 64-bit builds, the editor's layout and behaviour, the toolbox switches,
// code-editor and Ruby options. Made with its built-in defaults on first use (GetAppSettings)
// and, in the editing environment only (run mode 0), filled from and saved to the user's key
// "Software\Halvercraft\Wirebench" (a settings file under $XDG_CONFIG_HOME, platform/Registry.h).
// Exported products and the plug-in never touch it: they run on the defaults plus their
// plug-in header.
//
// The values, their kinds, defaults and the members they fill are the table
// startup/data/app_settings.tsv; the build generates SetDefaults, ReadValues and WriteValues
// from it. Values shared by the 32-bit and 64-bit records are stored once and copied into the
// 64-bit record after loading.
#pragma once

#include <string_view>

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "util/ExportOptions.h"
#include "util/RegistryAccess.h"

class CRegistry;

// The key of the settings below the current user.
inline constexpr const char* kSettingsKey = wb::kAppSettingsKey;

// The main window's placement, byte for byte the 44-byte record the settings store.
struct CWindowPlacement {
  UINT m_length = 0;  // 44 when the placement is known
  UINT m_flags = 0;
  UINT m_showCmd = 0;
  LONG m_minX = 0, m_minY = 0;
  LONG m_maxX = 0, m_maxY = 0;
  LONG m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
};
static_assert(sizeof(CWindowPlacement) == 44);

class CAppSettings {
 public:
  // The groups of values that Load, Save and Refresh take: the records of each product kind (both
  // bitnesses), the plug-in dialog's page ("Exported VST3 last") and everything else.
  enum Group : unsigned {
    kExeRecords = 1,
    kVst2Records = 2,
    kVst3Records = 4,
    kPluginPage = 8,
    kOtherValues = 16,
    kAllValues = 31,
  };

  // The defaults, then Load.
  CAppSettings();

  // Run mode 0 only: reads the values of the groups from the key (when it exists); a missing, too
  // long or mistyped value keeps what the member holds (its default at first). Other run modes
  // read nothing.
  void Load(unsigned groups = kAllValues);
  // Run mode 0 only: writes the values of the groups (the placement only when known, "Kestrix"
  // only when not empty), and no others: what another process saved of the rest stays. Failures
  // of single values are ignored.
  void Save(unsigned groups = kAllValues) const;
  // Run mode 0 only: writes the one value of that name (as Save would write it).
  void SaveValue(std::string_view name) const;
  // Loads the groups again when the settings file changed since this object last read or wrote
  // it (another process saved, as a command-line export does beside an open editor).
  void Refresh(unsigned groups);

  // Index 0 is the 32-bit record, 1 the 64-bit record.
  CExeExportOptions m_exe[2];
  CVst2ExportOptions m_vst2[2];
  CVst3ExportOptions m_vst3[2];

  bool m_showExperimental = false;
  bool m_showDmx = false;
  bool m_showKestrix = false;
  bool m_showIRacing = false;
  bool m_showLabJack = false;
  bool m_showMeasurementComputing = false;
  bool m_showNetvox = false;
  bool m_showOwl = false;
  bool m_showPhidgets = false;
  bool m_showWii = false;
  bool m_showXBox = false;
  bool m_showXimea = false;

  CWindowPlacement m_windowPlacement;
  bool m_placementKnown = false;

  bool m_exportedVst3Last = false;
  int m_hideDllWarning = 0;
  bool m_warnOverwrites = false;
  CString m_filterTypes;
  bool m_showFilterPane = false;
  float m_toolboxScale = 0;
  float m_toolboxScrollBraking = 0;
  float m_toolboxScrollSensitivity = 0;
  bool m_toolboxDynamicScrolling = false;
  bool m_toolboxAutoCancelFilters = false;
  int m_recentToolboxItemsSize = 0;
  bool m_showStatusbar = false;
  bool m_showToolbox = false;
  int m_toolboxSize = 0;
  bool m_showNavigator = false;
  int m_navigatorSize = 0;
  bool m_showSequencer = false;
  int m_sequencerSize = 0;
  bool m_showTagBar = false;
  int m_startupOption = 0;
  int m_mruListSize = 0;
  bool m_checkForUpdates = false;
  int m_lastUpdateChecked = 0;
  bool m_logActions = false;
  int m_outputDevice = 0;
  bool m_middleClickResetView = false;
  bool m_mouseWheelScroll = false;
  bool m_sequencerMiddleClickResetView = false;
  bool m_sequencerMouseWheelScroll = false;
  bool m_enableAutoRecovery = false;
  int m_recoverySaveFrequency = 0;
  int m_recoveryCount = 0;
  bool m_enableAutoLink = false;
  int m_autoLinkProximity = 0;
  bool m_autoComplete = false;
  int m_completeDelay = 0;
  float m_defaultZoom = 0;
  float m_linkCurvature = 0;
  bool m_showMeasurementsInPixels = false;
  bool m_compileAsYouType = false;
  bool m_animateModules = false;
  int m_moduleAnimationSpeed = 0;
  bool m_autoCloseProperties = false;
  bool m_linksOnTop = false;
  bool m_fileCompression = false;
  bool m_displayExactFloats = false;
  bool m_savePositionsAsBytes = false;
  int m_lastMaxCodeSize = 0;
  int m_rubyTimeout = 0;
  bool m_rubyInterpreterOn = false;
  bool m_allowStartAudio = false;
  bool m_forceOnAllRuby = false;
  bool m_forceOffAllRuby = false;
  bool m_allowSaveIoWhenRubyOff = false;
  int m_multiLineEditorTabIndent = 0;
  CString m_kestrix;
  CString m_lastSchematicFolder;
  CString m_styleName;

  // Not stored: set once an array of more than 6,000,000 elements has been warned about.
  bool m_largeArrayWarned = false;

 private:
  // Generated from startup/data/app_settings.tsv.
  void SetDefaults();
  void ReadValues(CRegistry& reg, unsigned groups);
  void WriteValues(CRegistry& reg, unsigned groups) const;
  void WriteNamedValue(CRegistry& reg, std::string_view name) const;
  // The settings file's version (CRegistryStore::Version) when this object last read or wrote each
  // group, by the group's bit.
  mutable unsigned long m_storeVersions[5] = {};
  void NoteStoreVersion(unsigned groups) const;
  friend CAppSettings& GetAppSettings();
  // Binds the values that parts below the settings read or write (the component model, the Ruby
  // host, the engine's code buffers, the Kestrix board's last name) to their members here
  // (util/BoundSetting.h): the process-wide object only, once.
  void BindLowerParts();
};

// The process-wide settings, made on the first call (concurrent first calls make it once).
CAppSettings& GetAppSettings();

// The class ids of the VST 3 plug-ins exported so far, by plug-in name: the key "VST3 Class Ids"
// below the settings key holds one text value per class id, named by the id's braced registry
// form, holding the name of the plug-in that has it (names compared exactly, case included). A
// plug-in exported again under its name keeps its class id, whatever was exported in between: two
// plug-ins with one class id are one plug-in to every host.
namespace wb {
// The class id recorded for the name; for a name not recorded, the one of "Last VST3 GUID" when
// "Last VST3 Plugin Name" is that name (what was saved before the names were recorded); else the
// all-zero GUID. Always all-zero outside the editing environment.
GUID FindVst3ClassId(const CString& name);
// Records the class id as the name's (the name's former id and the id's former name, if any, are
// let go), keeping the record that "Last VST3 GUID" and "Last VST3 Plugin Name" still stand for.
void RecordVst3ClassId(const CString& name, const GUID& classId);
}  // namespace wb

// The file an export writes: the record's folder + its name without the characters a file
// name may not hold ("noname" when nothing is left) + the suffix cleaned the same way + ".exe",
// ".dll" or ".wbplugin".
CString GetExeTargetPath(const CExeExportOptions& options, const CString& suffix);
CString GetVst2TargetPath(const CVst2ExportOptions& options, const CString& suffix);
CString GetVst3TargetPath(const CVst3ExportOptions& options, const CString& suffix);
// The Linux products: a program is the cleaned name + suffix without an extension; a VST 3
// plug-in is the library inside its bundle, folder/NAME.vst3/Contents/x86_64-linux/NAME.so with
// NAME the cleaned name + suffix ("noname" for an empty name).
CString GetProgramTargetPath(const CExeExportOptions& options, const CString& suffix);
CString GetVst3BundleTargetPath(const CVst3ExportOptions& options, const CString& suffix, bool x64);

namespace wb {
// The characters a file name may not hold, as a text that names them for a message.
inline constexpr const char* kNotInFileNames = "\\ / : * ? \" < > |";
// An export name without the characters a file name may not hold: backslash, slash, colon,
// asterisk, question mark, quotation mark, less-than, greater-than and vertical bar.
CString CleanExportName(CString name);
}  // namespace wb
