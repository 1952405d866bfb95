// What the assembler's and the DSP language's grammars (Boost.Spirit classic) share: the skip
// parser with its scanner types, the token parser, the name characters and the shapes of numbers
// (hexadecimal, decimal and real).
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

// Whether a skippable piece is a comment: 1 a "//" comment, 2 a "/*" comment, 0 white space.
inline int CommentClass(const char* p, std::ptrdiff_t length) {
  if (length < 2 || p[0] != '/') return 0;
  return p[1] == '/' ? 1 : 2;
}

// The skip between tokens. A colouring parse gives it a comment callback, told of every comment
// it passes over (again when the parse backtracks over it, and inside look-aheads):
// (context, first, last, class).
struct SkipFn {
  using result_t = BOOST_SPIRIT_CLASSIC_NS::nil_t;
  using CommentFn = void (*)(void*, const char*, const char*, int);
  CommentFn onComment = nullptr;
  void* context = nullptr;
  template <typename ScannerT>
  std::ptrdiff_t operator()(ScannerT const& scan, result_t&) const {
    const std::ptrdiff_t n = SkipLength(scan.first, scan.last);
    if (n > 0) {
      if (onComment) {
        // A "//" comment is told with its line break.
        if (const int c = CommentClass(scan.first, n)) {
          const char* e = scan.first + n;
          if (c == 1 && e != scan.last && *e == '\n') ++e;
          onComment(context, scan.first, e, c);
        }
      }
      scan.first += n;
    }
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

// The length of a hexadecimal number at p, or -1: "0x" (lower-case x) and 1 to maxDigits
// hexadecimal digits whose value lies in [low, high]. A longer run of digits is refused, unless
// longerStops, when its further digits are left for what follows. maxDigits is 16 at the most.
inline std::ptrdiff_t HexNumberLength(const char* p, const char* end, int maxDigits, bool longerStops = false,
                                      unsigned long long low = 0, unsigned long long high = ~0ULL) {
  if (end - p < 3 || p[0] != '0' || p[1] != 'x' || !IsHexDigit(p[2])) return -1;
  const char* q = p + 2;
  unsigned long long value = 0;
  while (q != end && IsHexDigit(*q) && q - p - 2 < maxDigits) {
    const char c = *q++;
    value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  if (!longerStops && q != end && IsHexDigit(*q)) return -1;
  if (value < low || value > high) return -1;
  return q - p;
}

// What a decimal number may look like where a grammar reads one.
struct DecimalForm {
  long long low;             // the range of its value
  long long high;
  bool sign = false;         // a "+" or "-" may touch the digits
  bool signRequired = false; // and must
  bool notBeforeX = false;   // refused when an "x" follows the digits (the "0" of a hexadecimal
                             // number that another token refused)
};

// The length of a decimal number of the given form at p, or -1: digits with the sign the form
// allows, whose value lies in the form's range.
inline std::ptrdiff_t DecimalNumberLength(const char* p, const char* end, const DecimalForm& form) {
  const char* q = p;
  bool negative = false;
  if (q != end && (*q == '+' || *q == '-')) {
    if (!form.sign) return -1;
    negative = *q == '-';
    ++q;
  } else if (form.signRequired) {
    return -1;
  }
  const char* digits = q;
  unsigned long long magnitude = 0;
  bool overflow = false;
  while (q != end && IsDigit(*q)) {
    if (magnitude > 1000000000000000000ULL) overflow = true;
    magnitude = magnitude * 10 + static_cast<unsigned>(*q - '0');
    ++q;
  }
  if (q == digits || overflow) return -1;
  if (form.notBeforeX && q != end && *q == 'x') return -1;
  // The range test on the magnitude, so that INT64_MIN and INT64_MAX are bounds like others.
  bool inRange;
  if (!negative)
    inRange = form.high >= 0 && magnitude <= static_cast<unsigned long long>(form.high) &&
              (form.low <= 0 || magnitude >= static_cast<unsigned long long>(form.low));
  else if (magnitude == 0)
    inRange = form.low <= 0 && form.high >= 0;
  else
    inRange = form.low < 0 && magnitude - 1 <= static_cast<unsigned long long>(-(form.low + 1)) &&
              (form.high >= 0 || magnitude - 1 >= static_cast<unsigned long long>(-(form.high + 1)));
  return inRange ? q - p : -1;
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
