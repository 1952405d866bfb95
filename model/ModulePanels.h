// IModulePanels: the questions the editor asks about a module's panels (its front panel, its
// regular and superseded panels, its property panels and their two built-in chains) and the small
// panel commands it gives. The editor's words map onto the module's panels (model/InstCustom.h):
// a "regular" panel is a front panel and a "superseded" one a property panel; the editor's "front
// panel object" is the panel the module shows, and the regular panel object kept while the
// superseded one shows is the module's front panel field; its "property panel" switches are the
// front-panel chain's and its "old property panel" switches the property-panel chain's. The
// module answers by default (ModulePanels.cpp); a test may install other answers with
// SetModulePanels. The base class answers as a module without any panel.
#pragma once

#include "platform/gdiplus/GdiplusTypes.h"

class CInst;
class CInstCustom;

class IModulePanels {
 public:
  virtual ~IModulePanels() = default;

  virtual bool HasFrontPanel(CInstCustom&) { return false; }
  virtual int CountRegularPanels(CInstCustom&) { return 0; }
  // The module shows no regular panel (so a property panel may be switched on instead).
  virtual bool LacksRegularPanel(CInstCustom&) { return true; }
  virtual bool LacksSupersededPanel(CInstCustom&) { return true; }
  // The shown panel is the superseded one.
  virtual bool HasSupersededGui(CInstCustom&) { return false; }
  // The panel list holds a superseded panel.
  virtual bool ListHasSupersededGui(CInstCustom&) { return false; }
  // The module keeps a regular panel object (whether shown or not) / shows a panel at all.
  virtual bool KeepsRegularPanelObject(CInstCustom&) { return false; }
  virtual bool HasShownPanel(CInstCustom&) { return false; }
  virtual bool HasPropertyPanel(CInstCustom&) { return false; }
  virtual bool HasOldPropertyPanel(CInstCustom&) { return false; }
  virtual void SetPropertyPanel(CInstCustom&, bool /*on*/) {}
  virtual void SetOldPropertyPanel(CInstCustom&, bool /*on*/) {}
  virtual void SwitchToRegularPanel(CInstCustom&) {}
  virtual void SwitchToSupersededPanel(CInstCustom&) {}
  // Shown in the parent module ("Toggle Show in Parent").
  virtual bool IsPanelEnabled(CInstCustom&) { return false; }
  virtual void SetPanelEnabled(CInstCustom&, bool /*on*/) {}
  virtual bool PanelHasFrame(CInstCustom&) { return false; }
  virtual bool HasPanelFlag(CInstCustom&, int /*bit*/) { return false; }
  // Grid units, relative to the schematic as the module's rectangle is.
  virtual void SetPanelRect(CInstCustom&, const Gdiplus::RectF&) {}
  virtual Gdiplus::RectF GetGuiRect(CInstCustom&) { return Gdiplus::RectF(); }
  // A point in grid units relative to the module's position.
  virtual bool IsInPanelView(CInstCustom&, Gdiplus::PointF) { return false; }
  virtual CInst* HitTestGuiElement(CInstCustom&, Gdiplus::PointF) { return nullptr; }
  // After a properties edit: the property panels applied and triggered through the tree.
  virtual void ApplyPropertiesTree(CInstCustom&) {}
  virtual void TriggerPropertiesTree(CInstCustom&) {}
};

namespace wb {
// The installed answers (the module's own when none is installed).
inline IModulePanels*& ModulePanelsSlot() {
  static IModulePanels* slot = nullptr;
  return slot;
}
IModulePanels& ModuleOwnPanels();
inline IModulePanels& ModulePanels() { return ModulePanelsSlot() ? *ModulePanelsSlot() : ModuleOwnPanels(); }
// Installs answers (null: back to none); the caller keeps the object alive while installed.
inline void SetModulePanels(IModulePanels* panels) { ModulePanelsSlot() = panels; }
}  // namespace wb
