/*
 * Reads and changes a panel's rectangle, alignment bits and module label through an item record.
 * Each access casts the record's owner first, so an owner of another class is treated like a
 * missing one. MovePanels goes through GetPanelRect and SetPanelRect, which run the transforms in
 * opposite orders.
 */
#include "editor/items/PanelReferences.h"

#include "model/InstCustom.h"
#include "model/InstModuleGui.h"

namespace wb {

CInstModuleGui* PanelOf(const COwnerItemList& item) { return dynamic_cast<CInstModuleGui*>(item.owner); }

Gdiplus::RectF GetPanelRect(const COwnerItemList& item) {
  CInstModuleGui* panel = PanelOf(item);
  if (!panel) return Gdiplus::RectF();
  Gdiplus::RectF r = panel->GetViewRect();
  for (IGuiItemTransform* t : item.transforms) {
    Gdiplus::RectF outer;
    t->ToOuter(outer, r);
    r = outer;
  }
  return r;
}

bool SetPanelRect(const COwnerItemList& item, const Gdiplus::RectF& rect) {
  CInstModuleGui* panel = PanelOf(item);
  if (!panel) return false;
  Gdiplus::RectF r = rect;
  // The reverse of GetPanelRect's order: the last transform was applied outermost, so it has to be
  // undone first.
  for (auto it = item.transforms.rbegin(); it != item.transforms.rend(); ++it) {
    Gdiplus::RectF inner;
    (*it)->ToInner(inner, r);
    r = inner;
  }
  return panel->SetViewRect(true, r);
}

bool HasPanelFlag(const COwnerItemList& item, int flag) {
  CInstModuleGui* panel = PanelOf(item);
  return panel && (panel->GetLayout().anchorFlags & flag) != 0;
}

void SetPanelFlag(const COwnerItemList& item, int flag, bool on) {
  CInstModuleGui* panel = PanelOf(item);
  if (!panel) return;
  // A reference into the panel's own layout, so the assignment below changes the panel itself.
  // Clearing bit 4 in 5 (left and right) leaves 1 (left).
  BYTE& flags = panel->Layout().anchorFlags;
  flags = static_cast<BYTE>(on ? flags | flag : flags & ~flag);
  // A panel without a parent module keeps the new bits, with no layout to redo.
  if (CInstCustom* module = panel->GetParent()) module->RelayoutPanel();
}

CString GetPanelModuleLabel(const COwnerItemList& item) {
  CInstModuleGui* panel = PanelOf(item);
  return panel && panel->GetParent() ? panel->GetParent()->GetLabel() : CString();
}

void MovePanels(const std::vector<COwnerItemList>& items, Gdiplus::PointF offset) {
  for (const COwnerItemList& item : items) {
    if (!PanelOf(item)) continue;
    Gdiplus::RectF r = GetPanelRect(item);
    r.X += offset.X;
    r.Y += offset.Y;
    SetPanelRect(item, r);
  }
}

}  // namespace wb
