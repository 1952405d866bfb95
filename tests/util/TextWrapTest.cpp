// Text wrapped into lines of a number of characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/TextWrap.h"

// Lines wrapped for a box of a number of characters: at blanks, a path after its last '/' that
// fits, a word without one at the width; UTF-8 counted by characters; line feeds and empty lines
// kept. Every line fits, and the lines hold the text's words in order.
TEST(TextWrap, EveryCharacterInLinesThatFit) {
  struct Case {
    const char* text;
    size_t width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"The folder was made.", 40, {"The folder was made."}},
      {"The folder was made.", 10, {"The folder", "was made."}},
      {"The folder was made.", 9, {"The", "folder", "was made."}},
      {"a  b", 1, {"a", "b"}},
      {"copy of /home/user/.vst3/My Gain.vst3/Contents", 16,
       {"copy of", "/home/user/", ".vst3/My", "Gain.vst3/", "Contents"}},
      {"/aaaa/bbbb/cccc", 7, {"/aaaa/", "bbbb/", "cccc"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"\xC3\xA9\xC3\xA9\xC3\xA9 \xE2\x82\xAC", 5, {"\xC3\xA9\xC3\xA9\xC3\xA9 \xE2\x82\xAC"}},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3, {"\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
      {"one\n\ntwo", 10, {"one", "", "two"}},
      {"", 10, {""}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = wb::WrapText(c.text, c.width);
    EXPECT_EQ(lines, c.lines) << c.text << " in " << c.width;
    // The characters but the blanks and line feeds, in order.
    const auto inked = [](const std::string& text) {
      std::string ink;
      for (const char ch : text)
        if (ch != ' ' && ch != '\n') ink += ch;
      return ink;
    };
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(wb::CodePointCount(line), c.width) << line;
      EXPECT_TRUE(line.empty() || (line.front() != ' ' && line.back() != ' ')) << line;
      joined += line + "\n";
    }
    EXPECT_EQ(inked(joined), inked(c.text)) << c.text;
  }
}
