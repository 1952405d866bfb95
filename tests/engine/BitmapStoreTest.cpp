// The schematic bitmap table: EXIF orientations against PIL, the saved table (fixture made with
// PIL and struct), sharing and use counts, positions and pixel equality.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/BitmapStore.h"
#include "look/DrawingHelpers.h"
#include "platform/RunMode.h"
#include "tests/support/ArchiveBytes.h"

using namespace Gdiplus;
using Bytes = std::vector<BYTE>;

namespace {

std::string FixturePath(const std::string& name) { return std::string(WB_TEST_DATA_DIR) + "/fixtures/" + name; }

// p starts at 0, so a pixel that GetPixel does not write reads as transparent black. The value is
// laid out as 0xAARRGGBB.
ARGB Pixel(Bitmap* bitmap, int x, int y) {
  ARGB p = 0;
  bitmap->GetPixel(x, y, &p);
  return p;
}

// Takes the largest difference over the three colour bytes; the loop stops before shift 24, so
// alpha has no part in it. For 0xFF102030 and 0xFF122830 the differences are 0, 8 and 2, which
// gives 8.
int Distance(ARGB a, ARGB b) {
  int worst = 0;
  for (int shift = 0; shift < 24; shift += 8)
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return worst;
}

// The caller owns the result: the tests either wrap it in a unique_ptr or hand it to the store.
Bitmap* Solid(int w, int h, ARGB colour) {
  auto* b = new Bitmap(w, h, PixelFormat32bppARGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixel(x, y, colour);
  return b;
}

class BitmapStoreTest : public ::testing::Test {
 protected:
  // GDI+ has to be running before the first Bitmap is made.
  void SetUp() override { StartupGdiplus(); }
};

}  // namespace

TEST_F(BitmapStoreTest, ExifOrientationsTurnThePictureAsPilDoes) {
  std::ifstream expected(FixturePath("exif_expected.txt"));
  std::string line;
  int checked = 0;
  while (std::getline(expected, line)) {
    std::istringstream fields(line);
    int n = 0;
    UINT w = 0, h = 0;
    // A line holds the orientation number, the width and height after turning, then four hex
    // colours that the probe loop takes from the same stream.
    fields >> n >> w >> h;
    CSharedBitmap entry(CString(FixturePath("exif_" + std::to_string(n) + ".jpg")));
    ASSERT_NE(entry.GetBitmap(), nullptr) << n;
    EXPECT_EQ(entry.GetWidth(), w) << n;
    EXPECT_EQ(entry.GetHeight(), h) << n;
    // One point in the middle of each quadrant: upper left, upper right, lower left, lower right.
    // The colours in the line have to follow this order. For an 80 by 40 picture the points are
    // (20,10), (60,10), (20,30) and (60,30), well away from the borders, where JPEG blurs
    // neighbouring colours.
    const int probes[4][2] = {{static_cast<int>(w / 4), static_cast<int>(h / 4)},
                              {static_cast<int>(3 * w / 4), static_cast<int>(h / 4)},
                              {static_cast<int>(w / 4), static_cast<int>(3 * h / 4)},
                              {static_cast<int>(3 * w / 4), static_cast<int>(3 * h / 4)}};
    for (const auto& p : probes) {
      std::string hex;
      fields >> hex;
      const ARGB want = static_cast<ARGB>(std::stoul(hex, nullptr, 16));
      // JPEG decoders may round differently, so a colour byte may be off by up to 24.
      EXPECT_LE(Distance(Pixel(entry.GetBitmap(), p[0], p[1]), want), 24) << "orientation " << n;
    }
    ++checked;
  }
  // If the list could not be opened, the loop would run no pass and check nothing; the count turns
  // that into a failure.
  EXPECT_EQ(checked, 8);
}

TEST_F(BitmapStoreTest, SavedTableKeepsPositionsAndRoundTrips) {
  CBitmapStore store;
  // ReadThrough answers how many bytes the load left unread, so 0 means the table was consumed to
  // its end.
  EXPECT_EQ(wb::test::ReadThrough(wb::test::ReadFixture("bitmap_table.bin"), [&](CArchive& ar) { store.Load(ar); }), 0u);
  // The empty record keeps its place: the blue picture is still the third.
  ASSERT_EQ(store.GetCount(), 3);
  EXPECT_EQ(store.GetBitmapAt(1), nullptr);
  ASSERT_NE(store.GetBitmapAt(2), nullptr);
  EXPECT_EQ(Pixel(store.GetBitmapAt(2), 0, 0), 0xFF0000FFu);
  EXPECT_EQ(Pixel(store.GetBitmapAt(0), 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel(store.GetBitmapAt(0), 1, 0) >> 24, 0u);

  // Components take the first and the third; the rest is unused and goes after loading.
  CSharedBitmap* first = store.GetAt(0);
  CSharedBitmap* third = store.GetAt(2);
  // GetAt took hold of entries 0 and 2. GetBitmapAt does not count as a use, so entry 1, only
  // looked at, is the one that goes.
  store.RemoveUnused(true);
  ASSERT_EQ(store.GetCount(), 2);
  // The third entry moves from index 2 to 1 while its pointer stays good: pointers survive a
  // removal, indexes do not.
  EXPECT_EQ(store.IndexOf(third), 1);

  const Bytes saved = wb::test::StoreBytes([&](CArchive& ar) { store.Save(ar); });
  CBitmapStore back;
  EXPECT_EQ(wb::test::ReadThrough(saved, [&](CArchive& ar) { back.Load(ar); }), 0u);
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_TRUE(back.GetAt(0)->Equals(first));
  EXPECT_TRUE(back.GetAt(1)->Equals(third));
  // The table opens with its count as a little-endian int, so the low byte, 2, comes first.
  EXPECT_EQ(saved[0], 2);
}

TEST_F(BitmapStoreTest, EmptyOrNegativeCountsLoadNothing) {
  for (int count : {0, -3}) {
    CBitmapStore store;
    Bytes bytes(4);
    std::memcpy(bytes.data(), &count, 4);
    bytes.push_back(0x77);
    EXPECT_EQ(wb::test::ReadThrough(bytes, [&](CArchive& ar) { store.Load(ar); }), 1u);  // just after the count
    EXPECT_EQ(store.GetCount(), 0);
  }
  Bytes shortTable = wb::test::ReadFixture("bitmap_table.bin");
  // Twenty bytes end inside the table, so the load runs out of data.
  shortTable.resize(20);
  CBitmapStore store;
  EXPECT_THROW(wb::test::ReadThrough(shortTable, [&](CArchive& ar) { store.Load(ar); }), CArchiveException);
  // A record that claims nearly 4 GB is refused before anything is allocated for it.
  const Bytes huge = wb::test::Bytes().i32(1).i32(-2).u8(0x89).data;
  // The record's length of -2 counts as unsigned, 4294967294 bytes, while a single byte follows
  // it.
  EXPECT_THROW(wb::test::ReadThrough(huge, [&](CArchive& ar) { store.Load(ar); }), CArchiveException);
}

TEST_F(BitmapStoreTest, EqualPicturesShareOneEntry) {
  CBitmapStore store;
  CSharedBitmap* a = store.AddFromFile(CString(FixturePath("exif_1.jpg")));
  CSharedBitmap* b = store.AddFromFile(CString(FixturePath("exif_1.jpg")));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->GetUseCount(), 2);
  EXPECT_EQ(store.GetCount(), 1);
  EXPECT_EQ(store.AddFromFile("/no/such/picture.png"), nullptr);

  // A bitmap equal to a stored one stays the caller's; a new one goes to the store.
  std::unique_ptr<Bitmap> red(Solid(3, 3, 0xFFFF0000));
  // The picture is new, so the store takes it over; release() keeps the unique_ptr from deleting
  // it a second time.
  CSharedBitmap* stored = store.AddBitmap(red.release());
  std::unique_ptr<Bitmap> sameRed(Solid(3, 3, 0xFFFF0000));
  // Here get() is right: the store answers with its own entry, adds a use and leaves sameRed to
  // its unique_ptr.
  EXPECT_EQ(store.AddBitmap(sameRed.get()), stored);
  EXPECT_EQ(stored->GetUseCount(), 2);
  // The search compares pixels, not pointers. Index 0 is the JPEG added above.
  EXPECT_EQ(store.IndexOfBitmap(sameRed.get()), 1);
  std::unique_ptr<Bitmap> green(Solid(3, 3, 0xFF00FF00));
  EXPECT_EQ(store.IndexOfBitmap(green.get()), -1);
}

TEST_F(BitmapStoreTest, TransparentPixelsCompareEqualWhateverTheirColour) {
  std::unique_ptr<Bitmap> a(Solid(2, 2, 0x00FF0000)), b(Solid(2, 2, 0x000000FF));
  EXPECT_TRUE(BitmapPixelsEqual(a.get(), b.get()));
  // At half alpha the colour is visible, so red and blue differ.
  std::unique_ptr<Bitmap> c(Solid(2, 2, 0x80FF0000)), d(Solid(2, 2, 0x800000FF));
  EXPECT_FALSE(BitmapPixelsEqual(c.get(), d.get()));
  std::unique_ptr<Bitmap> wide(Solid(3, 2, 0x00FF0000));
  EXPECT_FALSE(BitmapPixelsEqual(a.get(), wide.get()));
  EXPECT_FALSE(BitmapPixelsEqual(a.get(), nullptr));
  // Entries without pictures are never equal, so they are never merged.
  CSharedBitmap none1(static_cast<Bitmap*>(nullptr)), none2(static_cast<Bitmap*>(nullptr));
  EXPECT_FALSE(none1.Equals(&none2));
}

TEST_F(BitmapStoreTest, ReleasingDependsOnTheRunMode) {
  for (int mode : {0, 3}) {
    wb::ScopedRunMode scoped(mode);
    CBitmapStore store;
    CSharedBitmap* entry = store.AddBitmap(Solid(1, 1, 0xFF123456));
    store.GetAt(0);  // a second holder
    EXPECT_FALSE(store.ReleaseBitmap(entry));
    // True is the answer only when the last holder lets go; the first release just lowered the
    // count from 2 to 1.
    EXPECT_TRUE(store.ReleaseBitmap(entry));
    // In mode 0 the unused entry stays in the table; in mode 3 it leaves with its last holder.
    EXPECT_EQ(store.GetCount(), mode == 0 ? 1 : 0) << mode;
    CSharedBitmap stranger(static_cast<Bitmap*>(nullptr));
    EXPECT_FALSE(store.ReleaseBitmap(&stranger));
    EXPECT_EQ(store.IndexOf(&stranger), -1);
    // An entry nobody holds saves as an empty record unless the table is pruned first.
    if (mode == 0) {
      const Bytes unpruned = wb::test::StoreBytes([&](CArchive& ar) { store.Save(ar); });
      // A count of 1, then a record that is nothing but a zero length.
      EXPECT_EQ(unpruned, (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
      store.PruneForSave();
      EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { store.Save(ar); }), (Bytes{0, 0, 0, 0}));
      // Pruning only sets the unused entry aside for the save; this call puts it back, so the two
      // belong together around Save.
      store.RestoreAfterSave();
      EXPECT_EQ(store.GetCount(), 1);
    }
  }
}
