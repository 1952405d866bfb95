// The option records of the three export kinds: a program, a VST 2 plug-in and a VST 3 plug-in.
// The settings hold each twice (32-bit and 64-bit products, index 1 for x64); the engine
// remembers them per module, the plug-in records in pairs of both bitnesses.
#pragma once

#include "platform/CString.h"
#include "platform/WinTypes.h"

struct CExeExportOptions {
  CString m_name;
  CString m_iconPath;
  CString m_folder;
  bool m_export = false;
  bool m_launch = false;
  bool m_fullScreen = false;
  bool m_showDevicesMenu = false;
  bool m_showRightClickMenu = false;
  bool m_startDefaultAudio = false;
  bool m_escapeQuits = false;
  bool m_showLoadingScreen = false;
  bool m_applyUpx = false;
  bool m_embedAllDlls = false;
  int m_embedRubyLibs = 0;  // below 16 none, 16 all, 17 only the loaded ones
  bool m_waveTableFiles = false;
};

struct CVst2ExportOptions {
  int m_exportType = 0;  // 0 effect, 1 instrument
  CString m_name;
  CString m_vendor;
  CString m_folder;
  CString m_pluginId;
  int m_version = 0;
  bool m_export = false;
  bool m_embedAllDlls = false;
  int m_embedRubyLibs = 0;
  bool m_waveTableFiles = false;
  bool m_launchHost = false;
};

struct CVst3ExportOptions {
  int m_exportType = 0;  // the VST 3 sub-category index 0..25
  CString m_name;
  CString m_vendor;
  CString m_email;
  CString m_url;
  CString m_folder;
  GUID m_classId{};
  int m_version = 0;
  bool m_export = false;
  bool m_embedAllDlls = false;
  int m_embedRubyLibs = 0;
  bool m_hostEditorResizing = false;
  bool m_waveTableFiles = false;
  bool m_launchHost = false;
};

// The plug-in records an engine remembers for one module: both kinds, both bitnesses.
struct CPluginExportOptions {
  CVst2ExportOptions m_vst2[2];
  CVst3ExportOptions m_vst3[2];
};
