// The toolbox as the editor fills it, for `wirebench edit` and `wirebench toolbox`: the device
// switches from the settings, the user's folders, the usage the settings store keeps.
#pragma once

#include <cstdio>
#include <vector>

#include "components/devices/sdk/SdkModuleRegistry.h"
#include "editor/items/ModuleFileLocation.h"
#include "startup/AppSettings.h"
#include "startup/Vst3App.h"
#include "toolbox/Toolbox.h"
#include "toolbox/ToolboxItem.h"
#include "toolbox/ToolboxLibrary.h"

inline CGOToolboxItem::DeviceSwitches ToolboxSwitchesFromSettings() {
  const CAppSettings& s = GetAppSettings();
  CGOToolboxItem::DeviceSwitches d;
  d.experimental = s.m_showExperimental;
  d.dmx = s.m_showDmx;
  d.kestrix = s.m_showKestrix;
  d.iRacing = s.m_showIRacing;
  d.labJack = s.m_showLabJack;
  d.measurementComputing = s.m_showMeasurementComputing;
  d.netvox = s.m_showNetvox;
  d.owl = s.m_showOwl;
  d.phidgets = s.m_showPhidgets;
  d.wii = s.m_showWii;
  d.xbox = s.m_showXBox;
  d.ximea = s.m_showXimea;
  return d;
}

// Files that cannot be read are named on standard error.
inline void FillToolboxFromUserFolders(CToolbox& toolbox) {
  if (wb::ModulesUserDataFolder().IsEmpty()) wb::SetModulesUserDataFolder([] { return GetUserDataFolder(); });
  if (CSdkModuleRegistry::GetModuleFolder(CModuleFileLocation::kUser).IsEmpty())
    CSdkModuleRegistry::SetModuleFolders([](int kind) { return GetModulesFolder(kind); });
  toolbox.SetDeviceSwitches(ToolboxSwitchesFromSettings());
  toolbox.SetAutoCancelFilters(GetAppSettings().m_toolboxAutoCancelFilters);
  std::vector<CString> skipped;
  FillToolbox(toolbox, &skipped);
  for (const CString& why : skipped) std::fprintf(stderr, "wirebench: skipped %s\n", why.GetString());
  LoadToolboxUsage(toolbox);
}
