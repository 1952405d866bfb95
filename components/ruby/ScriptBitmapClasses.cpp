// The script classes Bitmap and BitmapData (a bitmap's View is made in ScriptViewClass.cpp).
//
// A BitmapData is the lock of its Bitmap: it keeps the Bitmap alive, writes what a script puts
// into it back when it is unlocked (the lock reads and writes), and is unlocked by `unlock`, by
// the collector, or by its Bitmap going first. A refused lock gives nil.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "components/ruby/ScriptDrawingClasses.h"
#include "engine/BitmapStore.h"
#include "model/values/PaintTool.h"
#include "platform/gdiplus/Gdiplus.h"
#include "ruby/RubyApi.h"
#include "ruby/RubyColorClass.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyScriptOwner.h"

namespace wb {

namespace {

// Lets scripts make, read, change, save and serialise pictures, and reach the raw pixel bytes
// through a lock. Every script object wraps a heap struct: the bitmap's struct owns the GDI+ image
// and lists its open locks, and each lock points back to that struct, so the collector may free
// the two in either order. A lock is entered on both sides when it is made and leaves both in one
// step; after that the byte methods see no bytes. The functions at the end let C++ code create a
// Bitmap, borrow the image of one, and define the classes.
constexpr float kDefaultGridStep = 8.0f;

struct ScriptLock;

struct ScriptBitmap {
  // Owned by this struct. It may be null, since WrapBitmap takes whatever loading or cloning gave,
  // so the methods test it before use.
  Gdiplus::Bitmap* image = nullptr;
  // The open locks, not owned: each belongs to its BitmapData object. Unlock takes the entry out,
  // so no pointer here outlives its lock.
  std::vector<ScriptLock*> locks;
};

struct ScriptLock {
  // Filled by LockBits and handed back to UnlockBits, so it has to stay in place for as long as
  // the lock is open.
  Gdiplus::BitmapData data{};
  ScriptBitmap* owner = nullptr;  // null once unlocked
  // Marked by MarkLock, so a reachable BitmapData keeps its Bitmap from being collected. It stays
  // set after an unlock.
  VALUE bitmapObject = Qnil;
};

// May be called any number of times: the null owner left by the first call turns later ones into
// no-ops. That lets the script, FreeLock and FreeBitmap all end the same lock without knowing of
// each other.
void Unlock(ScriptLock& lock) {
  if (!lock.owner) return;
  if (lock.owner->image) lock.owner->image->UnlockBits(&lock.data);
  auto& locks = lock.owner->locks;
  locks.erase(std::remove(locks.begin(), locks.end(), &lock), locks.end());
  lock.owner = nullptr;
}

// Ends the open locks before deleting the image, because UnlockBits still needs the image. The
// loop finishes only because Unlock removes the entry it was given. Locks freed later find a null
// owner and do not touch the deleted struct.
void FreeBitmap(void* data) {
  auto* bitmap = static_cast<ScriptBitmap*>(data);
  if (!bitmap) return;
  while (!bitmap->locks.empty()) Unlock(*bitmap->locks.back());
  delete bitmap->image;
  delete bitmap;
}

void MarkLock(void* data) { rb_gc_mark(static_cast<ScriptLock*>(data)->bitmapObject); }

// If the Bitmap was freed first in the same collection, the owner is already null and only the
// struct is deleted.
void FreeLock(void* data) {
  auto* lock = static_cast<ScriptLock*>(data);
  Unlock(*lock);
  delete lock;
}

const rb_data_type_t kBitmapType = RubyDataType("Bitmap", FreeBitmap);
const rb_data_type_t kLockType = RubyDataType("BitmapData", FreeLock, MarkLock);

// Both class handles are nil until DefineBitmapClasses has run; NewRubyBitmap tests for that.
VALUE g_bitmapClass = Qnil;
VALUE g_lockClass = Qnil;

ScriptBitmap& BitmapOf(VALUE self) { return RubyDataOf<ScriptBitmap>(self, kBitmapType); }

ScriptLock& LockOf(VALUE self) { return RubyDataOf<ScriptLock>(self, kLockType); }

// Takes ownership of the image, null included; from here on FreeBitmap deletes it with the object.
VALUE WrapBitmap(VALUE klass, Gdiplus::Bitmap* image) {
  auto* bitmap = new ScriptBitmap;
  bitmap->image = image;
  return TypedData_Wrap_Struct(klass, &kBitmapType, bitmap);
}

UINT PixelWidth(const ScriptBitmap& b) { return b.image ? b.image->GetWidth() : 0; }
UINT PixelHeight(const ScriptBitmap& b) { return b.image ? b.image->GetHeight() : 0; }

// --- Bitmap ----------------------------------------------------------------------------------

VALUE BitmapNew(int argc, VALUE* argv, VALUE klass) {
  std::vector<VALUE> args(argv, argv + argc);
  // A single Array is unpacked, so new([10, 5]) and new(10, 5) mean the same.
  if (argc == 1 && RB_TYPE_P(argv[0], T_ARRAY)) {
    args.clear();
    for (long i = 0; i < RARRAY_LEN(argv[0]); ++i) args.push_back(rb_ary_entry(argv[0], i));
  }
  if (args.empty()) return WrapBitmap(klass, new Gdiplus::Bitmap(1, 1, Gdiplus::PixelFormat32bppARGB));
  if (RB_TYPE_P(args[0], T_STRING) || RB_SYMBOL_P(args[0])) {
    const CString path = RubyValueToString(args[0]);
    std::error_code error;
    // The error code form keeps a malformed or unreachable path from throwing. Text that names no
    // regular file falls through and is read as a width below.
    if (std::filesystem::is_regular_file(std::filesystem::path(path.str()), error))
      return WrapBitmap(klass, Gdiplus::Bitmap::FromFile(path.GetString()));
  }
  float w = RubyValueToFloat(args[0]);
  // Written as "not greater than" so that NaN is caught along with zero and negatives. At the
  // default step 0.125 gives 0.125 * 8 = 1 pixel, the smallest picture.
  if (!(w > 0)) w = 0.125f;
  float h = w;
  if (args.size() > 1) {
    h = RubyValueToFloat(args[1]);
    if (!(h > 0)) h = w;
  }
  float grid = kDefaultGridStep;
  if (args.size() > 2) {
    grid = RubyValueToFloat(args[2]);
    if (!(grid > 0)) grid = kDefaultGridStep;
  }
  // Sizes are in grid units: width 10, height 5 and step 2 give 20 x 10 pixels. The product is
  // checked as a double before it is cast to INT, so a huge or infinite size raises instead of
  // overflowing. 16384 x 16384 at four bytes a pixel is exactly the limit and still passes.
  const double pw = std::trunc(static_cast<double>(grid) * w), ph = std::trunc(static_cast<double>(grid) * h);
  // A picture beyond 32768 pixels a side or a gigabyte is no bitmap a script can use.
  if (pw < 1 || ph < 1 || pw > 32768 || ph > 32768 || pw * ph * 4 > 1073741824.0)
    rb_raise(rb_eArgError, "bitmap size %.0f x %.0f out of range", pw, ph);
  return WrapBitmap(klass, new Gdiplus::Bitmap(static_cast<INT>(pw), static_cast<INT>(ph), Gdiplus::PixelFormat32bppARGB));
}

// The copy has its own image and no locks. A Bitmap without a picture gives another one without a
// picture, not nil.
VALUE BitmapDup(VALUE self) {
  const ScriptBitmap& b = BitmapOf(self);
  return WrapBitmap(g_bitmapClass, b.image ? b.image->Clone() : nullptr);
}

CString FormatOf(const CString& path, int argc, VALUE* argv) {
  CString format;
  if (argc > 1) {
    format = RubyValueToString(argv[1]);
  } else {
    // Without a format argument the text from the last dot on decides: "a.JPG" gives ".JPG", then
    // "jpg", then "jpeg".
    const int dot = path.ReverseFind('.');
    format = dot >= 0 ? path.Mid(dot) : CString();
  }
  format.TrimLeft(".");
  format.MakeLower();
  if (format == "jpg") format = "jpeg";
  // Anything unknown is saved as png, whatever the extension of the path says; the path itself is
  // not changed.
  if (format != "bmp" && format != "jpeg" && format != "gif" && format != "tiff" && format != "png") format = "png";
  return format;
}

bool EncoderFor(const CString& format, CLSID* clsid) {
  const std::string text = "image/" + format.str();
  const std::u16string mime(text.begin(), text.end());  // the format names are plain ASCII
  return Gdiplus::FindImageEncoder(mime.c_str(), clsid) >= 0;
}

// Answers false for a missing path, a Bitmap without a picture, a missing encoder or a failed
// write; none of these raises.
VALUE BitmapSave(int argc, VALUE* argv, VALUE self) {
  const ScriptBitmap& b = BitmapOf(self);
  const CString path = argc > 0 ? RubyValueToString(argv[0]) : CString();
  if (path.IsEmpty() || !b.image) return Qfalse;
  CLSID clsid{};
  if (!EncoderFor(FormatOf(path, argc, argv), &clsid)) return Qfalse;
  return b.image->Save(path.GetString(), clsid) == Gdiplus::Ok ? Qtrue : Qfalse;
}

// Turns pixels into grid units: 80 pixels at step 8 read as 10.0. A step that is zero, negative or
// NaN gives the plain pixel count, which avoids the division.
VALUE Divided(UINT pixels, int argc, VALUE* argv) {
  float grid = kDefaultGridStep;
  if (argc > 0) grid = RubyValueToFloat(argv[0]);
  return rb_float_new(grid > 0 ? pixels / grid : pixels);
}

VALUE BitmapWidth(int argc, VALUE* argv, VALUE self) { return Divided(PixelWidth(BitmapOf(self)), argc, argv); }
VALUE BitmapHeight(int argc, VALUE* argv, VALUE self) { return Divided(PixelHeight(BitmapOf(self)), argc, argv); }
VALUE BitmapSize(int argc, VALUE* argv, VALUE self) {
  return rb_ary_new_from_args(2, BitmapWidth(argc, argv, self), BitmapHeight(argc, argv, self));
}
VALUE BitmapWidthPixels(VALUE self) { return UINT2NUM(PixelWidth(BitmapOf(self))); }
VALUE BitmapHeightPixels(VALUE self) { return UINT2NUM(PixelHeight(BitmapOf(self))); }
VALUE BitmapSizePixels(VALUE self) { return rb_ary_new_from_args(2, BitmapWidthPixels(self), BitmapHeightPixels(self)); }

// Reads a point either as one Array [x, y] or as two numbers, as pointArgs tells. The caller must
// have checked argc first, since argv is read without a test here.
bool PixelArgs(int argc, VALUE* argv, int pointArgs, int& x, int& y) {
  if (pointArgs == 1) {
    if (!RB_TYPE_P(argv[0], T_ARRAY) || RARRAY_LEN(argv[0]) != 2) return false;
    x = RubyValueToInt(rb_ary_entry(argv[0], 0));
    y = RubyValueToInt(rb_ary_entry(argv[0], 1));
    return true;
  }
  x = RubyValueToInt(argv[0]);
  y = RubyValueToInt(argv[1]);
  return true;
}

VALUE BitmapGetPixel(int argc, VALUE* argv, VALUE self) {
  if (argc != 1 && argc != 2) return Qnil;
  const ScriptBitmap& b = BitmapOf(self);
  int x = 0, y = 0;
  if (!PixelArgs(argc, argv, argc, x, y)) return Qnil;
  Gdiplus::ARGB colour = 0xFF000000u;
  // The range tests come first, so the casts to UINT only see non-negative values and GetPixel
  // only gets points inside the picture. A point outside reads as opaque black, while a wrong
  // argument count gives nil.
  if (!b.image || x < 0 || y < 0 || static_cast<UINT>(x) >= PixelWidth(b) || static_cast<UINT>(y) >= PixelHeight(b) ||
      b.image->GetPixel(x, y, &colour) != Gdiplus::Ok)
    colour = 0xFF000000u;
  return NewRubyColor(colour);
}

VALUE BitmapSetPixel(int argc, VALUE* argv, VALUE self) {
  if (argc != 2 && argc != 3) return Qnil;
  ScriptBitmap& b = BitmapOf(self);
  int x = 0, y = 0;
  // The colour is the last argument, so the point takes the other argc - 1: setPixel([3, 4], c)
  // has one, setPixel(3, 4, c) has two.
  if (!PixelArgs(argc, argv, argc - 1, x, y)) return Qnil;
  if (b.image && x >= 0 && y >= 0 && static_cast<UINT>(x) < PixelWidth(b) && static_cast<UINT>(y) < PixelHeight(b))
    b.image->SetPixel(x, y, RubyValueToColor(argv[argc - 1]));
  return Qnil;
}

VALUE BitmapLock(VALUE self) {
  ScriptBitmap& b = BitmapOf(self);
  if (!b.image) return Qnil;
  auto* lock = new ScriptLock;
  // The whole picture is locked in its own pixel format, so the layout of the bytes depends on how
  // the Bitmap was made or loaded.
  Gdiplus::GpRect all{0, 0, static_cast<INT>(PixelWidth(b)), static_cast<INT>(PixelHeight(b))};
  if (b.image->LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite, b.image->GetPixelFormat(),
                        &lock->data) != Gdiplus::Ok) {
    delete lock;
    return Qnil;
  }
  // The lock is entered on both sides only after LockBits succeeded; a refused one is deleted
  // above without ever being in the list. The address of b is stable, as the struct stays on the
  // heap until FreeBitmap.
  lock->owner = &b;
  lock->bitmapObject = self;
  b.locks.push_back(lock);
  return TypedData_Wrap_Struct(g_lockClass, &kLockType, lock);
}

VALUE BitmapUnlock(VALUE self, VALUE data) {
  ScriptBitmap& b = BitmapOf(self);
  ScriptLock& lock = LockOf(data);
  // A lock of another Bitmap, or one already unlocked, is left alone.
  if (lock.owner == &b) Unlock(lock);
  return Qnil;
}

// The reference form: "00" and the image's position in the bitmap table of the current
// component's engine, with a blank after an even count of digits (the length is odd); only while
// bitmaps may be saved by reference. Empty when the image is not in the table.
CString ReferenceText(const ScriptBitmap& b) {
  CRubyInterpreter* host = GetRubyInterpreterPointer();
  IRubyScriptOwner* owner = host ? host->GetCurrentOwner() : nullptr;
  CSynth* engine = owner ? owner->GetScriptEngine() : nullptr;
  if (!engine || !b.image || !BitmapsByReference()) return CString();
  const int index = BitmapStoreOf(*engine).IndexOfBitmap(b.image);
  if (index < 0) return CString();
  // Index 5 gives "005" and index 12 gives "0012 ", three and five characters. The odd length is
  // what BitmapLoad tells the form by, since hexadecimal text has two digits a byte.
  CString digits = FormatString("%d", index);
  return "00" + digits + (digits.GetLength() % 2 == 0 ? " " : "");
}

VALUE BitmapDump(VALUE self, VALUE) {
  const ScriptBitmap& b = BitmapOf(self);
  const CString reference = ReferenceText(b);
  if (!reference.IsEmpty()) return rb_str_new(reference.GetString(), reference.GetLength());
  std::vector<BYTE> png;
  CLSID clsid{};
  // Without a picture or an encoder the bytes stay empty and so does the text, which BitmapLoad
  // reads back as nil.
  if (b.image && EncoderFor("png", &clsid)) b.image->SaveToMemory(clsid, png);
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(png.size() * 2);
  for (BYTE byte : png) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return rb_str_new(text.data(), static_cast<long>(text.size()));
}

// A character that is no hexadecimal digit counts as 0, so damaged text still yields bytes and the
// image decoder decides.
int ScriptBitmapClassesHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// The picture form: PNG (or any image) bytes as hexadecimal text. The reference form (an odd
// length) names an entry of the bitmap table, of which the new Bitmap holds a copy.
VALUE BitmapLoad(VALUE klass, VALUE textValue) {
  const CString text = RubyValueToString(textValue);
  if (text.IsEmpty()) return Qnil;
  if (text.GetLength() % 2 != 0) {
    // Drops the leading "00" and the padding blank: "0012 " becomes "12".
    const CString digits = text.Mid(2).Trim();
    char* end = nullptr;
    const long index = std::strtol(digits.GetString(), &end, 10);
    // The whole rest must be a number: a stray character leaves *end non-zero and gives nil.
    if (digits.IsEmpty() || *end || index < 0 || index > INT_MAX) return Qnil;
    CBitmapStore* store = GetRubyInterpreterPointer() ? GetRubyInterpreterPointer()->GetCurrentBitmapStore() : nullptr;
    Gdiplus::Bitmap* entry = store ? store->GetBitmapAt(static_cast<int>(index)) : nullptr;
    Gdiplus::Bitmap* copy = entry ? entry->Clone() : nullptr;
    return copy ? WrapBitmap(klass, copy) : Qnil;
  }
  std::vector<BYTE> bytes(static_cast<size_t>(text.GetLength() / 2));
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<BYTE>(ScriptBitmapClassesHexDigit(text[static_cast<int>(2 * i)]) << 4 | ScriptBitmapClassesHexDigit(text[static_cast<int>(2 * i + 1)]));
  Gdiplus::Bitmap* image = Gdiplus::Bitmap::FromMemory(bytes.data(), bytes.size());
  return image ? WrapBitmap(klass, image) : Qnil;
}

// --- BitmapData ------------------------------------------------------------------------------

size_t LockedBytes(const ScriptLock& lock) {
  // Zero for a closed lock, whose Scan0 must not be read any more, and for a stride that is not
  // positive, where the rows do not follow Scan0 upwards.
  if (!lock.owner || lock.data.Stride <= 0) return 0;
  return static_cast<size_t>(lock.data.Stride) * lock.data.Height;
}

VALUE LockWidth(VALUE self) { return UINT2NUM(LockOf(self).data.Width); }
VALUE LockHeight(VALUE self) { return UINT2NUM(LockOf(self).data.Height); }
VALUE LockBpp(VALUE self) {
  const ScriptLock& lock = LockOf(self);
  // Counts bytes, not bits: a 32-bit picture 10 pixels wide has a stride of 40 and gives 4.
  return INT2NUM(lock.data.Width ? lock.data.Stride / static_cast<INT>(lock.data.Width) : 0);
}
// The whole address (nothing once unlocked).
VALUE LockPixels(VALUE self) {
  const ScriptLock& lock = LockOf(self);
  return ULL2NUM(lock.owner ? reinterpret_cast<uintptr_t>(lock.data.Scan0) : 0);
}

// One Integer from 0 to 255 per byte, row after row including any padding of the stride; an empty
// Array once unlocked.
VALUE LockToArray(VALUE self) {
  const ScriptLock& lock = LockOf(self);
  const size_t n = LockedBytes(lock);
  VALUE out = rb_ary_new_capa(static_cast<long>(n));
  const auto* bytes = static_cast<const BYTE*>(lock.data.Scan0);
  for (size_t i = 0; i < n; ++i) rb_ary_push(out, INT2FIX(bytes[i]));
  return out;
}

VALUE LockFromArray(VALUE self, VALUE values) {
  ScriptLock& lock = LockOf(self);
  if (!RB_TYPE_P(values, T_ARRAY)) return Qnil;
  // The shorter side wins: a short Array leaves the remaining bytes as they were, and surplus
  // values are ignored.
  const size_t n = std::min(LockedBytes(lock), static_cast<size_t>(RARRAY_LEN(values)));
  auto* bytes = static_cast<BYTE*>(lock.data.Scan0);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>(NUM2LONG(rb_Integer(rb_ary_entry(values, static_cast<long>(i)))));
  return Qnil;
}

// Self goes along because the view borrows the image and has to keep this Bitmap alive.
VALUE BitmapView(VALUE self) { return NewBitmapView(BitmapOf(self).image, self); }

}  // namespace

