#include "engine/BitmapStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "look/DrawingHelpers.h"
#include "platform/RunMode.h"

using namespace Gdiplus;

namespace {

// A copy in 32 bits per pixel with premultiplied alpha, the format drawing is fastest from.
Bitmap* PargbCopy(Bitmap* image) {
  if (!image) return nullptr;
  return image->Clone(RectF(0, 0, static_cast<REAL>(image->GetWidth()), static_cast<REAL>(image->GetHeight())),
                      PixelFormat32bppPARGB);
}

// Encodes an image as PNG bytes; empty when that fails.
std::vector<BYTE> EncodePng(const Image* image) {
  std::vector<BYTE> bytes;
  CLSID png{};
  if (!image || GetImageEncoderClsid(u"image/png", &png) < 0 || !image->SaveToMemory(png, bytes)) bytes.clear();
  return bytes;
}

bool FileExistsAt(const CString& path) {
  struct stat st {};
  return !path.IsEmpty() && stat(path.GetString(), &st) == 0 && S_ISREG(st.st_mode);
}

// The pixels of an image drawn over opaque white, as 0x00RRGGBB words; false when they cannot
// be read.
bool PixelsOverWhite(Bitmap* image, std::vector<ARGB>& out) {
  BitmapData data;
  if (image->LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data) != Ok) return false;
  out.clear();
  out.reserve(static_cast<size_t>(data.Width) * data.Height);
  for (UINT y = 0; y < data.Height; ++y) {
    const auto* row = reinterpret_cast<const ARGB*>(static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride);
    for (UINT x = 0; x < data.Width; ++x) {
      const ARGB p = row[x];
      const unsigned a = p >> 24;
      auto over = [a](unsigned c) { return (c * a + 255 * (255 - a) + 127) / 255; };
      out.push_back(over((p >> 16) & 0xFF) << 16 | over((p >> 8) & 0xFF) << 8 | over(p & 0xFF));
    }
  }
  image->UnlockBits(&data);
  return true;
}

}  // namespace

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
  if (image != m_savedImage) delete m_savedImage;
  m_savedImage = image;
}

void CSharedBitmap::SetDrawingImage(Bitmap* image) {
  if (image != m_drawingImage) delete m_drawingImage;
  m_drawingImage = image;
}

void CSharedBitmap::LoadFromFile(const CString& path) {
  if (!FileExistsAt(path)) return;
  SetDrawingImage(nullptr);
  StartupGdiplus();
  std::unique_ptr<Bitmap> decoded(Bitmap::FromFile(path.GetString()));
  if (!decoded) {
    m_width = m_height = 0;
    return;
  }
  static constexpr RotateFlipType kOrientations[9] = {
      RotateNoneFlipNone, RotateNoneFlipNone, RotateNoneFlipX, Rotate180FlipNone, Rotate180FlipX,
      Rotate90FlipX,      Rotate90FlipNone,   Rotate270FlipX,  Rotate270FlipNone};
  const int orientation = decoded->GetExifOrientation();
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
  if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) return false;
  std::vector<ARGB> pa, pb;
  // A picture whose pixels cannot be read equals nothing: two such pictures are never merged.
  if (!PixelsOverWhite(a, pa) || !PixelsOverWhite(b, pb)) return false;
  return pa == pb;
}

// ============================================================================================
// CBitmapStore
// ============================================================================================

CBitmapStore::~CBitmapStore() { FreeAll(); }

CSharedBitmap* CBitmapStore::Add(CSharedBitmap* entry) {
  if (!entry) return nullptr;
  for (CSharedBitmap* held : m_entries) {
    if (held != entry && held->Equals(entry)) {
      delete entry;
      ++held->m_useCount;
      return held;
    }
  }
  if (std::find(m_entries.begin(), m_entries.end(), entry) == m_entries.end()) m_entries.push_back(entry);
  ++entry->m_useCount;
  return entry;
}

