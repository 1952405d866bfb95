// The bitmap value: loading a picture from a file (EXIF orientations applied), its two images,
// and pixel equality.
#include "model/values/SharedBitmap.h"

#include <sys/stat.h>

#include <memory>

using namespace Gdiplus;

namespace wb {
Bitmap* PargbCopy(Bitmap* image) {
  // Null passes through, so LoadFromFile can hand on the null it stores when the PNG encoding came
  // out empty.
  if (!image) return nullptr;
  return image->Clone(RectF(0, 0, static_cast<REAL>(image->GetWidth()), static_cast<REAL>(image->GetHeight())),
                      PixelFormat32bppPARGB);
}

std::vector<BYTE> EncodePng(const Image* image) {
  std::vector<BYTE> bytes;
  CLSID png{};
  // Clearing after a failed save drops whatever was written before it, so callers need only test
  // for an empty vector.
  if (!image || FindImageEncoder(u"image/png", &png) < 0 || !image->SaveToMemory(png, bytes)) bytes.clear();
  return bytes;
}

bool FileExistsAt(const CString& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file counts, while a directory, a device
  // or a broken link does not.
  return !path.IsEmpty() && stat(path.GetString(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace wb

namespace {

// The pixels of an image drawn over opaque white, as 0x00RRGGBB words; false when they cannot
// be read.
bool PixelsOverWhite(Bitmap* image, std::vector<ARGB>& out) {
  BitmapData data;
  if (image->LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data) != Ok) return false;
  out.clear();
  out.reserve(static_cast<size_t>(data.Width) * data.Height);
  for (UINT y = 0; y < data.Height; ++y) {
    // Rows are found through Stride, which need not equal Width * 4 and can be negative, so the
    // offset is computed in signed arithmetic.
    const auto* row = reinterpret_cast<const ARGB*>(static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride);
    for (UINT x = 0; x < data.Width; ++x) {
      const ARGB p = row[x];
      const unsigned a = p >> 24;
      // Blends one channel with white; the 127 makes the division round to nearest. With a = 128,
      // black gives (0 + 32385 + 127) / 255 = 127; with a = 0, every colour gives 255.
      auto over = [a](unsigned c) { return (c * a + 255 * (255 - a) + 127) / 255; };
      out.push_back(over((p >> 16) & 0xFF) << 16 | over((p >> 8) & 0xFF) << 8 | over(p & 0xFF));
    }
  }
  image->UnlockBits(&data);
  return true;
}

}  // namespace

using wb::EncodePng;
using wb::FileExistsAt;
using wb::PargbCopy;

// ============================================================================================
// CSharedBitmap
// ============================================================================================

CSharedBitmap::CSharedBitmap(Bitmap* image) : m_drawingImage(image) {
  if (image) {
    m_width = image->GetWidth();
    m_height = image->GetHeight();
  }
}

CSharedBitmap::CSharedBitmap(const CString& path) : m_fileName(path) { LoadFromFile(path); }

CSharedBitmap::~CSharedBitmap() {
  delete m_savedImage;
  delete m_drawingImage;
}

void CSharedBitmap::SetSavedImage(Bitmap* image) {
  // The image already held must survive being passed in again. Any other image replaces and
  // destroys the old one, so pointers taken from GetSavedImage before the call become invalid.
  if (image != m_savedImage) delete m_savedImage;
  m_savedImage = image;
}

void CSharedBitmap::SetDrawingImage(Bitmap* image) {
  if (image != m_drawingImage) delete m_drawingImage;
  m_drawingImage = image;
}

void CSharedBitmap::LoadFromFile(const CString& path) {
  // A missing file leaves the images and the size as they were.
  if (!FileExistsAt(path)) return;
  SetDrawingImage(nullptr);
  Gdiplus::Startup();
  std::unique_ptr<Bitmap> decoded(Bitmap::FromFile(path.GetString()));
  if (!decoded) {
    m_width = m_height = 0;
    return;
  }
  static constexpr RotateFlipType kOrientations[9] = {
      RotateNoneFlipNone, RotateNoneFlipNone, RotateNoneFlipX, Rotate180FlipNone, Rotate180FlipX,
      Rotate90FlipX,      Rotate90FlipNone,   Rotate270FlipX,  Rotate270FlipNone};
  const int orientation = decoded->GetExifOrientation();
  // Values outside 2 to 8 need no turn. Value 6 picks Rotate90FlipNone, so a stored 400 x 300
  // picture becomes 300 x 400; the size is therefore read only after this step.
  if (orientation >= 2 && orientation <= 8) decoded->RotateFlip(kOrientations[orientation]);
  m_width = decoded->GetWidth();
  m_height = decoded->GetHeight();
  // The saved image is the picture as the table writes it: PNG, decoded again.
  const std::vector<BYTE> png = EncodePng(decoded.get());
  SetSavedImage(png.empty() ? nullptr : Bitmap::FromMemory(png.data(), png.size()));
  SetDrawingImage(PargbCopy(m_savedImage));
}

bool CSharedBitmap::Equals(const CSharedBitmap* other) const {
  if (!other || !m_drawingImage || !other->m_drawingImage) return false;
  return BitmapPixelsEqual(m_drawingImage, other->m_drawingImage);
}

bool BitmapPixelsEqual(Bitmap* a, Bitmap* b) {
  if (!a || !b) return false;
  // Size has to match first: a 2 x 3 and a 3 x 2 picture both give six pixels and could otherwise
  // compare equal.
  if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) return false;
  std::vector<ARGB> pa, pb;
  // A picture whose pixels cannot be read equals nothing: two such pictures are never merged.
  if (!PixelsOverWhite(a, pa) || !PixelsOverWhite(b, pb)) return false;
  return pa == pb;
}
