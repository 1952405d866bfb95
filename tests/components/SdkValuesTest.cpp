// The values that cross to SDK module libraries: their archive forms written by hand from the
// record layouts, defaults, the conversions of module payloads (with the picture copied out of
// the module's memory) and the texts of unknown kinds and types.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>

#include "catalogue/ConnectorTypes.h"
#include "components/devices/sdk/SdkValues.h"
#include "model/values/SharedBitmap.h"
#include "platform/gdiplus/Gdiplus.h"
#include "tests/support/ArchiveInMemory.h"

namespace {

using wb::test::Bytes;

struct FormCase {
  const char* name;
  int kind;
  std::function<void(CVariant&)> set;
  Bytes form;
};

TEST(SdkValues, EachKindWritesItsArchiveFormAndReadsItBack) {
  Gdiplus::Startup();
  const std::vector<FormCase> cases = {
      {"nothing", 0, [](CVariant&) {}, Bytes()},
      {"string", 1, [](CVariant& v) { static_cast<CVariantString&>(v).m_value = "ab"; }, Bytes().str("ab")},
      {"float", 2, [](CVariant& v) { static_cast<CVariantFloat&>(v).m_value = 1.5f; }, Bytes().u32f(1.5f)},
      {"int", 3, [](CVariant& v) { static_cast<CVariantInt&>(v).m_value = -2; }, Bytes().i32(-2)},
      {"bool", 4, [](CVariant& v) { static_cast<CVariantBool&>(v).m_value = true; }, Bytes().u8(1)},
      {"point", 5, [](CVariant& v) { static_cast<CVariantPoint&>(v).m_value = {1, 2}; }, Bytes().u32f(1).u32f(2)},
      {"area", 101, [](CVariant& v) { static_cast<CVariantSdkArea&>(v).m_value = {1, 2, 3, 4}; },
       Bytes().u32f(1).u32f(2).u32f(3).u32f(4)},
      {"colour", 7, [](CVariant&) {}, Bytes().i32(static_cast<int>(0xFF000000u))},
      {"sdk colour", 102, [](CVariant& v) { static_cast<CVariantSdkColor&>(v).m_value = 0x80112233u; },
       Bytes().i32(static_cast<int>(0x80112233u))},
      {"float vector", 9, [](CVariant& v) { static_cast<CVariantFloatVector&>(v).m_value = {0.5f, -1}; },
       Bytes().i32(2).u32f(0.5f).u32f(-1)},
      {"string array", 103,
       [](CVariant& v) {
         char a[] = "ab", b[] = "";
         char* items[] = {a, b};
         static_cast<CVariantSdkStringArray&>(v).Assign(items, 2);
       },
       Bytes().i32(2).str("ab").str("")},
      {"point array", 106,
       [](CVariant& v) {
         const WbSdkPoint p[] = {{1, 2}};
         static_cast<CVariantSdkPointArray&>(v).Assign(p, 1);
       },
       Bytes().i32(1).u32f(1).u32f(2)},
      {"no picture", 12, [](CVariant&) {}, Bytes().u8(0)},
      {"no pixels", 107, [](CVariant&) {}, Bytes().i32(0).i32(0).i32(0)},
      {"pixels", 107,
       [](CVariant& v) {
         Gdiplus::Bitmap image(1, 2);
         image.SetPixel(0, 0, 0x11223344u);
         image.SetPixel(0, 1, 0xFF000000u);
         static_cast<CVariantSdkBitmap&>(v).CopyFrom(&image);
       },
       Bytes().i32(1).i32(2).i32(4).i32(0x11223344).i32(static_cast<int>(0xFF000000u))},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CVariant> value = CVariant::NewInstance(c.kind);
    ASSERT_EQ(value->GetKind(), c.kind);
    c.set(*value);
    const std::vector<BYTE> bytes = wb::test::StoreBytes([&](CArchive& ar) { value->Save(ar); });
    EXPECT_EQ(bytes, c.form.data);
    // Read twice into one value (the first payload freed), then written again unchanged.
    std::unique_ptr<CVariant> back = CVariant::NewInstance(c.kind);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(wb::test::ReadThrough(bytes, [&](CArchive& ar) { back->Load(ar); }), 0u);
    EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { back->Save(ar); }), c.form.data);
  }
  EXPECT_EQ(CVariant::NewInstance(0)->GetPayload(), nullptr);
  try {
    CVariant::NewInstance(13);
    ADD_FAILURE() << "kind 13 made";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "NewInstance: Not implemented");
  }
}

