// The component model's settings values.
#include "model/ModelSettings.h"

#include "util/BoundSetting.h"

namespace {

using wb::BoundSetting;

// The settings' defaults.
BoundSetting<bool> g_savePositionsAsBytes{false};
BoundSetting<bool> g_displayExactFloats{false};
BoundSetting<float> g_linkCurvature{0.5f};
BoundSetting<float> g_defaultZoom{8.0f};
BoundSetting<bool> g_linksOnTop{false};

}  // namespace

namespace wb {
void BindModelSettings(const ModelSettingMembers& members) {
  g_savePositionsAsBytes.Bind(members.savePositionsAsBytes);
  g_displayExactFloats.Bind(members.displayExactFloats);
  g_linkCurvature.Bind(members.linkCurvature);
  g_defaultZoom.Bind(members.defaultZoom);
  g_linksOnTop.Bind(members.linksOnTop);
}

bool SavePositionsAsBytes() { return g_savePositionsAsBytes.Get(); }
void SetSavePositionsAsBytes(bool on) { g_savePositionsAsBytes.Set(on); }
bool DisplayExactFloats() { return g_displayExactFloats.Get(); }
void SetDisplayExactFloats(bool on) { g_displayExactFloats.Set(on); }
float LinkCurvature() { return g_linkCurvature.Get(); }
void SetLinkCurvature(float tension) { g_linkCurvature.Set(tension); }
float DefaultZoom() { return g_defaultZoom.Get(); }
void SetDefaultZoom(float zoom) { g_defaultZoom.Set(zoom); }
bool LinksOnTop() { return g_linksOnTop.Get(); }
void SetLinksOnTop(bool on) { g_linksOnTop.Set(on); }
}  // namespace wb
