// A front panel drawn with a font that only the schematic carries (a font-embed component naming
// a font file whose family no installed font has) shows that font, as PIL draws the same file;
// with the file missing the component reports false and the text falls back
// (tests/tools/check_font_embed.py).
//
// The fonts are added to fontconfig's configuration after text has already been laid out; the
// drawing layer asks again for a family name it resolved before the addition and has the text
// layout re-read its font list (platform/gdiplus/GdiplusText.cpp).
#include <gtest/gtest.h>

#include "tests/support/CheckScript.h"

TEST(FontEmbedRun, APanelDrawsWithTheFontTheSchematicCarries) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_font_embed.py"), "ok font embed\n");
}
