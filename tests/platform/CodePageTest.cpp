// Code pages against python3's codecs: the expected bytes below are printed by
// make_code_page_cases.py (`text.encode(codec)` for each row's codec, beside the UTF-8 form of the
// same text).
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/CodePage.h"

namespace {

// One text in two encodings. The lengths are stored because the bytes may contain zeros, as in the
// 1200 row, and a plain C string would end there.
struct CodePageCase {
  UINT codePage;
  const char* bytes;
  size_t length;
  const char* utf8;
  size_t utf8Length;
};

// Lengths count bytes, not characters, so the two in a row can differ, as 18 and 27 do in the
// first. Since the text is also encoded back and compared with the original bytes, a row may hold
// only characters its code page can represent.
const CodePageCase kCases[] = {
    {1252, "\x43\x61\x66\xE9\x20\x96\x20\x93\x71\x75\x6F\x74\x65\x64\x94\x20\x80\x35", 18, "\x43\x61\x66\xC3\xA9\x20\xE2\x80\x93\x20\xE2\x80\x9C\x71\x75\x6F\x74\x65\x64\xE2\x80\x9D\x20\xE2\x82\xAC\x35", 27},  // cp1252
    {1251, "\xCF\xF0\xE8\xE2\xE5\xF2\x2C\x20\xEC\xE8\xF0", 11, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\x2C\x20\xD0\xBC\xD0\xB8\xD1\x80", 20},  // cp1251
    {437, "\x9A\xB3\xB0\xB1\x20\xAB", 6, "\xC3\x9C\xE2\x94\x82\xE2\x96\x91\xE2\x96\x92\x20\xC2\xBD", 14},  // cp437
    {850, "\xA5\x6F\xA4\x6F\x20\xE1", 6, "\xC3\x91\x6F\xC3\xB1\x6F\x20\xC3\x9F", 9},  // cp850
    {866, "\x84\xAE\xA1\xE0\xAE", 5, "\xD0\x94\xD0\xBE\xD0\xB1\xD1\x80\xD0\xBE", 10},  // cp866
    {20866, "\xE4\xCF\xC2\xD2\xCF", 5, "\xD0\x94\xD0\xBE\xD0\xB1\xD1\x80\xD0\xBE", 10},  // koi8_r
    {28592, "\xA3\xF3\x64\xBC", 4, "\xC5\x81\xC3\xB3\x64\xC5\xBA", 7},  // iso8859_2
    {37, "\xC8\x85\x93\x93\x96\x6B\x40\xC5\xC2\xC3\xC4\xC9\xC3\x5A", 14, "\x48\x65\x6C\x6C\x6F\x2C\x20\x45\x42\x43\x44\x49\x43\x21", 14},  // cp037
    {10000, "\x43\x61\x66\x8E\x20\xC4", 6, "\x43\x61\x66\xC3\xA9\x20\xC6\x92", 8},  // mac_roman
    {932, "\x93\xFA\x96\x7B\x8C\xEA\x83\x65\x83\x4C\x83\x58\x83\x67", 14, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88", 21},  // cp932
    {936, "\xD6\xD0\xCE\xC4", 4, "\xE4\xB8\xAD\xE6\x96\x87", 6},  // gbk
    {949, "\xC7\xD1\xB1\xB9\xBE\xEE", 6, "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", 9},  // cp949
    {950, "\xA4\xA4\xA4\xE5\xA6\x72", 6, "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 9},  // cp950
    {20932, "\xC6\xFC\xCB\xDC", 4, "\xE6\x97\xA5\xE6\x9C\xAC", 6},  // euc_jp
    {50220, "\x1B\x24\x42\x46\x7C\x4B\x5C\x1B\x28\x42", 10, "\xE6\x97\xA5\xE6\x9C\xAC", 6},  // iso2022_jp
    {54936, "\xD6\xD0\xCE\xC4\xA2\xE3", 6, "\xE4\xB8\xAD\xE6\x96\x87\xE2\x82\xAC", 9},  // gb18030
    {65001, "\x47\x72\xC3\xBC\xC3\x9F\x65\x20\xF0\x9F\x98\x80", 12, "\x47\x72\xC3\xBC\xC3\x9F\x65\x20\xF0\x9F\x98\x80", 12},  // utf-8
    {1200, "\x41\x00\xE9\x00\x3D\xD8\x00\xDE", 8, "\x41\xC3\xA9\xF0\x9F\x98\x80", 7},  // utf-16-le
    {28605, "\xA4\x75\x72\x6F", 4, "\xE2\x82\xAC\x75\x72\x6F", 6},  // iso8859_15
    {1253, "\xC5\xEB\xEB\xDC\xE4\xE1", 6, "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", 12},  // cp1253
};

// For code pages that are expected to work. A failed conversion is recorded with its number and
// the test goes on with whatever text came out. Pages meant to fail are called directly instead.
std::u16string Decode(UINT codePage, std::string_view bytes) {
  std::u16string text;
  EXPECT_EQ(wb::DecodeCodePage(codePage, bytes, text), 0) << codePage;
  return text;
}

}  // namespace

TEST(CodePage, ConvertsLikePythonCodecsBothWays) {
  for (const CodePageCase& c : kCases) {
    std::string_view bytes(c.bytes, c.length), utf8(c.utf8, c.utf8Length);
    std::u16string text = Decode(c.codePage, bytes);
    // Both forms are decoded to UTF-16 and must meet there, so the table needs no third column. In
    // the 65001 row both sides are the same bytes, and only the way back adds a check.
    EXPECT_EQ(text, Decode(CP_UTF8, utf8)) << c.codePage;
    std::string encoded;
    EXPECT_EQ(wb::EncodeCodePage(c.codePage, text, encoded), 0);
    // The bytes must come back exactly, including the escape sequences of the 50220 row.
    EXPECT_EQ(encoded, bytes) << c.codePage;
  }
}

TEST(CodePage, ReplacesWhatDoesNotConvert) {
  // An invalid UTF-8 byte decodes as U+FFFD; a character 1252 lacks encodes as '?'.
  EXPECT_EQ(Decode(CP_UTF8, "a\xFF" "b"), u"a\xFFFD" u"b");
  // Shared by all the encodings below. Each expected value is the result of one call alone, so a
  // call has to replace the earlier contents and not append to them.
  std::string out;
  // No split is needed here, as y is not a hex digit. The status stays 0 although a character was
  // replaced: a replacement is not an error.
  EXPECT_EQ(wb::EncodeCodePage(1252, u"x\x0416y", out), 0);
  EXPECT_EQ(out, "x?y");
  EXPECT_EQ(wb::EncodeCodePage(CP_ACP, u"\x20AC", out), 0);  // the ANSI code page is 1252
  EXPECT_EQ(out, "\x80");
  // 1252's five unassigned bytes pass through as the code points of the same number, both ways.
  EXPECT_EQ(Decode(1252, "\x81\x8D\x8F\x90\x9D"), u"\x0081\x008D\x008F\x0090\x009D");
  EXPECT_EQ(wb::EncodeCodePage(1252, u"\x0081\x008D\x008F\x0090\x009D", out), 0);
  EXPECT_EQ(out, "\x81\x8D\x8F\x90\x9D");
  // Half of a surrogate pair stands for no character, so it is replaced by U+FFFD, which takes the
  // three bytes EF BF BD in UTF-8.
  EXPECT_EQ(wb::EncodeCodePage(CP_UTF8, u"a\xD800" u"b", out), 0);  // a lone surrogate
  EXPECT_EQ(out, "a\xEF\xBF\xBD" "b");
}

TEST(CodePage, CodePagesWithoutConverterFail) {
  std::u16string text;
  std::string out;
  // An unsupported page must be refused by all three functions alike. Even plain ASCII text gets
  // EINVAL, with no fallback to another page.
  for (UINT codePage : {720u, 57002u, 12345u}) {
    EXPECT_FALSE(wb::IsCodePageAvailable(codePage)) << codePage;
    EXPECT_EQ(wb::DecodeCodePage(codePage, "abc", text), EINVAL) << codePage;
    EXPECT_EQ(wb::EncodeCodePage(codePage, u"abc", out), EINVAL) << codePage;
  }
  // The opposite case, without which a function that always answers false would pass.
  EXPECT_TRUE(wb::IsCodePageAvailable(1252));
}

TEST(CodePage, CharsetNames) {
  // The first four names lead to pages that also have a row in the table above, so a name found
  // here can be converted too.
  EXPECT_EQ(wb::CodePageOfCharsetName("utf-8"), 65001);
  EXPECT_EQ(wb::CodePageOfCharsetName("iso-2022-jp"), 50220);
  EXPECT_EQ(wb::CodePageOfCharsetName("euc-jp"), 20932);
  EXPECT_EQ(wb::CodePageOfCharsetName("ibm037"), 37);
  EXPECT_EQ(wb::CodePageOfCharsetName("UTF-8"), -1);  // callers lower-case first
  // An unknown spelling gives -1, which is no code page number, and not a near match.
  EXPECT_EQ(wb::CodePageOfCharsetName("latin-1"), -1);
}
