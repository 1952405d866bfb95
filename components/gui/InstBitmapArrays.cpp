// The lists of pictures.
#include "components/gui/InstBitmapArrays.h"

#include <memory>

#include "components/gui/InstBitmapOps.h"
#include "model/Connector.h"
#include "model/values/ArrayLength.h"
#include "model/values/PaintTool.h"
#include "model/values/SharedBitmap.h"
#include "platform/Exceptions.h"


namespace {
// The save format word of a list whose pictures are not saved.
constexpr const char* kSaveNone = "none";
}  // namespace

// ============================================================================================
// List builders
// ============================================================================================

CInstBitmapArrayBuilder::CInstBitmapArrayBuilder(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  Gdiplus::Startup();  // records decode their pictures
}

CInstBitmapArrayBuilder::~CInstBitmapArrayBuilder() { Clear(); }

void CInstBitmapArrayBuilder::Clear() {
  for (CSharedBitmap* entry : m_list) delete entry;
  m_list.clear();
}

void CInstBitmapArrayBuilder::SetEntry(size_t index, Gdiplus::Bitmap* picture) {
  if (m_list.size() < index + 1) m_list.resize(index + 1, nullptr);
  delete m_list[index];
  m_list[index] = picture ? new CSharedBitmap(picture) : nullptr;
}

int CInstBitmapArrayBuilder::InIndex() {
  CConnectorIn* in = GetInput(1);
  return in ? in->GetInt(NewTriggerId()) : 0;
}

void CInstBitmapArrayBuilder::L2R_TriggerId(DWORD, WORD inIndex) {
  if (inIndex == 4) {
    Clear();
    return;
  }
  if (inIndex != 2) return;
  const int index = InIndex();
  // No entry lies below 0, and none is made past the array limit: the step is left out.
  if (index < 0 || !wb::ArrayLengthAllowed(static_cast<long long>(index) + 1, "bitmap list")) return;
  Fill(index);
  for (int i = 0; i < 2; ++i)
    if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(NewTriggerId());
}

void CInstBitmapArrayBuilder::SaveData(CArchive& ar) {
  ar << static_cast<int>(m_list.size());
  for (const CSharedBitmap* entry : m_list) {
    if (!entry || !entry->GetBitmap()) {
      ar << static_cast<BYTE>(0);
      continue;
    }
    CConnectorIn* formatIn = GetInput(3);
    const CString format = formatIn ? formatIn->GetString(NewTriggerId()) : CString();
    if (format == kSaveNone) {
      ar << static_cast<BYTE>(0);
      continue;
    }
    ar << static_cast<BYTE>(1);
    SaveImageToArchive(ar, entry->GetBitmap(), wb::ImageMimeType(format));
  }
}

void CInstBitmapArrayBuilder::LoadData(CArchive& ar, int) {
  Clear();
  int count = 0;
  ar >> count;
  // A list no step could have made is a damaged record. Each entry takes at least one byte, so a
  // damaged count below the limit ends at the end of the record; the list grows entry by entry
  // and never ahead of what was read.
  if (count > wb::kMaxArrayLength) throw CArchiveException(CArchiveException::badIndex);
  for (int i = 0; i < count; ++i) {
    BYTE present = 0;
    ar >> present;
    // An entry saved empty (or with the format "none"), or one without bytes, appends nothing:
    // the saved pictures load in order without gaps. Bytes that are no picture hold their place
    // as an empty entry.
    if (!present) continue;
    bool hadBytes = false;
    std::unique_ptr<Gdiplus::Bitmap> picture(LoadBitmapFromArchive(ar, hadBytes));
    if (hadBytes) m_list.push_back(picture ? new CSharedBitmap(picture.release()) : nullptr);
  }
}

void CInstBitmapArrayFromBitmap::Fill(int index) {
  CConnectorIn* in = GetInput(0);
  const CSharedBitmap* source = in ? in->GetBitmap(NewTriggerId()) : nullptr;
  // The copy is made before the entry it replaces is freed (the source may show that entry).
  SetEntry(static_cast<size_t>(index), wb::PargbCopy(source ? source->GetBitmap() : nullptr));
}

void CInstBitmapArrayFromFile::Fill(int index) {
  CConnectorIn* in = GetInput(0);
  const CString path = in ? in->GetString(NewTriggerId()) : CString();
  if (!wb::FileExistsAt(path)) return;  // nothing changes; the outputs are still sent
  std::unique_ptr<Gdiplus::Bitmap> opened(Gdiplus::Bitmap::FromFile(path.GetString()));
  const std::vector<BYTE> png = wb::EncodePng(opened.get());
  opened.reset();  // the file is let go: the entry lives on the PNG copy
  SetEntry(static_cast<size_t>(index), png.empty() ? nullptr : Gdiplus::Bitmap::FromMemory(png.data(), png.size()));
}

// ============================================================================================
// Picking from a list
// ============================================================================================

CInstBitmapArrayGetAt::CInstBitmapArrayGetAt(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  Gdiplus::Startup();
  QueueForAfterLoad();
}

CInstBitmapArrayGetAt::~CInstBitmapArrayGetAt() { delete m_picked; }

void CInstBitmapArrayGetAt::Pick() {
  delete m_picked;
  m_picked = nullptr;
  CConnectorIn* listIn = GetInput(0);
  const wb::BitmapArray* list = listIn ? listIn->R2L_GetBitmapArray(NewTriggerId()) : nullptr;
  if (!list) return;
  CConnectorIn* indexIn = GetInput(1);
  const int index = indexIn ? indexIn->GetInt(NewTriggerId()) : 0;
  if (index < 0 || static_cast<size_t>(index) >= list->size()) return;
  const CSharedBitmap* entry = (*list)[static_cast<size_t>(index)];
  Gdiplus::Bitmap* image = entry ? entry->GetBitmap() : nullptr;
  if (!image) return;
  // In the entry's own pixel format.
  Gdiplus::Bitmap* copy = image->Clone(Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(image->GetWidth()),
                                             static_cast<Gdiplus::REAL>(image->GetHeight())),
                              image->GetPixelFormat());
  if (copy) m_picked = new CSharedBitmap(copy);
}

void CInstBitmapArrayGetAt::L2R_TriggerId(DWORD, WORD inIndex) {
  if (inIndex != 2) return;
  Pick();
  const DWORD id = NewTriggerId();
  for (int i = 0; i < 2; ++i)
    if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(id);
}

void CInstBitmapArrayGetAt::AfterLoad() { Pick(); }
