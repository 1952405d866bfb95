// Pictures of symbols as the editor draws them, compared with reference pictures that were
// looked at (tests/catalogue/fixtures/symbol_*.png). Text is drawn with the machine's font
// rasteriser, so shapes and colours are compared with a tolerance, not exact glyph pixels.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalogue/PrimitiveSymbol.h"
#include "catalogue/SymbolPicture.h"
#include "catalogue/TypeIdNames.h"
#include "editor/StyleTable.h"
#include "platform/RunMode.h"
#include "util/DrawingHelpers.h"

using namespace Gdiplus;

namespace {

// The share of pixels whose channels differ by more than a small amount.
double DifferingShare(Bitmap& a, Bitmap& b) {
  int differing = 0;
  const int w = static_cast<int>(a.GetWidth()), h = static_cast<int>(a.GetHeight());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      ARGB p = 0, q = 0;
      a.GetPixel(x, y, &p);
      b.GetPixel(x, y, &q);
      for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > 48) {
          ++differing;
          break;
        }
    }
  return static_cast<double>(differing) / (w * h);
}

}  // namespace

TEST(SymbolPicture, SymbolsLookAsTheyWereDrawnWhenChecked) {
  wb::ScopedRunMode mode(0);
  StartupGdiplus();
  // Standard looks with title, labels and pins of several types; the trigger button; a round
  // body with its text.
  for (int id : {TypeIds::ButtonTrigger, TypeIds::StreamOscSaw, TypeIds::StreamMathMax,
                 TypeIds::ModuleGuiSupersed_400}) {
    const CPrimitiveSymbol* symbol = GetPrimitiveSymbol(id);
    ASSERT_NE(symbol, nullptr) << id;
    std::unique_ptr<Bitmap> drawn(wb::DrawSymbolPicture(*symbol, 16));
    ASSERT_NE(drawn, nullptr) << id;
    const std::string path = std::string(WB_TEST_DATA_DIR) + "/fixtures/symbol_" + std::to_string(id) + ".png";
    std::unique_ptr<Bitmap> reference(Bitmap::FromFile(path.c_str()));
    ASSERT_NE(reference, nullptr) << path;
    ASSERT_EQ(drawn->GetWidth(), reference->GetWidth()) << id;
    ASSERT_EQ(drawn->GetHeight(), reference->GetHeight()) << id;
    EXPECT_LT(DifferingShare(*drawn, *reference), 0.04) << id;
  }
}

TEST(SymbolPicture, ShadowOffsetsOfZeroDrawNoShadow) {
  wb::ScopedRunMode mode(0);
  StartupGdiplus();
  const CPrimitiveSymbol* symbol = GetPrimitiveSymbol(TypeIds::StreamOscSaw);
  ASSERT_NE(symbol, nullptr);
  auto inked = [](Bitmap& b) {
    int count = 0;
    for (UINT y = 0; y < b.GetHeight(); ++y)
      for (UINT x = 0; x < b.GetWidth(); ++x) {
        ARGB p = 0;
        b.GetPixel(static_cast<INT>(x), static_cast<INT>(y), &p);
        count += p != wb::PictureBackground();
      }
    return count;
  };
  std::unique_ptr<Bitmap> shaded(wb::DrawSymbolPicture(*symbol, 16));
  CStyleTable& style = GetSchematicStyleTable();
  style.SetEntry(StyleIds::FloatPrimitiveShadowX, CStyleEntry::Number(0));
  style.SetEntry(StyleIds::FloatPrimitiveShadowY, CStyleEntry::Number(0));
  std::unique_ptr<Bitmap> flat(wb::DrawSymbolPicture(*symbol, 16));
  style.SetEntry(StyleIds::FloatPrimitiveShadowX, CStyleEntry());
  style.SetEntry(StyleIds::FloatPrimitiveShadowY, CStyleEntry());
  // The same bodies, labels and pins, without the shadows around them.
  EXPECT_LT(inked(*flat), inked(*shaded));
  EXPECT_GT(inked(*flat), inked(*shaded) / 2);
}
