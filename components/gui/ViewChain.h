// The view chain components that read or transform the chain's geometry: the view's area and
// size, a resize of the panel above, the last mouse position, a scale, the older scale by two
// factors, and a section of the view. Geometry travels in grid units of the receiver's view;
// each draw carries its scale (pixels per grid unit) and offset (pixels).
#pragma once

#include "components/gui/InstViewBase.h"
#include "model/GuiItems.h"
#include "model/TriggerKind.h"

// Type id 420: the view's area (0, 0, width, height).
class CInstViewArea : public CInst {
 public:
  using CInst::CInst;
  Gdiplus::RectF* R2L_GetArea(DWORD triggerId, WORD outIndex) override;
  void L2R_ViewAreaChanged(DWORD triggerId, WORD inIndex) override;

 private:
  Gdiplus::RectF m_area;
};

// Type id 421: the view's width (output 0) and height (output 1).
class CInstViewSize : public CInst {
 public:
  using CInst::CInst;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  void L2R_ViewAreaChanged(DWORD triggerId, WORD inIndex) override;
};

// Type id 12: on input 3, the panel above takes the width and height of inputs 1 and 2.
WB_TRIGGER_KIND(CInstViewResize, CInstViewBase)

// Type id 395: the position of the last mouse move.
class CInstViewMouseMove : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) override;
  Gdiplus::PointF R2L_GetPoint(DWORD triggerId, WORD outIndex) override;

 private:
  Gdiplus::PointF m_position;
};

// Type id 1109: the chain below drawn |factor| times larger (a factor of 0 counts as 1).
class CInstViewScale : public CInstViewBase, public IGuiItemTransform {
 public:
  using CInstViewBase::CInstViewBase;
  void L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                         const Gdiplus::RectF* clip, int flags, WORD inIndex) override;
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) override;
  CMousePositionInfo* L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) override;
  Gdiplus::RectF* R2L_GetViewArea(DWORD triggerId, WORD outIndex) override;
  CSchematicControlArea* R2L_GetWndArea(DWORD triggerId, Gdiplus::RectF* area, float zoom, WORD outIndex) override;
  void R2L_RedrawArea(DWORD triggerId, Gdiplus::RectF* area, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_GetGuiItems(DWORD triggerId, wb::GuiItemLists* lists, WORD inIndex) override;
  void ToOuter(Gdiplus::RectF& out, const Gdiplus::RectF& in) override;
  void ToInner(Gdiplus::RectF& out, const Gdiplus::RectF& in) override;
  float Factor();

 private:
  Gdiplus::RectF m_area;
};

// Type id 162: the older scale by an x and a y factor, through the graphics' world transform. A
// factor of 0 counts as 1 (as the newer scale does) rather than dividing the mouse by zero.
class CInstViewScaleSupersed : public CInstViewBase {
 public:
  using CInstViewBase::CInstViewBase;
  void L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                         const Gdiplus::RectF* clip, int flags, WORD inIndex) override;
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) override;
  CMousePositionInfo* L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) override;

 private:
  Gdiplus::PointF Factors(DWORD triggerId);
};

// Type id 84: the part of the view from (x, y) on, of width and height (inputs 3 and 4, the
// view's own while unlinked), with its origin moved to (x, y).
class CInstViewSection : public CInstViewBase, public IGuiItemTransform {
 public:
  using CInstViewBase::CInstViewBase;
  void L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                         const Gdiplus::RectF* clip, int flags, WORD inIndex) override;
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) override;
  CMousePositionInfo* L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) override;
  Gdiplus::RectF* R2L_GetViewArea(DWORD triggerId, WORD outIndex) override;
  CSchematicControlArea* R2L_GetWndArea(DWORD triggerId, Gdiplus::RectF* area, float zoom, WORD outIndex) override;
  void R2L_RedrawArea(DWORD triggerId, Gdiplus::RectF* area, WORD outIndex) override;
  void L2R_GetGuiItems(DWORD triggerId, wb::GuiItemLists* lists, WORD inIndex) override;
  void ToOuter(Gdiplus::RectF& out, const Gdiplus::RectF& in) override;
  void ToInner(Gdiplus::RectF& out, const Gdiplus::RectF& in) override;

 private:
  // The section's origin, and its limits where inputs 3 and 4 are linked.
  struct Section {
    float x, y;
    bool hasWidth, hasHeight;
    float width, height;
  };
  Section Read(DWORD triggerId);
  Gdiplus::RectF ToWindow(const Section& s, const Gdiplus::RectF& area) const;

  Gdiplus::RectF m_area;
};
