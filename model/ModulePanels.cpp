// The module's own answers to the editor's panel questions (see model/ModulePanels.h).
#include "model/ModulePanels.h"

#include "model/InstCustom.h"
#include "model/InstModuleGui.h"

namespace {

// Answers the editor's panel questions for a real module by passing each one to a call on the
// CInstCustom given. The class holds no state, so one shared object serves every module. The two
// vocabularies cross over: the editor's property panel switches act on the front-panel chain, and
// its old property panel switches on the property-panel chain. Callers reach the object through
// wb::ModulePanels(), unless other answers are installed.
class CModuleOwnPanels final : public IModulePanels {
 public:
  // Makes the same test as HasShownPanel, so it is also true while a property panel shows;
  // HasSupersededGui tells the two cases apart.
  bool HasFrontPanel(CInstCustom& m) override { return m.GetShownPanel() != nullptr; }
  int CountRegularPanels(CInstCustom& m) override { return m.CountFrontPanels(); }
  bool LacksRegularPanel(CInstCustom& m) override { return m.CanToggleFrontPanelChain(); }
  bool LacksSupersededPanel(CInstCustom& m) override { return m.CanTogglePropertyPanelChain(); }
  bool HasSupersededGui(CInstCustom& m) override { return m.IsShowingPropertyPanel(); }
  bool ListHasSupersededGui(CInstCustom& m) override { return m.HasPropertyPanelEntry(); }
  // Reads the field rather than the shown panel, so the answer does not depend on which panel
  // shows at the moment.
  bool KeepsRegularPanelObject(CInstCustom& m) override { return m.GetFrontPanelField() != nullptr; }
  bool HasShownPanel(CInstCustom& m) override { return m.GetShownPanel() != nullptr; }
  bool HasPropertyPanel(CInstCustom& m) override { return m.IsFrontPanelChainOn(); }
  bool HasOldPropertyPanel(CInstCustom& m) override { return m.IsPropertyPanelChainOn(); }
  void SetPropertyPanel(CInstCustom& m, bool on) override {
    on ? m.EnableFrontPanelChain() : m.DisableFrontPanelChain();
  }
  void SetOldPropertyPanel(CInstCustom& m, bool on) override {
    on ? m.EnablePropertyPanelChain() : m.DisablePropertyPanelChain();
  }
  void SwitchToRegularPanel(CInstCustom& m) override { m.ToggleFrontPanel(); }
  void SwitchToSupersededPanel(CInstCustom& m) override { m.TogglePropertyPanel(); }
  bool IsPanelEnabled(CInstCustom& m) override { return m.IsPanelEnabled(); }
  void SetPanelEnabled(CInstCustom& m, bool on) override { m.SetPanelEnabled(on); }
  bool PanelHasFrame(CInstCustom& m) override { return m.PanelHasFrame(); }
  bool HasPanelFlag(CInstCustom& m, int bit) override { return m.HasPanelFlag(bit); }
  void SetPanelRect(CInstCustom& m, const Gdiplus::RectF& rect) override { m.SetPanelRect(rect); }
  Gdiplus::RectF GetGuiRect(CInstCustom& m) override { return m.GetGuiRect(); }
  // The shown panel's content rectangle holds the point.
  bool IsInPanelView(CInstCustom& m, Gdiplus::PointF point) override { return m.ContainsPoint(point.X, point.Y); }
  // The module takes the mouse for the element of its shown panel under the point.
  CInst* HitTestGuiElement(CInstCustom& m, Gdiplus::PointF point) override { return m.GetItemAt(point) ? &m : nullptr; }
  void ApplyPropertiesTree(CInstCustom& m) override { m.ApplyPropertiesTree(); }
  void TriggerPropertiesTree(CInstCustom& m) override { m.TriggerPropertiesTree(); }
};

}  // namespace

namespace wb {
// The static is built on the first call and lives until the program ends, so the reference can be
// kept. ModulePanels() falls back to it whenever the slot is null.
IModulePanels& ModuleOwnPanels() {
  static CModuleOwnPanels answers;
  return answers;
}
}  // namespace wb
