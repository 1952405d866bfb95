// The bitmap operations.
#include "components/gui/InstBitmapOps.h"

#include <cmath>
#include <cstdio>

#include "look/DrawingHelpers.h"
#include "model/Connector.h"
#include "model/values/PaintTool.h"
#include "model/values/SharedBitmap.h"
#include "platform/ReplacingFile.h"
#include "util/Folders.h"

using Gdiplus::RectF;

namespace {
// Pixels per grid unit of a painting component whose zoom input has no link.
constexpr float kBitmapOpsDefaultZoom = 8.0f;
// The draw flags of a painting component's draw request.
constexpr int kBitmapDrawFlags = 4;

// Passes null through, so callers test once for both a missing value and a value without a bitmap.
Gdiplus::Bitmap* ImageOf(const CSharedBitmap* value) { return value ? value->GetBitmap() : nullptr; }
}  // namespace

namespace wb {
// The match is exact: "jpg" or "BMP" gives image/png. So does "none", which is why SaveData of the
// sample and hold tests for that word before it asks here.
const char16_t* ImageMimeType(const CString& format) {
  if (format == "bmp") return u"image/bmp";
  if (format == "jpeg") return u"image/jpeg";
  if (format == "gif") return u"image/gif";
  if (format == "tiff") return u"image/tiff";
  return u"image/png";
}
}  // namespace wb

CInstBitmapOwner::CInstBitmapOwner(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  // GDI+ has to be running before a derived component creates or decodes a bitmap.
  Gdiplus::Startup();
}

CInstBitmapOwner::~CInstBitmapOwner() = default;

// Takes ownership of the bitmap and frees the one held before; null leaves the component empty.
void CInstBitmapOwner::Own(Gdiplus::Bitmap* bitmap) { m_bitmap.reset(bitmap ? new CSharedBitmap(bitmap) : nullptr); }

Gdiplus::Bitmap* CInstBitmapOwner::Image() const { return ImageOf(m_bitmap.get()); }

CSharedBitmap* CInstBitmapOwner::InBitmap(int i, DWORD id) const {
  CConnectorIn* in = GetInput(i);
  return in ? in->GetBitmap(id) : nullptr;
}

// The default stands in only for an input without links. A linked value is handed on as it comes,
// 0 included, so callers that divide by it check it themselves.
float CInstBitmapOwner::InZoom(int i, DWORD id) const {
  CConnectorIn* in = GetInput(i);
  return in && in->HasLinks() ? in->GetFloat(id) : kBitmapOpsDefaultZoom;
}

void CInstBitmapOwner::Send(std::initializer_list<int> outputs, DWORD id) {
  for (int i : outputs)
    if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(id);
}

// Whatever is linked to output 1 draws straight into the held image. No trigger for the finished
// picture is sent here: callers do that afterwards, so that readers pull the painted result.
void CInstBitmapOwner::Paint(DWORD id, float zoom) {
  Gdiplus::Bitmap* image = Image();
  CConnectorOut* view = GetOutput(1);
  if (!image || !view) return;
  Gdiplus::Graphics g(image);
  {
    CSmoothingOnScope smoothing(&g, false);
    Gdiplus::PointF offset(0, 0);
    view->L2R_TriggerIdDraw(id, &g, &offset, zoom, nullptr, kBitmapDrawFlags);
  }
}

// Input 3 starts again on a new bitmap of the current size, while input 4 paints over what the
// held one already shows, keeping its size even if inputs 0 and 1 have changed. Other inputs, the
// zoom among them, send nothing.
void CInstBitmapCreate::L2R_TriggerId(DWORD id, WORD inIndex) {
  if (inIndex == 3) {
    CConnectorIn* wIn = GetInput(0);
    CConnectorIn* hIn = GetInput(1);
    const int w = wIn ? wIn->GetInt(id) : 0, h = hIn ? hIn->GetInt(id) : 0;
    const float zoom = InZoom(2, id);
    Own(new Gdiplus::Bitmap(w, h, Gdiplus::PixelFormat32bppARGB));
    Paint(id, zoom);
  } else if (inIndex == 4) {
    if (!m_bitmap) return;
    Paint(id, InZoom(2, id));
  } else {
    return;
  }
  Send({0, 2}, id);
}

