// The schematic window and its toolbox meet here. ISchematicToolbox: what the window asks of the
// toolbox attached to it; the toolbox (its list of components and modules) implements it, and the
// window does not own it. ISchematicInsertTarget: what the toolbox asks of the window it inserts
// into; the window implements it.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/Window.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "editor/items/QuickShortcuts.h"
#include "editor/items/ToolboxItemKey.h"

class CInst;
class CItemHandle;
class CInstCustom;
class CSchematicView;
class ISchematicToolbox;

class ISchematicInsertTarget {
 public:
  virtual ~ISchematicInsertTarget() = default;
  // Attaches the toolbox (null: forgets it without telling it).
  virtual void SetToolbox(ISchematicToolbox* toolbox) = 0;
  // The view the items go into (which kinds its open module takes).
  virtual CSchematicView& GetView() = 0;
  // Inserts the toolbox item of the key (a component kind, or type id -1 and a module file) into
  // the open module at the pointer (below the last one when inserted in a row without a pointer
  // move) as one undoable edit, selects it and tells the toolbox which kind was used; false when
  // nothing was inserted.
  virtual bool InsertToolboxItem(const CToolboxItemKey& key) = 0;
  // The same at a view point (rounded to the grid by the view).
  virtual bool InsertToolboxItemAt(const CToolboxItemKey& key, Gdiplus::PointF at) = 0;
  // The window itself (the owner of the toolbox's pop-ups, its message loop).
  virtual CWnd* GetWnd() = 0;
};

class ISchematicToolbox {
 public:
  virtual ~ISchematicToolbox() = default;
  // The toolbox keeps the window (null: forgets it); it calls ISchematicInsertTarget::SetToolbox back.
  virtual void AttachSchematicWnd(ISchematicInsertTarget* wnd) = 0;
  // Draws its item list again (which items may be inserted follows the open module).
  virtual void RedrawItems() = 0;
  // Whether a screen point lies over its item list.
  virtual bool IsOverItems(POINT screen) const = 0;
  // The component of an item that a file makes (a module file's module, an SDK module library's
  // component), appended to the parent's contents at (x, y) pixels of a grid of the cell size;
  // null when the file gives none.
  virtual CInst* InstantiateItem(const CToolboxItemKey& key, CInstCustom* parent, float x, float y, float cell) {
    (void)key, (void)parent, (void)x, (void)y, (void)cell;
    return nullptr;
  }
  // Whether the library holds an item of the key.
  virtual bool HasItem(const CToolboxItemKey& key) const {
    (void)key;
    return false;
  }
  // One component of the type was inserted (the toolbox counts it and notes the time).
  virtual void NoteItemUsed(int typeId) { (void)typeId; }
  // The names of the recently used items (latest first), or of the favourite ones (by name).
  virtual std::vector<CString> GetMenuItemNames(bool recent) const {
    (void)recent;
    return {};
  }
  // The rows of the keys a quick shortcut stroke is bound to: those the open module takes; one is
  // inserted at once, several are offered in the quick selector at the screen point. False when
  // there is none.
  // "Add to Toolbox" (command 10056): every module of the selection becomes a module file of the
  // user's library, tagged with the tags chosen in the toolbox.
  virtual void AddToToolbox(const std::vector<CItemHandle>& selection) { (void)selection; }
  virtual bool OfferQuickItems(const std::vector<CToolboxItemKey>& keys, const CShortcutKey& stroke, POINT screen) {
    (void)keys, (void)stroke, (void)screen;
    return false;
  }
};
