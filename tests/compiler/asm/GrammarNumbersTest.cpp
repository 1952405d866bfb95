// The number shapes that the assembler's and the DSP language's grammars share: how much of a
// text each reads as a hexadecimal or decimal number of a given form, at the bounds of the
// ranges the grammars use (int32, int64, counts, bytes) and at the edges where a token gives way
// to what follows it.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "compiler/asm/GrammarTokens.h"

namespace {

using wb::grammar::DecimalForm;
using wb::grammar::DecimalNumberLength;
using wb::grammar::HexNumberLength;

std::ptrdiff_t Decimal(const char* text, const DecimalForm& form) {
  return DecimalNumberLength(text, text + std::strlen(text), form);
}

TEST(GrammarNumbers, DecimalRangesAndSigns) {
  const DecimalForm int32{INT_MIN, INT_MAX, true};
  const DecimalForm int64{LLONG_MIN, LLONG_MAX, true};
  const DecimalForm count{1, INT_MAX};
  const DecimalForm byte{0, 255};
  const DecimalForm negativeOnly{-10, -2, true};
  const DecimalForm signedDisplacement{INT_MIN, INT_MAX, true, true};
  const DecimalForm beforeHex{INT_MIN, INT_MAX, true, false, true};
  const struct {
    const char* text;
    const DecimalForm& form;
    std::ptrdiff_t length;  // -1: no number there
  } cases[] = {
      {"2147483647", int32, 10},           {"2147483648", int32, -1},
      {"-2147483648", int32, 11},          {"-2147483649", int32, -1},
      {"+5;", int32, 2},                   {"- 5", int32, -1},
      {"-0", int32, 2},                    {"", int32, -1},
      {"+", int32, -1},                    {"12ab", int32, 2},
      {"9223372036854775807", int64, 19},  {"9223372036854775808", int64, -1},
      {"-9223372036854775808", int64, 20}, {"-9223372036854775809", int64, -1},
      {"99999999999999999999", int64, -1},  // past 64 bits
      {"1", count, 1},                     {"0", count, -1},
      {"-1", count, -1},                   {"+1", count, -1},
      {"2147483647]", count, 10},          {"00000000001", count, 11},
      {"255", byte, 3},                    {"256", byte, -1},
      {"-0", byte, -1},  // no sign allowed
      {"-2", negativeOnly, 2},             {"-11", negativeOnly, -1},
      {"-1", negativeOnly, -1},            {"-0", negativeOnly, -1},
      {"5", negativeOnly, -1},
      {"+8]", signedDisplacement, 2},      {"8]", signedDisplacement, -1},
      {"0x", beforeHex, -1},               {"1x", beforeHex, -1},
      {"0x", int32, 1},                    {"10X", beforeHex, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(Decimal(c.text, c.form), c.length) << '"' << c.text << '"';
}

TEST(GrammarNumbers, HexDigitsRangesAndLongerRuns) {
  const struct {
    const char* text;
    int maxDigits;
    bool longerStops;
    unsigned long long low, high;
    std::ptrdiff_t length;
  } cases[] = {
      {"0xffffffff", 8, false, 0, ~0ULL, 10},
      {"0x1ffffffff", 8, false, 0, ~0ULL, -1},  // too many digits: refused
      {"0x1ffffffff", 8, true, 0, ~0ULL, 10},   // ... or read up to the eighth
      {"0xFfFf;", 8, false, 0, ~0ULL, 6},
      {"0xffffffffffffffff", 16, false, 0, ~0ULL, 18},
      {"0X10", 8, false, 0, ~0ULL, -1},
      {"0x", 8, false, 0, ~0ULL, -1},
      {"0xg", 8, false, 0, ~0ULL, -1},
      {"1x10", 8, false, 0, ~0ULL, -1},
      {"0x0", 8, true, 1, 0x7fffffff, -1},
      {"0x80000000", 8, true, 1, 0x7fffffff, -1},
      {"0x7fffffff]", 8, true, 1, 0x7fffffff, 10},
      {"0x8000", 4, true, 1, 0x8000, 6},
      {"0x8001", 4, true, 1, 0x8000, -1},
      {"0x00000000001", 10, false, 1, 0x7fffffff, -1},
      {"0x0000000001", 10, false, 1, 0x7fffffff, 12},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HexNumberLength(c.text, c.text + std::strlen(c.text), c.maxDigits, c.longerStops, c.low, c.high),
              c.length)
        << '"' << c.text << '"';
}

}  // namespace
