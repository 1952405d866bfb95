// The event methods of the Ruby code editor's submenu: the table's order and the inserted text.
#include <gtest/gtest.h>

#include <string>

#include "ruby/RubyEventMethods.h"

namespace {

TEST(RubyEventMethods, TheTableAndTheInsertedTexts) {
  const auto table = RubyEventMethodTable();
  ASSERT_EQ(table.size(), 33u);
  EXPECT_STREQ(table[0].name, "draw");
  EXPECT_STREQ(table[6].name, "init");
  EXPECT_STREQ(table[29].arguments, "i, x, y, delta");
  EXPECT_STREQ(table[32].name, "viewSize");
  // Sorted by name as the submenu lists them (upper case before lower case, as strcmp sorts).
  for (size_t i = 1; i < table.size(); ++i) EXPECT_LT(std::string(table[i - 1].name), table[i].name) << i;

  EXPECT_EQ(wb::RubyEventMethodText(0), "def draw(i, v)\r\n\t\r\nend\r\n");
  EXPECT_EQ(wb::RubyEventMethodText(30), "def ready\r\n\t\r\nend\r\n");  // no arguments: no brackets
  EXPECT_EQ(wb::RubyEventMethodText(-1), "");
  EXPECT_EQ(wb::RubyEventMethodText(33), "");
}

}  // namespace
