// The geometric values of the front panel: areas (rectangles), points, point lists and the
// change between grid units and pixels. All compute when an output is pulled and pass a trigger
// arriving at any input on with the incoming id (the two list converters rebuild their kept
// lists on the trigger instead).
//   CInstAreaFromFloat (TypeIds::AreaFromFloat): (x, y, width, height) as pulled, not normalised.
//   CInstAreaToFloat (TypeIds::AreaToFloat): the four members of an area.
//   CInstAreaFromPoints (TypeIds::AreaFromPoints): the normalised area between two points.
//   CInstAreaToPoints (TypeIds::AreaToPoints): top-left and bottom-right of the normalised area.
//   CInstAreaCenterPoint (TypeIds::AreaCenterPoint): the middle of an area.
//   CInstAreaAroundPoint (TypeIds::AreaAroundPoint): an area of a width and height centred on a
//     point; one linked size input gives a square.
//   CInstAreaAlign (TypeIds::AreaAlign): places an area in a container by one alignment text that
//     governs both axes (its second text input is never read); computed again only after a
//     trigger.
//   CInstAreaUnion (TypeIds::AreaUnion): the smallest area holding two areas, points or point
//     lists (type-adaptive).
//   CInstPointFromFloat, CInstPointToFloat (TypeIds::PointFromFloat, PointToFloat).
//   CInstPointInArea (TypeIds::PointInArea): all four edges inclusive.
//   CInstPointInPolygon (TypeIds::PointInPolygon): the even-odd rule.
//   CInstPointArrayFromFloatArray, CInstPointArrayToFloatArray: lists of points to and from
//     lists of x and y, kept and rebuilt on each trigger and after loading.
//   CInstGridToPixel, CInstPixelToGrid (TypeIds::GridToPixel, PixelToGrid): × 8 and × 1/8 of a
//     number, point, area or list (8 pixels to a grid unit whatever the zoom).
#pragma once

#include "components/generic/InstAllMaths2.h"
#include "components/gui/InstKept.h"
#include "components/text/InstOnDemand.h"
#include "model/values/InstTypes.h"

WB_ON_DEMAND_KEPT_KIND(CInstAreaFromFloat, Gdiplus::RectF, R2L_GetArea)
WB_ON_DEMAND_KIND(CInstAreaToFloat, 4, float, R2L_GetFloat)
WB_ON_DEMAND_KEPT_KIND(CInstAreaFromPoints, Gdiplus::RectF, R2L_GetArea)
WB_ON_DEMAND_KIND(CInstAreaToPoints, 2, Gdiplus::PointF, R2L_GetPoint)
WB_ON_DEMAND_KIND(CInstAreaCenterPoint, 1, Gdiplus::PointF, R2L_GetPoint)
WB_ON_DEMAND_KEPT_KIND(CInstAreaAroundPoint, Gdiplus::RectF, R2L_GetArea)

class CInstAreaAlign : public CInst {
 public:
  CInstAreaAlign(int typeId, CInstCustom* parent, Gdiplus::PointF position) : CInst(typeId, parent, position) {}
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  Gdiplus::RectF* R2L_GetArea(DWORD triggerId, WORD outIndex) override;

 private:
  bool m_recompute = true;
  Gdiplus::RectF m_result;
};

class CInstAreaUnion : public CInstAllBase {
 public:
  CInstAreaUnion(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  bool CanRetypeInput(int) override { return true; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  Gdiplus::RectF* R2L_GetArea(DWORD triggerId, WORD outIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;

 private:
  // The rectangle that input i gives by its current type; false when it gives none.
  bool InputRect(int i, DWORD triggerId, Gdiplus::RectF& rect);
  Gdiplus::RectF m_result;
};

WB_ON_DEMAND_KIND(CInstPointFromFloat, 1, Gdiplus::PointF, R2L_GetPoint)
WB_ON_DEMAND_KIND(CInstPointToFloat, 2, float, R2L_GetFloat)
WB_ON_DEMAND_KIND(CInstPointInArea, 1, bool, R2L_GetBoolean)
WB_ON_DEMAND_KIND(CInstPointInPolygon, 1, bool, R2L_GetBoolean)

class CInstPointArrayFromFloatArray : public CInstKept {
 public:
  CInstPointArrayFromFloatArray(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstKept(typeId, parent, position, 1) {}
  wb::PointArray* R2L_GetPointArray(DWORD triggerId, WORD outIndex) override { return &m_points; }

 protected:
  void Keep(DWORD triggerId) override;

 private:
  wb::PointArray m_points;
};

class CInstPointArrayToFloatArray : public CInstKept {
 public:
  CInstPointArrayToFloatArray(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstKept(typeId, parent, position, 2) {}
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;

 protected:
  void Keep(DWORD triggerId) override;

 private:
  wb::FloatArray m_x, m_y;
};

// What the two share: every value times the kind's factor.
class CInstGridScale : public CInstAllMaths2 {
 public:
  CInstGridScale(int kindId, float factor, int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  float ComputeFloat(float x) override { return x * m_factor; }
  void LoadData(CArchive& ar, int fileVersion) override;

 private:
  float m_factor;
};

class CInstGridToPixel : public CInstGridScale {
 public:
  CInstGridToPixel(int typeId, CInstCustom* parent, Gdiplus::PointF position);
};

class CInstPixelToGrid : public CInstGridScale {
 public:
  CInstPixelToGrid(int typeId, CInstCustom* parent, Gdiplus::PointF position);
};
