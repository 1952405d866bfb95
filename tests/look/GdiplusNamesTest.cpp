// Texts that name colours, pens, brushes and GDI+ enumerations; the colour names against
// python3-webcolors.
#include <gtest/gtest.h>

#include <memory>

#include "look/DrawingHelpers.h"
#include "look/GdiplusNames.h"
#include "model/values/PaintTool.h"

using namespace Gdiplus;

namespace {
#include "tests/look/fixtures/colour_cases.inc"

struct NamedCase {
  const char* name;
  ARGB argb;
};
}  // namespace

TEST(GdiplusNames, EveryColourNameOfTheTable) {
  const NamedCase cases[] = {WB_NAMED_COLOUR_CASES};
  // Pins the size of the fixture table, so that rows lost from it do not go unnoticed.
  EXPECT_EQ(std::size(cases), 141u);
  for (const NamedCase& c : cases) {
    // GDI+'s DarkSeaGreen differs from the CSS keyword in its blue channel.
    const ARGB expected = std::string(c.name) == "darkseagreen" ? 0xFF8FBC8B : c.argb;
    EXPECT_EQ(ParseColor(c.name), expected) << c.name;
    // Names match in any case. MakeUpper changes the string in place, hence the copy.
    CString upper = c.name;
    upper.MakeUpper();
    EXPECT_EQ(ParseColor(upper), expected) << c.name;
  }
}

TEST(GdiplusNames, ColourTexts) {
  const struct {
    // A whole name is tried first, so "tan" is the colour. Otherwise leading t's are dropped and
    // alpha becomes 0x80, once however many there are; "ttransparent" leaves "ransparent", which
    // is no name.
    const char* text;
    // Text that cannot be read gives opaque black. One number is a grey, two are alpha and grey,
    // three are red, green and blue, four put alpha first, and five are refused. Parts are
    // clamped: 300, -5 and 20 become FF, 00 and 14.
    ARGB expected;
  } cases[] = {
      {"Red", 0xFFFF0000},        {" ( red ) ", 0xFFFF0000},   {"tred", 0x80FF0000},
      {"ttred", 0x80FF0000},      {"ttransparent", 0xFF000000}, {"tan", 0xFFD2B48C},
      {"ttan", 0xFF000000} /* 'an' */,{"#f00", 0xFFFF0000},        {"0x80ff0000", 0x80FF0000},
      {"#12345", 0xFF000000},     {"#123456", 0xFF123456},     {"128", 0xFF808080},
      {"64,255", 0x40FFFFFF},     {"300:-5:20", 0xFFFF0014},   {"1,2,3,4,5", 0xFF000000},
      {"", 0xFF000000},           {"10, 20, 30, 40", 0x0A141E28}, {"nonsense", 0xFF000000},
      {"((blue))", 0xFF0000FF},   {"tblack", 0x80000000},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseColor(c.text), c.expected) << "'" << c.text << "'";
}

TEST(GdiplusNames, PaintToolTexts) {
  StartupGdiplus();
  // A colour alone gives a brush; a width after it gives a pen, with an optional dash style.
  // Brackets keep the colour's own commas apart from the width: "(0,0,255),3" is a blue pen,
  // "0,0,255" a blue brush. Width and dash are not read for brush rows.
  struct Case {
    const char* text;
    int kind;
    ARGB colour;
    float width;
    int dash;
  } cases[] = {
      {"blue", PaintToolKind::Brush, 0xFF0000FF, 0, 0},
      {"blue, 2.5", PaintToolKind::Pen, 0xFF0000FF, 2.5f, 0},
      {"#ff0000,1,dot", PaintToolKind::Pen, 0xFFFF0000, 1, 2},
      {"(0,0,255),3", PaintToolKind::Pen, 0xFF0000FF, 3, 0},
      {"0,0,255", PaintToolKind::Brush, 0xFF0000FF, 0, 0},
      {"(255,0,0),2,dash", PaintToolKind::Pen, 0xFFFF0000, 2, 1},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CPaintTool> tool(ParsePaintTool(c.text));
    // Must stop the test on a mismatch, because the kind decides which pointer is used below.
    ASSERT_EQ(tool->GetKind(), c.kind) << c.text;
    ARGB colour = 0;
    if (c.kind == PaintToolKind::Pen) {
      ASSERT_NE(tool->GetPen(), nullptr);
      tool->GetPen()->GetColor(&colour);
      EXPECT_FLOAT_EQ(tool->GetPen()->GetWidth(), c.width) << c.text;
      EXPECT_EQ(tool->GetPen()->GetDashStyle(), c.dash) << c.text;
    } else {
      // The cast holds because the brush rows name plain colours only.
      static_cast<SolidBrush*>(tool->GetBrush())->GetColor(&colour);
    }
    EXPECT_EQ(colour, c.colour) << c.text;
  }
}

