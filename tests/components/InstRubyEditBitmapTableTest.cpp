// A script's Bitmap marshalled by reference: an image of the engine's bitmap table dumps as "00"
// and its position (a blank after an even count of digits) while bitmaps may be saved by
// reference, as its picture otherwise (and always inside a module blob); loading a reference
// gives a copy of that entry.
#include <gtest/gtest.h>

#include <memory>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "components/ruby/InstRubyEdit.h"
#include "engine/BitmapStore.h"
#include "engine/Synth.h"
#include "platform/gdiplus/Gdiplus.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

// A 2 x 2 picture of one colour.
std::unique_ptr<Gdiplus::Bitmap> Plain(Gdiplus::ARGB colour) {
  auto image = std::make_unique<Gdiplus::Bitmap>(2, 2, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) image->SetPixel(x, y, colour);
  return image;
}

}  // namespace

TEST(InstRubyEditBitmapTable, TableImagesMarshalAsTheirPosition) {
  wbtest::Schematic s;
  const float at[2] = {0, 0};
  auto* ruby = dynamic_cast<CInstRubyEdit*>(s.Add(CreateComponent(TypeIds::RubyEdit, s.root(), at)));
  ASSERT_TRUE(ruby);
  ruby->SetConnectors({{Float, "x"}}, {{String, "text"}});
  // Thirteen different pictures: positions 0 to 12.
  CBitmapStore& table = s.synth.GetBitmapStore();
  for (int i = 0; i < 13; ++i) {
    auto image = Plain(0xFF000000u | static_cast<Gdiplus::ARGB>(i * 16) << 16);
    ASSERT_EQ(table.IndexOf(table.AddBitmap(image.release())), i);
  }
  ruby->SetScript(
      "def event(*args)\n"
      "  twelve = Bitmap._load('0012 ')\n"
      "  five = Bitmap._load('005')\n"
      "  c = twelve.getPixel(1, 1).getARGB\n"
      "  output 'text', [twelve._dump(0), five._dump(0), Marshal.load(Marshal.dump(five))._dump(0),\n"
      "                  c, Bitmap._load('0013'), Bitmap._load('00x'),\n"
      "                  Bitmap.new(1, 1)._dump(0).length.even?].inspect\n"
      "end\n");
  ASSERT_EQ(ruby->GetErrorText(), "");
  ruby->CallEventMethod("event", {});
  EXPECT_EQ(ruby->GetErrorText(), "");
  EXPECT_EQ(ruby->R2L_GetString(0, 0), "[\"0012 \", \"005\", \"005\", [255, 192, 0, 0], nil, nil, true]");

  // Not by reference: the picture, whose hexadecimal text loads back to the same pixels.
  SetBitmapsByReference(false);
  ruby->SetScript(
      "def event(*args)\n"
      "  text = Bitmap._load('005')._dump(0)\n"
      "  c = Bitmap._load(text).getPixel(0, 0).getARGB\n"
      "  output 'text', [text.length.even?, text.length > 16, c].inspect\n"
      "end\n");
  ruby->CallEventMethod("event", {});
  SetBitmapsByReference(true);
  EXPECT_EQ(ruby->R2L_GetString(0, 0), "[true, true, [255, 80, 0, 0]]");
}
