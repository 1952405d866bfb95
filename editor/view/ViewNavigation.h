// IViewNavigation: a schematic view's navigator rows, bookmarks, side panels and status bar
// (view.Navigation(); CSchematicView implements it in SchematicViewPanels.cpp). The rows are the
// modules from the root down to the open one (deeper modules visited before stay below it); a
// bookmark gives a module a number that a key opens. The panels (ViewPanels.h) are told what
// changed; nothing of it is shown in a product.
#pragma once

#include <vector>

#include "editor/items/ItemHandle.h"
#include "editor/view/ViewPanels.h"

class CInst;
class CInstCustom;

class IViewNavigation {
 public:
  virtual ~IViewNavigation() = default;
  struct CBookmarkRow {
    CInstCustom* module;
    int number;
  };
  // The navigator rows, root first, the open module among them.
  virtual void RebuildNavigator(bool scrollToCurrent, bool smoothly) = 0;
  virtual const std::vector<CInstCustom*>& GetNavigatorRows() const = 0;
  // The row of the open module; -1 when it has none.
  virtual int GetCurrentNavigatorRow() const = 0;
  // The module of row `index` (relative: of the current row + index); empty outside the rows.
  virtual CItemHandle GetNavigatorModule(int index, bool relative) const = 0;
  virtual const std::vector<CBookmarkRow>& GetBookmarkRows() const = 0;
  // Gives a module the bookmark number (taking it from a module that had it).
  virtual bool SetBookmark(const CItemHandle& module, int number) = 0;
  // Opens the module of the bookmark; pressed again on it, goes back to the module before.
  virtual bool GoToBookmark(int number) = 0;
  // "F<number + 1>" for a bookmarked module, else "".
  virtual CString GetBookmarkKeyText(const CItemHandle& module) const = 0;
  // Drops every row and reference naming one of the items (before they are deleted).
  virtual void ForgetItems(const std::vector<CInst*>& items) = 0;
  virtual void SetNavigatorPanel(IViewportPanel* panel) = 0;
  virtual void SetBookmarkPanel(IViewportPanel* panel) = 0;
  virtual void SetStatusbar(IStatusbar* statusbar) = 0;
  virtual IStatusbar* GetStatusbar() const = 0;
  virtual void RefreshPanels(int fromRow, bool relayout) = 0;
  virtual void EnablePanelRefresh() = 0;
  virtual void DisablePanelRefresh() = 0;
  // Shows the first selected item in the flash colours for 150 ms (blocking), then repaints.
  virtual void FlashSelection() = 0;
};