TEST(GdiplusNames, EnumerationTexts) {
  // A number is taken as the GDI+ value itself; names match in any case.
  EXPECT_EQ(ParseHatchStyle("21"), 21);
  EXPECT_EQ(ParseHatchStyle("31"), 31);
  EXPECT_EQ(ParseHatchStyle("DashedUpwardDiagonal"), 31);
  EXPECT_EQ(ParseHatchStyle("horizontal"), 0);
  EXPECT_EQ(ParseHatchStyle("largegrid"), 4);
  EXPECT_EQ(ParseWrapMode("4"), 4);
  EXPECT_EQ(ParseWrapMode("clamp"), 4);
  EXPECT_EQ(ParseWrapMode("FlipXY"), 3);
  // Part of a name is no match and falls back to 0.
  EXPECT_EQ(ParseWrapMode("flip"), 0);
  EXPECT_EQ(ParseDashStyle(" dash"), 0);  // no trimming
  EXPECT_EQ(ParseDashStyle("DashDotDot"), 4);
  EXPECT_EQ(ParseLineCap("arrowanchor"), 20);
  EXPECT_EQ(ParseLineCap("255"), 255);
  EXPECT_EQ(ParseLineJoin("miterclipped"), 3);
  EXPECT_EQ(ParsePenAlignment("inset"), 1);
  EXPECT_EQ(ParseDashCap("triangle"), 3);
  // The flag selects the vertical axis. "right" means far (2) only across and "bottom" only down;
  // on the other axis each gives 0.
  EXPECT_EQ(ParseStringAlignment("right", false), 2);
  EXPECT_EQ(ParseStringAlignment("right", true), 0);
  EXPECT_EQ(ParseStringAlignment("bottom", true), 2);
  EXPECT_EQ(ParseStringAlignment("bottom", false), 0);
  EXPECT_EQ(ParseStringAlignment("left", false), 0);
  EXPECT_EQ(ParseStringAlignment("Centre", false), 1);
  // Flags add up: 4096 for no wrap and 8192 for line limit make 12288.
  EXPECT_EQ(ParseStringFormatFlags("NoWrap, LineLimit"), 12288);
  EXPECT_EQ(ParseStringFormatFlags("noclip"), 16384);
  EXPECT_EQ(ParseStringFormatFlags("r2l vertical"), 3);
  EXPECT_EQ(ParseFontStyle("Bold Italic"), 3);
  EXPECT_EQ(ParseFontStyle("12"), 12);
  // Only a text that is wholly a number is taken as one; here the word still counts and gives
  // bold, 1.
  EXPECT_EQ(ParseFontStyle("0 bold"), 1);
  // Cursor names are trimmed, unlike dash styles.
  EXPECT_EQ(ParseCursorName(" HandPointer "), 3);
  EXPECT_EQ(ParseCursorName("23"), 23);
  // 23 is the highest cursor number accepted; beyond it, or below zero, the result is 0.
  EXPECT_EQ(ParseCursorName("24"), 0);
  EXPECT_EQ(ParseCursorName("-1"), 0);
  EXPECT_EQ(ParseCursorName("sizenesw"), 15);
  int x = -1, y = -1;
  EXPECT_EQ(GetCursorResourceId(3, &x, &y), 5007);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 4);
  // The two hot spot outputs may be left out, and an id far past the accepted numbers still yields
  // a resource.
  EXPECT_EQ(GetCursorResourceId(99), 5011);
  EXPECT_EQ(DashStyleToName(3), "dashdot");
  EXPECT_EQ(DashStyleToName(9), "solid");
  // 5 is bold (1) plus underline (4). A value without a named bit, such as 16, is written as its
  // number, and 0 as nothing.
  EXPECT_EQ(FontStyleToNames(5), "bold, underline");
  EXPECT_EQ(FontStyleToNames(16), "16");
  EXPECT_EQ(FontStyleToNames(0), "");
}
