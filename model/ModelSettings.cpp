// The component model's settings values.
#include "model/ModelSettings.h"

#include "util/BoundSetting.h"

namespace {

using wb::BoundSetting;

// The settings' defaults.
BoundSetting<bool> g_savePositionsAsBytes{false};
// FloatValueFormat() picks its format from this flag: a float holding 1/3 prints as 0.333333 while
// it is false and as 0.33333334 once it is true.
BoundSetting<bool> g_displayExactFloats{false};
BoundSetting<float> g_linkCurvature{0.5f};
BoundSetting<float> g_defaultZoom{8.0f};
BoundSetting<bool> g_linksOnTop{false};
BoundSetting<bool> g_animateModules{true};
// Counted in grid cells per step, so at 3 an outline that has to grow by 12 cells takes four
// steps.
BoundSetting<int> g_moduleAnimationSpeed{3};
BoundSetting<bool> g_autoCloseProperties{true};

}  // namespace

namespace wb {
// Each pointer is passed on by itself, so a caller may fill in some members and leave the others
// null. Five of them are bool* and two float*, so the compiler accepts a swapped pair: match the
// names when adding a setting.
void BindModelSettings(const ModelSettingMembers& members) {
  g_savePositionsAsBytes.Bind(members.savePositionsAsBytes);
  g_displayExactFloats.Bind(members.displayExactFloats);
  g_linkCurvature.Bind(members.linkCurvature);
  g_defaultZoom.Bind(members.defaultZoom);
  g_linksOnTop.Bind(members.linksOnTop);
  g_animateModules.Bind(members.animateModules);
  g_moduleAnimationSpeed.Bind(members.moduleAnimationSpeed);
  g_autoCloseProperties.Bind(members.autoCloseProperties);
}

bool SavePositionsAsBytes() { return g_savePositionsAsBytes.Get(); }
void SetSavePositionsAsBytes(bool on) { g_savePositionsAsBytes.Set(on); }
// FloatValueFormat() asks again on every call, so a changed setting shows in the next text
// formatted.
bool DisplayExactFloats() { return g_displayExactFloats.Get(); }
void SetDisplayExactFloats(bool on) { g_displayExactFloats.Set(on); }
float LinkCurvature() { return g_linkCurvature.Get(); }
void SetLinkCurvature(float tension) { g_linkCurvature.Set(tension); }
float DefaultZoom() { return g_defaultZoom.Get(); }
void SetDefaultZoom(float zoom) { g_defaultZoom.Set(zoom); }
bool LinksOnTop() { return g_linksOnTop.Get(); }
void SetLinksOnTop(bool on) { g_linksOnTop.Set(on); }
bool AnimateModules() { return g_animateModules.Get(); }
void SetAnimateModules(bool on) { g_animateModules.Set(on); }
int ModuleAnimationSpeed() { return g_moduleAnimationSpeed.Get(); }
void SetModuleAnimationSpeed(int cells) { g_moduleAnimationSpeed.Set(cells); }
bool AutoCloseProperties() { return g_autoCloseProperties.Get(); }
void SetAutoCloseProperties(bool on) { g_autoCloseProperties.Set(on); }
}  // namespace wb
