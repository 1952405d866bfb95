// The schematic font table and font values: saved values of versions 170 and 171 (fixtures made
// with struct), the table's bytes round trip, embedded families and the fallbacks of a value.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/FontTable.h"
#include "look/DrawingHelpers.h"
#include "tests/support/ArchiveBytes.h"

using namespace Gdiplus;
using Bytes = std::vector<BYTE>;

namespace {
// A font file the machine has (fonts-dejavu-core is one of the project's dependencies).
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

Bytes FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(FontInfo, ValuesOfVersions170And171) {
  CFontInfo old;
  EXPECT_EQ(wb::test::ReadThrough(wb::test::ReadFixture("font_value_v170.bin"), [&](CArchive& ar) { old.Load(ar, 170); }), 0u);
  EXPECT_EQ(old.GetFamily(), "Verdana");
  EXPECT_FLOAT_EQ(old.GetSize(), 14.5f);
  EXPECT_EQ(old.GetStyle(), 3);
  EXPECT_TRUE(old.GetFallbacks().empty());
  // Saved again it writes a fallback count of 0.
  Bytes again = wb::test::ReadFixture("font_value_v170.bin");
  again.insert(again.end(), {0, 0, 0, 0});
  EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { old.Save(ar); }), again);

  CFontInfo current;
  EXPECT_EQ(wb::test::ReadThrough(wb::test::ReadFixture("font_value_v171.bin"), [&](CArchive& ar) { current.Load(ar, 171); }), 0u);
  EXPECT_EQ(current.GetFallbacks(), (std::vector<CString>{"Tahoma", "Arial"}));
  EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { current.Save(ar); }), wb::test::ReadFixture("font_value_v171.bin"));
}

TEST(FontInfo, EmptyFamilies) {
  EXPECT_EQ(CFontInfo("", 12, 0).GetFamily(), "Arial");
  CFontInfo named("Courier New", 10, 0);
  CFontInfo empty("x", 10, 0);
  empty = CFontInfo("y");
  CFontInfo source("Arial", 9, 1);
  std::unique_ptr<CFontInfo> assignedEmpty(source.CloneWithSize(20));
  EXPECT_FLOAT_EQ(assignedEmpty->GetSize(), 20);
  // An empty family assigned from another value stays empty; its font falls back to Arial.
  CFontInfo blank;
  wb::test::ReadThrough(Bytes{0, 0, 0, 0x40, 0x41, 0, 0, 0, 0}, [&](CArchive& ar) { blank.Load(ar, 170); });
  named = blank;
  EXPECT_EQ(named.GetFamily(), "");
  StartupGdiplus();
  Font* font = named.GetFont(nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->IsAvailable());
  EXPECT_FLOAT_EQ(font->GetSize(), 12);
}

TEST(FontTable, BytesRoundTripAndEmbeddedFamiliesComeFirst) {
  StartupGdiplus();
  CFontTable table;
  EXPECT_FALSE(table.AddFontFile("/no/such/font.ttf", true));
  ASSERT_TRUE(table.AddFontFile(kFontFile, true));
  const Bytes saved = wb::test::StoreBytes([&](CArchive& ar) { table.Save(ar); });
  const Bytes file = FileBytes(kFontFile);
  ASSERT_EQ(saved.size(), 8 + file.size());
  EXPECT_EQ(Bytes(saved.begin() + 8, saved.end()), file);

  std::vector<CString> names;
  table.ListFontFamilies(names, 3);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], "DejaVu Sans Mono");
  // The embedded family is installed too here, so it is listed twice.
  EXPECT_GE(std::count(names.begin(), names.end(), CString("DejaVu Sans Mono")), 2);

  CFontTable loaded;
  EXPECT_EQ(wb::test::ReadThrough(saved, [&](CArchive& ar) { loaded.Load(ar, 175, false); }), 0u);
  EXPECT_EQ(loaded.GetKeptFileCount(), 0u);  // not kept: nothing to save again
  ASSERT_NE(loaded.GetCollection(), nullptr);
  std::unique_ptr<FontFamily> family(CFontInfo::FindFamily(&loaded, "DejaVu Sans Mono", 2));
  EXPECT_NE(family, nullptr);

  CFontTable empty;
  EXPECT_EQ(wb::test::ReadThrough(Bytes{0, 0, 0, 0}, [&](CArchive& ar) { empty.Load(ar, 175, true); }), 0u);
  EXPECT_EQ(empty.GetCollection(), nullptr);

  // A file that claims 2 GB in a table of a few bytes is refused before anything is allocated.
  CFontTable damaged;
  const Bytes huge = wb::test::Bytes().i32(1).i32(0x7FFFFFFF).i32(0).data;
  EXPECT_THROW(wb::test::ReadThrough(huge, [&](CArchive& ar) { damaged.Load(ar, 175, true); }), CArchiveException);
  EXPECT_EQ(damaged.GetKeptFileCount(), 0u);
}

TEST(FontTable, FallbacksAreTriedOnlyWithATable) {
  StartupGdiplus();
  CFontTable table;
  CFontInfo value("No Such Family Anywhere", {"Courier New"}, 13, 0);
  Font* withTable = value.GetFont(&table);
  ASSERT_TRUE(withTable->IsAvailable());
  std::unique_ptr<FontFamily> family(FontFamily(u"Courier New").Clone());
  char16_t wanted[32] = {}, got[32] = {};
  family->GetFamilyName(wanted);
  GpFontFamily* native = nullptr;
  GdipGetFamily(withTable->Native(), &native);
  GdipGetFamilyName(native, got, 0);
  GdipDeleteFontFamily(native);
  EXPECT_EQ(std::u16string(got), std::u16string(wanted));

  CFontInfo noTable("No Such Family Anywhere", {"Courier New"}, 13, 0);
  Font* arial = noTable.GetFont(nullptr);
  GdipGetFamily(arial->Native(), &native);
  GdipGetFamilyName(native, got, 0);
  GdipDeleteFontFamily(native);
  EXPECT_EQ(std::u16string(got), u"Liberation Sans");
}
