// CInstViewCache (type id 609): the chain below drawn once into a picture of the view (from the
// grid origin to the view's width and height) and then only copied, until a clear trigger
// (input 1), a change of the view's area, a redraw request from below or another scale renews it.
// CInstSmooth (224): smoothing of shapes and text on (input 1) or off for the chain below, with
// ClearType text by input 2 (while unlinked: when smoothing is off).
#pragma once

#include <memory>

#include "components/gui/InstViewBase.h"

namespace Gdiplus {
class Bitmap;
}

class CInstViewCache : public CInstViewBase {
 public:
  using CInstViewBase::CInstViewBase;
  ~CInstViewCache() override;
  void L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                         const Gdiplus::RectF* clip, int flags, WORD inIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_ViewAreaChanged(DWORD triggerId, WORD inIndex) override;
  void R2L_Redraw(DWORD triggerId, WORD outIndex) override;
  void R2L_RedrawArea(DWORD triggerId, Gdiplus::RectF* area, WORD outIndex) override;
  bool IsFilled() const { return m_picture != nullptr; }

 private:
  std::unique_ptr<Gdiplus::Bitmap> m_picture;
  float m_scale = 0.0f;
};

class CInstSmooth : public CInstViewBase {
 public:
  using CInstViewBase::CInstViewBase;
  void L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                         const Gdiplus::RectF* clip, int flags, WORD inIndex) override;
};
