// CItemPanels: a module's front panels and panel flags (item.Panels()), for modules only (false,
// nothing or an empty rectangle for anything else); the panels answer through IModulePanels
// (model/ModulePanels.h). A module may keep a regular panel (a front panel) and a superseded one
// (a property panel); the schematic shows one of them. Implemented in ItemHandle.cpp and
// ItemHandleCommands.cpp.
#pragma once

#include "editor/items/ItemHandle.h"

class CItemPanels : private CItemHandle {
 public:
  explicit CItemPanels(const CItemHandle& item) : CItemHandle(item) {}

  // The module's front-panel rectangle times z; empty for components.
  Gdiplus::RectF GetGuiRect(float z) const;
  bool HasFrontPanel() const;
  bool HasRegularPanel() const;
  bool LacksRegularPanel() const;
  bool LacksSupersededPanel() const;
  bool HasSupersededGui() const;
  bool ListHasSupersededGui() const;
  // Showing the superseded panel: no regular panel object kept; else: no panel shown.
  bool LacksModuleGui() const;
  bool ShowsPropertyPanel() const;
  bool ShowsOldPropertyPanel() const;
  void TogglePropertyPanel() const;
  void ToggleOldPropertyPanel() const;
  void ShowRegularPanel() const;
  void ShowSupersededPanel() const;
  bool IsPanelEnabled() const;
  void SetPanelEnabled(bool on) const;
  bool PanelHasFrame() const;
  bool HasPanelFlag(int bit) const;
  // A rectangle in window units at zoom z.
  void SetPanelRect(const Gdiplus::RectF& window, float z) const;
  // False only for a module with a front panel whose panel-hidden toggle (the edit toggle) is on.
  bool IsPanelShown() const;
  void TogglePanelShown() const;
  // The stored bit 0 of the module's second flags byte; set only while a superseded panel exists.
  bool GetLegacyPanelFlag() const;
  void SetLegacyPanelFlag(bool on) const;
  // The property panels applied, the "Properties" wireless outputs inside relinked, then the
  // panels triggered; UnlinkPropertyWireless unlinks those outputs.
  void ApplyProperties() const;
  void UnlinkPropertyWireless() const;
};

inline CItemPanels CItemHandle::Panels() const { return CItemPanels(*this); }
