// Front-panel item references: a panel shown inside the edited front panel, named by a
// COwnerItemList whose owner is the panel (a CInstModuleGui) and whose transforms are the view
// components between it and the edited panel, nearest the panel first. Rectangles are grid units
// of the edited panel; a record without an owner answers zeros and changes nothing.
#pragma once

#include <vector>

#include "model/GuiItems.h"
#include "platform/CString.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CInstModuleGui;

namespace wb {

CInstModuleGui* PanelOf(const COwnerItemList& item);
// The panel's view rectangle carried outwards through each transform, first to last.
Gdiplus::RectF GetPanelRect(const COwnerItemList& item);
// The rectangle carried inwards (last to first) becomes the panel's view rectangle; whether it
// changed.
bool SetPanelRect(const COwnerItemList& item, const Gdiplus::RectF& rect);
// The panel's alignment bits: 1 left, 2 top, 4 right, 8 bottom.
bool HasPanelFlag(const COwnerItemList& item, int flag);
void SetPanelFlag(const COwnerItemList& item, int flag, bool on);
// The label of the module that holds the panel.
CString GetPanelModuleLabel(const COwnerItemList& item);
// Every panel moved by the offset as the edited panel shows it.
void MovePanels(const std::vector<COwnerItemList>& items, Gdiplus::PointF offset);

}  // namespace wb