TEST(SdkValues, ModulePayloadsBecomeTheSchematicsValues) {
  using namespace ConnectorTypes;
  Gdiplus::Startup();
  // Null payloads give each type's default.
  EXPECT_EQ(static_cast<CVariantString&>(*CVariant::FromPayload(String, nullptr)).m_value, "");
  EXPECT_EQ(static_cast<CVariantColor&>(*CVariant::FromPayload(Colour, nullptr)).m_value, 0xFF000000u);
  EXPECT_EQ(CVariant::FromPayload(Mono, nullptr)->GetKind(), 0);
  const WbSdkPoint point{3, 4};
  EXPECT_EQ(static_cast<CVariantPoint&>(*CVariant::FromPayload(Point, &point)).m_value.Y, 4);
  int32_t items[] = {5, 6, 7};
  const WbSdkIntArray ints{3, items};
  EXPECT_EQ(static_cast<CVariantIntVector&>(*CVariant::FromPayload(IntArray, &ints)).m_value,
            (std::vector<int>{5, 6, 7}));

  // A picture is copied out of the module's memory: what the module does with it afterwards
  // changes nothing.
  uint32_t pixels[2 * 3] = {0xFF0000FFu, 0xFF00FF00u, 0, 0xFFFF0000u, 0x80808080u, 0};  // stride 12
  const WbSdkBitmap record{2, 2, 12, reinterpret_cast<uint8_t*>(pixels)};
  auto picture = CVariant::FromPayload(Bitmap, &record);
  std::memset(pixels, 0, sizeof pixels);
  CSharedBitmap* shared = static_cast<CVariantBitmap&>(*picture).GetShared();
  ASSERT_NE(shared, nullptr);
  Gdiplus::ARGB colour = 0;
  shared->GetBitmap()->GetPixel(0, 1, &colour);
  EXPECT_EQ(colour, 0xFFFF0000u);
  // Width 0, a stride shorter than a row, no pixels: no picture, saved as the single byte 0.
  for (const WbSdkBitmap& bad : {WbSdkBitmap{0, 2, 8, reinterpret_cast<uint8_t*>(pixels)},
                                 WbSdkBitmap{2, 2, 4, reinterpret_cast<uint8_t*>(pixels)}, WbSdkBitmap{2, 2, 8, nullptr}}) {
    auto none = CVariant::FromPayload(Bitmap, &bad);
    EXPECT_EQ(static_cast<CVariantBitmap&>(*none).GetShared(), nullptr);
    EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { none->Save(ar); }), std::vector<BYTE>{0});
  }
  try {
    CVariant::FromPayload(Midi, nullptr);
    ADD_FAILURE() << "a Midi output value made";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "OutputCallback: Not implemented");
  }
}

TEST(SdkValues, ADamagedPictureRecordIsRefusedBeforeAllocating) {
  // 100000 x 100000 pixels, and a stride shorter than a row.
  for (const Bytes& form : {Bytes().i32(100000).i32(100000).i32(400000), Bytes().i32(2).i32(1).i32(4).i32(0)}) {
    CVariantSdkBitmap value;
    EXPECT_THROW(wb::test::ReadThrough(form.data, [&](CArchive& ar) { value.Load(ar); }), CArchiveException);
    EXPECT_EQ(value.m_value.pixels, nullptr);
  }
  // A count larger than what is left fails before its items are made.
  CVariantSdkFloatArray floats;
  EXPECT_THROW(wb::test::ReadThrough(Bytes().i32(0x40000000).data, [&](CArchive& ar) { floats.Load(ar); }),
               CArchiveException);
}

}  // namespace
