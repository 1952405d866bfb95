// What a view chain answers when it is asked for its GUI items: one record per front panel reached
// below the asker, with the coordinate transforms met on the way (a scale, a section ...), so that
// a rectangle can be carried between the panel's frame and the asker's.
#pragma once

#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"

class CInst;

class IGuiItemTransform {
 public:
  virtual ~IGuiItemTransform() = default;
  // From the frame below the component (the chain it feeds) to the frame above it, and back.
  virtual void ToOuter(Gdiplus::RectF& out, const Gdiplus::RectF& in) = 0;
  virtual void ToInner(Gdiplus::RectF& out, const Gdiplus::RectF& in) = 0;
};

class COwnerItemList {
 public:
  CInst* owner = nullptr;                       // the front panel
  std::vector<IGuiItemTransform*> transforms;   // between the panel and the asker, nearest the panel first
};
