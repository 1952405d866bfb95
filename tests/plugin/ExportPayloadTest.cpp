// What an export carries besides its schematic: the icon files a program takes (checked before
// they travel) and the Ruby payload when no interpreter runs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/RunMode.h"
#include "ruby/RubyInterpreter.h"
#include "startup/AppendedArchive.h"
#include "startup/ExportDialogs.h"
#include "startup/ExportPayload.h"
#include "util/Folders.h"

namespace {

// An icon file: the directory, then each image's bytes; `patch` may damage it afterwards.
std::vector<BYTE> Icon(int images) {
  std::vector<BYTE> bytes = {0, 0, 1, 0, static_cast<BYTE>(images), 0};
  uint32_t offset = 6 + 16 * images;
  for (int i = 0; i < images; ++i) {
    const uint32_t size = 8 + i;
    BYTE entry[16] = {16, 16, 0, 0, 1, 0, 32, 0};
    std::memcpy(entry + 8, &size, 4);
    std::memcpy(entry + 12, &offset, 4);
    bytes.insert(bytes.end(), entry, entry + 16);
    offset += size;
  }
  for (int i = 0; i < images; ++i) bytes.insert(bytes.end(), 8 + i, static_cast<BYTE>(i));
  return bytes;
}

TEST(ExportPayload, IconFilesAreCheckedBeforeTheyTravel) {
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    bool icon;
  };
  std::vector<Case> cases = {{"one image", Icon(1), true}, {"three images", Icon(3), true}};
  auto damaged = [](const char* what, int images, size_t at, BYTE value) {
    Case c{what, Icon(images), false};
    c.bytes[at] = value;
    return c;
  };
  cases.push_back(damaged("reserved field set", 1, 0, 1));
  cases.push_back(damaged("a cursor file", 1, 2, 2));
  cases.push_back(damaged("no image", 1, 4, 0));
  cases.push_back(damaged("more images than the directory holds", 1, 4, 9));
  cases.push_back(damaged("an image of no bytes", 1, 6 + 8, 0));
  cases.push_back(damaged("an image past the end", 2, 6 + 16 + 8, 200));
  cases.push_back(damaged("an image inside the directory", 1, 6 + 12, 4));
  cases.push_back({"too short for a directory", {0, 0, 1, 0}, false});
  cases.push_back({"empty", {}, false});
  for (const Case& c : cases) EXPECT_EQ(wb::IsIconFile(c.bytes), c.icon) << c.what;
}

// The icon resources of a program file: one group entry more than the file has images, ids 0 and
// 1 both the first image. The expected records are written out byte by byte.
TEST(ExportPayload, IconGroupRecord) {
  std::vector<BYTE> file = Icon(2);
  file[6 + 16] = 32;  // the second image is 32 x 32 with 4 colours
  file[6 + 16 + 1] = 32;
  file[6 + 16 + 2] = 4;
  wb::IconResources r;
  ASSERT_TRUE(wb::BuildIconResources(file, r));
  const std::vector<BYTE> group = {0,  0,  1, 0, 3, 0,                              // reserved, type, n + 1
                                   16, 16, 0, 0, 1, 0, 32, 0, 8, 0, 0, 0, 0, 0,     // id 0: image 0
                                   16, 16, 0, 0, 1, 0, 32, 0, 8, 0, 0, 0, 1, 0,     // id 1: image 0
                                   32, 32, 4, 0, 1, 0, 32, 0, 9, 0, 0, 0, 2, 0};    // id 2: image 1
  EXPECT_EQ(r.group, group);
  ASSERT_EQ(r.icons.size(), 3u);
  EXPECT_EQ(r.icons[0], std::vector<BYTE>(8, 0));
  EXPECT_EQ(r.icons[1], std::vector<BYTE>(8, 0));
  EXPECT_EQ(r.icons[2], std::vector<BYTE>(9, 1));
  wb::IconResources untouched;
  file[4] = 0;
  EXPECT_FALSE(wb::BuildIconResources(file, untouched));
  EXPECT_TRUE(untouched.group.empty() && untouched.icons.empty());
}

