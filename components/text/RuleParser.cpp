// The parser objects of the rule components, built from Boost.Spirit classic. The primitives and
// the sequence, alternative, optional and action operators are Spirit's own; small parsers of ours
// fill the gaps: the literal that owns its text (Spirit's strlit only points at one), the
// reference to a rule slot (read when it matches, held weakly), the repetition that ends at a
// round that consumed nothing (Spirit's positive and kleene_star would repeat an empty match for
// ever) and the step that counts every match against the parse's nesting and step limits. The
// real number is Spirit's, with digit runs of any length.
#include "components/text/RuleParser.h"

#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_stored_rule.hpp>

#include <string>

#include "components/text/PhraseSkip.h"

namespace sp = BOOST_SPIRIT_CLASSIC_NS;

namespace wb::rules {

namespace {

// What one parse may still spend.
struct Budget {
  int depth = 0;
  long steps = 0;
  long maxSteps = kMaxSteps;
};

// The phrase-level skip, carrying the parse's budget to the parsers that count it.
struct BudgetedSkip : wb::grammar::PhraseSkip {
  Budget* budget = nullptr;
};

using Scanner = sp::scanner<const char*, sp::scanner_policies<BudgetedSkip>>;
// Embedded by value: a composition shares the parsers of its parts, which live as long as it.
using StoredRule = sp::stored_rule<Scanner, sp::nil_t, sp::nil_t, true>;
using Match = sp::match<sp::nil_t>;

// The parts of a parser of ours that report a plain match.
template <typename DerivedT>
struct PlainParser : sp::parser<DerivedT> {
  template <typename ScannerT>
  struct result {
    using type = typename sp::match_result<ScannerT, sp::nil_t>::type;
  };
};

// One matching step of the subject: refused when the parse is nested kMaxDepth deep or has
// spent its steps; on a failure the position stays where it was.
template <typename S>
struct RuleParserStep : sp::unary<S, PlainParser<RuleParserStep<S>>> {
  explicit RuleParserStep(const S& subject) : sp::unary<S, PlainParser<RuleParserStep<S>>>(subject) {}

  template <typename ScannerT>
  typename sp::parser_result<RuleParserStep, ScannerT>::type parse(const ScannerT& scan) const {
    Budget& budget = *scan.budget;
    if (budget.depth >= kMaxDepth || budget.steps >= budget.maxSteps) return scan.no_match();
    ++budget.steps;
    ++budget.depth;
    const char* const start = scan.first;
    const auto hit = this->subject().parse(scan);
    --budget.depth;
    if (!hit) {
      scan.first = start;
      return scan.no_match();
    }
    return scan.create_match(hit.length(), sp::nil_t(), start, scan.first);
  }
};

// The subject repeated greedily (at least once when atLeastOnce), ending at the first round that
// fails or consumes nothing; the position goes back to the end of the last round that counted.
template <typename S>
struct Repeat : sp::unary<S, PlainParser<Repeat<S>>> {
  Repeat(const S& subject, bool atLeastOnce) : sp::unary<S, PlainParser<Repeat<S>>>(subject), atLeastOnce(atLeastOnce) {}

  template <typename ScannerT>
  typename sp::parser_result<Repeat, ScannerT>::type parse(const ScannerT& scan) const {
    const char* const start = scan.first;
    if (atLeastOnce && !this->subject().parse(scan)) {
      scan.first = start;
      return scan.no_match();
    }
    for (;;) {
      const char* const before = scan.first;
      if (!this->subject().parse(scan) || scan.first == before) {
        scan.first = before;
        break;
      }
    }
    return scan.create_match(static_cast<std::size_t>(scan.first - start), sp::nil_t(), start, scan.first);
  }

  bool atLeastOnce;
};

// Spirit's literal (strlit) over a text of its own, so that a copy of the parser stays valid
// whatever becomes of the text it was built from.
struct OwnedLiteral : PlainParser<OwnedLiteral> {
  explicit OwnedLiteral(const CString& text) : text(std::make_shared<const std::string>(text.str())) {}

  template <typename ScannerT>
  typename sp::parser_result<OwnedLiteral, ScannerT>::type parse(const ScannerT& scan) const {
    return sp::strlit<const char*>(text->data(), text->data() + text->size()).parse(scan);
  }

  std::shared_ptr<const std::string> text;
};

// Spirit's real number, its digit runs of any length: the number's value is read from the matched
// text, so a run too long for a double (or an exponent beyond an int) still matches.
struct AnyLengthRealPolicies : sp::real_parser_policies<double> {
  template <typename ScannerT>
  static typename sp::match_result<ScannerT, double>::type parse_n(ScannerT& scan) {
    return Digits(scan);
  }
  template <typename ScannerT>
  static typename sp::match_result<ScannerT, double>::type parse_frac_n(ScannerT& scan) {
    return Digits(scan);
  }
  template <typename ScannerT>
  static typename sp::match_result<ScannerT, double>::type parse_exp_n(ScannerT& scan) {
    const char* const start = scan.first;
    const bool negative = !scan.at_end() && *scan == '-';
    if (!scan.at_end() && (*scan == '+' || *scan == '-')) ++scan;
    const auto digits = Digits(scan);
    if (!digits) {
      scan.first = start;
      return scan.no_match();
    }
    return scan.create_match(static_cast<std::size_t>(scan.first - start), negative ? -digits.value() : digits.value(),
                             start, scan.first);
  }

