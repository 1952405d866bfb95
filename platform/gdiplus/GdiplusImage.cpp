// Images and bitmaps: decoding from files and memory, encoding to memory, locking, pixels and
// the encoder list.
//
// libgdiplus has no COM streams. Bytes in memory are decoded from a memfd through its file
// path, which keeps the EXIF properties (its own delegate loader drops them); encoding goes
// through its delegate callbacks, which carry no user pointer, so the buffer being written is
// a thread-local.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gdiplus/Gdiplus.h"

namespace Gdiplus {

namespace {

// Each byte becomes one UTF-16 unit. The cast through unsigned char keeps a byte such as 0x80 at
// 0x0080; a signed char would widen to 0xFF80. A null path gives an empty string.
std::u16string PathToWide(const char* path) {
  std::u16string wide;
  for (const char* p = path; p && *p; ++p) wide.push_back(static_cast<unsigned char>(*p));
  return wide;
}

// Decodes bytes through a memfd; null when they do not decode.
GpImage* DecodeMemory(const void* bytes, size_t length, bool asBitmap, GpStatus* status) {
  *status = InvalidParameter;
  if (!bytes || length == 0) return nullptr;
  // MFD_CLOEXEC keeps the descriptor from leaking into a program started by exec while the decode
  // runs.
  const int fd = memfd_create("wbimage", MFD_CLOEXEC);
  if (fd < 0) {
    *status = Win32Error;
    return nullptr;
  }
  size_t written = 0;
  // write may take fewer bytes than asked, so the loop goes on from where the last call stopped.
  // An error or a zero return ends it early, and the length check below then skips decoding,
  // leaving the status at InvalidParameter.
  while (written < length) {
    const ssize_t n = write(fd, static_cast<const char*>(bytes) + written, length - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  GpImage* image = nullptr;
  if (written == length) {
    // Opening the /proc path gives the library a file offset of its own, starting at 0, so fd need
    // not be rewound after the writes. The path resolves only while fd is open, which is why close
    // comes after the decode.
    const std::u16string path = PathToWide(("/proc/self/fd/" + std::to_string(fd)).c_str());
    *status = asBitmap ? GdipCreateBitmapFromFile(path.c_str(), &image) : GdipLoadImageFromFile(path.c_str(), &image);
    if (*status != Ok) image = nullptr;
  }
  close(fd);
  return image;
}

// The buffer that the encoding delegates write to.
struct MemoryStream {
  std::vector<BYTE>* bytes = nullptr;
  size_t position = 0;
};
// Points at a caller's vector only while SaveToMemory is running on this thread. Outside it bytes
// is null, and the Stream functions below dereference it unchecked.
thread_local MemoryStream t_stream;

// Copies what is left, up to length: with 10 bytes, position 8 and length 4 it returns 2. A
// position past the end or a length of zero or less returns 0. A peek leaves the position where it
// was.
int StreamGetBytes(BYTE* buffer, int length, BOOL peek) {
  MemoryStream& s = t_stream;
  const size_t available = s.position < s.bytes->size() ? s.bytes->size() - s.position : 0;
  const size_t n = std::min(available, static_cast<size_t>(length > 0 ? length : 0));
  if (n) std::memcpy(buffer, s.bytes->data() + s.position, n);
  if (!peek) s.position += n;
  return static_cast<int>(n);
}
int StreamPutBytes(BYTE* buffer, int length) {
  MemoryStream& s = t_stream;
  if (length <= 0) return 0;
  const size_t end = s.position + static_cast<size_t>(length);
  // Writes overwrite in place and grow the vector only past its end: 100 bytes, position 98 and
  // length 4 give a size of 102. After a seek beyond the end, resize fills the gap with zeros.
  if (end > s.bytes->size()) s.bytes->resize(end);
  std::memcpy(s.bytes->data() + s.position, buffer, static_cast<size_t>(length));
  s.position = end;
  return length;
}
// A whence other than SEEK_CUR or SEEK_END counts from the start. A negative target returns -1 and
// leaves the position alone; a target past the end is accepted without growing the buffer.
long StreamSeek(int offset, int whence) {
  MemoryStream& s = t_stream;
  long base = 0;
  if (whence == SEEK_CUR) base = static_cast<long>(s.position);
  if (whence == SEEK_END) base = static_cast<long>(s.bytes->size());
  const long target = base + offset;
  if (target < 0) return -1;
  s.position = static_cast<size_t>(target);
  return target;
}
// Nothing to release: the vector belongs to the caller of SaveToMemory, who reads it afterwards.
void StreamClose() {}
long StreamSize() { return static_cast<long>(t_stream.bytes->size()); }

}  // namespace

// ============================================================================================
// Image
// ============================================================================================

Image::~Image() {
  if (m_native) GdipDisposeImage(m_native);
}

Image* Image::FromFile(const char* path) {
  GpImage* native = nullptr;
  const std::u16string wide = PathToWide(path);
  if (GdipLoadImageFromFile(wide.c_str(), &native) != Ok || !native) return nullptr;
  // The object made is a Bitmap although the return type is Image; Bitmap::Clone depends on this.
  // The caller owns it, and it owns the native handle.
  return new Bitmap(native);
}

Image* Image::FromMemory(const void* bytes, size_t length) {
  GpStatus status = Ok;
  GpImage* native = DecodeMemory(bytes, length, false, &status);
  return native ? new Bitmap(native) : nullptr;
}

Image* Image::Clone() const {
  GpImage* clone = CloneWith(GdipCloneImage);
  return clone ? new Bitmap(clone) : nullptr;
}

UINT Image::GetWidth() const { return Read<UINT>(GdipGetImageWidth, 0); }
UINT Image::GetHeight() const { return Read<UINT>(GdipGetImageHeight, 0); }
PixelFormat Image::GetPixelFormat() const { return Read<INT>(GdipGetImagePixelFormat, 0); }
Status Image::RotateFlip(RotateFlipType type) { return Set(GdipImageRotateFlip(m_native, type)); }

int Image::GetExifOrientation() const {
  UINT size = 0;
  // The reported size covers the PropertyItem header and the value bytes stored with it, so
  // anything not larger than the header has no value to read. A missing tag also ends here with 0.
  if (GdipGetPropertyItemSize(m_native, PropertyTagOrientation, &size) != Ok || size < sizeof(PropertyItem) + 1)
    return 0;
  std::vector<unsigned char> buffer(size);
  auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
  if (GdipGetPropertyItem(m_native, PropertyTagOrientation, size, item) != Ok || !item->value || item->length < 1)
    return 0;
  WORD value = 0;
  // Copies at most two bytes; a one-byte value leaves the other byte of value at 0.
  std::memcpy(&value, item->value, std::min<size_t>(item->length, sizeof value));
  // libgdiplus copies the raw value: from a big-endian file 6 arrives as 0x0600.
  if ((value & 0xFF) == 0 && (value >> 8) != 0) value = static_cast<WORD>(value >> 8);
  return value & 0xFF;
}

// True only when the encoder succeeded and wrote something. The old contents of out are dropped
// even if the save fails.
bool Image::SaveToMemory(const CLSID& encoder, std::vector<BYTE>& out) const {
  out.clear();
  if (!m_native) return false;
  // The previous stream is put back after the call, so a save started inside another one on the
  // same thread does not leave the outer one writing to the wrong buffer.
  const MemoryStream saved = t_stream;
  t_stream = MemoryStream{&out, 0};
  const GpStatus s = GdipSaveImageToDelegate_linux(m_native, StreamGetBytes, StreamPutBytes, StreamSeek, StreamClose,
                                                   StreamSize, &encoder, nullptr);
  t_stream = saved;
  // An encoder can fail after writing part of its output; clearing keeps a truncated picture from
  // the caller.
  if (Set(s) != Ok) out.clear();
  return s == Ok && !out.empty();
}

Status Image::Save(const char* path, const CLSID& encoder) const {
  const std::u16string wide = PathToWide(path);
  return Set(GdipSaveImageToFile(m_native, wide.c_str(), &encoder, nullptr));
}

// Returns the index of the first encoder whose MIME type matches exactly, case included, or -1.
// clsid may be null, and is written only on a match.
int FindImageEncoder(const char16_t* mimeType, CLSID* clsid) {
  UINT count = 0, size = 0;
  if (GdipGetImageEncodersSize(&count, &size) != Ok || size == 0) return -1;
  // size is in bytes and exceeds count * sizeof(ImageCodecInfo), as the strings the entries point
  // to are stored in the same block. The buffer must therefore outlive the comparisons.
  std::vector<unsigned char> buffer(size);
  auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
  if (GdipGetImageEncoders(count, size, codecs) != Ok) return -1;
  const std::u16string wanted = mimeType ? mimeType : u"";
  for (UINT i = 0; i < count; ++i) {
    if (codecs[i].MimeType && wanted == codecs[i].MimeType) {
      if (clsid) *clsid = codecs[i].Clsid;
      return static_cast<int>(i);
    }
  }
  return -1;
}

// ============================================================================================
// Bitmap
// ============================================================================================

Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
  // Stride 0 with a null scan0 makes the library allocate the pixels itself.
  Set(GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &m_native));
}

// With a non-null scan0 the bitmap works on the caller's memory, which has to stay valid for as
// long as the bitmap does.
Bitmap::Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0) {
  Set(GdipCreateBitmapFromScan0(width, height, stride, format, scan0, &m_native));
}

