// The rule machinery on its own: phrase-level white space, numbers of any length, repetitions of
// empty matches, slots that are gone and the step budget.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/text/RuleParser.h"

namespace R = wb::rules;

namespace {

struct RuleParserCase {
  const char* name;
  R::ParserPtr parser;
  std::vector<std::pair<std::string, bool>> texts;
};

TEST(RuleParser, MatchesWholeTextsAtPhraseLevel) {
  const std::string digits400(400, '7');
  const std::vector<RuleParserCase> cases = {
      // White space is skipped before a primitive, never after one.
      {"letter", R::Alpha(), {{"a", true}, {" a", true}, {"a ", false}, {"\ta\n", false}}},
      {"two letters", R::Sequence(R::Alpha(), R::Alnum()), {{"a1", true}, {"a 1", true}, {"a1 ", false}}},
      {"range", R::Range('a', 'z'), {{"m", true}, {"M", false}, {" z", true}, {"z ", false}}},
      {"reversed range", R::Range('z', 'a'), {{"m", false}, {"a", false}}},
      {"signed range", R::Range('\x80', 'a'), {{"\xff", true}, {"a", true}, {"b", false}}},
      {"literal", R::Literal(CString("ab")), {{"ab", true}, {"a b", false}, {" ab", true}, {"ab ", false}}},
      // Numbers are read as one piece; reals of any length match, an exponent needs digits.
      {"integer", R::Integer(), {{"-2147483648", true}, {"2147483648", false}, {"- 7", false}, {"7 ", false}}},
      {"real",
       R::Real(),
       {{".5", true},
        {"5.", true},
        {".", false},
        {"1e", false},
        {"1e+", false},
        {"-2.5E-1", true},
        {digits400, true},
        {"0." + digits400, true},
        {"1e" + digits400, true},
        {"1.5 ", false}}},
      // A repetition of what can match empty ends at the round that took nothing.
      {"star of optional", R::Star(R::Optional(R::Alpha())), {{"", true}, {"a b c", true}, {"1", false}}},
      {"plus of empty literal", R::Plus(R::Literal(CString(""))), {{"", true}, {"   ", true}, {"a", false}}},
      {"greedy star", R::Sequence(R::Star(R::Alpha()), R::Literal(CString("x"))), {{"abx", false}, {"12x", false}}},
      {"nothing", R::Empty(), {{"", false}, {"a", false}}},
  };
  for (const RuleParserCase& c : cases)
    for (const auto& [text, want] : c.texts)
      EXPECT_EQ(R::ParseWhole(c.parser.get(), text), want) << c.name << " on '" << text << "'";
}

TEST(RuleParser, ReferencesFollowTheirSlotsAndFailWhenTheyAreGone) {
  auto slot = std::make_shared<CRuleSlot>();
  const R::ParserPtr list = R::Plus(R::Ref(slot));
  EXPECT_FALSE(R::ParseWhole(list.get(), "ab"));  // an empty slot
  slot->Set(R::Alpha());
  EXPECT_TRUE(R::ParseWhole(list.get(), "ab"));
  slot->Set(R::Integer());
  EXPECT_TRUE(R::ParseWhole(list.get(), "1 2"));
  EXPECT_FALSE(R::ParseWhole(list.get(), "ab"));
  slot.reset();  // its component deleted
  EXPECT_FALSE(R::ParseWhole(list.get(), "1"));
}

TEST(RuleParser, RecursionAndRetriesEndWithinTheLimits) {
  // Left recursion nests until the depth limit and fails.
  auto left = std::make_shared<CRuleSlot>();
  left->Set(R::Sequence(R::Ref(left), R::Alpha()));
  EXPECT_FALSE(R::ParseWhole(left->Get().get(), "ab"));
  // A right-recursive list as long as the depth allows matches; a far longer one fails.
  auto list = std::make_shared<CRuleSlot>();
  list->Set(R::Sequence(R::Alpha(), R::Optional(R::Ref(list))));
  EXPECT_TRUE(R::ParseWhole(list->Get().get(), std::string(500, 'a')));
  EXPECT_FALSE(R::ParseWhole(list->Get().get(), std::string(R::kMaxDepth, 'a')));
  // Alternatives that retry each other: every level tries both branches, so the work doubles with
  // each letter; the step budget ends it.
  auto retry = std::make_shared<CRuleSlot>();
  retry->Set(R::Alternative(R::Sequence(R::Alpha(), R::Sequence(R::Ref(retry), R::Literal(CString("!")))),
                            R::Sequence(R::Alpha(), R::Optional(R::Ref(retry)))));
  EXPECT_TRUE(R::ParseWhole(retry->Get().get(), "abc"));
  EXPECT_FALSE(R::ParseWhole(retry->Get().get(), std::string(60, 'a'), 100000));
}

TEST(RuleParser, ActionsAreToldTrimmedSpansAndHeldWeakly) {
  std::vector<std::string> spans;
  auto action = std::make_shared<R::ActionFn>([&spans](const CString& span) { spans.push_back(span.str()); });
  const R::ParserPtr word = R::Plus(R::Action(R::Sequence(R::Alpha(), R::Star(R::Alnum())), action));
  EXPECT_TRUE(R::ParseWhole(word.get(), "  ab1 c  de"));
  EXPECT_EQ(spans, std::vector<std::string>({"ab1 c  de"}));
  action.reset();
  EXPECT_TRUE(R::ParseWhole(word.get(), "x"));
  EXPECT_EQ(spans.size(), 1u);
}

}  // namespace
