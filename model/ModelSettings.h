// The application settings that the component model reads: "Save Positions as Bytes for
// conversion to V1" (positions written as bytes), "Display exact floats" ("%.8g" instead of
// "%g" in value texts), "Link Curvature" (tension of curved links), "Default Zoom" (the view
// zoom of a newly made module), "Links on top" (the schematic draws links over components),
// "Animate modules" and "Module animation speed" (a module's panel switch grows or shrinks its
// outline in steps of that many cells) and "Auto close properties" (the property panel closes
// with the selection unless it is pinned; the panel-state mark shows a pin or a cross).
// Process-wide, read from any thread.
//
// The settings object (startup/AppSettings.h) lies above the component model: when it is made
// it binds each value to its own member, so that the model reads and the setters write the one
// value the settings hold. Until then, and in programs without it, the values are kept here
// with the settings' defaults.
#pragma once

namespace wb {

struct ModelSettingMembers {
  bool* savePositionsAsBytes = nullptr;
  bool* displayExactFloats = nullptr;
  float* linkCurvature = nullptr;
  float* defaultZoom = nullptr;
  bool* linksOnTop = nullptr;
  bool* animateModules = nullptr;
  int* moduleAnimationSpeed = nullptr;
  bool* autoCloseProperties = nullptr;
};
// Binds the values to those members (which live until the process ends); null members keep
// their values here.
void BindModelSettings(const ModelSettingMembers& members);

bool SavePositionsAsBytes();
void SetSavePositionsAsBytes(bool on);
bool DisplayExactFloats();
void SetDisplayExactFloats(bool on);
float LinkCurvature();
void SetLinkCurvature(float tension);
float DefaultZoom();
void SetDefaultZoom(float zoom);
bool LinksOnTop();
void SetLinksOnTop(bool on);
bool AnimateModules();
void SetAnimateModules(bool on);
int ModuleAnimationSpeed();
void SetModuleAnimationSpeed(int cells);
bool AutoCloseProperties();
void SetAutoCloseProperties(bool on);
// The printf format of floats in value texts.
inline const char* FloatValueFormat() { return DisplayExactFloats() ? "%.8g" : "%g"; }
}  // namespace wb
