// The parser objects of the rule components.
#include "components/text/RuleParser.h"

#include <cstdint>

namespace wb::rules {

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A primitive: skips the white space, then matches its own characters from there.
class Primitive : public Parser {
 protected:
  bool DoMatch(Scan& scan, size_t& pos) const override {
    size_t at = scan.Skip(pos);
    if (!MatchHere(scan.text, at)) return false;
    pos = at;
    return true;
  }
  virtual bool MatchHere(std::string_view text, size_t& at) const = 0;
};

class CharClass : public Primitive {
 public:
  explicit CharClass(bool (*test)(char)) : m_test(test) {}

 private:
  bool MatchHere(std::string_view text, size_t& at) const override {
    if (at >= text.size() || !m_test(text[at])) return false;
    ++at;
    return true;
  }
  bool (*m_test)(char);
};

class LiteralParser : public Primitive {
 public:
  explicit LiteralParser(const CString& text) : m_text(text.str()) {}

 private:
  bool MatchHere(std::string_view text, size_t& at) const override {
    if (text.substr(at, m_text.size()) != m_text) return false;
    at += m_text.size();
    return true;
  }
  std::string m_text;  // its own copy: a copy of the parser stays valid whatever the slot does
};

class RangeParser : public Primitive {
 public:
  RangeParser(char lower, char upper) : m_lower(static_cast<signed char>(lower)), m_upper(static_cast<signed char>(upper)) {}

 private:
  bool MatchHere(std::string_view text, size_t& at) const override {
    if (at >= text.size()) return false;
    const signed char c = static_cast<signed char>(text[at]);
    if (c < m_lower || c > m_upper) return false;
    ++at;
    return true;
  }
  signed char m_lower;
  signed char m_upper;
};

class IntegerParser : public Primitive {
  bool MatchHere(std::string_view text, size_t& at) const override {
    size_t p = at;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    if (p >= text.size() || !IsDigit(text[p])) return false;
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (; p < text.size() && IsDigit(text[p]); ++p) {
      value = value * 10 + (text[p] - '0');
      if (value > limit) return false;
    }
    at = p;
    return true;
  }
};

class RealParser : public Primitive {
  bool MatchHere(std::string_view text, size_t& at) const override {
    size_t p = at;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    size_t digits = 0;
    for (; p < text.size() && IsDigit(text[p]); ++p) ++digits;
    if (p < text.size() && text[p] == '.') {
      ++p;
      for (; p < text.size() && IsDigit(text[p]); ++p) ++digits;
    }
    if (digits == 0) return false;
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
      ++p;
      if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
      if (p >= text.size() || !IsDigit(text[p])) return false;  // a mark without digits fails it all
      while (p < text.size() && IsDigit(text[p])) ++p;
    }
    at = p;
    return true;
  }
};

class NothingParser : public Parser {
  bool DoMatch(Scan&, size_t&) const override { return false; }
};

class RefParser : public Parser {
 public:
  explicit RefParser(const std::shared_ptr<CRuleSlot>& slot) : m_slot(slot) {}

 private:
  bool DoMatch(Scan& scan, size_t& pos) const override {
    const std::shared_ptr<CRuleSlot> slot = m_slot.lock();
    if (!slot) return false;
    const ParserPtr parser = slot->Get();  // held for the match: a rebuild meanwhile cannot free it
    return parser && parser->Match(scan, pos);
  }
  std::weak_ptr<CRuleSlot> m_slot;
};

class SequenceParser : public Parser {
 public:
  SequenceParser(ParserPtr first, ParserPtr second) : m_first(std::move(first)), m_second(std::move(second)) {}

 private:
  bool DoMatch(Scan& scan, size_t& pos) const override {
    size_t p = pos;
    if (!m_first->Match(scan, p) || !m_second->Match(scan, p)) return false;
    pos = p;
    return true;
  }
  ParserPtr m_first;
  ParserPtr m_second;
};

class AlternativeParser : public Parser {
 public:
  AlternativeParser(ParserPtr first, ParserPtr second) : m_first(std::move(first)), m_second(std::move(second)) {}

