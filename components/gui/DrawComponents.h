// View chain components that change the clip region or the rotation for the part of the chain
// below them: a clip by an area (combined into the current clip by a mode, never growing it) and
// a rotation about a centre (the mouse and redraw areas rotated to match).
#pragma once

#include "components/gui/InstViewBase.h"

// Type id 428: inputs 1 area, 2 mode (1 union, 2 complement, 3 exclude, 4 and more xor, else
// intersect).
class CInstDrawClip : public CInstViewBase {
 public:
  using CInstViewBase::CInstViewBase;
  void L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                         const Gdiplus::RectF* clip, int flags, WORD inIndex) override;
};

// Type id 107: inputs 1 and 2 the centre (grid units), 3 the angle (degrees, clockwise on the
// screen).
class CInstDrawRotate : public CInstViewBase {
 public:
  using CInstViewBase::CInstViewBase;
  void L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                         const Gdiplus::RectF* clip, int flags, WORD inIndex) override;
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) override;
  CMousePositionInfo* L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) override;
  void R2L_RedrawArea(DWORD triggerId, Gdiplus::RectF* area, WORD outIndex) override;

 private:
  struct Turn {
    float cx, cy, degrees;
  };
  Turn Read(DWORD triggerId);
};