Bitmap* Bitmap::FromFile(const char* path) {
  GpImage* native = nullptr;
  const std::u16string wide = PathToWide(path);
  if (GdipCreateBitmapFromFile(wide.c_str(), &native) != Ok || !native) return nullptr;
  return new Bitmap(native);
}

Bitmap* Bitmap::FromMemory(const void* bytes, size_t length) {
  GpStatus status = Ok;
  GpImage* native = DecodeMemory(bytes, length, true, &status);
  return native ? new Bitmap(native) : nullptr;
}

// The downcast holds because Image::Clone creates nothing but Bitmap objects.
Bitmap* Bitmap::Clone() const { return static_cast<Bitmap*>(Image::Clone()); }

Bitmap* Bitmap::Clone(const RectF& area, PixelFormat format) const {
  GpImage* clone = nullptr;
  // The casts drop fractions towards zero, each value on its own: X 1.6 with Width 2.9 becomes
  // column 1 and width 2, so columns 1 and 2 are copied.
  if (Set(GdipCloneBitmapAreaI(static_cast<INT>(area.X), static_cast<INT>(area.Y), static_cast<INT>(area.Width),
                               static_cast<INT>(area.Height), format, m_native, &clone)) != Ok)
    return nullptr;
  return new Bitmap(clone);
}