CSharedBitmap* CBitmapStore::AddBitmap(Bitmap* bitmap) {
  if (!bitmap) return nullptr;
  for (CSharedBitmap* held : m_entries) {
    if (held->m_drawingImage && BitmapPixelsEqual(held->m_drawingImage, bitmap)) {
      ++held->m_useCount;
      return held;
    }
  }
  auto* entry = new CSharedBitmap(bitmap);
  entry->SetSavedImage(PargbCopy(bitmap));
  entry->m_useCount = 1;
  m_entries.push_back(entry);
  return entry;
}

CSharedBitmap* CBitmapStore::AddFromFile(const CString& path) {
  if (!FileExistsAt(path)) return nullptr;
  return Add(new CSharedBitmap(path));
}

CSharedBitmap* CBitmapStore::GetAt(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  CSharedBitmap* entry = m_entries[static_cast<size_t>(index)];
  ++entry->m_useCount;
  return entry;
}

Bitmap* CBitmapStore::GetBitmapAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_entries[static_cast<size_t>(index)]->m_drawingImage;
}

int CBitmapStore::IndexOf(const CSharedBitmap* entry) const {
  const auto it = std::find(m_entries.begin(), m_entries.end(), entry);
  return it == m_entries.end() ? -1 : static_cast<int>(it - m_entries.begin());
}

int CBitmapStore::IndexOfBitmap(Bitmap* bitmap) const {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i]->m_drawingImage && BitmapPixelsEqual(m_entries[i]->m_drawingImage, bitmap))
      return static_cast<int>(i);
  return -1;
}

bool CBitmapStore::ReleaseBitmap(CSharedBitmap* entry) {
  const auto it = std::find(m_entries.begin(), m_entries.end(), entry);
  if (it == m_entries.end()) return false;
  if (--entry->m_useCount > 0) return false;
  if (RunMode() != 0) {
    m_entries.erase(it);
    delete entry;
  }
  return true;
}

void CBitmapStore::PruneForSave() {
  m_backup = m_entries;
  RemoveUnused(false);
}

void CBitmapStore::RestoreAfterSave() { m_entries = m_backup; }

void CBitmapStore::RemoveUnused(bool deleteEntries) {
  std::vector<CSharedBitmap*> unused;
  for (CSharedBitmap* entry : m_entries)
    if (entry->m_useCount == 0) unused.push_back(entry);
  for (CSharedBitmap* entry : unused) {
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), entry), m_entries.end());
    if (deleteEntries) delete entry;
  }
}

void CBitmapStore::Save(CArchive& ar) const {
  ar << static_cast<int>(m_entries.size());
  for (const CSharedBitmap* entry : m_entries) {
    std::vector<BYTE> png;
    if (entry->m_drawingImage && entry->m_useCount > 0) png = EncodePng(entry->m_savedImage);
    ar << static_cast<unsigned>(png.size());
    if (!png.empty()) ar.Write(png.data(), static_cast<UINT>(png.size()));
  }
}

void CBitmapStore::Load(CArchive& ar) {
  int count = 0;
  ar >> count;
  for (int i = 0; i < count; ++i) {
    unsigned length = 0;
    ar >> length;
    if (length == 0) {
      // An empty record keeps its place, so that later entries stay at their saved positions.
      m_entries.push_back(new CSharedBitmap());
      continue;
    }
    std::vector<BYTE> bytes(length);
    ar.ReadExact(bytes.data(), length);
    StartupGdiplus();
    Bitmap* decoded = Bitmap::FromMemory(bytes.data(), bytes.size());
    auto* entry = new CSharedBitmap(decoded);
    entry->m_drawingImage = PargbCopy(decoded);
    entry->m_savedImage = decoded;
    m_entries.push_back(entry);
  }
}

void CBitmapStore::FreeAll() {
  for (CSharedBitmap* entry : m_entries) delete entry;
  m_entries.clear();
  m_backup.clear();
}

CBitmapStore& GetGlobalBitmapStore() {
  static CBitmapStore store;
  return store;
}