RectF* CInstBitmapCreate::R2L_GetViewArea(DWORD id, WORD outIndex) {
  if (outIndex != 1) return nullptr;
  CConnectorIn* wIn = GetInput(0);
  CConnectorIn* hIn = GetInput(1);
  const float w = static_cast<float>(wIn ? wIn->GetInt(id) : 0), h = static_cast<float>(hIn ? hIn->GetInt(id) : 0);
  const float zoom = InZoom(2, id);
  // Written as a negated test so that a NaN zoom is refused too, along with the division by zero.
  if (!(w > 0 && h > 0 && zoom > 0)) return nullptr;
  // The size in grid units: 160 by 80 pixels at zoom 8 give an area of 20 by 10. The result lives
  // in a member, so the next pull overwrites it.
  m_viewArea = RectF(0, 0, w / zoom, h / zoom);
  return &m_viewArea;
}

// A trigger at any input paints onto a new copy, so the source picture stays as it was and earlier
// painting does not build up.
void CInstBitmapDrawToBitmap::L2R_TriggerId(DWORD id, WORD) {
  Gdiplus::Bitmap* source = ImageOf(InBitmap(0, id));
  if (!source) return;
  Own(wb::PargbCopy(source));
  Paint(id, InZoom(1, id));
  Send({0, 2}, id);
}

void CInstBitmapResize::L2R_TriggerId(DWORD id, WORD inIndex) {
  if (inIndex != 2) return;
  Gdiplus::Bitmap* source = ImageOf(InBitmap(0, id));
  if (!source) return;
  CConnectorIn* scaleIn = GetInput(1);
  const float scale = scaleIn ? scaleIn->GetFloat(id) : 0.0f;
  // Fractions are cut off, not rounded: a width of 25 at scale 0.5 is 12.5 and becomes 12. An
  // unconnected scale counts as 0.
  const int w = static_cast<int>(std::trunc(static_cast<float>(source->GetWidth()) * scale));
  const int h = static_cast<int>(std::trunc(static_cast<float>(source->GetHeight()) * scale));
  auto* resized = new Gdiplus::Bitmap(w, h, Gdiplus::PixelFormat32bppARGB);
  if (w > 0 && h > 0) {
    Gdiplus::Graphics g(resized);
    g.DrawImage(source, RectF(0, 0, static_cast<float>(w), static_cast<float>(h)));
  }
  Own(resized);
  Send({0, 1}, NewTriggerId());
}

// With no picture at input 0 the held one is dropped, and the outputs fire all the same.
void CInstBitmapSampleAndHold::L2R_TriggerId(DWORD id, WORD inIndex) {
  if (inIndex != 1) return;
  Own(wb::PargbCopy(ImageOf(InBitmap(0, id))));
  Send({0, 1}, id);
}

// A flag byte of 0 means that no picture follows, and loading it also clears anything held before.
void CInstBitmapSampleAndHold::LoadData(CArchive& ar, int) {
  BYTE held = 0;
  ar >> held;
  Own(held ? LoadBitmapFromArchive(ar) : nullptr);
}

void CInstBitmapSampleAndHold::SaveData(CArchive& ar) {
  CConnectorIn* formatIn = GetInput(2);
  const CString format = formatIn ? formatIn->GetString(NewTriggerId()) : CString();
  // An empty hold and the format "none" write the same single byte, so they cannot be told apart
  // on loading.
  if (!Image() || format == "none") {
    ar << static_cast<BYTE>(0);
    return;
  }
  ar << static_cast<BYTE>(1);
  SaveImageToArchive(ar, Image(), wb::ImageMimeType(format));
}

