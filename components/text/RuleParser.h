// The matching machinery under the parser rule components, on Boost.Spirit classic: immutable
// parser objects, each holding a Spirit stored_rule composed of Spirit primitives and operators,
// that match a NUL-terminated byte text from left to right at phrase level (white space, as
// isspace, is skipped before every primitive), and the rule slot (CRuleSlot) that a rule
// component owns and that other rules refer to.
//
// Matching is greedy and never goes back into a completed sub-match. Three limits keep every
// grammar finite: a repetition ends at the first round that consumed nothing (a subject that can
// match empty would otherwise repeat for ever), a match nested deeper than kMaxDepth fails (left
// recursion, or recursion as deep as a long text), and a parse that has taken kMaxSteps matching
// steps fails as a whole (grammars whose alternatives retry each other take exponential time).
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/CString.h"

namespace wb::rules {

constexpr int kMaxDepth = 4000;
constexpr long kMaxSteps = 4000000;

// One parser object: its stored rule and what that rule holds stay as built (RuleParser.cpp).
class Parser;

using ParserPtr = std::shared_ptr<const Parser>;

}  // namespace wb::rules

// The rule slot of one rule component: the parser it holds now, or none (matches nothing). Rules
// that refer to a slot see whatever parser it holds when they match; they hold it weakly, so a
// slot goes with its component and a reference to a slot that is gone fails like an empty slot.
class CRuleSlot : public std::enable_shared_from_this<CRuleSlot> {
 public:
  wb::rules::ParserPtr Get() const { return m_parser; }
  void Set(wb::rules::ParserPtr parser) { m_parser = std::move(parser); }

 private:
  wb::rules::ParserPtr m_parser;
};

namespace wb::rules {

// What an action is told: the matched span trimmed of white space at both ends.
using ActionFn = std::function<void(const CString& span)>;

// The primitives.
ParserPtr Alnum();
ParserPtr Alpha();
ParserPtr Literal(const CString& text);
// One character c with lower <= c <= upper, compared as signed 8-bit values.
ParserPtr Range(char lower, char upper);
// A decimal integer within the signed 32-bit range.
ParserPtr Integer();
// A real number: sign, digits with an optional point and fraction, an optional exponent.
ParserPtr Real();

// What an empty slot does: matches nothing.
ParserPtr Empty();

// The compositions. A reference matches with what the slot holds when it is used.
ParserPtr Ref(const std::shared_ptr<CRuleSlot>& slot);
ParserPtr Sequence(ParserPtr first, ParserPtr second);
ParserPtr Alternative(ParserPtr first, ParserPtr second);
ParserPtr Optional(ParserPtr subject);
ParserPtr Plus(ParserPtr subject);
ParserPtr Star(ParserPtr subject);
// The subject, calling the action with its span as soon as it matched. The action is held
// weakly: once its owner lets it go, the subject still matches but nothing is called.
ParserPtr Action(ParserPtr subject, const std::shared_ptr<ActionFn>& action);

// The whole text from its start: leading white space skipped, then the parser; true when it
// matched and ended at the end of the text (trailing white space is not skipped). A parse that
// takes maxSteps steps fails.
bool ParseWhole(const Parser* parser, std::string_view text, long maxSteps = kMaxSteps);

}  // namespace wb::rules
