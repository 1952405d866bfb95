// What the schematic window asks of the toolbox attached to it. The toolbox (its list of
// components and modules) implements it; the window does not own it.
#pragma once

#include "platform/Window.h"

class CInst;
class CInstCustom;
class CModuleFileLocation;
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
  // A clone of the module of a module file, appended to the parent's contents at (x, y) pixels
  // of a grid of the cell size; null when the file gives no module.
  virtual CInst* InstantiateModuleFile(const CModuleFileLocation& location, CInstCustom* parent, float x, float y,
                                       float cell) {
    (void)location, (void)parent, (void)x, (void)y, (void)cell;
    return nullptr;
  }
  // One component of the type was inserted (the toolbox counts it and notes the time).
  virtual void NoteItemUsed(int typeId) { (void)typeId; }
};
