/*
 * Collects the Ruby files, certificate and icon that go into an exported product, and unpacks icon
 * files for display. The Ruby half picks files and hands the archive writer a stored name and a
 * source path for each. The icon half rests on one bounds check, IsIconFile: ReadIconFile and
 * BuildIconResources both pass through it, and IconImages works from the result of
 * BuildIconResources, so image offsets are followed without being tested again. Nothing is kept
 * between calls, and bad icon data shows as false or an empty result.
 */
#include "startup/ExportPayload.h"

#include <cstring>

#include "platform/File.h"
#include "platform/gdiplus/Gdiplus.h"
#include "ruby/RubyEval.h"
#include "startup/AppendedArchive.h"
#include "util/Folders.h"

namespace wb {

namespace {

// 16 MiB (16777216 bytes), tested before the buffer for an icon file is allocated.
constexpr DWORD kMaxIconFile = 16u << 20;
constexpr UINT kMaxIconSide = 1024;

// A path the Ruby host reports, made absolute (against the working folder) when it names a
// folder at all; a bare feature name such as "thread.rb" stays as it is.
CString AbsoluteRubyPath(const CString& path) {
  if (path.Find('/') < 0 || path.Left(1) == "/") return path;
  return GetFullPath(path);
}

void EmbedLoadedRubyFiles(CArchiveWriter& writer) {
  std::vector<CString> files, folders;
  GetLoadedRubyLibraries(files, folders);
  // The separator keeps a prefix match on whole folder names: "/a/lib/" does not match
  // "/a/library/x.rb". Folders and files go through the same conversion, so relative and absolute
  // spellings can be compared.
  for (CString& folder : folders) folder = AddTrailingSeparator(AbsoluteRubyPath(folder));
  for (const CString& loaded : files) {
    if (loaded.GetLength() < 3 || loaded.Right(3) != ".rb") continue;
    const CString path = AbsoluteRubyPath(loaded);
    if (!FileExists(path)) continue;
    for (const CString& folder : folders) {
      if (folder.IsEmpty() || path.GetLength() <= folder.GetLength() || path.Left(folder.GetLength()) != folder)
        continue;
      // With the folder "/a/lib/", "/a/lib/json/add.rb" is stored as "json/add.rb". Stopping at
      // the first match adds the file once even when library folders are nested.
      writer.AddFile(path.Mid(folder.GetLength()), kArchiveEntryRubyFile, kStoreAsFile, path);
      break;
    }
  }
}

void EmbedInstalledRubyFiles(CArchiveWriter& writer, bool x64) {
  const CString root = GetInstallFolder();
  for (const char* folder : {"RubyInc", x64 ? "RubyBin64" : "RubyBin32"}) {
    std::vector<CString> found;
    FindFilesRecursive(root, found, ".rb", false, folder, 2147483647);
    // The paths found are relative to the install folder, so they serve as stored names and need
    // the root in front to be opened.
    for (const CString& path : found) writer.AddFile(path, kArchiveEntryRubyFile, kStoreAsFile, root + "/" + path);
  }
}

uint32_t ReadU32(const BYTE* p) {
  uint32_t v;
  // Copied because the fields of an icon file need not be aligned for a direct 32-bit read.
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

void EmbedRubyLibraries(CArchiveWriter& writer, bool loadedOnly, bool x64) {
  if (loadedOnly)
    EmbedLoadedRubyFiles(writer);
  else
    EmbedInstalledRubyFiles(writer, x64);
  writer.AddFile("cert.pem", kArchiveEntryCertificate, kStoreAsFile,
                 GetFolderOfPath(GetExeTemplatePath(x64)) + "/cert.pem");  // beside the program template
}

void EmbedRubyLibrariesForMode(CArchiveWriter& writer, int mode, bool x64) {
  if (mode >= 16) EmbedRubyLibraries(writer, mode == 17, x64);
}

bool IsIconFile(const std::vector<BYTE>& bytes) {
  // The directory: u16 reserved (0), u16 type (1: icons), u16 count, then 16 bytes per image.
  if (bytes.size() < 6) return false;
  const BYTE* p = bytes.data();
  const unsigned reserved = p[0] | p[1] << 8, type = p[2] | p[3] << 8, count = p[4] | p[5] << 8;
  if (reserved != 0 || type != 1 || count == 0 || 6 + 16 * static_cast<size_t>(count) > bytes.size()) return false;
  for (unsigned i = 0; i < count; ++i) {
    const BYTE* entry = p + 6 + 16 * i;
    const uint64_t size = ReadU32(entry + 8), offset = ReadU32(entry + 12);
    // The sum is made in 64 bits: offset 4294967280 plus size 32 would wrap to 16 in 32 bits and
    // pass as inside the data.
    if (size == 0 || offset < 6 + 16 * static_cast<uint64_t>(count) || offset + size > bytes.size()) return false;
  }
  return true;
}

std::vector<BYTE> ReadIconFile(const CString& path) {
  std::vector<BYTE> bytes;
  if (path.IsEmpty() || !FileExists(path)) return bytes;
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) return bytes;
  const ULONGLONG length = file.GetLength();
  if (length == 0 || length > kMaxIconFile) return bytes;
  bytes.resize(static_cast<size_t>(length));
  // A short read counts as a failure too, so callers get a whole, checked file or nothing.
  if (file.Read(bytes.data(), static_cast<UINT>(length)) != length || !IsIconFile(bytes)) bytes.clear();
  return bytes;
}

bool BuildIconResources(const std::vector<BYTE>& iconFile, IconResources& resources) {
  if (!IsIconFile(iconFile)) return false;
  const BYTE* p = iconFile.data();
  const unsigned count = p[4] | p[5] << 8;
  // The count is stored low byte first: 255 images give 256 entries, written as 0, 1.
  std::vector<BYTE> group = {0, 0, p[2], p[3], static_cast<BYTE>((count + 1) & 0xFF), static_cast<BYTE>((count + 1) >> 8)};
  std::vector<std::vector<BYTE>> icons;
  for (unsigned id = 0; id <= count; ++id) {
    // Entry 0 and entry 1 both describe the file's first image.
    const BYTE* entry = p + 6 + 16 * (id == 0 ? 0 : id - 1);
    // A file entry has 16 bytes, the last four being the image's offset; here a two-byte id
    // replaces them, which makes 14.
    group.insert(group.end(), entry, entry + 12);  // sizes, colours, planes, bits, bytes in image
    group.push_back(static_cast<BYTE>(id & 0xFF));
    group.push_back(static_cast<BYTE>(id >> 8));
    const BYTE* image = p + ReadU32(entry + 12);
    icons.emplace_back(image, image + ReadU32(entry + 8));
  }
  // Handed over only once complete.
  resources.group = std::move(group);
  resources.icons = std::move(icons);
  return true;
}

std::vector<std::uint32_t> IconImages(const std::vector<BYTE>& bytes) {
  std::vector<std::uint32_t> images;
  IconResources resources;
  if (!BuildIconResources(bytes, resources)) return images;
  // Starts at 1 because icon 0 repeats the first image and would list it twice.
  for (size_t id = 1; id < resources.icons.size(); ++id) {
    const BYTE* image = resources.icons[id].data();
    const uint32_t size = static_cast<uint32_t>(resources.icons[id].size());
    static const BYTE kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(image, kPng, 8) == 0) {
      std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromMemory(image, size));
      if (!picture) continue;
      const UINT w = picture->GetWidth(), h = picture->GetHeight();
      // Tested before anything is appended, so a skipped image leaves no partial record in the
      // flat list. A 16 by 16 image takes 2 + 256 values.
      if (w == 0 || h == 0 || w > kMaxIconSide || h > kMaxIconSide) continue;
      images.push_back(w);
      images.push_back(h);
      for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
          Gdiplus::ARGB pixel = 0;
          picture->GetPixel(static_cast<INT>(x), static_cast<INT>(y), &pixel);
          images.push_back(pixel);
        }
      continue;
    }
    // A bitmap: its 40-byte header (width, twice the height for the mask below the colours, 32
    // bits a pixel, not compressed), then the rows from the bottom, BGRA.
    if (size < 40 || ReadU32(image) != 40) continue;
    // A stored height of 64 means 32 rows of colour. A negative height stays negative or becomes 0
    // and is refused below.
    const int32_t w = static_cast<int32_t>(ReadU32(image + 4)), h = static_cast<int32_t>(ReadU32(image + 8)) / 2;
    const unsigned bits = image[14] | image[15] << 8;
    // The size test comes last, when both sides are known to be positive; a 32 by 32 image needs
    // 40 + 4096 = 4136 bytes.
    if (bits != 32 || ReadU32(image + 16) != 0 || w <= 0 || h <= 0 || w > static_cast<int32_t>(kMaxIconSide) ||
        h > static_cast<int32_t>(kMaxIconSide) || 40 + 4ull * w * h > size)
      continue;
    images.push_back(static_cast<uint32_t>(w));
    images.push_back(static_cast<uint32_t>(h));
    // The last stored row is the top one, hence the countdown. Bytes 10, 20, 30, FF (hexadecimal)
    // read as 0xFF302010, which is already ARGB.
    for (int32_t y = h - 1; y >= 0; --y)
      for (int32_t x = 0; x < w; ++x) images.push_back(ReadU32(image + 40 + 4 * (static_cast<size_t>(y) * w + x)));
  }
  return images;
}

bool EmbedProgramIcon(CArchiveWriter& writer, const CString& path) {
  // The bytes read serve only as the check; the writer gets the path. An empty path also ends
  // here.
  if (ReadIconFile(path).empty()) return false;
  return writer.AddFile("icon.ico", kArchiveEntryIcon, kStoreInMemory, path);
}

}  // namespace wb
