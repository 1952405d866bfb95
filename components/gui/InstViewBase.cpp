// The view chain's pass-through base.
#include "components/gui/InstViewBase.h"

// Relays the view chain's messages to the next neighbour, so a component that overrides one of
// them can leave the others to this base. Downward calls go to the connector from Below(), upward
// requests to the one from Above(). Either can be null; a message then ends here and a request is
// answered with null. No state is kept, and the trigger id is handed on as received.
void CInstViewBase::DrawBelow(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                              const Gdiplus::RectF* clip, int flags) {
  if (CConnectorOut* below = Below()) below->L2R_TriggerIdDraw(triggerId, g, offset, scale, clip, flags);
}

void CInstViewBase::L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                                      const Gdiplus::RectF* clip, int flags, WORD) {
  // Uses the same step that CInstViewDrawing calls after its own part, so both send the draw on
  // with identical arguments.
  DrawBelow(triggerId, g, offset, scale, clip, flags);
}

void CInstViewBase::L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD) {
  if (CConnectorOut* below = Below()) below->L2R_TriggerIdMouse(triggerId, event);
}

CMousePositionInfo* CInstViewBase::L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD) {
  CConnectorOut* below = Below();
  // Null means that nothing below answered for the point; CInstMouseArea, for one, then gives its
  // own default answer.
  return below ? below->L2R_GetMousePositionInfo(triggerId, point) : nullptr;
}

void CInstViewBase::L2R_GetGuiItems(DWORD triggerId, wb::GuiItemLists* lists, WORD) {
  if (CConnectorOut* below = Below()) below->L2R_GetGuiItems(triggerId, lists);
}

void CInstViewBase::L2R_GetWirelessOuts(DWORD triggerId, wb::WirelessOutList* outputs, WORD) {
  if (CConnectorOut* below = Below()) below->L2R_GetWirelessOuts(triggerId, outputs);
}

void CInstViewBase::L2R_ViewAreaChanged(DWORD triggerId, WORD) {
  if (CConnectorOut* below = Below()) below->L2R_ViewAreaChanged(triggerId);
}

Gdiplus::RectF* CInstViewBase::R2L_GetViewArea(DWORD triggerId, WORD) {
  CConnectorIn* above = Above();
  // The pointer is handed back as received, so the caller must be ready for null.
  return above ? above->R2L_GetViewArea(triggerId) : nullptr;
}

CSchematicControlArea* CInstViewBase::R2L_GetWndArea(DWORD triggerId, Gdiplus::RectF* area, float zoom, WORD) {
  CConnectorIn* above = Above();
  return above ? above->R2L_GetWndArea(triggerId, area, zoom) : nullptr;
}

CInstModuleGui* CInstViewBase::R2L_GetViewObject(DWORD triggerId, WORD) {
  CConnectorIn* above = Above();
  return above ? above->R2L_GetViewObject(triggerId) : nullptr;
}

void CInstViewBase::R2L_Redraw(DWORD triggerId, WORD) {
  if (CConnectorIn* above = Above()) above->R2L_Redraw(triggerId);
}

void CInstViewBase::R2L_RedrawArea(DWORD triggerId, Gdiplus::RectF* area, WORD) {
  if (CConnectorIn* above = Above()) above->R2L_RedrawArea(triggerId, area);
}

void CInstViewBase::R2L_SetCapture(DWORD triggerId, CLink*, WORD) {
  // The link argument is dropped here: the connector above gets just the trigger id.
  if (CConnectorIn* above = Above()) above->R2L_SetCapture(triggerId);
}

void CInstViewBase::R2L_ReleaseCapture(DWORD triggerId, WORD) {
  if (CConnectorIn* above = Above()) above->R2L_ReleaseCapture(triggerId);
}
