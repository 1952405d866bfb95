// CInstViewBase: the base of the view chain components. Input 0 and output 0 carry the view
// (connector type View); the base passes every downward message (draw, mouse, position info, GUI
// items, wireless outputs, view-area change) on through output 0 and every upward request (view
// area, window area, view object, redraws, mouse capture) through input 0, unchanged. A subclass
// overrides what it draws, transforms or answers and passes the rest on.
#pragma once

#include "model/Connector.h"
#include "model/Inst.h"

class CInstViewBase : public CInst {
 public:
  using CInst::CInst;

  void L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                         const Gdiplus::RectF* clip, int flags, WORD inIndex) override;
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) override;
  CMousePositionInfo* L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) override;
  void L2R_GetGuiItems(DWORD triggerId, wb::GuiItemLists* lists, WORD inIndex) override;
  void L2R_GetWirelessOuts(DWORD triggerId, wb::WirelessOutList* outputs, WORD inIndex) override;
  void L2R_ViewAreaChanged(DWORD triggerId, WORD inIndex) override;
  Gdiplus::RectF* R2L_GetViewArea(DWORD triggerId, WORD outIndex) override;
  CSchematicControlArea* R2L_GetWndArea(DWORD triggerId, Gdiplus::RectF* area, float zoom, WORD outIndex) override;
  CInstModuleGui* R2L_GetViewObject(DWORD triggerId, WORD outIndex) override;
  void R2L_Redraw(DWORD triggerId, WORD outIndex) override;
  void R2L_RedrawArea(DWORD triggerId, Gdiplus::RectF* area, WORD outIndex) override;
  void R2L_SetCapture(DWORD triggerId, CLink* link, WORD outIndex) override;
  void R2L_ReleaseCapture(DWORD triggerId, WORD outIndex) override;

 protected:
  // The chain below: output 0; the chain above: input 0 (null when the kind lacks them).
  CConnectorOut* Below() const { return GetOutput(0); }
  CConnectorIn* Above() const { return GetInput(0); }
  // Passes a draw on unchanged.
  void DrawBelow(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale, const Gdiplus::RectF* clip,
                 int flags);
};
