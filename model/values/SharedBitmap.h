// CSharedBitmap: the value of Bitmap connectors: one picture shared by the components that show
// it, with the image that is drawn (32-bit premultiplied ARGB) and the image that is saved (the
// picture as PNG decodes it), its file name and the number of its holders. The schematic's
// bitmap table (engine/BitmapStore.h) owns the entries and counts the holders.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/gdiplus/Gdiplus.h"

class CSharedBitmap {
 public:
  // Around an image (the entry owns it as its drawing image); the caller sets the saved image.
  explicit CSharedBitmap(Gdiplus::Bitmap* image);
  // Loaded from a file (EXIF orientations applied).
  explicit CSharedBitmap(const CString& path);
  ~CSharedBitmap();
  CSharedBitmap(const CSharedBitmap&) = delete;
  CSharedBitmap& operator=(const CSharedBitmap&) = delete;

  void LoadFromFile(const CString& path);
  // Pixel-equal drawing images; false when either is missing.
  bool Equals(const CSharedBitmap* other) const;

  const CString& GetFileName() const { return m_fileName; }
  UINT GetWidth() const { return m_width; }
  UINT GetHeight() const { return m_height; }
  int GetUseCount() const { return m_useCount; }
  // The image handed to components.
  Gdiplus::Bitmap* GetBitmap() const { return m_drawingImage; }
  // The image that the table saves.
  Gdiplus::Bitmap* GetSavedImage() const { return m_savedImage; }
  void SetSavedImage(Gdiplus::Bitmap* image);
  void SetDrawingImage(Gdiplus::Bitmap* image);

 private:
  friend class CBitmapStore;
  CSharedBitmap() = default;
  CString m_fileName;
  UINT m_width = 0;
  UINT m_height = 0;
  int m_useCount = 0;
  Gdiplus::Bitmap* m_savedImage = nullptr;
  Gdiplus::Bitmap* m_drawingImage = nullptr;
};

// Whether two images have the same size and the same pixels once drawn over opaque white (so
// fully transparent pixels compare equal whatever their colour). Images whose pixels cannot be
// read are never equal.
bool BitmapPixelsEqual(Gdiplus::Bitmap* a, Gdiplus::Bitmap* b);

namespace wb {
// A copy in 32 bits per pixel with premultiplied alpha, the format drawing is fastest from.
Gdiplus::Bitmap* PargbCopy(Gdiplus::Bitmap* image);
// Encodes an image as PNG bytes; empty when that fails.
std::vector<BYTE> EncodePng(const Gdiplus::Image* image);
// Whether a regular file exists at the path.
bool FileExistsAt(const CString& path);
}  // namespace wb
