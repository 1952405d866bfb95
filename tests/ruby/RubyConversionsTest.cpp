// Conversions between Ruby values and the system's values, on the Ruby thread: each case
// evaluates a Ruby expression and converts its value.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/ruby/RubyTestHost.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyInterpreter.h"

namespace {

using wb::test::OnRubyThread;

// Must be called on the Ruby thread, so each test wraps its work in OnRubyThread. A failed
// evaluation is recorded with the expression but doesn't stop the test: the caller goes on to
// convert whatever EvalString returned.
RubyValue Value(const char* expression) {
  int state = 0;
  RubyValue value = CRubyInterpreter::EvalString(expression, &state);
  EXPECT_EQ(state, 0) << expression;
  return value;
}

TEST(RubyConversions, Colours) {
  struct Row {
    const char* expression;
    DWORD argb;
  };
  // Integers from 0 to 255 are grey levels (128 gives 0xFF808080), while 256 and -1 are taken as
  // whole ARGB values. Arrays go by length: one grey, alpha and grey, three colour parts, or ARGB
  // with a fifth element ignored. Parts keep their low byte, so 300 becomes 0x2C. Values that give
  // no colour, such as nil, an empty array or an unknown name, yield opaque black.
  const Row rows[] = {
      {"'  lightgray '", 0xFFD3D3D3}, {":red", 0xFFFF0000},         {"'nosuchcolour'", 0xFF000000},
      {"nil", 0xFF000000},            {"128", 0xFF808080},          {"256", 0x00000100},
      {"[]", 0xFF000000},             {"[10]", 0xFF0A0A0A},         {"[0, 255]", 0x00FFFFFF},
      {"[300, 0, 0]", 0xFF2C0000},    {"'transparent'", 0x00FFFFFF}, {"[1, 2, 3, 4, 5]", 0x01020304},
      {"-1", 0xFFFFFFFF},             {"0x00FF0000", 0x00FF0000},   {"12.9", 0xFF0C0C0C},
      {"'DarkSeaGreen'", 0xFF8FBC8B}, {"'grey'", 0xFF000000},       {"Object.new", 0xFF000000},
  };
  OnRubyThread([&] {
    for (const Row& row : rows) EXPECT_EQ(RubyValueToColor(Value(row.expression)), row.argb) << row.expression;
  });
}

TEST(RubyConversions, Scalars) {
  struct Row {
    const char* expression;
    bool b;
    int i;
    double d;
  };
  // Integers beyond 32 bits keep their low 32 bits, even as a double: 2**32 + 5 gives 5 and 2**32
  // gives 0, hence false. Floats saturate as int instead, so 1e20 gives 2147483647. Strings are
  // false as bool whatever number they start with, and ' 2.5e1x' is 2 as int but 25 as double,
  // because only the double reading takes the fraction and exponent.
  const Row rows[] = {
      {"nil", false, 0, 0},          {"false", false, 0, 0},         {"true", true, 1, 1},
      {"'42abc'", false, 42, 42},    {"'abc'", false, 0, 0},         {"' 2.5e1x'", false, 2, 25},
      {"-3.9", true, -3, -3.9},      {"0.0", false, 0, 0},           {"2**32 + 5", true, 5, 5},
      {"2**32", false, 0, 0},        {"-7", true, -7, -7},           {"2**31 - 1", true, 2147483647, 2147483647},
      {"1e20", true, 2147483647, 1e20}, {":sym", false, 0, 0},       {"[1]", false, 0, 0},
  };
  OnRubyThread([&] {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.expression);
      RubyValue value = Value(row.expression);
      EXPECT_EQ(RubyValueToBool(value), row.b);
      EXPECT_EQ(RubyValueToInt(value), row.i);
      EXPECT_DOUBLE_EQ(RubyValueToDouble(value), row.d);
      EXPECT_FLOAT_EQ(RubyValueToFloat(value), static_cast<float>(row.d));
    }
    // Stands outside the table because NaN equals nothing, so the double and float comparisons
    // there would fail.
    EXPECT_TRUE(RubyValueToBool(Value("0.0 / 0.0")));  // NaN
  });
}

TEST(RubyConversions, TextsBetweenWindows1252AndUtf8) {
  OnRubyThread([] {
    // ANSI text becomes UTF-8, and back.
    const CString ansi("caf\xE9 \x80 \xFC");
    RubyValue string = CStringToRubyString(ansi);
    EXPECT_EQ(RubyValueToString(string), ansi);
    EXPECT_EQ(RubyValueToString(Value("'caf\u00e9'.encoding.to_s")), "UTF-8");
    // The doubled backslashes leave the escapes for Ruby to resolve, so this string is built by
    // Ruby and not by CStringToRubyString.
    EXPECT_EQ(RubyValueToString(Value("\"caf\\u00e9 \\u20ac \\u00fc\"")), ansi);
    // A character that Windows-1252 lacks leaves the UTF-8 bytes as they are.
    EXPECT_EQ(RubyValueToString(Value("\"\\u03a9\"")), "\xCE\xA9");
    EXPECT_EQ(RubyValueToString(Value("\"a\\0b\"")), "a");  // ends at the first NUL
    EXPECT_EQ(RubyValueToString(Value("nil")), "");
    EXPECT_EQ(RubyValueToString(Value("true")), "True");
    EXPECT_EQ(RubyValueToString(Value("12")), "12");
    EXPECT_EQ(RubyValueToString(Value("1.5")), "1.5");
    EXPECT_EQ(RubyValueToString(Value(":name")), "name");
    // An exception raised in to_s is swallowed and gives an empty text.
    EXPECT_EQ(RubyValueToString(Value("o = Object.new; def o.to_s; raise 'no'; end; o")), "");

    BYTE* bytes = nullptr;
    // The length is passed explicitly because the data starts with a NUL.
    RubyValue binary = BytesToRubyString("\x00\xFF\x10", 3);
    EXPECT_EQ(RubyStringToBytes(bytes, binary), 3);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0xFF);
    delete[] bytes;
    // The pointer still holds the freed address here, so the null check below proves that a value
    // that is no string resets it.
    EXPECT_EQ(RubyStringToBytes(bytes, Value("5")), 0);
    EXPECT_EQ(bytes, nullptr);
  });
}