RubyValue NewRubyBitmap(const Gdiplus::Bitmap& image) {
  Gdiplus::Bitmap* copy = image.Clone();
  // Before the class is defined there is nothing to wrap the copy in, so it is deleted and nil
  // returned.
  return copy && !NIL_P(g_bitmapClass) ? WrapBitmap(g_bitmapClass, copy) : (delete copy, Qnil);
}

// The image is borrowed: it stays valid only while the Bitmap object lives, and the caller must
// not delete it.
const Gdiplus::Bitmap* RubyBitmapImage(RubyValue value) {
  if (!CRubyInterpreter::IsObjectOfClass(value, "Bitmap")) return nullptr;
  const auto* bitmap = static_cast<const ScriptBitmap*>(rb_check_typeddata(value, &kBitmapType));
  return bitmap ? bitmap->image : nullptr;
}

void DefineBitmapClasses(CRubyInterpreter* host) {
  Gdiplus::Startup();  // scripts may draw before anything else of the process did
  VALUE lock = DefineRubyClass("BitmapData", nullptr,
                               {{"width", LockWidth},
                                {"height", LockHeight},
                                {"bpp", LockBpp},
                                {"pixels", LockPixels},
                                {"toArray", LockToArray},
                                {"fromArray", LockFromArray}});
  g_lockClass = lock;

  VALUE bitmap = DefineRubyClass("Bitmap", nullptr,
                                 {{"dup", BitmapDup},
                                  {"save", BitmapSave},
                                  {"width", BitmapWidth},
                                  {"height", BitmapHeight},
                                  {"size", BitmapSize},
                                  {"widthPixels", BitmapWidthPixels},
                                  {"heightPixels", BitmapHeightPixels},
                                  {"sizePixels", BitmapSizePixels},
                                  {"view", BitmapView},
                                  {"lock", BitmapLock},
                                  {"unlock", BitmapUnlock},
                                  {"getPixel", BitmapGetPixel},
                                  {"setPixel", BitmapSetPixel},
                                  {"_dump", BitmapDump}},
                                 {{"new", BitmapNew}, {"_load", BitmapLoad}});
  g_bitmapClass = bitmap;
  host->SetClass(RubyClassHandle::Bitmap, bitmap);

  DefineViewClass(host);
}

}  // namespace wb
