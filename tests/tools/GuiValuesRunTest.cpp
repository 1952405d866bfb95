// The front panel's value components through `wirebench run`, every printed value compared with
// what python computes on its own from the kinds' rules (tests/tools/check_gui_values.py: numpy
// float32 arithmetic, colorsys as a second opinion on the colour conversions).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

// The suite's cases in one run of the check: one python, one wirebench batch.
const wb::test::SharedCheckRun kGuiValuesRunCases("check_gui_values.py",
                                        "areas points records swatch grid colours ahsv pens bitmapfile bitmaplists pictures bitmapops fonts matrix");

// Areas from and to numbers and points, alignment by one text for both axes, unions of areas,
// points and point lists, points in areas (edges inclusive) and in polygons (even-odd).
TEST(GuiValuesRun, AreasAndPointsFollowTheirRules) { EXPECT_TRUE(kGuiValuesRunCases.CasesPass("areas points")); }

// Records written with struct, loaded, saved back by `module resave` and read again (colours,
// type-adaptive records, pens and brushes).
TEST(GuiValuesRun, RecordsLoadAndSaveBack) { EXPECT_TRUE(kGuiValuesRunCases.CasesPass("records")); }

// The colour component's swatch and alpha slider as `wirebench draw module` draws them.
TEST(GuiValuesRun, ColourSwatchAndAlphaMarker) { EXPECT_TRUE(kGuiValuesRunCases.CasesPass("swatch")); }

TEST(GuiValuesRun, GridUnitsAreEightPixels) { EXPECT_TRUE(kGuiValuesRunCases.CasesPass("grid")); }

// ARGB channels, AHSV both ways in single (to a colour) and double precision (from one), and the
// colour component's kept and triggered colour.
TEST(GuiValuesRun, ColoursMatchTheirModels) { EXPECT_TRUE(kGuiValuesRunCases.CasesPass("colours ahsv")); }

// Pens taken apart again: colour, width (0.2 unless greater than 0) and dash-style names; a brush
// is no pen.
TEST(GuiValuesRun, PensAndTheirAttributes) { EXPECT_TRUE(kGuiValuesRunCases.CasesPass("pens")); }

// Bitmap files upright by their EXIF orientation (against PIL's exif_transpose), and a picture
// kept inline in the record written back as the same pixels.
TEST(GuiValuesRun, BitmapFiles) { EXPECT_TRUE(kGuiValuesRunCases.CasesPass("bitmapfile")); }

// Lists of bitmaps filled from files and bitmaps at indexes, picked from, cleared, and a saved list
// with an empty entry loaded and written back with the entry kept.
TEST(GuiValuesRun, BitmapLists) { EXPECT_TRUE(kGuiValuesRunCases.CasesPass("bitmaplists")); }

// Brushes and pens drawn by the rectangle component into a made bitmap, saved and compared with
// numpy models: gradient ramps, path-gradient samples, hatch periods, texture tiling, pen widths
// and dashes.
TEST(GuiValuesRun, PicturesMatchTheirModels) { EXPECT_TRUE(kGuiValuesRunCases.CasesPass("pictures")); }

// Bitmaps measured, read and set pixel by pixel, resized, held, made, and saved in the five
// formats as PIL reads them back; a save that cannot be written sends nothing.
TEST(GuiValuesRun, BitmapOperations) { EXPECT_TRUE(kGuiValuesRunCases.CasesPass("bitmapops")); }

// Fonts taken apart again, and text measured against PIL's reading of the same font files.
TEST(GuiValuesRun, FontsAndTextMeasuring) { EXPECT_TRUE(kGuiValuesRunCases.CasesPass("fonts")); }

// The matrix text as a table of cases; a failed text keeps the component's own matrix.
TEST(GuiValuesRun, ColourMatrixTexts) { EXPECT_TRUE(kGuiValuesRunCases.CasesPass("matrix")); }

}  // namespace
