// CInstAllToDecibel (TypeIds::AllToDecibel): 20 log10 x of a float or of every element of a float
// list (0 gives minus infinity, a negative value NaN); lists once per trigger wave. (The tangent
// and hyperbolic tangent, CInstAllTan and CInstAllTanh, are in InstAllFunctions.h.)
#pragma once

#include "components/generic/InstAllFunctions.h"

class CInstAllToDecibel : public CInstAllFloatMap {
 public:
  CInstAllToDecibel(int typeId, CInstCustom* parent, Gdiplus::PointF position);
};
