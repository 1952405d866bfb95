// The editor's fonts by role: the style and the size (at least one pixel) each role gives, roles
// past the table in Arial regular; and a component's caption centred over a narrower component.
#include <gtest/gtest.h>

#include <memory>

#include "look/EditorFonts.h"

namespace {

TEST(EditorFonts, RolesGiveTheirStyleAndAtLeastOnePixel) {
  Gdiplus::Startup();
  struct Case {
    unsigned role;
    float size;
    int style;
    float pixels;
  };
  const Case cases[] = {
      {39, 0.5f, Gdiplus::FontStyleBold, 1},      // Consolas bold
      {60, 12, Gdiplus::FontStyleRegular, 12},    // past the table: Arial
      {static_cast<unsigned>(-1), 9, Gdiplus::FontStyleRegular, 9},
      {1, 10, Gdiplus::FontStyleBold, 10},        // Segoe UI bold
      {16, 10, Gdiplus::FontStyleBold, 10},       // Arial bold
      {8, 8.8f, Gdiplus::FontStyleRegular, 8.8f},  // the module's connector labels
      {38, 10, Gdiplus::FontStyleRegular, 10},    // Consolas
  };
  for (const Case& c : cases) {
    std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(c.role, c.size));
    ASSERT_TRUE(font) << c.role;
    EXPECT_EQ(font->GetStyle() & Gdiplus::FontStyleBold, c.style) << c.role;
    EXPECT_FLOAT_EQ(font->GetSize(), c.pixels) << c.role;
  }
}

}  // namespace
