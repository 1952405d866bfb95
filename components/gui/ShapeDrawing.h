// The shape drawing components of the view chain: each outlines one shape with the pen of its
// paint tool (input 2), or fills it with the brush, in the area of input 1 placed in the view
// (x × scale − offset x ...), and passes the draw on. Rectangle (corner input 3, drawn square at
// corner sizes up to 0.1 pixel), rounded rectangle (corner input 3, one grid unit while unlinked),
// ellipse, arc and pie (start and sweep angles, degrees), and a line from the area's top-left to
// its bottom-right corner (with a brush: a line 0.2 grid units wide filled with it).
#pragma once

#include "components/gui/InstViewBase.h"

class CPaintTool;
namespace Gdiplus {
class Brush;
class Pen;
}  // namespace Gdiplus

// What every member shares: the pulls of area and paint tool and the placement.
class CInstViewDrawShape : public CInstViewBase {
 public:
  using CInstViewBase::CInstViewBase;
  void L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                         const Gdiplus::RectF* clip, int flags, WORD inIndex) override;

 protected:
  // The shape in the placed area with the pen, or else the brush (exactly one is set).
  virtual void DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& placed, float scale, DWORD triggerId,
                         Gdiplus::Pen* pen, Gdiplus::Brush* brush) = 0;
  // Input i pulled as a float, or the value while unlinked.
  float FloatOr(int input, DWORD triggerId, float unlinked);
};

// Type id 219 (and the older 218).
class CInstViewDrawRect : public CInstViewDrawShape {
 public:
  CInstViewDrawRect(int typeId, CInstCustom* parent, Gdiplus::PointF position);

 protected:
  void DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& placed, float scale, DWORD triggerId, Gdiplus::Pen* pen,
                 Gdiplus::Brush* brush) override;
};

// Type id 98 (and the older 53).
class CInstViewDrawRoundRect : public CInstViewDrawShape {
 public:
  CInstViewDrawRoundRect(int typeId, CInstCustom* parent, Gdiplus::PointF position);

 protected:
  void DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& placed, float scale, DWORD triggerId, Gdiplus::Pen* pen,
                 Gdiplus::Brush* brush) override;
};

// Type id 221 (and the older 220).
class CInstViewDrawEllipse : public CInstViewDrawShape {
 public:
  CInstViewDrawEllipse(int typeId, CInstCustom* parent, Gdiplus::PointF position);

 protected:
  void DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& placed, float scale, DWORD triggerId, Gdiplus::Pen* pen,
                 Gdiplus::Brush* brush) override;
};

// Type ids 109 (arc; filled it is closed by its chord) and 386 (pie).
class CInstViewDrawArc : public CInstViewDrawShape {
 public:
  using CInstViewDrawShape::CInstViewDrawShape;

 protected:
  void DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& placed, float scale, DWORD triggerId, Gdiplus::Pen* pen,
                 Gdiplus::Brush* brush) override;
};

class CInstViewDrawPie : public CInstViewDrawShape {
 public:
  using CInstViewDrawShape::CInstViewDrawShape;

 protected:
  void DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& placed, float scale, DWORD triggerId, Gdiplus::Pen* pen,
                 Gdiplus::Brush* brush) override;
};

// Type id 62.
class CInstViewDrawLine : public CInstViewDrawShape {
 public:
  using CInstViewDrawShape::CInstViewDrawShape;

 protected:
  void DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& placed, float scale, DWORD triggerId, Gdiplus::Pen* pen,
                 Gdiplus::Brush* brush) override;
};
