// The front panel's value components through `wirebench run`, every printed value compared with
// what python computes on its own from the kinds' rules (tests/tools/check_gui_values.py: numpy
// float32 arithmetic, colorsys as a second opinion on the colour conversions).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

const char* const kCheck = "check_gui_values.py";

std::string Check(const std::string& cases) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript(kCheck, work.Path(), cases);
  return wb::test::CheckOutput(r);
}

// Areas from and to numbers and points, alignment by one text for both axes, unions of areas,
// points and point lists, points in areas (edges inclusive) and in polygons (even-odd).
TEST(GuiValuesRun, AreasAndPointsFollowTheirRules) { EXPECT_EQ(Check("areas points"), "ok areas\nok points\n"); }

// Records written with struct, loaded, saved back by `module resave` and read again (colours,
// type-adaptive records, pens and brushes).
TEST(GuiValuesRun, RecordsLoadAndSaveBack) { EXPECT_EQ(Check("records"), "ok records\n"); }

// The colour component's swatch and alpha slider as `wirebench draw module` draws them.
TEST(GuiValuesRun, ColourSwatchAndAlphaMarker) { EXPECT_EQ(Check("swatch"), "ok swatch\n"); }

TEST(GuiValuesRun, GridUnitsAreEightPixels) { EXPECT_EQ(Check("grid"), "ok grid\n"); }

// ARGB channels, AHSV both ways in single (to a colour) and double precision (from one), and the
// colour component's kept and triggered colour.
TEST(GuiValuesRun, ColoursMatchTheirModels) { EXPECT_EQ(Check("colours ahsv"), "ok colours\nok ahsv\n"); }

// Pens taken apart again: colour, width (0.2 unless greater than 0) and dash-style names; a brush
// is no pen.
TEST(GuiValuesRun, PensAndTheirAttributes) { EXPECT_EQ(Check("pens"), "ok pens\n"); }

// Bitmap files upright by their EXIF orientation (against PIL's exif_transpose), and a picture
// kept inline in the record written back as the same pixels.
TEST(GuiValuesRun, BitmapFiles) { EXPECT_EQ(Check("bitmapfile"), "ok bitmapfile\n"); }

// Lists of bitmaps filled from files and bitmaps at indexes, picked from, cleared, and a saved list
// with an empty entry loaded and written back with the entry kept.
TEST(GuiValuesRun, BitmapLists) { EXPECT_EQ(Check("bitmaplists"), "ok bitmaplists\n"); }

// Brushes and pens drawn by the rectangle component into a made bitmap, saved and compared with
// numpy models: gradient ramps, path-gradient samples, hatch periods, texture tiling, pen widths
// and dashes.
TEST(GuiValuesRun, PicturesMatchTheirModels) { EXPECT_EQ(Check("pictures"), "ok pictures\n"); }

// Bitmaps measured, read and set pixel by pixel, resized, held, made, and saved in the five
// formats as PIL reads them back; a save that cannot be written sends nothing.
TEST(GuiValuesRun, BitmapOperations) { EXPECT_EQ(Check("bitmapops"), "ok bitmapops\n"); }

// Fonts taken apart again, and text measured against PIL's reading of the same font files.
TEST(GuiValuesRun, FontsAndTextMeasuring) { EXPECT_EQ(Check("fonts"), "ok fonts\n"); }

// The matrix text as a table of cases; a failed text keeps the component's own matrix.
TEST(GuiValuesRun, ColourMatrixTexts) { EXPECT_EQ(Check("matrix"), "ok matrix\n"); }

}  // namespace
