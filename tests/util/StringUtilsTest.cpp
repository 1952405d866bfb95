// The shared string functions: tokens, splitting, joining, escaping, marked sections, GUIDs and
// code pages.
#include <gtest/gtest.h>

#include <vector>

#include "util/StringUtils.h"
#include "platform/Exceptions.h"

namespace {
// SplitString appends to the vector it is given, so a fresh one here holds just this text's
// fields. Both flags stay on for every row of the table below.
std::vector<CString> Split(const char* text, const char* separator) {
  std::vector<CString> fields;
  SplitString(text, fields, separator, true, true);
  return fields;
}
using Fields = std::vector<CString>;
}  // namespace

TEST(StringUtils, TakeTokenAndSplitAtFirst) {
  struct Case {
    const char* text;
    const char* token;
    const char* rest;
  };
  // TakeToken cuts its argument in place: "12:34" returns "12" and leaves "34". Without a
  // separator the whole text is the token and nothing is left, so "12" and "12:" give the same
  // result.
  for (const Case& c : {Case{"12:34", "12", "34"}, Case{"12", "12", ""}, Case{":34", "", "34"}, Case{"12:", "12", ""},
                        Case{"", "", ""}}) {
    CString text = c.text;
    EXPECT_EQ(TakeToken(text, ":"), c.token) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
  CString left, right;
  SplitAtFirst("key=value=x", "=", left, right);
  EXPECT_EQ(left, "key");
  EXPECT_EQ(right, "value=x");
  // Both outputs still hold the previous halves here, so this also checks that the right one is
  // emptied when no separator is found.
  SplitAtFirst("novalue", "=", left, right);
  EXPECT_EQ(left, "novalue");
  EXPECT_EQ(right, "");
}

TEST(StringUtils, SplitString) {
  struct Case {
    const char* text;
    const char* separator;
    Fields fields;
  };
  // Fields lose their surrounding blanks. A blank text has no fields at all, while a separator at
  // the end of "a," still yields an empty last one. CR LF breaks fields beside the given
  // separator, and "a;\r\nb" counts as one break, not two. When CR LF is itself the separator, a
  // final one adds no empty field.
  const Case cases[] = {
      {"a, b", ",", {"a", "b"}},
      {"a,,b", ",", {"a", "", "b"}},
      {"a,", ",", {"a", ""}},
      {",a", ",", {"", "a"}},
      {"   \t ", ",", {}},
      {"", ",", {}},
      {"a\r\nb", ";", {"a", "b"}},
      {"a;\r\nb", ";", {"a", "b"}},
      {" a ; b ; ", ";", {"a", "b", ""}},
      {"a\nb;c", ";", {"a\nb", "c"}},  // a lone line feed is not folded
      {"a::b::", "::", {"a", "b", ""}},
      {"x\r\ny\r\n", "\r\n", {"x", "y"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.text, c.separator), c.fields) << c.text;
  Fields appended{"keep"};
  SplitString("a", appended, ",", true, true);
  EXPECT_EQ(appended, (Fields{"keep", "a"}));
  Fields none;
  SplitString("a,b", none, "", true, true);  // an empty separator splits nothing
  EXPECT_TRUE(none.empty());
}

TEST(StringUtils, JoinStartsWithRemoveChars) {
  // The text already in the output stays, and no separator is put between it and the first item.
  CString out = "x:";
  JoinStrings({"a", "", "b"}, out, ",", false);
  EXPECT_EQ(out, "x:a,,b");
  out.Empty();
  // With the flag set, empty items go together with their separators: five items give "a,b", not
  // ",a,,b,".
  JoinStrings({"", "a", "", "b", ""}, out, ",", true);
  EXPECT_EQ(out, "a,b");

  // An empty prefix matches nothing, not even an empty text, unlike the usual convention for
  // prefix tests.
  EXPECT_FALSE(StartsWith("", ""));
  EXPECT_FALSE(StartsWith("abc", ""));
  EXPECT_TRUE(StartsWith("abc", "ab"));
  EXPECT_FALSE(StartsWith("ab", "abc"));
  EXPECT_FALSE(StartsWith("Abc", "ab"));
  EXPECT_TRUE(StartsWithNoCase("Abc", "aB"));
  EXPECT_FALSE(StartsWithNoCase("a", "ab"));

  CString name = "a\\b/c:d*e?f\"g<h>i|j";
  RemoveChars(name, "\\/:*?\"<>|");
  EXPECT_EQ(name, "abcdefghij");
}

TEST(StringUtils, UnescapingReversesEscaping) {
  // Every text the encoder writes comes back unchanged, including an escaped backslash that
  // is followed by t, r or n.
  const char* texts[] = {"plain", "tab\there", "lines\r\nand\n", "C:\\new\\table\\raw", "\\\\n", "\\", "end\\",
                         "\\t\t\\r\r\\n\n", ""};
  for (const char* t : texts) {
    CString text = t;
    // The result tells whether the text changed, which must be so exactly when it holds a
    // backslash, tab, CR or LF.
    bool escaped = EscapeControlChars(text);
    EXPECT_EQ(escaped, CString(t).FindOneOf("\\\t\r\n") >= 0) << t;
    EXPECT_EQ(text.FindOneOf("\t\r\n"), -1) << t;
    EXPECT_EQ(UnescapeControlChars(text), escaped) << t;
    EXPECT_EQ(text, t);
  }
  // The tab becomes a backslash and t, and the real backslash is doubled. Without the doubling,
  // decoding could not tell a literal backslash before t from an escaped tab.
  CString escaped = "a\tb\\c";
  EscapeControlChars(escaped);
  EXPECT_EQ(escaped, "a\\tb\\\\c");
  // Backslashes before other characters stay as they are.
  CString other = "\\x\\";
  EXPECT_FALSE(UnescapeControlChars(other));
  EXPECT_EQ(other, "\\x\\");
}

TEST(StringUtils, RemoveMarkedSections) {
  // The third field keeps the end marker: a // comment goes, but its line break stays, so the next
  // line is not pulled up into this one.
  const std::vector<wb::MarkedSection> comments = {{"/*", "*/", false}, {"//", "\r\n", true}};
  CString text = "a /* x */ b // c\r\nd";
  EXPECT_EQ(RemoveMarkedSections(text, comments, -1), 2);
  EXPECT_EQ(text, "a  b \r\nd");
  // A section that is never closed is removed up to the end of the text.
  text = "a /* open";
  RemoveMarkedSections(text, comments, -1);
  EXPECT_EQ(text, "a ");
  // Two removals use up the limit on the first two block comments, so the third and the // comment
  // both stay.
  text = "1/**/2/**/3/**/4 // x\r\n";
  EXPECT_EQ(RemoveMarkedSections(text, comments, 2), 2);  // the limit is shared
  EXPECT_EQ(text, "123/**/4 // x\r\n");
  text = "[a][b]";
  EXPECT_EQ(RemoveMarkedSection(text, "[", "]", true, -1), 2);
  EXPECT_EQ(text, "]]");
  EXPECT_EQ(RemoveMarkedSection(text, "", "]", false, -1), 0);  // an empty marker removes nothing
}

TEST(StringUtils, PathsAndGuids) {
  // An empty path stays empty, as a lone backslash would turn it into a root. A final forward
  // slash already counts as an ending.
  EXPECT_EQ(AddTrailingBackslash(""), "");
  EXPECT_EQ(AddTrailingBackslash("C:\\a"), "C:\\a\\");
  EXPECT_EQ(AddTrailingBackslash("C:\\a\\"), "C:\\a\\");
  EXPECT_EQ(AddTrailingBackslash("a/"), "a/");

  // The GUID's fields as uuid.UUID('{0FE1A2B3-4C5D-6E7F-8091-A2B3C4D5E6F7}').bytes_le lays them out.
  const GUID guid = {0x0FE1A2B3, 0x4C5D, 0x6E7F, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7}};
  EXPECT_EQ(GuidToString(guid), "{0FE1A2B3-4C5D-6E7F-8091-A2B3C4D5E6F7}");
  GUID parsed;
  EXPECT_TRUE(ParseGuid("{0fe1a2b3-4c5d-6e7f-8091-a2b3c4d5e6f7}", parsed));
  EXPECT_EQ(parsed, guid);
  // In order: empty, no braces, one digit short, a letter that is not hexadecimal, and a plus in
  // place of a dash.
  const char* bad[] = {"", "0FE1A2B3-4C5D-6E7F-8091-A2B3C4D5E6F7", "{0FE1A2B3-4C5D-6E7F-8091-A2B3C4D5E6F}",
                       "{0FE1A2B3-4C5D-6E7F-8091-A2B3C4D5E6FG}", "{0FE1A2B3+4C5D-6E7F-8091-A2B3C4D5E6F7}"};
  for (const char* text : bad) {
    // Starting from a valid GUID shows that a failed parse clears the output instead of leaving
    // the old value.
    parsed = guid;
    EXPECT_FALSE(ParseGuid(text, parsed)) << text;
    EXPECT_EQ(parsed, GUID{}) << text;
  }
}

TEST(StringUtils, CodePages) {
  // Blanks around the name and its case do not matter, and -1 stands for a name that is not known.
  EXPECT_EQ(LookupCodePage(" UTF-8 "), 65001);
  EXPECT_EQ(LookupCodePage("ibm037"), 37);
  EXPECT_EQ(LookupCodePage("Windows-1252"), 1252);
  EXPECT_EQ(LookupCodePage("latin-1"), -1);
  EXPECT_EQ(LookupCodePage(""), -1);

  EXPECT_EQ(ToUtf8(nullptr), "");
  EXPECT_EQ(ToUtf8("plain ASCII ~"), "plain ASCII ~");
  // The bytes E9 and 80 are read as in Windows-1252, and each grows to its two or three UTF-8
  // bytes.
  EXPECT_EQ(ToUtf8("Caf\xE9 \x80"), "Caf\xC3\xA9 \xE2\x82\xAC");  // python: 'Café €'.encode()
  // The source page comes before the target: five UTF-8 bytes shrink to three in 1252.
  EXPECT_EQ(ConvertCodePage("\xC3\xA9t\xC3\xA9", 65001, 1252), "\xE9t\xE9");
  EXPECT_EQ(ConvertCodePage("\xCF\xF0\xE8", 1251, 20866), "\xF0\xD2\xC9");  // 'При' in cp1251, koi8_r
  // A plain try block, since EXPECT_THROW would not give access to the error code.
  try {
    ConvertCodePage("abc", 57002, 1252);
    ADD_FAILURE() << "a code page without converter must throw";
  } catch (const CWin32Exception& e) {
    EXPECT_NE(e.m_error, 0);
  }
  EXPECT_THROW(ConvertCodePage("abc", 1252, 12345), CWin32Exception);
}