Status Bitmap::LockBits(const GpRect* rect, UINT flags, PixelFormat format, BitmapData* data) {
  if (!data) return Set(InvalidParameter);
  // Whatever the caller left in the structure, Scan0 included, is discarded before the lock.
  std::memset(data, 0, sizeof *data);
  const GpStatus s = GdipBitmapLockBits(m_native, rect, flags, format, data);
  if (s != Ok) {
    // A lock refused in the middle of a conversion leaves the bitmap locked: undo it.
    BitmapData reset{};
    // The unlock gets an empty structure of its own and its result is ignored, so the status
    // recorded below is still the one from the failed lock.
    GdipBitmapUnlockBits(m_native, &reset);
    // After a failure the caller sees a null Scan0 and not a half-filled description.
    std::memset(data, 0, sizeof *data);
  }
  return Set(s);
}

Status Bitmap::UnlockBits(BitmapData* data) { return Set(GdipBitmapUnlockBits(m_native, data)); }
Status Bitmap::GetPixel(INT x, INT y, ARGB* colour) const { return Set(GdipBitmapGetPixel(m_native, x, y, colour)); }
Status Bitmap::SetPixel(INT x, INT y, ARGB colour) { return Set(GdipBitmapSetPixel(m_native, x, y, colour)); }

}  // namespace Gdiplus
