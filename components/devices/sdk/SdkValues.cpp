/*
 * Carries values between the schematic's connectors, the records an SDK module reads and writes,
 * and the archive. FromInput pulls a connector and builds the value whose ModulePointer the module
 * can read; FromPayload goes the other way and copies what the module supplied into the
 * schematic's own types. Arrays and pixels are copied in both directions, so a value outlives the
 * memory it was made from. NewInstance makes a value from its kind code alone, ready for Load to
 * fill, and each Load reads exactly the sequence its Save wrote. Counts and picture sizes from an
 * archive are checked before memory is allocated for them.
 */
#include "components/devices/sdk/SdkValues.h"

#include <cstring>
#include <stdexcept>

#include "catalogue/ConnectorTypes.h"
#include "model/Connector.h"
#include "model/values/PaintTool.h"
#include "model/values/SharedBitmap.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/gdiplus/Gdiplus.h"

namespace {

// Plain values in their archive form.
void Put(CArchive& ar, float v) { ar << v; }
void Put(CArchive& ar, int v) { ar << v; }
// A bool takes one byte in the archive, 1 or 0; the Get for bool must read the same width or
// everything after it shifts.
void Put(CArchive& ar, bool v) { ar << static_cast<BYTE>(v ? 1 : 0); }
void Put(CArchive& ar, const Gdiplus::PointF& p) { ar << p.X << p.Y; }
void Put(CArchive& ar, const WbSdkPoint& p) { ar << p.x << p.y; }
void Put(CArchive& ar, const Gdiplus::RectF& r) { ar << r.X << r.Y << r.Width << r.Height; }
void Put(CArchive& ar, const WbSdkArea& r) { ar << r.x << r.y << r.width << r.height; }
void Put(CArchive& ar, const CString& s) { ar << s; }
// A null text is written as an empty one, so the difference between the two does not survive a
// save and load.
void Put(CArchive& ar, const char* s) { ar << CString(s ? s : ""); }

void Get(CArchive& ar, float& v) { ar >> v; }
void Get(CArchive& ar, int& v) { ar >> v; }
// Reads through a BYTE because storing a byte other than 0 or 1 directly in a bool would be
// undefined; any nonzero byte counts as true.
void Get(CArchive& ar, bool& v) {
  BYTE b = 0;
  ar >> b;
  v = b != 0;
}
void Get(CArchive& ar, Gdiplus::PointF& p) { ar >> p.X >> p.Y; }
void Get(CArchive& ar, WbSdkPoint& p) { ar >> p.x >> p.y; }
void Get(CArchive& ar, Gdiplus::RectF& r) { ar >> r.X >> r.Y >> r.Width >> r.Height; }
void Get(CArchive& ar, WbSdkArea& r) { ar >> r.x >> r.y >> r.width >> r.height; }
void Get(CArchive& ar, CString& s) { ar >> s; }

// The smallest archive size of one item: what a count is checked against before allocating.
template <class T>
constexpr ULONGLONG ItemBytes() {
  // Texts vary in length, and sizeof would give the size of the object or pointer, not of the
  // stored text, so a count of short texts could be refused wrongly.
  if constexpr (std::is_same_v<T, CString> || std::is_same_v<T, char*>) {
    return 1;  // the shortest CString form
  } else {
    return sizeof(T);
  }
}

// Reads a count and that many items, the count checked against what is left first.
template <class T>
std::vector<T> GetItems(CArchive& ar) {
  unsigned count = 0;
  ar >> count;
  // The product is formed in 64 bits: 0x40000000 floats need 4,294,967,296 bytes, which would wrap
  // to 0 in 32 bits and let a damaged count through to the allocation below.
  ar.RequireLeft(static_cast<ULONGLONG>(count) * ItemBytes<T>());
  std::vector<T> items(count);
  for (T& item : items) Get(ar, item);
  return items;
}

// Returns a new[] block that the caller frees with delete[], as CVariantSdkArray::Clear does. Null
// becomes an empty text of one zero byte, so the copy is never null.
char* CopyText(const char* text) {
  const size_t length = text ? std::strlen(text) : 0;
  char* copy = new char[length + 1];
  if (length) std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// A picture of the module's pixels, copied; null for a record that is empty or out of bounds.
Gdiplus::Bitmap* BitmapOfRecord(const WbSdkBitmap* record) {
  if (!record || !record->pixels || record->width == 0 || record->height == 0) return nullptr;
  if (record->width > wb::sdk::kMaxBitmapSide || record->height > wb::sdk::kMaxBitmapSide) return nullptr;
  // Four bytes per pixel, so a width of 100 needs a stride of at least 400. The comparison is
  // signed, so a negative stride is refused as well.
  const int64_t rowBytes = 4 * static_cast<int64_t>(record->width);
  if (record->stride < rowBytes) return nullptr;
  auto* image = new Gdiplus::Bitmap(static_cast<INT>(record->width), static_cast<INT>(record->height));
  Gdiplus::BitmapData data{};
  // The new picture belongs to this function until it is returned, so a failed lock must delete
  // it.
  if (image->LockBits(nullptr, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
    delete image;
    return nullptr;
  }
  // Copied row by row because the two strides may differ; only the pixel bytes move, not the
  // padding. The offsets are signed since GDI+ may report a negative stride.
  for (uint32_t y = 0; y < record->height; ++y)
    std::memcpy(static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                record->pixels + static_cast<ptrdiff_t>(y) * record->stride, static_cast<size_t>(rowBytes));
  image->UnlockBits(&data);
  return image;
}

}  // namespace

// --- plain values ---

void CVariantString::Save(CArchive& ar) const { ar << m_value; }
void CVariantString::Load(CArchive& ar) { ar >> m_value; }

template <class T, int K>
void CVariantPlain<T, K>::Save(CArchive& ar) const {
  // Put has no overload for uint32_t, and the call would be ambiguous between float, int and bool,
  // so colours are written directly.
  if constexpr (std::is_same_v<T, uint32_t>) {
    ar << static_cast<unsigned>(m_value);
  } else {
    Put(ar, m_value);
  }
}

template <class T, int K>
void CVariantPlain<T, K>::Load(CArchive& ar) {
  if constexpr (std::is_same_v<T, uint32_t>) {
    unsigned v = 0;
    ar >> v;
    m_value = v;
  } else {
    Get(ar, m_value);
  }
}

template <class T, int K>
void CVariantVector<T, K>::Save(CArchive& ar) const {
  ar << static_cast<unsigned>(m_value.size());
  for (const T& item : m_value) Put(ar, item);
}

template <class T, int K>
void CVariantVector<T, K>::Load(CArchive& ar) {
  // The items are read into a separate vector first, so if reading throws, the old value is still
  // intact.
  m_value = GetItems<T>(ar);
}

// The member bodies are in this source file, so each combination needs its line here; a new kind
// without one would leave its Save and Load undefined at link time.
template class CVariantPlain<float, wb::sdk::kFloat>;
template class CVariantPlain<int, wb::sdk::kInt>;
template class CVariantPlain<bool, wb::sdk::kBool>;
template class CVariantPlain<Gdiplus::PointF, wb::sdk::kPoint>;
template class CVariantPlain<Gdiplus::RectF, wb::sdk::kArea>;
template class CVariantPlain<Gdiplus::ARGB, wb::sdk::kColor>;
template class CVariantPlain<WbSdkPoint, wb::sdk::kSdkPoint>;
template class CVariantPlain<WbSdkArea, wb::sdk::kSdkArea>;
template class CVariantPlain<uint32_t, wb::sdk::kSdkColor>;
template class CVariantVector<CString, wb::sdk::kStringVector>;
template class CVariantVector<float, wb::sdk::kFloatVector>;
template class CVariantVector<int, wb::sdk::kIntVector>;
template class CVariantVector<Gdiplus::PointF, wb::sdk::kPointVector>;

// --- the picture ---

CVariantBitmap::CVariantBitmap() = default;
CVariantBitmap::~CVariantBitmap() = default;

// Replaces the former picture. Without an image the holder itself becomes null, not a shared
// bitmap around nothing, and Save relies on telling these apart.
void CVariantBitmap::Set(Gdiplus::Bitmap* image) {
  m_bitmap.reset(image ? new CSharedBitmap(image) : nullptr);
}

// The leading byte tells Load whether picture data follows. PNG is lossless, so repeated saving
// does not degrade the picture.
void CVariantBitmap::Save(CArchive& ar) const {
  Gdiplus::Bitmap* image = m_bitmap ? m_bitmap->GetBitmap() : nullptr;
  ar << static_cast<BYTE>(image ? 1 : 0);
  if (image) SaveImageToArchive(ar, image, u"image/png");
}

void CVariantBitmap::Load(CArchive& ar) {
  BYTE present = 0;
  ar >> present;
  Set(present ? LoadBitmapFromArchive(ar) : nullptr);
}

// --- the SDK arrays ---

template <class Record, class Item, int K>
void CVariantSdkArray<Record, Item, K>::Clear() {
  // Each text is its own block from CopyText, so the texts go before the array that points to
  // them. The null pointer and zero count left at the end make a second Clear harmless.
  if constexpr (std::is_same_v<Item, char*>) {
    for (uint32_t i = 0; i < m_value.count; ++i) delete[] m_value.items[i];
  }
  delete[] m_value.items;
  m_value.items = nullptr;
  m_value.count = 0;
}

template <class Record, class Item, int K>
void CVariantSdkArray<Record, Item, K>::Assign(const Item* items, size_t count) {
  // The old items are freed before the new ones are read, so the source must not lie inside this
  // value's own array.
  Clear();
  // Null or no items leaves the empty form: a null pointer with count 0.
  if (!items || count == 0) return;
  m_value.items = new Item[count];
  for (size_t i = 0; i < count; ++i) {
    if constexpr (std::is_same_v<Item, char*>) {
      m_value.items[i] = CopyText(items[i]);
    } else {
      m_value.items[i] = items[i];
    }
  }
  m_value.count = static_cast<uint32_t>(count);
}

template <class Record, class Item, int K>
void CVariantSdkArray<Record, Item, K>::Save(CArchive& ar) const {
  ar << static_cast<unsigned>(m_value.count);
  for (uint32_t i = 0; i < m_value.count; ++i) Put(ar, m_value.items[i]);
}

template <class Record, class Item, int K>
void CVariantSdkArray<Record, Item, K>::Load(CArchive& ar) {
  if constexpr (std::is_same_v<Item, char*>) {
    // The texts must live until Assign returns, since the pointers only borrow their characters.
    // The const_cast just fits the item type: Assign copies the characters and writes nothing
    // through them.
    const std::vector<CString> texts = GetItems<CString>(ar);
    std::vector<char*> pointers;
    for (const CString& text : texts) pointers.push_back(const_cast<char*>(text.GetString()));
    Assign(pointers.data(), pointers.size());
  } else {
    const std::vector<Item> items = GetItems<Item>(ar);
    Assign(items.data(), items.size());
  }
}

template class CVariantSdkArray<WbSdkFloatArray, float, wb::sdk::kSdkFloatArray>;
template class CVariantSdkArray<WbSdkIntArray, int32_t, wb::sdk::kSdkIntArray>;
template class CVariantSdkArray<WbSdkPointArray, WbSdkPoint, wb::sdk::kSdkPointArray>;
template class CVariantSdkArray<WbSdkStringArray, char*, wb::sdk::kSdkStringArray>;

// --- the SDK bitmap ---

void CVariantSdkBitmap::Clear() {
  // The record holds the only pointer to the pixels, so they are freed before it is reset.
  delete[] m_value.pixels;
  m_value = WbSdkBitmap{};
}

// Leaves a tightly packed copy with the top row first and a stride of 4 times the width, 12 bytes
// for 3 pixels. A null, empty, oversized or unlockable picture leaves the record empty. Locking as
// 32bppARGB makes GDI+ convert other pixel formats, so the module sees one layout only.
void CVariantSdkBitmap::CopyFrom(Gdiplus::Bitmap* image) {
  Clear();
  if (!image) return;
  const UINT width = image->GetWidth();
  const UINT height = image->GetHeight();
  if (width == 0 || height == 0 || width > wb::sdk::kMaxBitmapSide || height > wb::sdk::kMaxBitmapSide) return;
  Gdiplus::BitmapData data{};
  if (image->LockBits(nullptr, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &data) != Gdiplus::Ok) return;
  const size_t rowBytes = 4 * static_cast<size_t>(width);
  m_value.pixels = new uint8_t[rowBytes * height];
  for (UINT y = 0; y < height; ++y)
    std::memcpy(m_value.pixels + rowBytes * y, static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                rowBytes);
  image->UnlockBits(&data);
  m_value.width = width;
  m_value.height = height;
  m_value.stride = static_cast<int32_t>(rowBytes);
}

void CVariantSdkBitmap::Save(CArchive& ar) const {
  // An empty picture is three zeros, matching the width, height and stride that Load reads before
  // it stops at a zero size.
  if (!m_value.pixels || m_value.width == 0) {
    ar << 0u << 0u << 0;
    return;
  }
  ar << static_cast<unsigned>(m_value.width) << static_cast<unsigned>(m_value.height) << static_cast<int>(m_value.stride);
  // Whole rows are written, padding included: 2 rows with a stride of 40 give 80 bytes, the same
  // product Load asks for.
  ar.Write(m_value.pixels, static_cast<UINT>(static_cast<size_t>(m_value.height) * static_cast<size_t>(m_value.stride)));
}

void CVariantSdkBitmap::Load(CArchive& ar) {
  Clear();
  unsigned width = 0, height = 0;
  int stride = 0;
  ar >> width >> height >> stride;
  if (width == 0 || height == 0) return;
  // A stride above 4 times the width is accepted and kept, as padded rows are legal; a smaller one
  // would let a reader run past its row. Since Clear has already run, the exception leaves an
  // empty value.
  if (width > wb::sdk::kMaxBitmapSide || height > wb::sdk::kMaxBitmapSide || stride < 0 ||
      static_cast<int64_t>(stride) < 4 * static_cast<int64_t>(width))
    throw CArchiveException(CArchiveException::badSchema);
  // The bytes are read before the record is touched, so an archive that ends early leaves no size
  // without pixels.
  std::vector<BYTE> bytes = ar.ReadBytes(static_cast<ULONGLONG>(height) * static_cast<ULONGLONG>(stride));
  m_value.pixels = new uint8_t[bytes.size()];
  std::memcpy(m_value.pixels, bytes.data(), bytes.size());
  m_value.width = width;
  m_value.height = height;
  m_value.stride = stride;
}

// --- making values ---

std::unique_ptr<CVariant> CVariant::NewInstance(int kind) {
  // The list file expands to one case per kind, so a kind added there is also created here. An
  // unknown code, for instance from a damaged archive, throws.
  switch (kind) {
#define WB_SDK_KIND(Name, Code, Variant, ...) \
  case wb::sdk::k##Name:                        \
    return std::make_unique<Variant>(__VA_ARGS__);
#include "components/devices/sdk/SdkKinds.def"
#undef WB_SDK_KIND
    default: throw std::runtime_error("NewInstance: Not implemented");
  }
}

// A module expects a text as its characters, not as a CString object, so strings are the exception
// to the payload address. The pointer holds only while this value exists unchanged.
const void* CVariant::ModulePointer() {
  if (GetKind() == wb::sdk::kString) return static_cast<CVariantString*>(this)->m_value.GetString();
  return GetPayload();
}

// Areas, colours, points, pictures and arrays become the SDK record kinds, because the module
// reads them in place through ModulePointer. An input that yields null gives a default or empty
// value, not a null result.
std::unique_ptr<CVariant> CVariant::FromInput(CConnectorIn* in, int type, DWORD id) {
  using namespace ConnectorTypes;
  switch (type) {
    case String: {
      auto v = std::make_unique<CVariantString>();
      v->m_value = in->GetString(id);
      return v;
    }
    case Float: return std::make_unique<CVariantFloat>(in->GetFloat(id));
    case Int: return std::make_unique<CVariantInt>(in->GetInt(id));
    case Boolean: return std::make_unique<CVariantBool>(in->GetBoolean(id));
    case Area: {
      const Gdiplus::RectF* r = in->GetArea(id);
      return std::make_unique<CVariantSdkArea>(r ? WbSdkArea{r->X, r->Y, r->Width, r->Height} : WbSdkArea{});
    }
    case Colour: {
      const Gdiplus::ARGB* c = in->GetColour(id);
      // Without a colour the module gets opaque black: alpha FF, with red, green and blue 0.
      return std::make_unique<CVariantSdkColor>(c ? *c : 0xFF000000u);
    }
    case Bitmap: {
      auto v = std::make_unique<CVariantSdkBitmap>();
      const CSharedBitmap* shared = in->GetBitmap(id);
      v->CopyFrom(shared ? shared->GetBitmap() : nullptr);
      return v;
    }
    case FloatArray: {
      auto v = std::make_unique<CVariantSdkFloatArray>();
      if (const wb::FloatArray* a = in->GetFloatArray(id)) v->Assign(a->data(), a->size());
      return v;
    }
    case IntArray: {
      auto v = std::make_unique<CVariantSdkIntArray>();
      if (const wb::IntArray* a = in->GetIntArray(id)) v->Assign(a->data(), a->size());
      return v;
    }
    case PointArray: {
      auto v = std::make_unique<CVariantSdkPointArray>();
      if (const wb::PointArray* a = in->GetPointArray(id)) {
        std::vector<WbSdkPoint> points;
        for (const Gdiplus::PointF& p : *a) points.push_back(WbSdkPoint{p.X, p.Y});
        v->Assign(points.data(), points.size());
      }
      return v;
    }
    case StringArray: {
      auto v = std::make_unique<CVariantSdkStringArray>();
      if (const wb::StringArray* a = in->GetStringArray(id)) {
        std::vector<char*> texts;
        // These pointers borrow from the connector's strings and serve only until Assign has
        // copied the characters.
        for (const CString& s : *a) texts.push_back(const_cast<char*>(s.GetString()));
        v->Assign(texts.data(), texts.size());
      }
      return v;
    }
    case Point: {
      const Gdiplus::PointF p = in->GetPoint(id);
      return std::make_unique<CVariantSdkPoint>(WbSdkPoint{p.X, p.Y});
    }
    // Trigger and stream pins have no single value to read; stream samples travel through the
    // per-pin buffers instead.
    case Mono:
    case Trigger:
    case Mono4:
    case MonoBoolean: return std::make_unique<CVariantNothing>();
    default: throw std::runtime_error("InputCallback: Not implemented");
  }
}

// The mirror of FromInput, but the results are the schematic's own kinds, such as PointF and
// vectors, since connectors read them next. The type decides how many bytes are read, so the
// module's payload must match its declared pin type.
std::unique_ptr<CVariant> CVariant::FromPayload(int type, const void* payload) {
  using namespace ConnectorTypes;
  // The type of the fallback sets the size read: 0.0f reads a float, uint8_t{0} one byte. memcpy
  // avoids any demand on the payload's alignment, and a null payload yields the fallback.
  auto plain = [payload](auto fallback) {
    using T = decltype(fallback);
    T value = fallback;
    if (payload) std::memcpy(&value, payload, sizeof(T));
    return value;
  };
  switch (type) {
    case String: {
      auto v = std::make_unique<CVariantString>();
      if (payload) v->m_value = static_cast<const char*>(payload);
      return v;
    }
    case Float: return std::make_unique<CVariantFloat>(plain(0.0f));
    case Int: return std::make_unique<CVariantInt>(plain(0));
    // Read as a byte and compared, so a module may send any nonzero byte, such as 2, for true
    // without an invalid bool arising.
    case Boolean: return std::make_unique<CVariantBool>(plain(uint8_t{0}) != 0);
    case Area: {
      const WbSdkArea a = plain(WbSdkArea{});
      return std::make_unique<CVariantArea>(Gdiplus::RectF(a.x, a.y, a.width, a.height));
    }
    case Colour: return std::make_unique<CVariantColor>(plain(uint32_t{0xFF000000u}));
    case Bitmap: {
      auto v = std::make_unique<CVariantBitmap>();
      // A null or refused record gives a value without a picture, which clears the output instead
      // of keeping its former picture.
      v->Set(BitmapOfRecord(static_cast<const WbSdkBitmap*>(payload)));
      return v;
    }
    case FloatArray: {
      auto v = std::make_unique<CVariantFloatVector>();
      // A null item pointer gives an empty array even when the count is not 0; the other array
      // kinds below follow the same rule.
      if (const auto* a = static_cast<const WbSdkFloatArray*>(payload); a && a->items)
        v->m_value.assign(a->items, a->items + a->count);
      return v;
    }
    case IntArray: {
      auto v = std::make_unique<CVariantIntVector>();
      if (const auto* a = static_cast<const WbSdkIntArray*>(payload); a && a->items)
        v->m_value.assign(a->items, a->items + a->count);
      return v;
    }
    case PointArray: {
      auto v = std::make_unique<CVariantPointVector>();
      if (const auto* a = static_cast<const WbSdkPointArray*>(payload); a && a->items)
        for (uint32_t i = 0; i < a->count; ++i) v->m_value.emplace_back(a->items[i].x, a->items[i].y);
      return v;
    }
    // A null entry becomes an empty string, so the array keeps its length and the later texts keep
    // their indexes.
    case StringArray: {
      auto v = std::make_unique<CVariantStringVector>();
      if (const auto* a = static_cast<const WbSdkStringArray*>(payload); a && a->items)
        for (uint32_t i = 0; i < a->count; ++i) v->m_value.emplace_back(a->items[i] ? a->items[i] : "");
      return v;
    }
    case Point: {
      const WbSdkPoint p = plain(WbSdkPoint{});
      return std::make_unique<CVariantPoint>(Gdiplus::PointF(p.x, p.y));
    }
    // These outputs store a value with no content, so setting one amounts to the trigger alone.
    case Mono:
    case Trigger:
    case Mono4:
    case MonoBoolean: return std::make_unique<CVariantNothing>();
    default: throw std::runtime_error("OutputCallback: Not implemented");
  }
}
