// The view chain's pass-through. Input 0 and output 0 carry the view (connector type View); every
// downward message (draw, mouse, position info, GUI items, wireless outputs, view-area change)
// goes on through output 0 and every upward request (view area, window area, view object,
// redraws, mouse capture) through input 0, unchanged. CViewPassThrough<Base> adds it to any
// component base (the redraw components are tickers as well); CInstViewBase is the base of the
// view chain components, which override what they draw, transform or answer; CInstViewDrawing
// the base of those that draw their own part before the chain below draws over it.
#pragma once

#include "model/Connector.h"
#include "model/Inst.h"

namespace wb {
// An area in grid units as placed in a view drawn at the scale (pixels per grid unit) and offset
// (pixels; none when null): x × scale − offset x, y × scale − offset y, width × scale, height ×
// scale.
inline Gdiplus::RectF PlacedInView(const Gdiplus::RectF& area, const Gdiplus::PointF* offset, float scale) {
  const Gdiplus::PointF o = offset ? *offset : Gdiplus::PointF();
  return Gdiplus::RectF(area.X * scale - o.X, area.Y * scale - o.Y, area.Width * scale, area.Height * scale);
}
}  // namespace wb

template <class Base>
class CViewPassThrough : public Base {
 public:
  using Base::Base;

  void L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                         const Gdiplus::RectF* clip, int flags, WORD) override {
    DrawBelow(triggerId, g, offset, scale, clip, flags);
  }
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD) override {
    if (CConnectorOut* below = Below()) below->L2R_TriggerIdMouse(triggerId, event);
  }
  CMousePositionInfo* L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD) override {
    CConnectorOut* below = Below();
    return below ? below->L2R_GetMousePositionInfo(triggerId, point) : nullptr;
  }
  void L2R_GetGuiItems(DWORD triggerId, wb::GuiItemLists* lists, WORD) override {
    if (CConnectorOut* below = Below()) below->L2R_GetGuiItems(triggerId, lists);
  }
  void L2R_GetWirelessOuts(DWORD triggerId, wb::WirelessOutList* outputs, WORD) override {
    if (CConnectorOut* below = Below()) below->L2R_GetWirelessOuts(triggerId, outputs);
  }
  void L2R_ViewAreaChanged(DWORD triggerId, WORD) override {
    if (CConnectorOut* below = Below()) below->L2R_ViewAreaChanged(triggerId);
  }
  Gdiplus::RectF* R2L_GetViewArea(DWORD triggerId, WORD) override {
    CConnectorIn* above = Above();
    return above ? above->R2L_GetViewArea(triggerId) : nullptr;
  }
  CSchematicControlArea* R2L_GetWndArea(DWORD triggerId, Gdiplus::RectF* area, float zoom, WORD) override {
    CConnectorIn* above = Above();
    return above ? above->R2L_GetWndArea(triggerId, area, zoom) : nullptr;
  }
  CInstModuleGui* R2L_GetViewObject(DWORD triggerId, WORD) override {
    CConnectorIn* above = Above();
    return above ? above->R2L_GetViewObject(triggerId) : nullptr;
  }
  void R2L_Redraw(DWORD triggerId, WORD) override {
    if (CConnectorIn* above = Above()) above->R2L_Redraw(triggerId);
  }
  void R2L_RedrawArea(DWORD triggerId, Gdiplus::RectF* area, WORD) override {
    if (CConnectorIn* above = Above()) above->R2L_RedrawArea(triggerId, area);
  }
  void R2L_SetCapture(DWORD triggerId, CLink*, WORD) override {
    if (CConnectorIn* above = Above()) above->R2L_SetCapture(triggerId);
  }
  void R2L_ReleaseCapture(DWORD triggerId, WORD) override {
    if (CConnectorIn* above = Above()) above->R2L_ReleaseCapture(triggerId);
  }

 protected:
  // The chain below: output 0; the chain above: input 0 (null when the kind lacks them).
  CConnectorOut* Below() const { return this->GetOutput(0); }
  CConnectorIn* Above() const { return this->GetInput(0); }
  // Passes a draw on unchanged.
  void DrawBelow(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale, const Gdiplus::RectF* clip,
                 int flags) {
    if (CConnectorOut* below = Below()) below->L2R_TriggerIdDraw(triggerId, g, offset, scale, clip, flags);
  }
};

class CInstViewBase : public CViewPassThrough<CInst> {
 public:
  using CViewPassThrough<CInst>::CViewPassThrough;
};

class CInstViewDrawing : public CInstViewBase {
 public:
  using CInstViewBase::CInstViewBase;
  void L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                         const Gdiplus::RectF* clip, int flags, WORD) override {
    DrawOwn(triggerId, g, offset, scale);
    DrawBelow(triggerId, g, offset, scale, clip, flags);
  }

 protected:
  // The member's own part (g is null when there is nothing to draw into).
  virtual void DrawOwn(DWORD triggerId, Gdiplus::Graphics* g, const Gdiplus::PointF* offset, float scale) = 0;
};
