// Drop-list texts: nesting, ids, separators and empty entries.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "model/DropListItems.h"

namespace {
// (text, level, id, has children) per item.
using Row = std::tuple<std::string, int, int, bool>;
// Copies each item into a tuple, so that whole lists compare with == and the rows outlive the
// local parser.
std::vector<Row> Rows(const char* text) {
  std::vector<Row> rows;
  CDropListItems items(text);
  for (const auto& item : items.GetItems())
    rows.emplace_back(item.m_text.str(), item.m_level, item.m_id, item.m_hasChildren);
  return rows;
}
}  // namespace

TEST(DropListItems, Parses) {
  struct Case {
    const char* text;
    std::vector<Row> rows;
  };
  // `<<` turns the item before it into a header, which carries id -1 and uses up no number: in
  // "a,b,<<,c,>>" the item c gets 1. Separators do use up an id, while empty entries do not. A
  // leading `>>` cannot go below level 0, and a leading `<<` raises the level without any header.
  const Case cases[] = {
      {"a,b,<<,c,>>", {{"a", 0, 0, false}, {"b", 0, -1, true}, {"c", 1, 1, false}}},
      {"a,<<,b,<<,c,>>,>>,d", {{"a", 0, -1, true}, {"b", 1, -1, true}, {"c", 2, 0, false}, {"d", 0, 1, false}}},
      {"a,-----,b", {{"a", 0, 0, false}, {"-----", 0, 1, false}, {"b", 0, 2, false}}},
      {"a,,b,", {{"a", 0, 0, false}, {"b", 0, 1, false}}},
      {"a\r\nb", {{"a", 0, 0, false}, {"b", 0, 1, false}}},
      {" a , b ", {{"a", 0, 0, false}, {"b", 0, 1, false}}},
      {">>,a", {{"a", 0, 0, false}}},
      {"<<,a,b", {{"a", 1, 0, false}, {"b", 1, 1, false}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Rows(c.text), c.rows) << c.text;
}

// The ids here are a 0, the separator 1, b -1 as a header and c 2. Passing true hides separators
// from the search.
TEST(DropListItems, FindById) {
  CDropListItems items("a,-----,b,<<,c");
  ASSERT_NE(items.FindById(1, false), nullptr);
  EXPECT_EQ(items.FindById(1, false)->m_text, "-----");
  EXPECT_EQ(items.FindById(1, true), nullptr);
  ASSERT_NE(items.FindById(2, true), nullptr);
  EXPECT_EQ(items.FindById(2, true)->m_text, "c");
  EXPECT_EQ(items.FindById(-1, false)->m_text, "b");  // headers carry -1
  EXPECT_EQ(items.FindById(3, false), nullptr);
  // New text replaces the old items instead of adding to them.
  items.SetText("x");
  EXPECT_EQ(items.GetText(), "x");
  EXPECT_EQ(items.GetItems().size(), 1u);
}
