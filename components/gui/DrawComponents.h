// View chain components that draw a picture or a text into the view, or that change the clip
// region or the rotation for the part of the chain below them: a clip by an area (combined into
// the current clip by a mode, never growing it) and a rotation about a centre (the mouse and
// redraw areas rotated to match). Areas are placed in the view at x × scale − offset x ...
#pragma once

#include "components/gui/InstViewBase.h"

// Type id 106: inputs 1 area, 2 picture, 3 opacity (0..255; unlinked or 255: none applied).
// Without an area the picture shows at its own pixel size at scale 8, at the view's grid origin.
// Type id 372: the same with a colour matrix (input 3) instead of the opacity.
class CInstDrawBitmap : public CInstViewDrawing {
 public:
  using CInstViewDrawing::CInstViewDrawing;

 protected:
  void DrawOwn(DWORD triggerId, Gdiplus::Graphics* g, const Gdiplus::PointF* offset, float scale) override;
};

class CInstDrawBitmapRC : public CInstDrawBitmap {
 public:
  using CInstDrawBitmap::CInstDrawBitmap;
};

// Type id 172: inputs 1 picture, 2 source area (the picture's pixels), 3 target area, 4 colour
// matrix.
class CInstDrawBitmapArea : public CInstViewDrawing {
 public:
  using CInstViewDrawing::CInstViewDrawing;

 protected:
  void DrawOwn(DWORD triggerId, Gdiplus::Graphics* g, const Gdiplus::PointF* offset, float scale) override;
};

// Type id 96: inputs 1 area, 2 colour, 3 text, 4 font (its size in grid units; while unlinked
// "Arial Black" one grid unit high), 5 string format (while unlinked centred both ways).
class CInstDrawText : public CInstViewDrawing {
 public:
  using CInstViewDrawing::CInstViewDrawing;

 protected:
  void DrawOwn(DWORD triggerId, Gdiplus::Graphics* g, const Gdiplus::PointF* offset, float scale) override;
};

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
