// What the assembler's and the DSP language's grammars (Boost.Spirit classic) share: the skip
// parser with its scanner types, the token parser, the name characters and the shape of a real
// number.
//
// Before every token the scanner skips white space, "//" comments up to the end of the line (or
// of the text) and "/*" comments up to the next "*/"; an unterminated "/*" comment is not
// skipped, so a text that ends inside one cannot be read to its end.
#pragma once

#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_functor_parser.hpp>

#include <cstddef>
#include <cstring>

namespace wb::grammar {

// The length of one skippable piece at p, or -1.
inline std::ptrdiff_t SkipLength(const char* p, const char* end) {
  if (p == end) return -1;
  if (*p && std::strchr(" \t\r\n\v\f", *p)) return 1;
  if (end - p >= 2 && p[0] == '/' && p[1] == '/') {
    const char* q = p + 2;
    while (q != end && *q != '\n') ++q;
    return q - p;
  }
  if (end - p >= 2 && p[0] == '/' && p[1] == '*') {
    for (const char* q = p + 2; end - q >= 2; ++q)
      if (q[0] == '*' && q[1] == '/') return q + 2 - p;
  }
  return -1;
}

struct SkipFn {
  using result_t = BOOST_SPIRIT_CLASSIC_NS::nil_t;
  template <typename ScannerT>
  std::ptrdiff_t operator()(ScannerT const& scan, result_t&) const {
    const std::ptrdiff_t n = SkipLength(scan.first, scan.last);
    if (n > 0) scan.first += n;
    return n;
  }
};

using IterPolicy =
    BOOST_SPIRIT_CLASSIC_NS::skip_parser_iteration_policy<BOOST_SPIRIT_CLASSIC_NS::functor_parser<SkipFn>>;
using Policies = BOOST_SPIRIT_CLASSIC_NS::scanner_policies<IterPolicy>;
using Scanner = BOOST_SPIRIT_CLASSIC_NS::scanner<const char*, Policies>;
using Rule = BOOST_SPIRIT_CLASSIC_NS::rule<Scanner>;

// A token: a function of (position, end) giving the matched length or -1, and a callback that is
// told where each match ended (NoReach tells nobody). The scanner's skip runs before it (at_end
// skips), never inside, so a token is read as one piece of text.
struct NoReach {
  void operator()(const char*) const {}
};

template <typename F, typename R = NoReach>
struct TokenParser : BOOST_SPIRIT_CLASSIC_NS::parser<TokenParser<F, R>> {
  using self_t = TokenParser<F, R>;
  template <typename ScannerT>
  struct result {
    using type = typename BOOST_SPIRIT_CLASSIC_NS::match_result<ScannerT, BOOST_SPIRIT_CLASSIC_NS::nil_t>::type;
  };
  explicit TokenParser(F fn, R reached = R()) : f(fn), r(reached) {}
  template <typename ScannerT>
  typename BOOST_SPIRIT_CLASSIC_NS::parser_result<self_t, ScannerT>::type parse(ScannerT const& scan) const {
    if (scan.at_end()) return scan.no_match();
    const char* const start = scan.first;
    const std::ptrdiff_t n = f(start, scan.last);
    if (n < 0) return scan.no_match();
    scan.first = start + n;
    r(scan.first);
    return scan.create_match(static_cast<std::size_t>(n), BOOST_SPIRIT_CLASSIC_NS::nil_t(), start, scan.first);
  }
  F f;
  R r;
};

template <typename F>
TokenParser<F> Token(F f) {
  return TokenParser<F>(f);
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
inline bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

// The length of the name at p, 0 when none starts there.
inline std::ptrdiff_t NameLength(const char* p, const char* end) {
  if (p == end || !IsNameStart(*p)) return 0;
  const char* q = p + 1;
  while (q != end && IsNameChar(*q)) ++q;
  return q - p;
}

// The length of a real number at p, or -1: an optional sign touching the digits, digits with an
// optional point and fraction (at least one digit in all), an optional exponent (taken only
// when it has digits).
inline std::ptrdiff_t RealNumberLength(const char* p, const char* end) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const char* q = p;
  if (q != end && (*q == '+' || *q == '-')) ++q;
  const char* mantissa = q;
  while (q != end && digit(*q)) ++q;
  bool digits = q != mantissa;
  if (q != end && *q == '.') {
    ++q;
    const char* fraction = q;
    while (q != end && digit(*q)) ++q;
    digits = digits || q != fraction;
  }
  if (!digits) return -1;
  if (q != end && (*q == 'e' || *q == 'E')) {
    const char* e = q + 1;
    if (e != end && (*e == '+' || *e == '-')) ++e;
    const char* exponent = e;
    while (e != end && digit(*e)) ++e;
    if (e != exponent) q = e;
  }
  return q - p;
}

}  // namespace wb::grammar
