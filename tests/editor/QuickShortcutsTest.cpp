// Quick shortcuts: the key texts, the quick.setting lines and the look-ups, with the virtual-key
// codes of the Windows names and the US layout as expected values.
#include <fstream>

#include <gtest/gtest.h>

#include "editor/items/ModuleFileLocation.h"
#include "platform/RunMode.h"
#include "tests/support/TempFolder.h"
#include "editor/items/QuickShortcuts.h"

namespace {

// Builds an expected key; the flags come in the order shift, ctrl, alt. A code of -1 stands for a
// text that names no usable key, though its modifiers are still recorded.
CShortcutKey Key(int key, bool shift = false, bool ctrl = false, bool alt = false) {
  CShortcutKey k;
  k.key = key;
  k.shift = shift;
  k.ctrl = ctrl;
  k.alt = alt;
  return k;
}

TEST(QuickShortcuts, KeyTextsReadAndWrite) {
  // Each text is parsed, then written back in one fixed form, so SHIFT+CTRL+A returns as
  // CTRL+SHIFT+A. In CTRL++ the last plus is the key itself. CTRL+A+B names two keys, which leaves
  // code -1 with ctrl set, and such a key is written as an empty text.
  const struct {
    const char* text;
    CShortcutKey key;
    const char* written;
  } cases[] = {
      {"CTRL+SHIFT+A", Key(0x41, true, true), "CTRL+SHIFT+A"},
      {"SHIFT+CTRL+A", Key(0x41, true, true), "CTRL+SHIFT+A"},
      {"F5", Key(116), "F5"},
      {"+", Key(0xBB), "OEM_PLUS"},
      {"CTRL++", Key(0xBB, false, true), "CTRL+OEM_PLUS"},
      {"CTRL+A+B", Key(-1, false, true), ""},
      {"ALT+SHIFT+NUMPAD1", Key(0x61, true, false, true), "ALT+SHIFT+NUMPAD1"},
      {"HANGUL", Key('H'), "H"},
      {"KANJI", Key('K'), "K"},
      {"HANJA", Key(0x19), "HANJA"},
      {"\x01", Key(255), ""},
      {"7", Key('7'), "7"},
      {";", Key(0xBA), "OEM_1"},
      {"SHIFT", Key(-1, true), ""},
  };
  for (const auto& c : cases) {
    const CShortcutKey got = ParseShortcutKey(CString(c.text));
    EXPECT_EQ(got, c.key) << c.text << " gives " << got.key;
    EXPECT_EQ(ShortcutToText(got), CString(c.written)) << c.text;
  }
  // A modifier key itself is not written twice.
  EXPECT_EQ(ShortcutToText(Key(16, true)), CString("SHIFT"));
  EXPECT_EQ(ShortcutToText(Key(0xA2, false, true)), CString("LCONTROL"));
}

TEST(QuickShortcuts, SettingLinesAndLookUps) {
  // Four of the ten lines are kept. The separator may be one equals sign, two or none, and key
  // names ignore case. Dropped are type id -1 with a path lacking a folder prefix, id 1200, the
  // line with a stray second equals sign, the line without any form, the blank line and the one
  // with two keys.
  const std::vector<CQuickShortcut> got = ParseQuickShortcuts(CString(
      "15 = ctrl+t\r\n"
      "  -1 \"{USER}\\Filters\\Tone.hom\" == CTRL+T\n"
      "-1 \"{SYSTEM}\\Mix.hom\" F2\n"
      "4 \"Elsewhere.hom\" = Q\n"
      "-1 \"Nowhere.hom\" = W\n"
      "1200 = X\n"
      "7 = = Y\n"
      "no form at all\n"
      "\n"
      "9 = CTRL+A+B\n"));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].item, CToolboxItemKey::ForKind(15));
  EXPECT_EQ(got[0].key, Key('T', false, true));
  // The line has a backslash and the expected item a slash; the two must still compare equal.
  EXPECT_EQ(got[1].item, CToolboxItemKey(-1, CModuleFileLocation(CModuleFileLocation::kUser, "Filters/Tone.hom")));
  EXPECT_EQ(got[1].key, Key('T', false, true));
  EXPECT_EQ(got[2].item, CToolboxItemKey(-1, CModuleFileLocation(CModuleFileLocation::kInstalled, "Mix.hom")));
  EXPECT_EQ(got[2].key, Key(0x71));
  // A path without a folder prefix binds the component of its type id.
  EXPECT_EQ(got[3].item, CToolboxItemKey::ForKind(4));

  // The user's file after the (empty) built-in list; only in the editor.
  wb::test::TempFolder data;
  wb::SetModulesUserDataFolder([&] { return CString(data.Path().c_str()); });
  std::filesystem::create_directories(data.Path() + "/Settings");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // first look-up reads it.
  std::ofstream(data.Path() + "/Settings/quick.setting") << "15 = A\n16 = a\n-1 \"{USER}\\x.hom\" = SHIFT+A\n";
  {
    wb::ScopedRunMode product(3);
    // The file already exists here, so an empty answer can only come from the run mode.
    ResetQuickShortcuts();
    EXPECT_TRUE(FindQuickShortcuts(Key('A')).empty());
  }
  wb::ScopedRunMode editor(0);
  // Reset again after the mode change, so that the look-ups below start afresh.
  ResetQuickShortcuts();
  const std::vector<CToolboxItemKey> both = FindQuickShortcuts(Key('A'));
  // Two items may share a key and come back in file order, "a" counting as "A". The SHIFT+A line
  // is not among them, because modifiers must match too.
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0], CToolboxItemKey::ForKind(15));
  EXPECT_EQ(both[1], CToolboxItemKey::ForKind(16));
  // The reverse look-up finds x.hom under X.HOM, so the case of the file name does not matter.
  const std::vector<CShortcutKey> keys =
      GetItemShortcuts(CToolboxItemKey(-1, CModuleFileLocation(CModuleFileLocation::kUser, "X.HOM")));
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], Key('A', true));
  // Reset while leaving, so that shortcuts from this temporary folder do not reach a later test.
  ResetQuickShortcuts();
  wb::SetModulesUserDataFolder(nullptr);
}

}  // namespace
