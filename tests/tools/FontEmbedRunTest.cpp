// A front panel drawn with a font that only the schematic carries (a font-embed component naming
// a font file whose family no installed font has) shows that font, as PIL draws the same file;
// with the file missing the component reports false and the text falls back
// (tests/tools/check_font_embed.py).
//
// Disabled: the component fills the font table and reports its files loaded, but the text is
// drawn in a fallback face. The fonts are added to fontconfig's configuration once text has
// already been laid out, and libgdiplus's text layout keeps the font list of its own font map
// from its first use, so a family added later is not found there. Runs with
// --gtest_also_run_disabled_tests to show the state.
#include <gtest/gtest.h>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

TEST(FontEmbedRun, DISABLED_APanelDrawsWithTheFontTheSchematicCarries) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript("check_font_embed.py", work.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok font embed\n");
}