// Everything is pulled at the trigger, and output 0 fires only once the file is in place; each
// earlier return is silent.
void CInstBitmapSave::L2R_TriggerId(DWORD, WORD inIndex) {
  if (inIndex != 2) return;
  CConnectorIn* bitmapIn = GetInput(0);
  Gdiplus::Bitmap* image = ImageOf(bitmapIn ? bitmapIn->GetBitmap(NewTriggerId()) : nullptr);
  if (!image) return;
  CConnectorIn* pathIn = GetInput(1);
  CConnectorIn* formatIn = GetInput(3);
  const CString path = pathIn ? pathIn->GetString(NewTriggerId()) : CString();
  const CString format = formatIn ? formatIn->GetString(NewTriggerId()) : CString();
  const CString folder = GetFolderOfPath(path);
  // The folder is made first because the file is written beside its final place.
  if (!folder.IsEmpty()) CreateFolderPath(folder);
  CLSID encoder;
  // A negative answer means that no encoder exists for the type; otherwise the call has filled in
  // the encoder used below.
  if (path.IsEmpty() || GetImageEncoderClsid(wb::ImageMimeType(format), &encoder) < 0) return;
  // Written beside its place and renamed into it: a failed write leaves any earlier file whole
  // and sends nothing.
  std::vector<BYTE> bytes;
  if (!image->SaveToMemory(encoder, bytes) || bytes.empty()) return;
  if (!wb::ReplaceFileWith(path.str(), bytes.data(), bytes.size())) return;
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
}

void CInstBitmapSize::L2R_TriggerId(DWORD id, WORD) {
  for (int i = 0; i < 2; ++i)
    if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(id);
}

// The size is read from the input at each pull, not kept from the last trigger. Without a picture
// both outputs give 0.
int CInstBitmapSize::R2L_GetInt(DWORD id, WORD outIndex) {
  CConnectorIn* in = GetInput(0);
  const Gdiplus::Bitmap* image = ImageOf(in ? in->GetBitmap(id) : nullptr);
  if (!image || outIndex > 1) return 0;
  return static_cast<int>(outIndex == 0 ? image->GetWidth() : image->GetHeight());
}

void CInstBitmapArea::L2R_TriggerId(DWORD id, WORD) {
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(id);
}

// Null, not an empty area, stands for a missing picture. Otherwise the pointer leads to a member
// that the next pull rewrites.
RectF* CInstBitmapArea::R2L_GetArea(DWORD id, WORD) {
  CConnectorIn* in = GetInput(0);
  const Gdiplus::Bitmap* image = ImageOf(in ? in->GetBitmap(id) : nullptr);
  if (!image) return nullptr;
  m_area = RectF(0, 0, static_cast<float>(image->GetWidth()), static_cast<float>(image->GetHeight()));
  return &m_area;
}

// Without a picture the last colour stays and nothing is sent. A position outside gives opaque
// black and still sends: in a picture 10 pixels wide, x = 9 is the last column and x = 10 reads as
// black.
void CInstGetPixel::L2R_TriggerId(DWORD id, WORD inIndex) {
  if (inIndex != 3) return;
  CConnectorIn* in = GetInput(0);
  const Gdiplus::Bitmap* image = ImageOf(in ? in->GetBitmap(id) : nullptr);
  if (!image) return;
  CConnectorIn* xIn = GetInput(1);
  CConnectorIn* yIn = GetInput(2);
  const int x = xIn ? xIn->GetInt(id) : 0, y = yIn ? yIn->GetInt(id) : 0;
  if (x >= 0 && y >= 0 && x < static_cast<int>(image->GetWidth()) && y < static_cast<int>(image->GetHeight())) {
    Gdiplus::ARGB colour = 0;
    // A read that fails keeps the colour of the last trigger.
    if (image->GetPixel(x, y, &colour) == Gdiplus::Ok) m_colour = colour;
  } else {
    m_colour = 0xFF000000;
  }
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(id);
}

// A position outside the picture or a missing colour changes nothing. No output is triggered in
// any case, so a view of the picture needs a trigger from elsewhere to show the new pixel.
void CInstSetPixel::L2R_TriggerId(DWORD id, WORD inIndex) {
  if (inIndex != 4) return;
  CConnectorIn* in = GetInput(0);
  Gdiplus::Bitmap* image = ImageOf(in ? in->GetBitmap(id) : nullptr);
  if (!image) return;
  CConnectorIn* xIn = GetInput(1);
  CConnectorIn* yIn = GetInput(2);
  CConnectorIn* colourIn = GetInput(3);
  const int x = xIn ? xIn->GetInt(id) : 0, y = yIn ? yIn->GetInt(id) : 0;
  const Gdiplus::ARGB* colour = colourIn ? colourIn->GetColour(id) : nullptr;
  if (colour && x >= 0 && y >= 0 && x < static_cast<int>(image->GetWidth()) && y < static_cast<int>(image->GetHeight()))
    image->SetPixel(x, y, *colour);  // the source's own bitmap, changed in place
}