 private:
  bool DoMatch(Scan& scan, size_t& pos) const override {
    return m_first->Match(scan, pos) || m_second->Match(scan, pos);
  }
  ParserPtr m_first;
  ParserPtr m_second;
};

class OptionalParser : public Parser {
 public:
  explicit OptionalParser(ParserPtr subject) : m_subject(std::move(subject)) {}

 private:
  bool DoMatch(Scan& scan, size_t& pos) const override {
    m_subject->Match(scan, pos);
    return true;
  }
  ParserPtr m_subject;
};

class RepeatParser : public Parser {
 public:
  RepeatParser(ParserPtr subject, bool atLeastOnce) : m_subject(std::move(subject)), m_atLeastOnce(atLeastOnce) {}

 private:
  bool DoMatch(Scan& scan, size_t& pos) const override {
    if (m_atLeastOnce && !m_subject->Match(scan, pos)) return false;
    for (;;) {
      const size_t before = pos;
      if (!m_subject->Match(scan, pos) || pos == before) break;  // a round that took nothing ends it
    }
    return true;
  }
  ParserPtr m_subject;
  bool m_atLeastOnce;
};

class ActionParser : public Parser {
 public:
  ActionParser(ParserPtr subject, const std::shared_ptr<ActionFn>& action) : m_subject(std::move(subject)), m_action(action) {}

 private:
  bool DoMatch(Scan& scan, size_t& pos) const override {
    const size_t start = scan.Skip(pos);
    size_t p = pos;
    if (!m_subject->Match(scan, p)) return false;
    pos = p;
    if (const std::shared_ptr<ActionFn> action = m_action.lock()) {
      CString span(scan.text.substr(start, p > start ? p - start : 0));
      span.Trim();
      (*action)(span);
    }
    return true;
  }
  ParserPtr m_subject;
  std::weak_ptr<ActionFn> m_action;
};

}  // namespace

size_t Scan::Skip(size_t pos) const {
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  return pos;
}

bool Parser::Match(Scan& scan, size_t& pos) const {
  if (scan.depth >= kMaxDepth || scan.steps >= scan.maxSteps) return false;
  ++scan.steps;
  ++scan.depth;
  size_t p = pos;
  const bool matched = DoMatch(scan, p);
  --scan.depth;
  if (matched) pos = p;
  return matched;
}

ParserPtr Alnum() {
  return std::make_shared<CharClass>(+[](char c) { return IsAlpha(c) || IsDigit(c); });
}
ParserPtr Alpha() { return std::make_shared<CharClass>(+[](char c) { return IsAlpha(c); }); }
ParserPtr Literal(const CString& text) { return std::make_shared<LiteralParser>(text); }
ParserPtr Range(char lower, char upper) { return std::make_shared<RangeParser>(lower, upper); }
ParserPtr Integer() { return std::make_shared<IntegerParser>(); }
ParserPtr Real() { return std::make_shared<RealParser>(); }
ParserPtr Empty() { return std::make_shared<NothingParser>(); }
ParserPtr Ref(const std::shared_ptr<CRuleSlot>& slot) { return std::make_shared<RefParser>(slot); }
ParserPtr Sequence(ParserPtr first, ParserPtr second) {
  return std::make_shared<SequenceParser>(std::move(first), std::move(second));
}
ParserPtr Alternative(ParserPtr first, ParserPtr second) {
  return std::make_shared<AlternativeParser>(std::move(first), std::move(second));
}
ParserPtr Optional(ParserPtr subject) { return std::make_shared<OptionalParser>(std::move(subject)); }
ParserPtr Plus(ParserPtr subject) { return std::make_shared<RepeatParser>(std::move(subject), true); }
ParserPtr Star(ParserPtr subject) { return std::make_shared<RepeatParser>(std::move(subject), false); }
ParserPtr Action(ParserPtr subject, const std::shared_ptr<ActionFn>& action) {
  return std::make_shared<ActionParser>(std::move(subject), action);
}

bool ParseWhole(const Parser* parser, std::string_view text, long maxSteps) {
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  Scan scan{text};
  scan.maxSteps = maxSteps;
  size_t pos = scan.Skip(0);
  const bool matched = parser && parser->Match(scan, pos) && pos == text.size();
  return matched && scan.steps < maxSteps;
}

}  // namespace wb::rules
