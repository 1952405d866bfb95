// CInstXimea (TypeIds::Ximea): still images from a Ximea camera through the maker's library
// (libm3api.so.2), all on the trigger wave's thread. Inputs: 0 camera index, 1 open (closes
// first, then sends every linked parameter), 2 close, 3 grab (output 0 fires even when the grab
// timed out), then the parameters by name, each sent when its own input fires while open: 4
// "width", 5 "height", 6 "imgdataformat" (0-3; a change opens the camera again), 7 "framerate"
// (as a float), 8 "exposure", 9 "gain" (float), 10 "downsampling" (1, 2 or 4).
//
// Each grabbed image is copied into a 32-bit ARGB bitmap of its own (mono 8 and 16 bits as grey
// levels, the latter by their high byte; 24 and 32-bit colour as they come), so no bitmap refers
// to the library's buffer, whose rows need not fit a bitmap's stride.
#pragma once

#include <cstdint>
#include <memory>

#include "components/gui/InstBitmapOps.h"

namespace wb::ximea {

using Handle = void*;

// The camera library's image record: the fields used, then the rest the library fills.
struct Image {
  uint32_t size;
  void* buffer;
  uint32_t bufferSize;
  uint32_t format;  // 0 mono 8, 1 mono 16, 2 RGB 24, 3 RGB 32
  uint32_t width;
  uint32_t height;
  unsigned char rest[32];
};
static_assert(sizeof(Image) == (sizeof(void*) == 8 ? 64 : 56));  // the buffer pointer aligned to its size

// A 32-bit ARGB copy of an image the library returned (null for no buffer).
Gdiplus::Bitmap* CopyImage(const Image& image);
// The downsampling value sent for an input value.
int Downsampling(int value);

}  // namespace wb::ximea

class CInstXimea : public CInst {
 public:
  CInstXimea(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstXimea() override;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CSharedBitmap* R2L_GetBitmap(DWORD, WORD) override { return m_bitmap.get(); }
  bool IsInputLinked(int i) override;
  DWORD GetRequiredLibraries() override;

 protected:
  virtual void GrabImage(DWORD triggerId);

 private:
  void CloseCamera(bool notify);
  void SetParameters(int triggered, bool opening, DWORD triggerId);
  wb::ximea::Handle m_handle = nullptr;
  wb::OwnedBitmap m_bitmap;
};
