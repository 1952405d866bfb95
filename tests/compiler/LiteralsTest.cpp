// Number literals: conversions against python3's float and struct (float32 rounding through
// ctypes), formatting against python3's "%g" with the exponent widened to the Windows runtime's three
// digits, the "0x" bit forms, and the rules for "true",
// "false" and texts that are not numbers.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <bit>

#include "compiler/asm/Literals.h"

namespace {

struct FloatText {
  const char* text;
  uint32_t bits;
};
struct DoubleText {
  const char* text;
  uint64_t bits;
};
struct FloatBits {
  uint32_t bits;
  const char* text;
};
struct DoubleBits {
  uint64_t bits;
  const char* text;
};

// ParseFloatLiteral of decimal texts: float(text) rounded to float through ctypes
const FloatText kFloatTexts[] = {
    {"1e-18", 0x219392EFu},
    {"0.1", 0x3DCCCCCDu},
    {"-2.5", 0xC0200000u},
    {"3.4028236e38", 0x7F800000u},
    {"1e-50", 0x00000000u},
    {"1e-40", 0x000116C2u},
    {"inf", 0x7F800000u},
    {"-inf", 0xFF800000u},
    {"nan", 0x7FC00000u},
    {"123456.789", 0x47F12065u},
    {"0", 0x00000000u},
    {"-0", 0x80000000u},
    {"0x3f800000", 0x3F800000u},
    {"0x7f800000", 0x7F800000u},
    {"0xFFFFFFFFFF", 0xFFFFFFFFu},  // too wide: all ones
    {"true", 0xFFFFFFFFu},
    {"false", 0x00000000u},
    {"abc", 0x00000000u},
    {"1.5abc", 0x3FC00000u},
};

// ParseDoubleLiteral
const DoubleText kDoubleTexts[] = {
    {"0.1", 0x3FB999999999999Aull},
    {"1e308", 0x7FE1CCF385EBC8A0ull},
    {"1e309", 0x7FF0000000000000ull},
    {"-0", 0x8000000000000000ull},
    {"2.2250738585072014e-308", 0x0010000000000000ull},
    {"4.9e-324", 0x0000000000000001ull},
    {"3.141592653589793", 0x400921FB54442D18ull},
    {"0x3ff0000000000000", 0x3FF0000000000000ull},
    {"0x8000000000000000", 0x8000000000000000ull},
    {"0x1ffffffffffffffff", 0xFFFFFFFFFFFFFFFFull},
    {"true", 0xFFFFFFFFFFFFFFFFull},
    {"false", 0},
};

// FormatFloatLiteral: bits -> python "%g" and trimming
const FloatBits kFloatFormats[] = {
    {0x3F800000u, "1"},
    {0x3F000000u, "0.5"},
    {0x219392EFu, "1e-018"},
    {0x49742400u, "1e+006"},
    {0x3DFCD6DEu, "0.123457"},
    {0x40490FDBu, "3.14159"},
    {0x47C35000u, "100000"},
    {0x38D1B717u, "0.0001"},
    {0x3727C5ACu, "1e-005"},
    {0xC0200000u, "-2.5"},
    {0x4CEB79A3u, "1.23457e+008"},
    {0x3DCCCCCDu, "0.1"},
    {0x7E967699u, "1e+038"},
    {0x00000001u, "1.4013e-045"},
    {0x80000000u, "0x80000000"},
    {0x7F800000u, "0x7f800000"},
    {0xFF800000u, "0xff800000"},
    {0x7FC00000u, "0x7fc00000"},
    {0xFFFFFFFFu, "0xffffffff"},
    {0x7F800001u, "0x7f800001"},
};

// FormatDoubleLiteral
const DoubleBits kDoubleFormats[] = {
    {0x4004000000000000ull, "2.5"},
    {0x8000000000000000ull, "0x8000000000000000"},
    {0x7E37E43C8800759Cull, "1e+300"},
    {0x01A56E1FC2F8F359ull, "1e-300"},
    {0x3FB999999999999Aull, "0.1"},
    {0x40FE240800000000ull, "123456"},
    {0x4132D68700000000ull, "1.23457e+006"},
    {0x7FF0000000000000ull, "0x7ff0000000000000"},
    {0x0000000000000001ull, "4.94066e-324"},
    {0x7FF8000000000000ull, "0x7ff8000000000000"},
    {0xFFFFFFFFFFFFFFFFull, "0xffffffffffffffff"},
};

TEST(Literals, ParseIntLiteral) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"0x10", 16},           {"0xFFFFFFFF", -1},          {"-7", -7},
      {"true", -1},           {"false", 0},                {"123abc", 123},
      {"abc", 0},             {" 42", 42},                 {"+5", 5},
      {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},  // clamped as the Windows runtime does
      {"0x123456789", -1},    // too wide: all ones
      {"1x10", 16},           // the first character is not looked at
      {"0x", 0},              // too short for the hexadecimal form
      {"0xG1", 0},            {"0x-1", -1},                {"True", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseIntLiteral(c.text), c.value) << c.text;
}

