// The parser rule components and the custom parser inside an engine: what a collection builds
// and keeps (copies that later rebuilds do not reach, slots that stay as they were), rule
// components deleted between collections (their slots go; the rules and the parser that refer to
// them fail instead of reading freed memory), and the order of the parser's triggers around the
// actions that fire during a parse.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/text/InstCustomParser.h"
#include "components/text/InstRuleComponents.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

struct Grammar {
  wbtest::Schematic s;
  CInstCustomParser* parser = nullptr;
  wbtest::CProbe* text = nullptr;
  wbtest::CProbe* watch = nullptr;  // inputs: result, before, after, and action outputs after them
  std::vector<std::string> order;

  Grammar() {
    parser = static_cast<CInstCustomParser*>(Make(TypeIds::CustomParser));
    text = s.Probe({}, {String});
    watch = s.Probe({Boolean, Trigger, Trigger, String, Trigger}, {});
    s.Link(text, 0, parser, 0);
    s.Link(parser, 1, watch, 0);
    s.Link(parser, 2, watch, 1);
    s.Link(parser, 3, watch, 2);
    watch->onTrigger = [this](DWORD, WORD index) {
      static const char* const kNames[] = {"result", "before", "after", "action", "action"};
      order.push_back(kNames[index]);
    };
  }

  CInst* Make(int typeId) {
    const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
    const float at[2] = {0, 0};
    return s.Add(row->creator(typeId, s.root(), at));
  }
  // A rule component linked from output `out` of `from` (its Rule input 0).
  CInst* Rule(int typeId, CInst* from, int out) {
    CInst* rule = Make(typeId);
    s.Link(from, out, rule, 0);
    return rule;
  }
  void Remove(CInst* component) {
    s.root()->GetContents()->RemoveComponent(component);
    delete component;
  }
  bool Parse(const char* input) {
    text->text = input;
    order.clear();
    text->GetOutput(0)->SendTrigger(text->NewTriggerId());
    return watch->GetInput(0)->GetBoolean(text->NewTriggerId());
  }
};

}  // namespace

TEST(InstRuleComponents, CollectionKeepsCopiesAndUnchangedSlots) {
  Grammar g;
  // Or with only its second output linked: it takes a copy of that rule's parser.
  CInst* either = g.Rule(TypeIds::RuleOr, g.parser, 0);
  CInst* letter = g.Rule(TypeIds::RuleAlpha, either, 1);
  g.parser->RefreshRules();
  EXPECT_TRUE(g.Parse("a"));
  EXPECT_FALSE(g.Parse("1"));
  // The letter rule rebuilt alone (now a letter followed by a digit) does not reach the copy.
  CInst* digit = g.Rule(TypeIds::RuleRange, letter, 0);
  wbtest::CProbe* bounds = g.s.Probe({}, {String});
  bounds->text = "09";
  g.s.Link(bounds, 0, digit, 1);
  letter->L2R_GetRule(g.parser->NewTriggerId(), 0);
  EXPECT_TRUE(g.Parse("a"));
  EXPECT_FALSE(g.Parse("a1"));
  g.parser->RefreshRules();  // the next collection copies the new parser
  EXPECT_FALSE(g.Parse("a"));
  EXPECT_TRUE(g.Parse("a1"));

  // A repetition whose subject is unlinked keeps what it was built with.
  Grammar h;
  CInst* star = h.Rule(TypeIds::RuleStar, h.parser, 0);
  CInst* alpha = h.Make(TypeIds::RuleAlpha);
  CLink* link = h.s.Link(star, 0, alpha, 0);
  h.parser->RefreshRules();
  EXPECT_TRUE(h.Parse("abc"));
  link->Detach(false);
  h.s.root()->GetContents()->RemoveLink(link);
  delete link;
  h.parser->RefreshRules();
  EXPECT_TRUE(h.Parse("abc"));
  EXPECT_FALSE(h.Parse("1"));
  // Once the subject's component is deleted, the repetition refers to nothing: only the empty
  // text matches.
  h.Remove(alpha);
  EXPECT_FALSE(h.Parse("abc"));
  EXPECT_TRUE(h.Parse(""));
  // A range with a one-character text leaves its slot as it was: empty at first.
  Grammar r;
  CInst* range = r.Rule(TypeIds::RuleRange, r.parser, 0);
  wbtest::CProbe* one = r.s.Probe({}, {String});
  one->text = "a";
  r.s.Link(one, 0, range, 1);
  r.parser->RefreshRules();
  EXPECT_FALSE(r.Parse("a"));
  EXPECT_EQ(r.order, (std::vector<std::string>{"before", "result", "after"}));
}

