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
class CInstViewDrawShape : public CInstViewDrawing {
 public:
  using CInstViewDrawing::CInstViewDrawing;

 protected:
  void DrawOwn(DWORD triggerId, Gdiplus::Graphics* g, const Gdiplus::PointF* offset, float scale) override;
  // The shape in the placed area with the pen, or else the brush (exactly one is set).
  virtual void DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& placed, float scale, DWORD triggerId,
                         Gdiplus::Pen* pen, Gdiplus::Brush* brush) = 0;
};

// The members that draw their own shape, declared alike: each is made with the id below (its
// creation id, or the canonical id of an older one) and has its DrawShape (ShapeDrawing.cpp).
#define WB_VIEW_DRAW_SHAPE(Name)                                                                         \
  class CInstViewDraw##Name : public CInstViewDrawShape {                                                \
   public:                                                                                               \
    CInstViewDraw##Name(int typeId, CInstCustom* parent, Gdiplus::PointF position);                      \
                                                                                                         \
   protected:                                                                                            \
    void DrawShape(Gdiplus::Graphics* g, const Gdiplus::RectF& placed, float scale, DWORD triggerId,     \
                   Gdiplus::Pen* pen, Gdiplus::Brush* brush) override;                                   \
  };

// Type id 219 (and the older 218).
WB_VIEW_DRAW_SHAPE(Rect)
// Type id 98 (and the older 53).
WB_VIEW_DRAW_SHAPE(RoundRect)
// Type id 221 (and the older 220).
WB_VIEW_DRAW_SHAPE(Ellipse)
// Type ids 109 (arc; filled it is closed by its chord) and 386 (pie).
WB_VIEW_DRAW_SHAPE(Arc)
WB_VIEW_DRAW_SHAPE(Pie)
// Type ids 388 (dots: circles of radius input 8, 0.25 while unlinked), 384 (a line through the
// points, a cardinal spline with input 8), 642 (a polygon, a closed spline with input 8): the
// points of input 3 mapped from the spans x left .. x right and y top .. y bottom (inputs 4 to 7;
// -1, 1, 1, -1 while unlinked, so +1 lies at the top) onto the area.
WB_VIEW_DRAW_SHAPE(Points)
class CInstViewDrawDots : public CInstViewDrawPoints {
 public:
  using CInstViewDrawPoints::CInstViewDrawPoints;
};
class CInstViewDrawPointLines : public CInstViewDrawPoints {
 public:
  using CInstViewDrawPoints::CInstViewDrawPoints;
};
class CInstViewDrawPolygon : public CInstViewDrawPoints {
 public:
  using CInstViewDrawPoints::CInstViewDrawPoints;
};
// Type ids 387 (graph dots: circles of radius input 7) and 385 (a line graph, a spline with input
// 7; filled down to the value 0 where the span holds it, else to the area's bottom): the values of
// input 3 spread across the area (value i at i / (n - 1) of the width, on a ten-octave logarithmic
// axis with input 6; a single value at the left edge) and mapped from y top .. y bottom (inputs 4
// and 5; 1 and -1 while unlinked).
WB_VIEW_DRAW_SHAPE(Graph)
class CInstViewDrawGraphDots : public CInstViewDrawGraph {
 public:
  using CInstViewDrawGraph::CInstViewDrawGraph;
};
class CInstViewDrawLineGraph : public CInstViewDrawGraph {
 public:
  using CInstViewDrawGraph::CInstViewDrawGraph;
};
// Type id 62.
WB_VIEW_DRAW_SHAPE(Line)
#undef WB_VIEW_DRAW_SHAPE