TEST(RubyConversions, ArraysPointsAndRectangles) {
  OnRubyThread([] {
    std::vector<float> floats;
    EXPECT_FALSE(RubyArrayToFloatVector(floats, Value("[]")));
    EXPECT_TRUE(floats.empty());
    EXPECT_TRUE(RubyArrayToFloatVector(floats, Value("[1, '2.5', nil]")));
    EXPECT_EQ(floats, (std::vector<float>{1, 2.5f, 0}));
    // Starts with one element to show that converted values are appended, not put in place of the
    // old ones.
    std::vector<int> ints{9};
    EXPECT_TRUE(RubyArrayToIntVector(ints, Value("[1.9, '7x', true]")));
    EXPECT_EQ(ints, (std::vector<int>{9, 1, 7, 1}));
    std::vector<CString> texts;
    EXPECT_TRUE(RubyArrayToStringVector(texts, Value("['a', :b, 3, nil]")));
    EXPECT_EQ(texts, (std::vector<CString>{"a", "b", "3", ""}));
    EXPECT_FALSE(RubyArrayToStringVector(texts, Value("'not an array'")));

    Gdiplus::PointF point(7, 7);
    // Coordinates are limited to 1e8 either way, so 1e9 comes out as 1e8; below, NaN comes out as
    // the lower limit.
    EXPECT_TRUE(RubyValueToPointF(point, Value("[1e9, -2]"), 1));
    EXPECT_EQ(point, Gdiplus::PointF(1e8f, -2));
    EXPECT_TRUE(RubyValueToPointF(point, Value("[0.0/0.0, 3]"), 2));
    EXPECT_EQ(point, Gdiplus::PointF(-1e8f, 6));
    EXPECT_FALSE(RubyValueToPointF(point, Value("[5]"), 1));
    Gdiplus::RectF rect;
    EXPECT_TRUE(RubyValueToRectF(rect, Value("[1, 2, 3, 4]"), 8));
    EXPECT_EQ(rect, Gdiplus::RectF(8, 16, 24, 32));
    EXPECT_FALSE(RubyValueToRectF(rect, Value("[1, 2, 3]"), 8));

    Gdiplus::PointF* points = nullptr;
    // The array is allocated for the caller, who frees it with delete[]. A later element that is
    // no point becomes (0, 0) and still counts.
    EXPECT_EQ(RubyArrayToPointArray(points, Value("[[1, 2], 7]"), 1), 2);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points[0], Gdiplus::PointF(1, 2));
    EXPECT_EQ(points[1], Gdiplus::PointF(0, 0));
    delete[] points;
    // The first element decides: when it is no point, the whole array is refused, with a count of
    // 0 and a null pointer.
    EXPECT_EQ(RubyArrayToPointArray(points, Value("[7, [1, 2]]"), 1), 0);
    EXPECT_EQ(points, nullptr);
    std::vector<Gdiplus::PointF> vector;
    // Coordinates after the second are ignored, and the rest are scaled: [3, 4, 5] times 0.5 gives
    // (1.5, 2).
    EXPECT_TRUE(RubyArrayToPointVector(vector, Value("[[1, 2], [3, 4, 5]]"), 0.5f));
    EXPECT_EQ(vector, (std::vector<Gdiplus::PointF>{{0.5f, 1}, {1.5f, 2}}));
  });
}

TEST(RubyConversions, ColourNameTable) {
  // Every name of the table, in capitals, as the GDI+ constant (the full table is compared with
  // the CSS colour keywords by tests/platform/check_colour_names.py).
  DWORD argb = 0;
  EXPECT_TRUE(wb::LookupColourName("ALICEBLUE", argb));
  EXPECT_EQ(argb, 0xFFF0F8FFu);
  EXPECT_TRUE(wb::LookupColourName("YELLOWGREEN", argb));
  EXPECT_EQ(argb, 0xFF9ACD32u);
  EXPECT_FALSE(wb::LookupColourName("GREY", argb));
  // The lookup itself is case-sensitive and knows capitals only, although RubyValueToColor accepts
  // names in mixed case.
  EXPECT_FALSE(wb::LookupColourName("aliceblue", argb));
}

}  // namespace