TEST(InstRuleComponents, DeletedRulesOnlyFail) {
  Grammar g;
  // A sequence of a letter and the literal "x", collected; then the literal and the letter go.
  CInst* sequence = g.Rule(TypeIds::RuleSequence, g.parser, 0);
  CInst* letter = g.Rule(TypeIds::RuleAlpha, sequence, 0);
  CInst* literal = g.Rule(TypeIds::RuleString, sequence, 1);
  wbtest::CProbe* x = g.s.Probe({}, {String});
  x->text = "x";
  g.s.Link(x, 0, literal, 1);
  g.parser->RefreshRules();
  EXPECT_TRUE(g.Parse("ax"));
  g.Remove(literal);
  EXPECT_FALSE(g.Parse("ax"));  // its slot is gone with it: the sequence fails, nothing is read
  g.Remove(letter);
  EXPECT_FALSE(g.Parse("a"));
  // The top rule itself goes: the parser holds its slot until the next collection.
  g.Remove(sequence);
  EXPECT_FALSE(g.Parse("ax"));
  EXPECT_EQ(g.order, (std::vector<std::string>{"before", "result", "after"}));
  g.parser->RefreshRules();  // nothing linked now
  EXPECT_FALSE(g.Parse("ax"));
  EXPECT_EQ(g.order, (std::vector<std::string>{"result"}));
}

TEST(InstRuleComponents, ActionsFireBetweenTheParsersTriggers) {
  Grammar g;
  // One or more actions around an integer-then-letter sequence.
  CInst* plus = g.Rule(TypeIds::RulePlus, g.parser, 0);
  CInst* action = g.Rule(TypeIds::RuleAction, plus, 0);
  CInst* integer = g.Rule(TypeIds::RuleInt, action, 1);
  g.Rule(TypeIds::RuleAlpha, integer, 0);
  g.s.Link(action, 2, g.watch, 3);
  g.s.Link(integer, 1, g.watch, 4);
  std::vector<int> values;
  std::vector<std::string> texts;
  auto previous = g.watch->onTrigger;
  g.watch->onTrigger = [&](DWORD id, WORD index) {
    previous(id, index);
    if (index == 3) texts.push_back(action->R2L_GetString(id, 2).GetString());
    if (index == 4) values.push_back(integer->R2L_GetInt(id, 1));
  };
  g.parser->RefreshRules();
  EXPECT_TRUE(g.Parse(" 12 a -3b"));
  EXPECT_EQ(g.order, (std::vector<std::string>{"before", "action", "action", "action", "action", "result", "after"}));
  EXPECT_EQ(values, (std::vector<int>{12, -3}));
  EXPECT_EQ(texts, (std::vector<std::string>{"12 a", "-3b"}));
  // Actions fire as soon as their subject matched, even where the round around them then fails
  // (the 8 is not followed by a letter) and the whole text does not match.
  values.clear();
  EXPECT_FALSE(g.Parse("7x 8"));
  EXPECT_EQ(values, (std::vector<int>{7, 8}));
  EXPECT_FALSE(g.parser->R2L_GetBoolean(0, 0));
  EXPECT_FALSE(g.parser->R2L_GetBoolean(0, 2));
}

TEST(InstRuleComponents, AParserOutsideALoadWaitsForAnEdit) {
  Grammar g;
  g.Rule(TypeIds::RuleAlpha, g.parser, 0);
  EXPECT_FALSE(g.Parse("a"));
  EXPECT_EQ(g.order, (std::vector<std::string>{"result"}));
  g.parser->RefreshRules();
  EXPECT_TRUE(g.Parse("a"));
}
