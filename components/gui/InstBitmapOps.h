// The bitmap operations (a bitmap made here is owned by its component and replaced whole):
//   CInstBitmapCreate (TypeIds::BitmapCreate): an empty w x h bitmap, painted by the view chain
//     below its View output at a zoom (8 pixels per grid unit unless input 2 is linked); a redraw
//     trigger paints over the present picture.
//   CInstBitmapDrawToBitmap (TypeIds::BitmapDrawToBitmap): the same on a copy of a bitmap.
//   CInstBitmapResize (TypeIds::BitmapResize): the bitmap scaled by a factor (sizes truncated).
//   CInstBitmapSampleAndHold (TypeIds::BitmapSampleAndHold): a copy taken at a trigger, saved with
//     the schematic in a format ("none" saves none).
//   CInstBitmapSave (TypeIds::BitmapSave): writes the bitmap to a file (missing folders made) in
//     "bmp", "jpeg", "gif", "tiff" or "png" exactly as written, anything else PNG; the file is
//     written beside its place and renamed into it, and output 0 fires only once it is there.
//   CInstBitmapSize, CInstBitmapArea (TypeIds::BitmapSize, BitmapArea): width and height in pixels.
//   CInstGetPixel, CInstSetPixel (TypeIds::GetPixel, SetPixel): one pixel; setting changes the
//     bitmap its source hands out, in place, without telling the source.
#pragma once

#include <memory>

#include "model/Inst.h"
#include "model/TriggerKind.h"
#include "model/values/SharedBitmap.h"

namespace wb {
// A bitmap value owned by one component.
using OwnedBitmap = std::unique_ptr<CSharedBitmap>;
// The save format word: one of the five exactly as written, else "png".
const char16_t* ImageMimeType(const CString& format);
}  // namespace wb

// The base of the components that own the bitmap they hand out.
class CInstBitmapOwner : public CInst {
 public:
  CInstBitmapOwner(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstBitmapOwner() override;
  CSharedBitmap* R2L_GetBitmap(DWORD triggerId, WORD outIndex) override { return m_bitmap.get(); }

 protected:
  // Takes the bitmap over (null: none).
  void Own(Gdiplus::Bitmap* bitmap);
  Gdiplus::Bitmap* Image() const;
  CSharedBitmap* InBitmap(int i, DWORD triggerId) const;
  // Sends the draw request down output 1 with a graphics on the owned bitmap at zoom z.
  void Paint(DWORD triggerId, float zoom);
  float InZoom(int i, DWORD triggerId) const;
  void Send(std::initializer_list<int> outputs, DWORD triggerId);

  wb::OwnedBitmap m_bitmap;
};

class CInstBitmapCreate : public CInstBitmapOwner {
 public:
  using CInstBitmapOwner::CInstBitmapOwner;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  Gdiplus::RectF* R2L_GetViewArea(DWORD triggerId, WORD outIndex) override;

 private:
  Gdiplus::RectF m_viewArea;
};

WB_TRIGGER_KIND(CInstBitmapDrawToBitmap, CInstBitmapOwner)

WB_TRIGGER_KIND(CInstBitmapResize, CInstBitmapOwner)

class CInstBitmapSampleAndHold : public CInstBitmapOwner {
 public:
  using CInstBitmapOwner::CInstBitmapOwner;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
};

WB_TRIGGER_KIND(CInstBitmapSave, CInst)

class CInstBitmapSize : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
};

class CInstBitmapArea : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  Gdiplus::RectF* R2L_GetArea(DWORD triggerId, WORD outIndex) override;

 private:
  Gdiplus::RectF m_area;
};

class CInstGetPixel : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  Gdiplus::ARGB* R2L_GetColor(DWORD triggerId, WORD outIndex) override { return &m_colour; }

 private:
  Gdiplus::ARGB m_colour = 0xFF000000;
};

WB_TRIGGER_KIND(CInstSetPixel, CInst)
