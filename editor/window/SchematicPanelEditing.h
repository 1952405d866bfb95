// The schematic window's front-panel editing as others see it: the edit layers the view draws,
// the module whose front panel is edited, and the nudge of its selected items. The gestures on
// the panel run from the window's mouse handlers (SchematicWndPanel.cpp). The window
// (editor/window/SchematicWnd.h) implements it.
#pragma once

#include "platform/Window.h"

class CGuiEditLayer;
class CItemHandle;
class CPanelEditLayers;

class ISchematicPanelEditing {
 public:
  virtual ~ISchematicPanelEditing() = default;
  // The front-panel edit layer that panel gestures edit through, and the view's layers.
  virtual CGuiEditLayer& GetEditLayer() = 0;
  virtual CPanelEditLayers& GetPanelEditLayers() = 0;
  // The module whose front panel is edited in the schematic (the edit layer's focus).
  virtual CItemHandle GetPanelEditFocus() = 0;
  // The front-panel nudge: the arrow keys move the selected items of an edited front panel one
  // grid unit, an eighth with Ctrl, to the next whole unit with Shift; one edit.
  virtual void NudgeGuiSelection(UINT vk) = 0;
  // Whether the arrow keys move front-panel items: the edit layer has a selection, and its root
  // module is selected with its front panel unlocked for editing.
  virtual bool IsGuiNudgeTarget() = 0;
};
