/*
 * Drives one camera from trigger inputs and keeps its latest picture as a bitmap. L2R_TriggerId
 * opens, closes or grabs by input index, then passes on to SetParameters. An open camera is a
 * non-null m_handle, which GrabImage and SetParameters check before they call the library.
 * GrabImage copies the library's frame through CopyImage into m_bitmap, and R2L_GetBitmap hands
 * that out until the next grab or CloseCamera.
 */
#include "components/devices/vendors/InstXimea.h"

#include <algorithm>
#include <cstring>

#include "components/devices/DeviceLibraries.h"
#include "model/Connector.h"

namespace wb::ximea {
namespace {

// Tells the library how to read the four bytes behind xiSetParam's untyped value pointer.
enum ParamType : int { kInteger = 0, kFloat = 1 };

// The list feeds both the Api slots and GetApi, so a new call needs one line here.
#define WB_XIMEA_ENTRIES(X)                                                 \
  X(xiOpenDevice, (uint32_t index, Handle * handle))                        \
  X(xiSetParam, (Handle handle, const char* name, void* value, uint32_t size, int type)) \
  X(xiGetImage, (Handle handle, uint32_t timeoutMs, Image * image))        \
  X(xiCloseDevice, (Handle handle))

struct Api {
#define WB_XIMEA_SLOT(name, params) int(*name) params;
  WB_XIMEA_ENTRIES(WB_XIMEA_SLOT)
#undef WB_XIMEA_SLOT
};

WB_DEVICE_LIBRARY_GET_API(Ximea, WB_XIMEA_ENTRIES)

}  // namespace

// Brings any value to 1, 2 or 4: -5 gives 1, 3 gives 2 and 9 gives 4.
int Downsampling(int value) {
  if (value < 1) return 1;
  if (value > 4) return 4;
  return value == 3 ? 2 : value;
}

Gdiplus::Bitmap* CopyImage(const Image& image) {
  if (!image.buffer || image.width == 0 || image.height == 0 || image.width > 65536 || image.height > 65536) return nullptr;
  // Formats 0, 1 and 2 take 1, 2 and 3 bytes a pixel, any other 4.
  const int bytes = image.format <= 2 ? static_cast<int>(image.format) + 1 : 4;
  // Source rows are taken as packed: 640 pixels of format 2 are 1920 bytes, while the bitmap's
  // rows follow data.Stride.
  const size_t rowBytes = static_cast<size_t>(bytes) * image.width;
  // A buffer size the library gives must hold the rows it promises.
  if (image.bufferSize != 0 && image.bufferSize < rowBytes * image.height) return nullptr;
  auto* bitmap = new Gdiplus::Bitmap(static_cast<INT>(image.width), static_cast<INT>(image.height), Gdiplus::PixelFormat32bppARGB);
  Gdiplus::BitmapData data{};
  Gdiplus::GpRect all{0, 0, static_cast<INT>(image.width), static_cast<INT>(image.height)};
  if (bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
    delete bitmap;
    return nullptr;
  }
  const auto* source = static_cast<const unsigned char*>(image.buffer);
  for (uint32_t y = 0; y < image.height; ++y) {
    const unsigned char* in = source + rowBytes * y;
    auto* out = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(data.Scan0) + static_cast<size_t>(data.Stride) * y);
    for (uint32_t x = 0; x < image.width; ++x) {
      uint32_t r, g, b;
      switch (image.format) {
        case 0:
          r = g = b = in[x];
          break;
        case 1:
          r = g = b = in[2 * x + 1];  // the high byte of a little-endian 16-bit level
          break;
        case 2:
          b = in[3 * x], g = in[3 * x + 1], r = in[3 * x + 2];
          break;
        default:
          b = in[4 * x], g = in[4 * x + 1], r = in[4 * x + 2];
          break;
      }
      // Alpha is set to opaque: r 0x12, g 0x34, b 0x56 gives 0xFF123456.
      out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  bitmap->UnlockBits(&data);
  return bitmap;
}

}  // namespace wb::ximea

CInstXimea::CInstXimea(int typeId, CInstCustom* parent, Gdiplus::PointF position) : CInst(typeId, parent, position) {}

CInstXimea::~CInstXimea() { CloseCamera(true); }

DWORD CInstXimea::GetRequiredLibraries() { return wb::kNeedsXimea; }

bool CInstXimea::IsInputLinked(int i) {
  CConnectorIn* in = GetInput(i);
  return i > 3 && in && in->HasLinks();
}

void CInstXimea::CloseCamera(bool notify) {
  if (m_bitmap) {
    // The picture leaves m_bitmap before the trigger goes out, and old keeps it alive until the
    // sending has returned.
    wb::OwnedBitmap old = std::move(m_bitmap);
    if (notify) {
      if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
    }
  }
  if (m_handle) {
    if (const wb::ximea::Api* api = wb::ximea::GetApi(false)) api->xiCloseDevice(m_handle);
    m_handle = nullptr;
  }
}

void CInstXimea::GrabImage(DWORD) {
  const wb::ximea::Api* api = wb::ximea::GetApi(true);
  if (!api || !m_handle) return;
  wb::ximea::Image image{};
  // The record states its own size to the library, so this must precede the call.
  image.size = sizeof(wb::ximea::Image);
  // The wait can hold up the trigger wave for a second. A failed grab leaves the former picture in
  // place.
  if (api->xiGetImage(m_handle, 1000, &image) != 0 || !image.buffer) return;
  if (Gdiplus::Bitmap* copy = wb::ximea::CopyImage(image)) m_bitmap.reset(new CSharedBitmap(copy));
}

void CInstXimea::SetParameters(int triggered, bool opening, DWORD triggerId) {
  const wb::ximea::Api* api = wb::ximea::GetApi(false);
  if (!api || !m_handle) return;
  // Opening sends every linked parameter, a single trigger only its own.
  auto wanted = [&](int i) {
    CConnectorIn* in = GetInput(i);
    return in && in->HasLinks() && (opening || triggered == i);
  };
  auto sendInt = [&](const char* name, int value) { api->xiSetParam(m_handle, name, &value, 4, wb::ximea::kInteger); };
  auto sendFloat = [&](const char* name, float value) { api->xiSetParam(m_handle, name, &value, 4, wb::ximea::kFloat); };
  if (wanted(4)) sendInt("width", GetInput(4)->GetInt(triggerId));
  if (wanted(5)) sendInt("height", GetInput(5)->GetInt(triggerId));
  // Sent only while opening, since L2R_TriggerId answers input 6 by opening again.
  if (wanted(6) && opening) sendInt("imgdataformat", std::clamp(GetInput(6)->GetInt(triggerId), 0, 3));
  if (wanted(7)) sendFloat("framerate", static_cast<float>(GetInput(7)->GetInt(triggerId)));
  if (wanted(8)) sendInt("exposure", GetInput(8)->GetInt(triggerId));
  if (wanted(9)) sendFloat("gain", GetInput(9)->GetFloat(triggerId));
  if (wanted(10)) sendInt("downsampling", wb::ximea::Downsampling(GetInput(10)->GetInt(triggerId)));
}

void CInstXimea::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  bool opening = false;
  if (inIndex == 1) {
    const wb::ximea::Api* api = wb::ximea::GetApi(true);
    if (!api) return;
    CloseCamera(true);
    CConnectorIn* index = GetInput(0);
    // The result is not looked at: a handle still null afterwards ends the call below.
    api->xiOpenDevice(static_cast<uint32_t>(index ? index->GetInt(triggerId) : 0), &m_handle);
    opening = true;
  } else if (inIndex == 2) {
    CloseCamera(true);
  }
  if (!m_handle) return;
  if (inIndex == 3) {
    GrabImage(triggerId);
    GetOutput(0)->SendTrigger(triggerId);
  }
  if (inIndex == 6 && !opening) {
    // Input 1 sets opening, so this goes one level deep and sends all linked parameters, the
    // format among them.
    L2R_TriggerId(triggerId, 1);  // a new format opens the camera again
    return;
  }
  SetParameters(inIndex, opening, triggerId);
}
