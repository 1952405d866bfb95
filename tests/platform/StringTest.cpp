// CString members the component code leans on, and FormatString in a foreign locale.
#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "platform/CString.h"

// Pins down the edge results of CString's searches, cuts and in-place edits, and the exact text
// FormatString gives for printf-style formats. Positions count from zero, a failed search gives
// -1, and cuts reaching outside the text shrink to what is there. The format tests compare whole
// strings, so padding and digit counts matter.
TEST(CString, SearchAndPieces) {
  CString s("Hello, World");
  EXPECT_EQ(s.Find("World"), 7);
  EXPECT_EQ(s.Find('o', 5), 8);
  EXPECT_EQ(s.Find('z'), -1);
  EXPECT_EQ(s.ReverseFind('o'), 8);
  EXPECT_EQ(s.Left(5), "Hello");
  EXPECT_EQ(s.Right(5), "World");
  EXPECT_EQ(s.Mid(7, 100), "World");
  EXPECT_EQ(s.Mid(50), "");
  EXPECT_EQ(s.Left(-3), "");
}

TEST(CString, EditsInPlace) {
  CString s("  a-b-c  ");
  s.Trim();
  EXPECT_EQ(s, "a-b-c");
  // The inserted dashes are not searched again: two matches become the four dashes that Remove
  // then counts.
  EXPECT_EQ(s.Replace("-", "--"), 2);
  EXPECT_EQ(s, "a--b--c");
  EXPECT_EQ(s.Remove('-'), 4);
  EXPECT_EQ(CString("AbC").MakeLower(), "abc");
  EXPECT_EQ(CString("abc").CompareNoCase("ABC"), 0);
  int pos = 0;
  CString t("x, y,,z");
  EXPECT_EQ(t.Tokenize(", ", pos), "x");
  EXPECT_EQ(t.Tokenize(", ", pos), "y");
  // The two commas in a row are skipped as one gap, so no empty token comes between y and z.
  EXPECT_EQ(t.Tokenize(", ", pos), "z");
  EXPECT_EQ(t.Tokenize(", ", pos), "");
  EXPECT_EQ(pos, -1);
}

TEST(CString, RawBufferEndsAtTheFirstZero) {
  CString s;
  char* p = s.GetBuffer(10);
  std::snprintf(p, 10, "%s", "abc");
  s.ReleaseBuffer();
  EXPECT_EQ(s.GetLength(), 3);
}

TEST(FormatString, IgnoresTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string behind the pointer.
  std::string saved = previous ? previous : "C";
  bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  EXPECT_EQ(FormatString("%g|%.8g|%02X|[%d]", 0.5, 1.0 / 3, 10, -4), "0.5|0.33333333|0A|[-4]");
  EXPECT_EQ(FormatString("%s", std::string(1000, 'q').c_str()).GetLength(), 1000);
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!german) GTEST_SKIP() << "no German locale on this machine to prove the point";
}

TEST(FormatString, PointersAreWrittenTheWindowsWayAndTheRestAsC) {
  struct Case {
    CString got;
    const char* expected;
  };
  // A pointer takes sixteen digits, so %20p adds four spaces. In the last case %*d uses two
  // arguments, width 4 and value 7; a miscount there would shift everything after it.
  const Case cases[] = {
      {FormatString("%p", reinterpret_cast<void*>(0x1234)), "0000000000001234"},
      {FormatString("0x%p|%20p|", reinterpret_cast<void*>(0xABCDEF), nullptr),
       "0x0000000000ABCDEF|    0000000000000000|"},
      {FormatString("[%d] %s %5.1f|%-4s|%*d %lld %c%% %p %s", -3, "x", 2.25, "ab", 4, 7, 1LL << 40, 'q',
                    reinterpret_cast<void*>(16), static_cast<const char*>(nullptr)),
       "[-3] x   2.2|ab  |   7 1099511627776 q% 0000000000000010 (null)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

// Exponents have at least three digits, as the Windows C runtime writes them, and a width counts
// the widened text.
TEST(FormatString, ExponentsHaveThreeDigitsAsOnWindows) {
  struct Case {
    CString got;
    const char* expected;
  };
  // The width applies after the exponent grows: 1.235e+004 has ten characters, so %12.3e adds two
  // spaces, while -1.235e+004 has eleven, so %012.3e puts one zero after the sign. Infinity is
  // padded with spaces even under the 0 flag.
  const Case cases[] = {
      {FormatString("%+.3e", 12345.6), "+1.235e+004"},
      {FormatString("%g", 1e-5), "1e-005"},
      {FormatString("%G|%E", 1e-5, 0.0), "1E-005|0.000000E+000"},
      {FormatString("%g %e", 12345678.0, 12345.6), "1.23457e+007 1.234560e+004"},
      {FormatString("%g|%g|%g", 1e100, 1e-310, 123456.0), "1e+100|1e-310|123456"},
      {FormatString("[%12.3e][%-12.2E][%012.3e]", 12345.6, -0.5, -12345.6), "[  1.235e+004][-5.00E-001  ][-01.235e+004]"},
      {FormatString("[%*.*g][% e][%#.0e]", 10, 3, 1e6, 2.0, 3.0), "[    1e+006][ 2.000000e+000][3.e+000]"},
      {FormatString("%Le %d %s %.2f", 1e-5L, 7, "x", 2.5), "1.000000e-005 7 x 2.50"},
      {FormatString("[%08g][%-5G]", std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::quiet_NaN()),
       "[     inf][-NAN ]"},
      {FormatString("%.8g", 1.0 / 3), "0.33333333"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}
