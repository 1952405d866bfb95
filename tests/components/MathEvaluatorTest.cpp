// The expression evaluator's grammar as a table (precedence, numbers and suffixes, names,
// functions, blanks, refusals with the position where the text stopped), folding, variables, and
// that a text which does not compile leaves nothing to run. The values are checked against
// python's own evaluation in tests/tools/check_math.py (through the math evaluator component).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "components/generic/MathEvaluator.h"

namespace {

using MathEvaluator::Evaluator;

struct Case {
  const char* text;
  double value;  // NaN: compiles and gives NaN
  int error;     // -1: compiles; else where the compile stopped
};

TEST(MathEvaluator, GrammarTable) {
  const double nan = std::nan("");
  const Case cases[] = {
      // precedence and associativity
      {"1+2*3", 7, -1},
      {"(1+2)*3", 9, -1},
      {"2^3^2", 64, -1},
      {"-2^2", 4, -1},
      {"2^-1", 0.5, -1},
      {"2*-3", -6, -1},
      {"--2", 2, -1},
      {"+-+2", -2, -1},
      {"10 % 3", 1, -1},
      {"-7 % 3", -1, -1},
      {"8/2/2", 2, -1},
      {"1-2-3", -4, -1},
      {"2*3^2", 18, -1},
      // numbers, bases and suffixes
      {"1.5e3", 1500, -1},
      {".5", 0.5, -1},
      {"2k", 2000, -1},
      {"2 k", 2000, -1},
      {"2k+1", 2001, -1},
      {"2k + 1", 0, 2},
      {"1m", 0.001, -1},
      {"1M", 1e6, -1},
      {"1E3", 1000, -1},
      {"1E", 1e18, -1},
      {"1e", 0, 1},
      {"1u", 0, 1},
      {"3n", 3e-9, -1},
      {"1\xB5", 1e-6, -1},
      {"0x1F", 31, -1},
      {"$1f", 31, -1},
      {"0b101", 5, -1},
      {"0o17", 15, -1},
      {"0x", 0, -1},
      {"0x1F+1", 32, -1},
      {"0x1F + 1", 0, 4},
      {"0xFFFFFFFFFFFFFFFFFF", 18446744073709551615.0, -1},
      // names and constants
      {"PI", 3.141592653589793, -1},
      {"Pi", 3.141592653589793, -1},
      {"e", 2.718281828459045, -1},
      {"foo + 1", 1, -1},
      {"sin + 1", 1, -1},
      // functions
      {"log(2, 8)", 3, -1},
      {"log(10, 100)", 2, -1},
      {"sin (0)", 0, -1},
      {"max(1, 2)", 2, -1},
      {"min(3, -1)", -1, -1},
      {"atan2(1, 0)", M_PI / 2, -1},
      {"hypot(3, 4)", 5, -1},
      {"sign(-3)+sign(0)*10", -1, -1},
      {"ceil(-0.5)", 0, -1},
      {"floor(-0.5)", -1, -1},
      {"round(2.5)+round(-2.5)", 0, -1},
      {"int(-2.7)", -2, -1},
      {"deg(pi)", 180, -1},
      {"sqrt(-1)", nan, -1},
      {"ln(0)", -INFINITY, -1},
      {"1/0", INFINITY, -1},
      // refusals
      {"log(8)", 0, 5},
      {"max(1, 2, 3)", 0, 8},
      {"sin()", 0, 4},
      {"foo(1)", 0, 0},
      {"1+(2*3", 0, 6},
      {"1 2", 0, 2},
      {"", 0, 0},
      {"   ", 0, 3},
      {"1\t+2", 0, 1},
      {"2*", 0, 2},
      {"(1))", 0, 3},
      {"#", 0, 0},
  };
  for (const Case& c : cases) {
    Evaluator evaluator(true);
    const bool compiled = evaluator.Compile(c.text);
    EXPECT_EQ(compiled, c.error < 0) << c.text;
    EXPECT_EQ(evaluator.GetErrorPosition(), c.error) << c.text;
    double result = -12345;
    const bool ran = evaluator.Evaluate(result);
    if (c.error >= 0) {
      EXPECT_FALSE(ran) << c.text;
      EXPECT_EQ(result, -12345) << c.text << ": a rejected text runs nothing";
      continue;
    }
    ASSERT_TRUE(ran) << c.text;
    if (std::isnan(c.value)) EXPECT_TRUE(std::isnan(result)) << c.text;
    else EXPECT_DOUBLE_EQ(result, c.value) << c.text;
    // The folded program gives the same value again.
    double again = 0;
    ASSERT_TRUE(evaluator.Evaluate(again));
    if (!std::isnan(c.value)) EXPECT_EQ(again, result) << c.text;
  }
}

TEST(MathEvaluator, UnknownNamesFailWithoutCreation) {
  Evaluator evaluator(false);
  EXPECT_FALSE(evaluator.Compile("1+foo"));
  EXPECT_EQ(evaluator.GetErrorPosition(), 2);
  EXPECT_EQ(evaluator.GetVariableCount(), 0u);
  EXPECT_TRUE(evaluator.Compile("2*pi"));
}

TEST(MathEvaluator, VariablesFoldingAndReuse) {
  Evaluator evaluator(true);
  ASSERT_TRUE(evaluator.Compile("x*(2+3)"));
  EXPECT_EQ(evaluator.GetProgramSize(), 5u);
  double* x = evaluator.FindVariable("X");
  ASSERT_NE(x, nullptr);
  double r = 0;
  *x = 1;
  ASSERT_TRUE(evaluator.Evaluate(r));
  EXPECT_EQ(r, 5);
  EXPECT_EQ(evaluator.GetProgramSize(), 3u);  // x, 5, multiply
  *x = 2;
  ASSERT_TRUE(evaluator.Evaluate(r));
  EXPECT_EQ(r, 10);

  // One variable for both spellings; built-in constants hide variables.
  Evaluator other(true);
  ASSERT_TRUE(other.Compile("X + x + pi*0 + e*0"));
  EXPECT_EQ(other.GetVariableNames(), std::vector<std::string>{"x"});
  other.SetVariable("x", 2.5);
  ASSERT_TRUE(other.Evaluate(r));
  EXPECT_EQ(r, 5);

  // A constant chain folds only as far as its operands are constant: 'a+2+3' keeps a+2 then +3.
  ASSERT_TRUE(other.Compile("a+2+3"));
  ASSERT_TRUE(other.Evaluate(r));
  EXPECT_EQ(other.GetProgramSize(), 5u);
  ASSERT_TRUE(other.Compile("2+3+a"));
  ASSERT_TRUE(other.Evaluate(r));
  EXPECT_EQ(other.GetProgramSize(), 3u);

  // Variables of earlier texts stay until cleared; names come back sorted.
  ASSERT_TRUE(other.Compile("b*a+c"));
  EXPECT_EQ(other.GetVariableNames(), (std::vector<std::string>{"a", "b", "c", "x"}));
  other.ClearVariables();
  EXPECT_EQ(other.FindVariable("a"), nullptr);
}

TEST(MathEvaluator, NaNInMinAndMaxGivesTheFirstArgument) {
  Evaluator evaluator(true);
  double r = 0;
  ASSERT_TRUE(evaluator.Compile("min(n, 1)"));
  evaluator.SetVariable("n", std::nan(""));
  ASSERT_TRUE(evaluator.Evaluate(r));
  EXPECT_TRUE(std::isnan(r));
  ASSERT_TRUE(evaluator.Compile("max(1, n)"));
  ASSERT_TRUE(evaluator.Evaluate(r));
  EXPECT_EQ(r, 1);
}

TEST(MathEvaluator, DeepNestingIsRefusedNotOverflowed) {
  Evaluator evaluator(true);
  const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  EXPECT_FALSE(evaluator.Compile(deep.c_str()));
  const std::string signs = std::string(100000, '-') + "1";
  EXPECT_FALSE(evaluator.Compile(signs.c_str()));
  const std::string fine = std::string(100, '(') + "1" + std::string(100, ')');
  EXPECT_TRUE(evaluator.Compile(fine.c_str()));
}

}  // namespace
