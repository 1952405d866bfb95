// The style tables: the value grammar of ".setting" texts as a table of cases, comments, lines
// that are ignored or rejected, references resolved whatever their order and in the table that
// holds them, the operations, cycles and unknown names, new names, the name lists, and what
// products see.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "look/StyleTable.h"
#include "platform/RunMode.h"
#include "tests/support/TempFolder.h"

namespace {

struct ValueCase {
  const char* text;
  bool hasValue;
  int kind;
  unsigned colour;
  float number;
  const char* rest;  // what the parse left
};

TEST(StyleTable, ValueGrammar) {
  const ValueCase cases[] = {
      {"#ABC", true, CStyleEntry::kColour, 0xFFAABBCCu, 0, ""},
      {"#8ABC", true, CStyleEntry::kColour, 0x88AABBCCu, 0, ""},
      {"#80", true, CStyleEntry::kColour, 0xFF808080u, 0, ""},
      {"#FF0000 and more", true, CStyleEntry::kColour, 0xFFFF0000u, 0, " and more"},
      {"#12345678", true, CStyleEntry::kColour, 0x12345678u, 0, ""},
      {"#12345", false, 0, 0, 0, nullptr},
      {"#", false, 0, 0, 0, nullptr},
      {"50%", true, CStyleEntry::kNumber, 0xFF000000u, 0.5f, ""},
      {"-1.5e1", true, CStyleEntry::kNumber, 0xFF000000u, -15, ""},
      {"~", false, 0, 0, 0, nullptr},
      {"", false, 0, 0, 0, nullptr},
  };
  for (const ValueCase& c : cases) {
    CStyleEntry e;
    std::string text = c.text;
    EXPECT_EQ(ParseStyleValue(e, "X", text), c.hasValue) << c.text;
    if (!c.hasValue) continue;
    EXPECT_EQ(e.GetKind(), c.kind) << c.text;
    EXPECT_EQ(e.GetColour(), c.colour) << c.text;
    EXPECT_EQ(e.GetNumber(), c.number) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
  for (const char* truth : {"TRUE", "trueish"}) {
    CStyleEntry e;
    std::string text = truth;
    ASSERT_TRUE(ParseStyleValue(e, "", text));
    EXPECT_EQ(e.GetKind(), CStyleEntry::kBoolean);
    EXPECT_TRUE(e.GetBoolean()) << truth;
  }
  CStyleEntry quoted;
  std::string text = R"("a \"b\"\tc\\d" tail)";
  ASSERT_TRUE(ParseStyleValue(quoted, "", text));
  EXPECT_EQ(quoted.GetText(), "a \"b\"\tc\\d");
  EXPECT_EQ(text, " tail");
  std::string open = "\"unterminated";
  EXPECT_FALSE(ParseStyleValue(quoted, "", open));
}

// One text per case, read into a table without fallback; the entries asked for by name.
struct TextCase {
  const char* text;
  bool result;
  const char* name;
  unsigned colour;
  float number;
};

TEST(StyleTable, TextsReferencesAndOperations) {
  const TextCase cases[] = {
      // A reference to a later line; 255 x 0.5 truncates to 127.
      {"ColorSelectionSharp = ColorGridMajor.alpha(0.5)\nColorGridMajor = #FF0000", true, "ColorSelectionSharp", 0x7FFF0000u, 0},
      {"ColorGridMajor = #FF0000\nColorGridMinor = ColorGridMajor.ADD(#00000F)", true, "ColorGridMinor", 0xFFFF000Fu, 0},
      {"ColorGridMajor = #FF0000\nColorGridMinor = ColorGridMajor.alpha", true, "ColorGridMinor", 0xFFFF0000u, 0},
      {"ColorGridMajor = #FF0000\nColorGridMinor = ColorGridMajor.mix(#0000FF)", true, "ColorGridMinor", 0xFFFF0000u, 0},
      {"ColorGridMajor = #000000\nColorGridMinor = ColorGridMajor.mix(#FFFFFF 0.25)", true, "ColorGridMinor", 0xFF3F3F3Fu, 0},
      {"ColorGridMajor = #FFFFFF\nColorGridMinor = ColorGridMajor.sub(#00FF0000)", true, "ColorGridMinor", 0xFF00FFFFu, 0},
      {"FloatActiveSelection = 3\nFloatActiveSelectionArea = FloatActiveSelection.div(0)", true, "FloatActiveSelectionArea", 0xFF000000u, 3},
      {"FloatActiveSelection = 3\nFloatActiveSelectionArea = FloatActiveSelection.mul(2).add(1)", true, "FloatActiveSelectionArea", 0xFF000000u, 7},
      // Cycles and unknown names stay opaque black and make the parse false.
      {"ColorGridMajor = ColorGridMinor\nColorGridMinor = ColorGridMajor", false, "ColorGridMajor", 0xFF000000u, 0},
      {"ColorGridMajor = NoSuchName", false, "ColorGridMajor", 0xFF000000u, 0},
      // A name in no list becomes a new entry that others can refer to.
      {"MyBlue = #0000FF\nColorGridMajor = MyBlue", true, "ColorGridMajor", 0xFF0000FFu, 0},
      // The last line for a name wins.
      {"ColorGridMajor = #111111\nColorGridMajor = #222222", true, "ColorGridMajor", 0xFF222222u, 0},
      // Ignored lines keep the parse true; a rejected value makes it false and changes nothing.
      {"ColorGridMajor =\nno equals here\n1Color = #FFF\nColorGridMinor = #ABC", true, "ColorGridMinor", 0xFFAABBCCu, 0},
      {"ColorGridMajor = ~\nColorGridMinor = #ABC", false, "ColorGridMajor", 0xFF000000u, 0},
      // Comments: a line comment ends at "\n" alone; a block comment inside a line comment still opens.
      {"ColorGridMajor = #ABC // note\nColorGridMinor = #DEF", true, "ColorGridMinor", 0xFFDDEEFFu, 0},
      {"// a /* inside\nColorGridMajor = #ABC\n*/ColorGridMinor = #DEF", true, "ColorGridMajor", 0xFF000000u, 0},
  };
  for (const TextCase& c : cases) {
    CStyleTable table;
    EXPECT_EQ(table.Parse(c.text), c.result) << c.text;
    const CStyleEntry& e = table.Find(table.FindId(c.name));
    EXPECT_EQ(e.GetColour(), c.colour) << c.text;
    EXPECT_EQ(e.GetNumber(), c.number) << c.text;
  }
}

TEST(StyleTable, ReferencesFollowTheOverrideInTheTableThatHoldsThem) {
  CStyleTable defaults;
  ASSERT_TRUE(defaults.Parse("ColorGridMajor = #FF0000\nColorGridMinor = ColorGridMajor.alpha(0.5)"));
  CStyleTable user(&defaults);
  ASSERT_TRUE(user.Parse("ColorGridMajor = #00FF00"));
  EXPECT_EQ(user.Find(StyleIds::ColorGridMinor).GetColour(), 0x7F00FF00u);
  EXPECT_EQ(defaults.Find(StyleIds::ColorGridMinor).GetColour(), 0x7FFF0000u);
  // An id the user style leaves alone is the default's.
  EXPECT_EQ(user.Find(StyleIds::ColorGridMajor).GetColour(), 0xFF00FF00u);
  EXPECT_EQ(user.Find(-1).HasValue(), false);
  EXPECT_EQ(user.Find(100000).GetColour(), 0xFF000000u);
}

TEST(StyleTable, NameListsAndProducts) {
  EXPECT_EQ(GetSchematicStyleNames().size(), 993u);
  EXPECT_EQ(GetUiStyleNames().size(), 926u);
  EXPECT_EQ(GetSchematicStyleNames()[779], "FloatLinkControlPointProximity");
  EXPECT_EQ(GetSchematicStyleNames()[992], "ColorReadoutMidiDetails");
  EXPECT_EQ(GetUiStyleNames()[628], "ColorTooltipBackground");
  EXPECT_EQ(GetUiStyleNames()[925], "ColorSequencerClipColor11SelectedBorder");
  {
    wb::ScopedRunMode product(3);
    EXPECT_EQ(GetSchematicStyle(StyleIds::ColorGridBackground).GetColour(), 0xFF000000u);
    EXPECT_EQ(GetSchematicStyle(StyleIds::FloatPrimitiveOutlineSize).GetNumber(), 0.0f);
    EXPECT_EQ(GetUiStyle(UiStyleIds::ColorTooltipBackground).GetColour(), 0xFFF0F0F0u);
    EXPECT_EQ(GetUiStyle(UiStyleIds::ColorNoSchematicBackground).HasValue(), false);
  }
  wb::ScopedRunMode editor(0);
  EXPECT_NE(GetSchematicStyle(StyleIds::ColorGridBackground).GetColour(), 0xFF000000u);
}

TEST(StyleTable, TheChosenStyleLoadsOnTheFirstLookup) {
  wb::ScopedRunMode editor(0);
  wb::test::TempFolder data;
  const std::string folder = data.Path() + "/Styles/Mine";
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  {
    FILE* f = std::fopen((folder + "/schematic.setting").c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("ColorGridBackground = #123456\r\nColorGridMinor = ColorGridBackground.alpha(0.5) // derived\r\n", f);
    std::fclose(f);
  }
  struct Case {
    const char* styleName;
    unsigned background;
  };
  const unsigned builtIn = GetDefaultSchematicStyleTable().Find(StyleIds::ColorGridBackground).GetColour();
  for (const Case& c : {Case{"Mine", 0xFF123456u}, Case{"(default)", builtIn}, Case{"(DEFAULT)", builtIn},
                        Case{"(default_dark)", 0xFF262A2Eu}}) {
    wb::SetStyleSources([&] { return CString(c.styleName); }, [&] { return CString(data.Path()); });
    wb::ResetStyleTables();
    EXPECT_EQ(GetSchematicStyle(StyleIds::ColorGridBackground).GetColour(), c.background) << c.styleName;
  }
  wb::SetStyleSources([] { return CString("Mine"); }, [&] { return CString(data.Path()); });
  wb::ResetStyleTables();
  EXPECT_EQ(GetSchematicStyle(StyleIds::ColorGridMinor).GetColour(), 0x7F123456u);
  // Back to the built-in default for the rest of the process.
  wb::SetStyleSources(nullptr, nullptr);
  wb::ResetStyleTables();
}

}  // namespace
