// What the schematic window asks of the toolbox attached to it. The toolbox (its list of
// components and modules) implements it; the window does not own it.
#pragma once

#include "platform/Window.h"

class CSchematicWnd;

class ISchematicToolbox {
 public:
  virtual ~ISchematicToolbox() = default;
  // The toolbox keeps the window (null: forgets it); it calls CSchematicWnd::SetToolbox back.
  virtual void AttachSchematicWnd(CSchematicWnd* wnd) = 0;
  // Draws its item list again (which items may be inserted follows the open module).
  virtual void RedrawItems() = 0;
  // Whether a screen point lies over its item list.
  virtual bool IsOverItems(POINT screen) const = 0;
};
