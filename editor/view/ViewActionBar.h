// IViewActionBar: the row of icon buttons under a schematic view's selection (view.ActionBar();
// CSchematicView implements it in ActionBar.cpp); its buttons follow the selection. Points and
// rectangles are view pixels unless an area (client pixels) is given.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/gdiplus/Gdiplus.h"

// The buttons of the action bar under a selection, kinds 0 onwards (ActionBarButtons.def).
enum ActionBarButton : int {
#define WB_ACTION_BAR_BUTTON(Kind, Name, Hint) Kind,
#include "editor/view/ActionBarButtons.def"
#undef WB_ACTION_BAR_BUTTON
};
// The button's display name; empty for any other kind.
CString GetActionBarButtonName(int kind);
// The string resource id of its hint; 0 for any other kind.
int GetActionBarButtonHintId(int kind);

class IViewActionBar {
 public:
  virtual ~IViewActionBar() = default;
  // The kinds of the buttons the selection has, left to right.
  virtual std::vector<int> GetActionBarButtons() const = 0;
  int GetActionBarButtonCount() const { return static_cast<int>(GetActionBarButtons().size()); }
  virtual int GetActionBarButton(int index) const = 0;
  virtual Gdiplus::RectF GetActionBarRect(const Gdiplus::RectF* area = nullptr) const = 0;
  virtual Gdiplus::RectF GetActionBarButtonRect(int index, const Gdiplus::RectF* area = nullptr) const = 0;
  // The button under the point (left and top edges inside), or -1.
  virtual int HitTestActionBar(Gdiplus::PointF view) const = 0;
  // The bar under the area (client pixels).
  virtual void PaintActionBar(Gdiplus::Graphics* g, const Gdiplus::RectF& area) = 0;
  virtual void PaintActionBarIcon(Gdiplus::Graphics* g, int kind, const Gdiplus::RectF& rect, bool hovered) = 0;
  // The button the pointer rests on (set by the window), -1 for none.
  virtual void SetHoveredActionBarButton(int index) = 0;
  virtual int GetHoveredActionBarButton() const = 0;
  virtual bool AnyEditPanelLocked() const = 0;
  virtual bool AnyShowInParent() const = 0;
  virtual void ToggleEditPanelLock() = 0;
  // The one selected plug-in candidate exported as a plug-in, its dialogs beside the window.
  virtual void CreatePluginFromSelection() = 0;
};