TEST(Literals, ParseFloatLiteral) {
  for (const FloatText& c : kFloatTexts)
    EXPECT_EQ(std::bit_cast<uint32_t>(ParseFloatLiteral(c.text)), c.bits) << c.text;
}

TEST(Literals, ParseDoubleLiteral) {
  for (const DoubleText& c : kDoubleTexts)
    EXPECT_EQ(std::bit_cast<uint64_t>(ParseDoubleLiteral(c.text)), c.bits) << c.text;
}

TEST(Literals, FormatFloatAndDoubleLiterals) {
  // The values are copied from their bits, not returned by a call: a 32-bit x86 function returns a
  // float or double on the x87 stack, whose load turns a signalling NaN quiet.
  for (const FloatBits& c : kFloatFormats) {
    float value;
    std::memcpy(&value, &c.bits, sizeof value);
    EXPECT_EQ(FormatFloatLiteral(value), c.text) << std::hex << c.bits;
  }
  for (const DoubleBits& c : kDoubleFormats) {
    double value;
    std::memcpy(&value, &c.bits, sizeof value);
    EXPECT_EQ(FormatDoubleLiteral(value), c.text) << std::hex << c.bits;
  }
  EXPECT_EQ(FormatIntLiteral(-3), "-3");
  EXPECT_EQ(FormatIntLiteral(INT32_MIN), "-2147483648");
}

TEST(Literals, FormattedSpecialValuesReadBackBitForBit) {
  for (uint32_t bits : {0x80000000u, 0x7F800000u, 0xFF800000u, 0x7FC00001u, 0x3F800000u, 0x3F000000u})
    EXPECT_EQ(std::bit_cast<uint32_t>(ParseFloatLiteral(FormatFloatLiteral(std::bit_cast<float>(bits)))), bits);
  for (uint64_t bits : {0x8000000000000000ull, 0x7FF0000000000000ull, 0x7FF8000000000001ull, 0x4004000000000000ull})
    EXPECT_EQ(std::bit_cast<uint64_t>(ParseDoubleLiteral(FormatDoubleLiteral(std::bit_cast<double>(bits)))), bits);
  // Other values come back rounded to six significant digits.
  EXPECT_EQ(ParseDoubleLiteral(FormatDoubleLiteral(0.1234567)), 0.123457);
}

// The exact forms: python's "%.{p}g" with the smallest p from 6 up whose text reads back to the
// same float32 (struct) or float64; values of six digits or fewer read as in "%g".
TEST(Literals, ExactFormsTakeTheDigitsTheValueNeeds) {
  const struct {
    double value;
    const char* asFloat;
    const char* asDouble;
  } cases[] = {
      {0.1, "0.1", "0.1"},
      {6.283185307179586, "6.2831855", "6.283185307179586"},
      {1.0 / 3, "0.33333334", "0.3333333333333333"},
      {16777217.0, "16777216", "16777217"},
      {100000.0, "100000", "100000"},
      {1e-05, "1e-005", "1e-005"},
      {0.30000000000000004, "0.3", "0.30000000000000004"},
      {123456.7, "123456.7", "123456.7"},
      {-0.0, "0x80000000", "0x8000000000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatExactFloatLiteral(static_cast<float>(c.value)), c.asFloat) << c.value;
    EXPECT_EQ(FormatExactDoubleLiteral(c.value), c.asDouble) << c.value;
  }
  // Every pattern reads back bit for bit, whichever digits it needed.
  for (uint32_t bits = 0x00000001u; bits < 0x7F800000u; bits += 0x000F4243u)
    EXPECT_EQ(std::bit_cast<uint32_t>(ParseFloatLiteral(FormatExactFloatLiteral(std::bit_cast<float>(bits)))), bits);
  for (uint64_t bits = 1; bits < 0x7FF0000000000000ull; bits += 0x0000F4243F4243F5ull)
    EXPECT_EQ(std::bit_cast<uint64_t>(ParseDoubleLiteral(FormatExactDoubleLiteral(std::bit_cast<double>(bits)))), bits);
}

TEST(Literals, TheProcessLocaleDoesNotMatter) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = previous ? previous : "C";
  const char* comma = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
    if (std::setlocale(LC_NUMERIC, name)) {
      comma = name;
      break;
    }
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma is installed";
  EXPECT_EQ(FormatFloatLiteral(0.5f), "0.5");
  EXPECT_EQ(FormatDoubleLiteral(2.5), "2.5");
  EXPECT_EQ(ParseFloatLiteral("0.5"), 0.5f);
  EXPECT_EQ(ParseDoubleLiteral("2.5"), 2.5);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
