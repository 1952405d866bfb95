/*
 * Moves pictures between the program's bitmaps and OpenCV images. CvInputImage gets a component's
 * input as an image, borrowed from an upstream vision component or converted by BitmapToImage.
 * CvOutputImage owns a result image and turns it into a bitmap only when one is asked for, with
 * m_stale telling whether that bitmap is out of date.
 */
#include "components/devices/vision/InstCv.h"

#include "components/devices/DeviceLibraries.h"
#include "components/devices/vision/VisionLibrary.h"
#include "model/Connector.h"
#include "model/Link.h"

DWORD CInstCv::GetRequiredLibraries() { return wb::kNeedsOpenCv; }

const wb::vision::Api* CInstCv::Gate() { return wb::vision::GetApi(true); }

void CInstCv::SendAll(DWORD triggerId, std::initializer_list<int> outputs) {
  for (int i : outputs)
    if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(triggerId);
}

bool BitmapToImage(const CSharedBitmap* shared, wb::vision::Image* image, const wb::vision::Api* api) {
  Gdiplus::Bitmap* bitmap = shared ? shared->GetBitmap() : nullptr;
  if (!bitmap || bitmap->GetWidth() == 0 || bitmap->GetHeight() == 0) return false;
  Gdiplus::BitmapData data{};
  Gdiplus::GpRect all{0, 0, static_cast<INT>(bitmap->GetWidth()), static_cast<INT>(bitmap->GetHeight())};
  // A 32-bit ARGB pixel lies in memory as B, G, R, A on a little-endian machine, hence FromBgra.
  if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &data) != Gdiplus::Ok) return false;
  const bool made = api->FromBgra(image, static_cast<const unsigned char*>(data.Scan0), static_cast<int>(data.Width),
                                  static_cast<int>(data.Height), data.Stride);
  bitmap->UnlockBits(&data);
  return made;
}

CvInputImage::CvInputImage(CInst* owner, int input, DWORD triggerId, const wb::vision::Api* api) : m_api(api) {
  CConnectorIn* in = owner->GetInput(input);
  if (!in || !api) return;
  // A component upstream that has an OpenCV image hands it over as it is.
  if (!in->GetLinks().empty()) {
    // Only the first link counts.
    const CConnectorOut* from = in->GetLinks().front()->GetOutput();
    if (auto* source = from ? dynamic_cast<CVisionImageSource*>(from->GetOwner()) : nullptr) {
      wb::vision::Image* image = source->VisionImage(static_cast<WORD>(from->GetIndex()));
      // A borrowed image leaves m_owned false, so the destructor does not delete it. An empty one
      // gives null, without a try at the bitmap.
      m_image = image && !api->Empty(image) ? image : nullptr;
      return;
    }
  }
  m_image = api->NewImage();
  m_owned = true;
  if (!BitmapToImage(in->GetBitmap(triggerId), m_image, api) || api->Empty(m_image)) {
    api->DeleteImage(m_image);
    m_image = nullptr;
    m_owned = false;
  }
}

CvInputImage::~CvInputImage() {
  if (m_owned) m_api->DeleteImage(m_image);
}

CvOutputImage::~CvOutputImage() { Clear(); }

wb::vision::Image* CvOutputImage::GetImage(const wb::vision::Api* api, bool create) {
  if (!m_image && create && api) {
    m_api = api;
    m_image = api->NewImage();
  }
  // The caller may write through the pointer, so each handing out makes the bitmap out of date.
  if (m_image) m_stale = true;
  return m_image;
}

wb::vision::Image* CvOutputImage::Current() const { return m_image && !m_api->Empty(m_image) ? m_image : nullptr; }

void CvOutputImage::Clear() {
  if (m_image) m_api->DeleteImage(m_image);
  m_image = nullptr;
  m_bitmap.reset();
  m_stale = true;
}

CSharedBitmap* CvOutputImage::GetBitmap(const wb::vision::Api* api) {
  wb::vision::Image* image = Current();
  if (!image) return nullptr;
  if (!m_stale && m_bitmap) return m_bitmap.get();
  const int width = api->Width(image), height = api->Height(image);
  Gdiplus::Bitmap* bitmap = m_bitmap ? m_bitmap->GetBitmap() : nullptr;
  // A bitmap of the same size is overwritten in place, so the CSharedBitmap handed out before
  // shows the new picture too.
  const bool reuse = bitmap && static_cast<int>(bitmap->GetWidth()) == width && static_cast<int>(bitmap->GetHeight()) == height;
  if (!reuse) bitmap = new Gdiplus::Bitmap(width, height, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::BitmapData data{};
  Gdiplus::GpRect all{0, 0, width, height};
  bool converted = false;
  if (bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppARGB, &data) == Gdiplus::Ok) {
    converted = api->ToBgra(image, static_cast<unsigned char*>(data.Scan0), data.Stride);
    bitmap->UnlockBits(&data);
  }
  if (!reuse) {
    // Only a converted bitmap replaces the old one.
    if (converted) m_bitmap.reset(new CSharedBitmap(bitmap));
    else delete bitmap;
  }
  // After a failure m_stale stays set and the next call tries again; until then the former bitmap,
  // if any, is returned.
  if (converted) m_stale = false;
  return m_bitmap.get();
}
