// The value readouts' rules that do not need a window: the form of each connector type, the text
// of a stream value, the scale of a bitmap, the bytes column of a MIDI message, the fade and the
// rubber bands' dash patterns; and the colour form drawn for a half-transparent red.
#include "editor/window/ValueReadouts.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "catalogue/ConnectorTypes.h"
#include "look/DrawingHelpers.h"
#include "model/Connector.h"
#include "model/values/MidiMessage.h"
#include "tests/support/TestKinds.h"

using namespace wb::readout;

namespace {

TEST(ValueReadouts, EachTypeHasItsFormAndCounter) {
  namespace T = ConnectorTypes;
  const struct {
    int type;
    Form form;
    int counter;
  } cases[] = {
      {T::String, Form::Text, 1},          {T::Float, Form::Text, 1},      {T::Int, Form::Text, 1},
      {T::Trigger, Form::Text, 0},         {T::Boolean, Form::Text, 1},    {T::FloatArray, Form::Text, 1},
      {T::IntArray, Form::Text, 1},        {T::PointArray, Form::Text, 1}, {T::StringArray, Form::Text, 1},
      {T::Point, Form::Text, 1},           {T::Colour, Form::Colour, 1},   {T::Area, Form::Area, 1},
      {T::Bitmap, Form::Bitmap, 1},        {T::Mono, Form::Stream, 0},     {T::Mono4, Form::Stream, 0},
      {T::MonoDouble, Form::DoubleStream, 0}, {T::Mono4Double, Form::DoubleStream, 0},
      {T::MonoBoolean, Form::BooleanStream, 0}, {T::Midi, Form::Midi, 2},  {T::View, Form::None, 0},
      {T::Font, Form::None, 0},            {T::Poly, Form::None, 0},       {T::Template, Form::None, 0},
  };
  for (const auto& c : cases) {
    const FormChoice got = FormOfType(c.type);
    EXPECT_EQ(got.form, c.form) << c.type;
    EXPECT_EQ(got.counterMode, c.counter) << c.type;
  }
}

TEST(ValueReadouts, StreamValuesSplitIntoMantissaAndAThreeDigitExponent) {
  const struct {
    double v;
    const char* mantissa;
    const char* exponent;
    bool plain;
  } cases[] = {
      {12345.6, "1.23456", "+004", false},  {0.5, "0.50000", "+000", true},     {0.0, "0.00000", "+000", true},
      {-0.01, "-0.01000", "+000", true},    {9999.5, "9999.50000", "+000", true}, {10000, "1.00000", "+004", false},
      {0.00999, "9.99000", "-003", false},  {-2.5e-7, "-2.50000", "-007", false}, {1e30, "1.00000", "+030", false},
      {3.0e200, "3.00000", "+200", false},
  };
  for (const auto& c : cases) {
    const StreamValueText t = FormatStreamValue(c.v);
    EXPECT_EQ(t.mantissa, c.mantissa) << c.v;
    EXPECT_EQ(t.exponent, c.exponent) << c.v;
    EXPECT_EQ(t.Plain(), c.plain) << c.v;
  }
}

TEST(ValueReadouts, BitmapsAreScaledIntoThePanelAtMostOnePixelPerPixelAtZoom8) {
  EXPECT_FLOAT_EQ(BitmapScale(1000, 10, 8), 0.152f);
  EXPECT_FLOAT_EQ(BitmapScale(16, 16, 8), 1.0f);
  EXPECT_FLOAT_EQ(BitmapScale(200, 800, 8), 11 * 8 / 800.0f);
  EXPECT_FLOAT_EQ(BitmapScale(16, 16, 16), 2.0f);
  EXPECT_FLOAT_EQ(BitmapScale(0, 16, 8), 0.0f);
}

TEST(ValueReadouts, LongMidiMessagesShowTheirFirstThreeBytes) {
  const BYTE sysex[] = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0xF7};
  const BYTE four[] = {0xF0, 0x7E, 0x01, 0xF7};
  EXPECT_EQ(MidiBytesColumn(CMidiMessage(sysex, 6)), "F04310...");
  EXPECT_EQ(MidiBytesColumn(CMidiMessage(four, 4)), "F07E01F7");
  EXPECT_EQ(MidiBytesColumn(CMidiMessage(0x90, 64, 100)), "904064");
}

TEST(ValueReadouts, FadingScalesOnlyTheAlpha) {
  EXPECT_EQ(Faded(0xFF123456, 1), 0xFF123456u);
  EXPECT_EQ(Faded(0xFF123456, 0.5f), 0x7F123456u);
  EXPECT_EQ(Faded(0x80FF0000, 0), 0x00FF0000u);
}

TEST(ValueReadouts, BandDashesAtZoom8) {
  EXPECT_EQ(BandDashPattern(true, 8), (std::vector<float>{4, 2}));
  const std::vector<float> unsharp = BandDashPattern(false, 8);
  ASSERT_EQ(unsharp.size(), 4u);
  EXPECT_FLOAT_EQ(unsharp[0], 8.0f / 3);
  EXPECT_FLOAT_EQ(unsharp[1], 4.0f / 3);
  EXPECT_FLOAT_EQ(unsharp[2], 8.0f / 3);
  EXPECT_FLOAT_EQ(unsharp[3], 4.0f);
}

// 0x80FF0000 over the swatch's checkerboard (white and 0xFFD3D3D3 cells), each channel 128/255
// of the colour's and the rest of the cell's: (255, 127, 127) and (233, 105, 105). The swatch is
// 4 x 6 units: at zoom 8 its 32 x 48 pixels, less its outline, show only those two colours.
TEST(ValueReadouts, AHalfTransparentRedShowsOverTheCheckerboard) {
  Gdiplus::Startup();
  wbtest::Schematic s;
  wbtest::CProbe* probe = s.Probe({}, {ConnectorTypes::Colour});
  probe->colour = 0x80FF0000;
  Gdiplus::Bitmap bitmap(400, 200, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&bitmap);
    g.Clear(0xFF000000);
    Gdiplus::RectF area(100, 20, 24 * 8, 16 * 8);
    ASSERT_TRUE(DrawValuePanel(&g, *probe->GetOutput(0), 8, 1, Gdiplus::PointF(90, 84), area, false));
    EXPECT_FLOAT_EQ(area.X, 100);  // the box stands against the area's edge nearest the anchor
  }
  int white = 0, grey = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 400; ++x) {
      Gdiplus::ARGB p = 0;
      bitmap.GetPixel(x, y, &p);
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (std::abs(g - b) > 1) continue;
      if (r >= 254 && std::abs(g - 127) <= 1) ++white;
      if (std::abs(r - 233) <= 1 && std::abs(g - 105) <= 1) ++grey;
    }
  EXPECT_GT(white, 400);
  EXPECT_GT(grey, 400);
  EXPECT_LE(white + grey, 32 * 48);
  EXPECT_GE(white + grey, 30 * 46);
}

}  // namespace