// A window icon from a 32-bit bitmap image: the rows come bottom first in the file and top first
// in the icon; an image of another depth is left out.
TEST(ExportPayload, IconImagesFromBitmaps) {
  auto u32 = [](std::vector<BYTE>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<BYTE>(x >> (8 * i)));
  };
  auto bitmap = [&](uint16_t bits) {
    std::vector<BYTE> image;
    u32(image, 40), u32(image, 1), u32(image, 4);  // 1 x 2 pixels: the height counts the mask
    image.push_back(1), image.push_back(0), image.push_back(static_cast<BYTE>(bits)), image.push_back(0);
    for (int i = 0; i < 6; ++i) u32(image, 0);
    const BYTE bottom[4] = {0x10, 0x20, 0x30, 0xFF}, top[4] = {0x01, 0x02, 0x03, 0x80};  // B, G, R, A
    image.insert(image.end(), bottom, bottom + 4);
    image.insert(image.end(), top, top + 4);
    u32(image, 0), u32(image, 0);  // the mask, a padded row each
    return image;
  };
  for (uint16_t bits : {32, 24}) {
    const std::vector<BYTE> image = bitmap(bits);
    std::vector<BYTE> file = {0, 0, 1, 0, 1, 0, 1, 2, 0, 0, 1, 0, 32, 0};
    u32(file, static_cast<uint32_t>(image.size())), u32(file, 22);
    file.insert(file.end(), image.begin(), image.end());
    const std::vector<std::uint32_t> icon = wb::IconImages(file);
    if (bits == 32)
      EXPECT_EQ(icon, (std::vector<std::uint32_t>{1, 2, 0x80030201u, 0xFF302010u}));
    else
      EXPECT_TRUE(icon.empty());
  }
}

TEST(ExportPayload, ProgramIconFallsBackToTheDefault) {
  wb::ScopedRunMode mode(0);
  CExeExportOptions record;
  wb::SetExeIcon(record, CString());
  EXPECT_EQ(record.m_iconPath, GetDefaultIconPath());
  EXPECT_FALSE(wb::ReadIconFile(GetDefaultIconPath()).empty()) << "the build puts the default icon there";
  wb::SetExeIcon(record, "/nonexistent/mine.ico");
  EXPECT_EQ(record.m_iconPath, GetDefaultIconPath());
  wb::SetExeIcon(record, GetDefaultIconPath());
  EXPECT_EQ(record.m_iconPath, GetDefaultIconPath());
}

// Only the loaded files (mode 17) while no interpreter runs: the lists stay empty and only the
// certificate file goes in.
TEST(ExportPayload, LoadedRubyFilesWithoutAnInterpreter) {
  wb::ScopedRunMode mode(0);
  if (CRubyInterpreter* host = GetRubyInterpreterPointer(); host && host->IsStarted())
    GTEST_SKIP() << "an interpreter runs in this process";
  // This build's own program template, whose tree puts the certificate file beside it.
  constexpr bool x64 = sizeof(void*) == 8;
  CArchiveWriter writer(GetExeTemplatePath(x64), GetUserDataFolder());
  wb::EmbedRubyLibrariesForMode(writer, 17, x64);
  ASSERT_EQ(writer.GetEntries().size(), 1u);
  EXPECT_EQ(writer.GetEntries()[0].m_name, "cert.pem");
  EXPECT_EQ(writer.GetEntries()[0].m_type, kArchiveEntryCertificate);
  CArchiveWriter none(GetExeTemplatePath(x64), GetUserDataFolder());
  wb::EmbedRubyLibrariesForMode(none, 15, x64);
  EXPECT_TRUE(none.GetEntries().empty());
}

}  // namespace