 private:
  template <typename ScannerT>
  static typename sp::match_result<ScannerT, double>::type Digits(ScannerT& scan) {
    const char* const start = scan.first;
    double value = 0;
    while (!scan.at_end() && *scan >= '0' && *scan <= '9') {
      value = value * 10 + (*scan - '0');
      ++scan;
    }
    if (scan.first == start) return scan.no_match();
    return scan.create_match(static_cast<std::size_t>(scan.first - start), value, start, scan.first);
  }
};

// What a rule slot holds when the match comes to it; a slot that is gone or empty fails.
struct SlotReference : PlainParser<SlotReference> {
  explicit SlotReference(const std::shared_ptr<CRuleSlot>& slot) : slot(slot) {}

  template <typename ScannerT>
  typename sp::parser_result<SlotReference, ScannerT>::type parse(const ScannerT& scan) const;

  std::weak_ptr<CRuleSlot> slot;
};

// The action of a rule: told the span its subject matched, from the first character after the
// skipped white space, trimmed. Held weakly: once its owner lets it go, nothing is called.
struct SpanAction {
  void operator()(const char* first, const char* last) const {
    const std::shared_ptr<ActionFn> fn = action.lock();
    if (!fn) return;
    CString span(std::string_view(first, last > first ? static_cast<std::size_t>(last - first) : 0));
    span.Trim();
    (*fn)(span);
  }

  std::weak_ptr<ActionFn> action;
};

}  // namespace

class Parser {
 public:
  explicit Parser(StoredRule rule) : m_rule(std::move(rule)) {}
  const StoredRule& Rule() const { return m_rule; }

 private:
  StoredRule m_rule;
};

namespace {

template <typename ScannerT>
typename sp::parser_result<SlotReference, ScannerT>::type SlotReference::parse(const ScannerT& scan) const {
  const std::shared_ptr<CRuleSlot> held = slot.lock();
  if (!held) return scan.no_match();
  const ParserPtr parser = held->Get();  // held for the match: a rebuild meanwhile cannot free it
  if (!parser) return scan.no_match();
  return parser->Rule().parse(scan);
}

// A new parser object whose rule is one counted step of p.
template <typename P>
ParserPtr Make(const P& p) {
  return std::make_shared<const Parser>(StoredRule(RuleParserStep<P>(p)));
}

// The rule of a part: it shares the part's parser; none matches nothing.
StoredRule RuleOf(const ParserPtr& part) { return part ? part->Rule() : StoredRule(); }

}  // namespace

ParserPtr Alnum() { return Make(sp::alnum_p); }
ParserPtr Alpha() { return Make(sp::alpha_p); }
ParserPtr Literal(const CString& text) { return Make(OwnedLiteral(text)); }
ParserPtr Range(char lower, char upper) {
  // Spirit's range wants ordered bounds; reversed ones hold no character.
  if (upper < lower) return Make(sp::nothing_p);
  return Make(sp::range_p(lower, upper));
}
ParserPtr Integer() { return Make(sp::int_p); }
ParserPtr Real() { return Make(sp::real_parser<double, AnyLengthRealPolicies>()); }
ParserPtr Empty() { return Make(sp::nothing_p); }
ParserPtr Ref(const std::shared_ptr<CRuleSlot>& slot) { return Make(SlotReference(slot)); }
ParserPtr Sequence(ParserPtr first, ParserPtr second) { return Make(RuleOf(first) >> RuleOf(second)); }
ParserPtr Alternative(ParserPtr first, ParserPtr second) { return Make(RuleOf(first) | RuleOf(second)); }
ParserPtr Optional(ParserPtr subject) { return Make(!RuleOf(subject)); }
ParserPtr Plus(ParserPtr subject) { return Make(Repeat<StoredRule>(RuleOf(subject), true)); }
ParserPtr Star(ParserPtr subject) { return Make(Repeat<StoredRule>(RuleOf(subject), false)); }
ParserPtr Action(ParserPtr subject, const std::shared_ptr<ActionFn>& action) {
  return Make(RuleOf(subject)[SpanAction{action}]);
}

bool ParseWhole(const Parser* parser, std::string_view text, long maxSteps) {
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  if (!parser) return false;
  Budget budget;
  budget.maxSteps = maxSteps;
  BudgetedSkip skip;
  skip.budget = &budget;
  const char* first = text.data();
  const char* const last = text.data() + text.size();
  const Scanner scan(first, last, sp::scanner_policies<BudgetedSkip>(skip));
  scan.skip(scan);
  const bool matched = parser->Rule().parse(scan) && scan.first == last;
  return matched && budget.steps < maxSteps;
}

}  // namespace wb::rules
