// The rules of the DSP language and the parse entry of CDspBase.
//
// How it works: the text is parsed once, with a skip parser for white space and "//" and "/* */"
// comments before every token. Tokens (punctuation, keywords, names, numbers) are small
// hand-written parsers that never skip inside themselves: a keyword is its word followed by no
// name character ("intx" is not "int"), a literal's sign must touch its digits, and "0x" numbers
// take at most their number of digits. Every token that matches moves a high-water mark, so a
// failed parse can say where reading stopped. The structure above the tokens is Spirit rules
// whose actions call the actions object (the translator) as constructs are recognised, in text
// order; operands therefore reach the generators right operand on top.
//
// Expression levels, lowest precedence first: conditional "?:" (repeatable, left to right),
// shifts, "+" "-", comparisons together with "&" "|" "~", "%" "*" "/", "^", unary, primary. Each
// binary level is left-associative; the generator of an operator runs after its right operand.
// An operator that is a prefix of a longer one ("<" of "<=", ">>" of ">>>") is tried first and
// gives way when what follows it does not parse.

// Spirit's match<char> holds an optional that GCC cannot prove initialised when it inlines a
// character parser; the warning is about the library, not this file.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "compiler/dsp/DspGrammar.h"

#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_functor_parser.hpp>

#include <cstring>
#include <type_traits>

#include "code/CodeNames.h"
#include "code/WaveTables.h"
#include "compiler/asm/AsmOperands.h"
#include "compiler/asm/GrammarTokens.h"
#include "compiler/dsp/DspSyntax.h"
#include "compiler/dsp/DspTranslator.h"

namespace sp = BOOST_SPIRIT_CLASSIC_NS;

namespace {

using Iter = const char*;

using wb::grammar::DecimalNumberLength;
using wb::grammar::HexNumberLength;
using wb::grammar::IsDigit;
using wb::grammar::IsNameChar;
using wb::grammar::IterPolicy;
using wb::grammar::NameLength;
using wb::grammar::Policies;
using wb::grammar::Rule;
using wb::grammar::Scanner;
using wb::grammar::SkipFn;
using wb::grammar::SkipLength;
using wb::grammar::TokenParser;

// The DSP language's hexadecimal numbers take at most their number of digits and leave further
// digits for what follows.
constexpr bool kFurtherDigitsFollow = true;

// How deeply expressions and blocks may nest. The grammar descends recursively, so without a
// bound a text of many thousand "(" would run the parse out of stack.
constexpr int kMaxNesting = 200;

// A parser that runs its subject one nesting level deeper and refuses to go deeper than
// kMaxNesting; "tooDeep" is told where.
template <typename Subject, typename TooDeep>
struct NestingParser : sp::parser<NestingParser<Subject, TooDeep>> {
  using self_t = NestingParser<Subject, TooDeep>;
  template <typename ScannerT>
  struct result {
    using type = typename sp::match_result<ScannerT, sp::nil_t>::type;
  };
  NestingParser(const Subject& s, int* d, TooDeep t) : subject(s), depth(d), tooDeep(t) {}
  template <typename ScannerT>
  typename sp::parser_result<self_t, ScannerT>::type parse(ScannerT const& scan) const {
    if (*depth >= kMaxNesting) {
      scan.at_end();  // skip to the token that would open the next level
      tooDeep(scan.first);
      return scan.no_match();
    }
    ++*depth;
    const Iter start = scan.first;
    auto hit = subject.parse(scan);
    --*depth;
    if (!hit) return scan.no_match();
    return scan.create_match(hit.length(), sp::nil_t(), start, scan.first);
  }
  typename sp::as_parser<Subject>::type::embed_t subject;
  int* depth;
  TooDeep tooDeep;
};

// An action on the matched span.
template <typename F>
struct SpanAction {
  F f;
  void operator()(Iter b, Iter e) const { f(b, e); }
};
template <typename F>
SpanAction<F> OnSpan(F f) {
  return SpanAction<F>{f};
}

const char* const kStreamInKeywords[] = {"polyintin", "polyboolin", "streamboolin", "monodoublein", "polydoublein",
                                         "streamdoublein", "monoin", "polyin", "streamin"};
const char* const kStreamOutKeywords[] = {"polyintout", "polyboolout", "streamboolout", "monodoubleout",
                                          "polydoubleout", "streamdoubleout", "monoout", "polyout", "streamout"};
const char* const kHopSizes[] = {"2", "4", "8", "16", "32", "64", "128", "256", "512", "1024", "2048", "4096", "8192"};

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!IsDigit(c)) return false;
  return true;
}

}  // namespace

namespace wb {

const char* DspReservedNameReason(std::string_view n, int compatibilityMode) {
  if (GetAsmRegisterClass(n) >= 0) return "a register name";
  if (compatibilityMode != 1 && IsWaveTableName(n)) return "a wave-table name";
  const auto typeLetter = [](char c) { return c == 'f' || c == 'd' || c == 'b' || c == 'i'; };
  const auto upperTypeLetter = [](char c) { return c == 'F' || c == 'D' || c == 'B' || c == 'I'; };
  if (n.size() >= 3 && n[0] == '_' && n[2] == '_' && (upperTypeLetter(n[1]) || typeLetter(n[1]) || n[1] == 'm'))
    return "the shape of a generated variable";
  if (n.size() >= 6 && n.substr(0, 2) == "__" && typeLetter(n[2]) && n.substr(3, 3) == "_st" && AllDigits(n.substr(6)))
    return "the shape of a generated variable";
  if ((n.substr(0, 3) == "hop" && AllDigits(n.substr(3))) || (n.substr(0, 4) == "loop" && AllDigits(n.substr(4))) ||
      (n.substr(0, 4) == "_pow" && AllDigits(n.substr(4))))
    return "the shape of a generated label";
  return nullptr;
}

}  // namespace wb

template <class Actions>
struct CDspBase<Actions>::DspCommentGrammer {
  sp::functor_parser<SkipFn> skip;
};

template <class Actions>
struct CDspBase<Actions>::DspGrammer {
  Rule program, compatibility, declaration, statement, stageBlock, hopBlock, loopBlock, blockBody;
  Rule scalarName, arrayName, size, randomInit;
  Rule floatLiteral, doubleLiteral, intLiteral, boolLiteral;
  Rule floatDeclarator, doubleDeclarator, intDeclarator, boolDeclarator;
  Rule targetChannels, assignmentOperator, operandChannels;
  Rule expression, conditional, shift, additive, comparison, multiplicative, power, unary, primary, functionCall;
  Iter stageDigit = nullptr;  // the digit of the stage block being opened
  int depth = 0;              // nesting level of the parse

  explicit DspGrammer(CDspBase& g) {
    using namespace sp;
    Actions& a = g.m_actions;
    CDspBase* base = &g;
    const auto reached = [base](Iter p) { base->Reached(p); };
    auto token = [reached](auto f) { return TokenParser<decltype(f), decltype(reached)>(f, reached); };
    // The action that reports a token class over the matched text.
    auto tok = [&a](DspToken kind) { return OnSpan([&a, kind](Iter b, Iter e) { a.OnToken(kind, b, e); }); };
    // A token read only by a look-ahead: it does not move the high-water mark.
    const auto unseen = [](Iter) {};
    auto peekToken = [unseen](auto f) { return TokenParser<decltype(f), decltype(unseen)>(f, unseen); };
    auto peek = [&](char c) {
      return peekToken([c](Iter q, Iter end) -> std::ptrdiff_t { return q != end && *q == c ? 1 : -1; });
    };
    // The look-ahead for the "[" of an array name reports the symbol it sees (look-aheads run
    // no actions: the token itself reports it when it matches).
    const auto bracketSeen = [&a](Iter e) { a.OnToken(DspToken::Symbol, e - 1, e); };
    const auto bracket = [](Iter q, Iter end) -> std::ptrdiff_t { return q != end && *q == '[' ? 1 : -1; };
    const auto peekBracket = TokenParser<decltype(bracket), decltype(bracketSeen)>(bracket, bracketSeen);

    // --- tokens ---------------------------------------------------------------------------
    // Punctuation and operators: each is a symbol token.
    auto p = [&](char c) {
      return token([c](Iter q, Iter end) -> std::ptrdiff_t { return q != end && *q == c ? 1 : -1; })[tok(DspToken::Symbol)];
    };
    auto s = [&](const char* text) {
      const size_t n = std::strlen(text);
      return token([text, n](Iter q, Iter end) -> std::ptrdiff_t {
        return static_cast<size_t>(end - q) >= n && std::memcmp(q, text, n) == 0 ? static_cast<std::ptrdiff_t>(n) : -1;
      })[tok(DspToken::Symbol)];
    };
    auto kw = [&](const char* word) {
      const size_t n = std::strlen(word);
      return token([word, n](Iter q, Iter end) -> std::ptrdiff_t {
        if (static_cast<size_t>(end - q) < n || std::memcmp(q, word, n) != 0) return -1;
        if (q + n != end && IsNameChar(q[n])) return -1;
        return static_cast<std::ptrdiff_t>(n);
      });
    };
    // One of several keywords.
    auto kwList = [&](const auto& words) {
      return token([&words](Iter q, Iter end) -> std::ptrdiff_t {
        for (const char* w : words) {
          const size_t n = std::strlen(w);
          if (static_cast<size_t>(end - q) >= n && std::memcmp(q, w, n) == 0 && (q + n == end || !IsNameChar(q[n])))
            return static_cast<std::ptrdiff_t>(n);
        }
        return -1;
      });
    };
    const auto digitAhead = peekToken([](Iter q, Iter end) -> std::ptrdiff_t { return q != end && IsDigit(*q) ? 1 : -1; });
    const auto digitOrPointAhead =
        peekToken([](Iter q, Iter end) -> std::ptrdiff_t { return q != end && (IsDigit(*q) || *q == '.') ? 1 : -1; });
    const auto channelDigit =
        token([](Iter q, Iter end) -> std::ptrdiff_t { return q != end && *q >= '0' && *q <= '3' ? 1 : -1; });

    // A new name: not in either table, not reserved.
    const auto identifier = token([base](Iter q, Iter end) -> std::ptrdiff_t {
      const std::ptrdiff_t n = NameLength(q, end);
      if (n == 0) return -1;
      const std::string_view name(q, static_cast<size_t>(n));
      if (const char* why = wb::DspReservedNameReason(name, base->m_compatibilityMode)) {
        base->Refused(q, FormatString("reserved name '%.*s' (%s)", static_cast<int>(n), q, why));
        return -1;
      }
      if (base->IsDeclared(name)) {
        base->Refused(q, FormatString("name '%.*s' declared twice", static_cast<int>(n), q));
        return -1;
      }
      return n;
    });
    // A declared scalar; a declared array followed by "[".
    const auto scalarRef = token([base](Iter q, Iter end) -> std::ptrdiff_t {
      const std::ptrdiff_t n = NameLength(q, end);
      if (n == 0 || base->m_scalarNames.count(std::string(q, static_cast<size_t>(n))) == 0) return -1;
      return n;
    });
    const auto arrayRef = token([base](Iter q, Iter end) -> std::ptrdiff_t {
      const std::ptrdiff_t n = NameLength(q, end);
      if (n == 0 || base->m_arrayNames.count(std::string(q, static_cast<size_t>(n))) == 0) return -1;
      return n;
    });

    const auto hexFloat = token([](Iter q, Iter end) { return HexNumberLength(q, end, 8, kFurtherDigitsFollow); });
    const auto hexDouble = token([](Iter q, Iter end) { return HexNumberLength(q, end, 16, kFurtherDigitsFollow); });
    const auto real = token([](Iter q, Iter end) { return wb::grammar::RealNumberLength(q, end); });
    const auto intDecimal =
        token([](Iter q, Iter end) { return DecimalNumberLength(q, end, {-2147483648LL, 2147483647LL, true}); });
    const auto arraySize = token([](Iter q, Iter end) -> std::ptrdiff_t {
      const std::ptrdiff_t h = HexNumberLength(q, end, 8, kFurtherDigitsFollow, 1, 0x7fffffffULL);
      return h >= 0 ? h : DecimalNumberLength(q, end, {1, 2147483647LL});
    });
    const auto loopCount = token([](Iter q, Iter end) -> std::ptrdiff_t {
      const std::ptrdiff_t h = HexNumberLength(q, end, 4, kFurtherDigitsFollow, 1, 0x8000ULL);
      return h >= 0 ? h : DecimalNumberLength(q, end, {1, 32768});
    });
    const auto stageNumber = token([](Iter q, Iter end) -> std::ptrdiff_t {
      Iter r = q;
      if (end - r >= 2 && r[0] == '0' && r[1] == 'x') r += 2;
      if (r == end || *r < '0' || *r > '3') return -1;
      return r + 1 - q;
    });
    const auto hopSize = kwList(kHopSizes);

    // --- program --------------------------------------------------------------------------
    // The directive's "#" is no symbol: the directive is one token.
    const auto hash = token([](Iter q, Iter end) -> std::ptrdiff_t { return q != end && *q == '#' ? 1 : -1; });
    compatibility = (hash >> kw("COMPATIBILITY_3_0_8"))[OnSpan([&a, base](Iter b, Iter e) {
      base->m_compatibilityMode = 1;
      a.OnToken(DspToken::Directive, b, e);
      a.OnCompatibilityDirective(b, e);
    })];
    const auto start = eps_p[OnSpan([&a](Iter b, Iter e) { a.OnProgramStart(b, e); })];

    // --- declarations ---------------------------------------------------------------------
    const auto declType = OnSpan([&a](Iter b, Iter e) { a.OnDeclType(b, e); });
    const auto declEnd = OnSpan([&a](Iter b, Iter e) { a.OnDeclEnd(b, e); });
    const auto initialiser = OnSpan([&a](Iter b, Iter e) { a.OnDeclInitialiser(b, e); });
    scalarName = (identifier >> ~eps_p(peekBracket))[OnSpan([&a, base](Iter b, Iter e) {
      base->m_scalarNames.emplace(b, e);
      a.OnToken(DspToken::DeclaredName, b, e);
      a.OnDeclName(b, e);
    })];
    arrayName = (identifier >> eps_p(peekBracket))[OnSpan([&a, base](Iter b, Iter e) {
      base->m_arrayNames.emplace(b, e);
      a.OnToken(DspToken::DeclaredName, b, e);
      a.OnDeclName(b, e);
    })];
    size = p('[') >> arraySize[tok(DspToken::ArraySize)][OnSpan([&a](Iter b, Iter e) { a.OnDeclArraySize(b, e); })] >>
           p(']');

    floatLiteral = hexFloat | real;
    doubleLiteral = hexDouble | real;
    intLiteral = hexFloat | intDecimal;
    boolLiteral = kw("false") | kw("true");

    auto init = [&](Rule& literal) {
      return (literal | (p('{') >> literal >> p(',') >> literal >> p(',') >> literal >> p(',') >> literal >> p('}')))
          [tok(DspToken::InitialValue)];
    };
    auto random = [&](Rule& literal) {
      return kw("rand")[tok(DspToken::RandomInit)] >> p('(') >> !(literal >> !(p(',') >> literal)) >> p(')');
    };
    floatDeclarator = (arrayName >> size >> !((p('=') >> (random(floatLiteral) | init(floatLiteral)))[initialiser]))[declEnd] |
                      (scalarName >> !((p('=') >> init(floatLiteral))[initialiser]))[declEnd];
    doubleDeclarator =
        (arrayName >> size >> !((p('=') >> (random(doubleLiteral) | init(doubleLiteral)))[initialiser]))[declEnd] |
        (scalarName >> !((p('=') >> init(doubleLiteral))[initialiser]))[declEnd];
    intDeclarator = (arrayName >> size >> !((p('=') >> (random(intLiteral) | init(intLiteral)))[initialiser]))[declEnd] |
                    (scalarName >> !((p('=') >> init(intLiteral))[initialiser]))[declEnd];
    boolDeclarator = (arrayName >> size >> !((p('=') >> init(boolLiteral))[initialiser]))[declEnd] |
                     (scalarName >> !((p('=') >> init(boolLiteral))[initialiser]))[declEnd];

    const auto streamType = tok(DspToken::StreamKeyword);
    const auto localType = tok(DspToken::LocalType);
    declaration =
        (kwList(kStreamOutKeywords)[streamType][declType] >> (scalarName[declEnd] % p(',')) >> p(';')) |
        (kwList(kStreamInKeywords)[streamType][declType] >> (scalarName[declEnd] % p(',')) >> p(';')) |
        ((kw("floatarrayin") | kw("memin"))[streamType][declType] >> ((arrayName >> size)[declEnd] % p(',')) >> p(';')) |
        (kw("float")[localType][declType] >> (floatDeclarator % p(',')) >> p(';')) |
        (kw("double")[localType][declType] >> (doubleDeclarator % p(',')) >> p(';')) |
        (kw("int")[localType][declType] >> (intDeclarator % p(',')) >> p(';')) |
        (kw("bool")[localType][declType] >> (boolDeclarator % p(',')) >> p(';'));

    // --- statements -----------------------------------------------------------------------
    const auto target = OnSpan([&a](Iter b, Iter e) {
      a.OnToken(DspToken::Target, b, e);
      a.OnAssignmentTarget(b, e);
    });
    targetChannels = (p('{') >> (channelDigit[OnSpan([&a](Iter b, Iter e) {
                                   a.OnToken(DspToken::TargetChannel, b, e);
                                   a.OnTargetChannel(*b);
                                 })] % p(',')) >>
                      p('}')) |
                     (p('(') >> channelDigit[OnSpan([&a](Iter b, Iter e) {
                        a.OnToken(DspToken::TargetBroadcast, b, e);
                        a.OnTargetLane(*b);
                      })] >> p(')'));
    assignmentOperator = (p('=') | (p('+') >> p('=')) | (p('-') >> p('=')) | (p('*') >> p('=')) | (p('/') >> p('=')) |
                          (p('&') >> p('=')) | (p('|') >> p('=')) | (p('~') >> p('=')) | (p('%') >> p('=')) |
                          (p('^') >> p('=')))[OnSpan([&a](Iter b, Iter e) { a.OnAssignmentOperator(b, e); })];
    statement =
        (scalarRef[target] >> !targetChannels >> assignmentOperator >> expression >> p(';'))[OnSpan(
            [&a](Iter b, Iter e) { a.OnAssignmentEnd(b, e); })] |
        (arrayRef[target] >> p('[') >> expression >> p(']') >> !targetChannels >> assignmentOperator >> expression >>
         p(';'))[OnSpan([&a](Iter b, Iter e) { a.OnArrayElementAssign(b, e); })];

    // --- blocks ---------------------------------------------------------------------------
    const auto tooDeep = [base](Iter at) {
      base->Refused(at, FormatString("nested more than %d levels deep", kMaxNesting));
    };
    auto nested = [this, tooDeep](const auto& subject) {
      return NestingParser<std::decay_t<decltype(subject)>, decltype(tooDeep)>(subject, &depth, tooDeep);
    };
    blockBody = *(statement | nested(hopBlock) | nested(loopBlock));
    hopBlock = kw("hop")[tok(DspToken::HopKeyword)][OnSpan([&a](Iter b, Iter e) { a.SwitchToRequestedStage(b, e); })] >>
               p('(') >> hopSize[tok(DspToken::HopSize)][OnSpan([&a](Iter b, Iter e) { a.BeginHopBlock(b, e); })] >>
               p(')') >> p('{') >> blockBody >>
               p('}')[OnSpan([&a](Iter b, Iter e) { a.EndHopBlock(b, e); })];
    loopBlock = kw("loop")[tok(DspToken::LoopKeyword)][OnSpan([&a](Iter b, Iter e) { a.SwitchToRequestedStage(b, e); })] >>
                p('(') >>
                ((loopCount[tok(DspToken::LoopCount)][OnSpan([&a](Iter b, Iter e) { a.SetLoopCountText(b, e); })] >> p(')')) |
                 (expression[OnSpan([&a](Iter b, Iter e) { a.ClearLoopCountText(b, e); })] >> p(')'))) >>
                p('{')[OnSpan([&a](Iter b, Iter e) { a.BeginLoopBlock(b, e); })] >> blockBody >>
                p('}')[OnSpan([&a](Iter b, Iter e) { a.EndLoopBlock(b, e); })];
    // The stage number takes effect once the block has opened, so that a statement that only
    // looks like the start of a stage block changes no stage.
    stageBlock = (kw("stage")[tok(DspToken::StageKeyword)] >> p('(') >>
                  stageNumber[tok(DspToken::StageNumber)][OnSpan([this](Iter, Iter e) { stageDigit = e - 1; })] >> p(')') >>
                  p('{'))[OnSpan([&a, this](Iter, Iter) { a.OnStageNumber(stageDigit, stageDigit + 1); })] >>
                 blockBody >> p('}')[OnSpan([&a](Iter b, Iter e) { a.OnDefaultStage(b, e); })];

    program = *compatibility >> start >> *declaration >> *(stageBlock | statement | hopBlock | loopBlock);

    // --- expressions ----------------------------------------------------------------------
    auto binary = [&a](char op) { return OnSpan([&a, op](Iter, Iter) { a.TranslateBinaryOperator(op); }); };
    auto compare = [&a](int predicate) {
      return OnSpan([&a, predicate](Iter, Iter) { a.GenerateComparison(predicate); });
    };
    expression = conditional;
    conditional = shift >> *((p('?') >> shift >> p(':') >> shift)[OnSpan([&a](Iter, Iter) { a.EmitConditional(); })]);
    shift = additive >> *((s("<<") >> additive)[binary('<')] | (s(">>") >> additive)[binary('>')] |
                          (s(">>>") >> additive)[binary('}')]);
    additive = comparison >> *((p('+') >> comparison)[binary('+')] | (p('-') >> comparison)[binary('-')]);
    comparison = multiplicative >>
                 *((p('<') >> multiplicative)[compare(1)] | (s("<=") >> multiplicative)[compare(2)] |
                   (p('>') >> multiplicative)[compare(6)] | (s(">=") >> multiplicative)[compare(5)] |
                   (s("==") >> multiplicative)[compare(0)] | (s("!=") >> multiplicative)[compare(4)] |
                   (p('&') >> multiplicative)[binary('&')] | (p('|') >> multiplicative)[binary('|')] |
                   (p('~') >> multiplicative)[binary('~')]);
    multiplicative = power >> *((p('%') >> power)[binary('%')] | (p('*') >> power)[binary('*')] |
                                (p('/') >> power)[binary('/')]);
    power = unary >> *((p('^') >> unary)[binary('^')]);
    // Every level of an expression (a sign, "(", a function's argument) passes through here.
    unary = nested((p('+') >> ~eps_p(digitOrPointAhead) >> unary) |
                   (p('-') >> ~eps_p(digitOrPointAhead) >> unary)[OnSpan([&a](Iter, Iter) { a.EmitUnaryOperator('-'); })] |
                   ((p('!') | p('~')) >> ~eps_p(peek('=')) >> unary)[OnSpan([&a](Iter, Iter) { a.EmitUnaryOperator('~'); })] |
                   primary);

    auto call1 = [&](const char* name, auto action) {
      return (kw(name)[tok(DspToken::Function)] >> p('(') >> expression >> p(')'))[OnSpan([action](Iter, Iter) { action(); })];
    };
    auto call2 = [&](const char* name, auto action) {
      return (kw(name)[tok(DspToken::Function)] >> p('(') >> expression >> p(',') >> expression >>
              p(')'))[OnSpan([action](Iter, Iter) { action(); })];
    };
    Actions* pa = &a;
    functionCall = call1("denorm", [pa] { pa->EmitDenorm(); }) | call2("min", [pa] { pa->EmitMin(); }) |
                   call2("max", [pa] { pa->EmitMax(); }) | call1("tan1", [pa] { pa->EmitTan1(); }) |
                   call1("cos1", [pa] { pa->EmitCos1(); }) | call1("sin1", [pa] { pa->EmitSin1(); }) |
                   call1("bool", [pa] { pa->EmitBool(); }) | call1("double", [pa] { pa->EmitDouble(); }) |
                   call1("float", [pa] { pa->EmitFloat(); }) | call1("ceil", [pa] { pa->EmitCeil(); }) |
                   call1("floor", [pa] { pa->EmitFloor(); }) | call1("trunc", [pa] { pa->EmitTrunc(); }) |
                   call1("int", [pa] { pa->EmitInt(); }) | call1("round", [pa] { pa->EmitRound(); }) |
                   call1("rndint", [pa] { pa->EmitRound(); }) | call1("ln", [pa] { pa->EmitLn(); }) |
                   call1("log2", [pa] { pa->EmitLog2(); }) | call1("log10", [pa] { pa->EmitLog10(); }) |
                   call1("sqrt", [pa] { pa->EmitSqrt(); }) | call1("exp", [pa] { pa->EmitExp(); }) |
                   call1("abs", [pa] { pa->EmitAbs(); }) | call1("sign", [pa] { pa->EmitSign(); }) |
                   call2("pow", [pa] { pa->EmitPow(); });

    operandChannels = (p('{') >> (channelDigit[OnSpan([&a](Iter b, Iter e) {
                                    a.OnToken(DspToken::OperandChannel, b, e);
                                    a.OnOperandChannel(*b);
                                  })] % p(',')) >>
                       p('}')) |
                      (p('(') >> channelDigit[OnSpan([&a](Iter b, Iter e) {
                         a.OnToken(DspToken::OperandBroadcast, b, e);
                         a.OnOperandLane(*b);
                       })] >> p(')'));
    primary = functionCall |
              (hexFloat[tok(DspToken::FloatOperand)] >>
               ~eps_p(digitAhead))[OnSpan([&a](Iter b, Iter e) { a.OnFloatLiteral(b, e); })] |
              hexDouble[tok(DspToken::DoubleOperand)][OnSpan([&a](Iter b, Iter e) { a.OnDoubleLiteral(b, e); })] |
              real[tok(DspToken::FloatOperand)][OnSpan([&a](Iter b, Iter e) { a.OnDoubleLiteral(b, e); })] |
              (scalarRef[tok(DspToken::ScalarOperand)][OnSpan([&a](Iter b, Iter e) { a.OnOperandName(b, e); })] >>
               !operandChannels)[OnSpan([&a](Iter b, Iter e) { a.OnOperandRead(b, e); })] |
              (arrayRef[tok(DspToken::ArrayOperand)][OnSpan([&a](Iter b, Iter e) { a.OnArrayName(b, e); })] >> p('[') >>
               expression >> p(']') >>
               !operandChannels)[OnSpan([&a](Iter b, Iter e) { a.OnArrayElementRead(b, e); })] |
              (p('(') >> expression >> p(')'));
  }
};

template <class Actions>
CDspBase<Actions>::CDspBase(Actions& actions) : m_actions(actions), m_grammar(std::make_unique<DspGrammer>(*this)) {}

template <class Actions>
CDspBase<Actions>::~CDspBase() = default;

template <class Actions>
void CDspBase<Actions>::AddBuiltinNames() {
  if (m_compatibilityMode == 1) return;
  for (const BuiltinCodeName& n : BuiltinCodeNames()) m_scalarNames.emplace(n.name);
}

template <class Actions>
bool CDspBase<Actions>::Parse(const char* first, const char* last) {
  m_scalarNames.clear();
  m_arrayNames.clear();
  m_compatibilityMode = 0;
  m_furthest = first;
  m_refusedAt = nullptr;
  m_refusedReason.Empty();
  m_errorOffset = -1;
  m_errorReason.Empty();

  m_stopOffset = -1;

  // The comments passed over are tokens as well.
  SkipFn skipFn;
  skipFn.context = &m_actions;
  skipFn.onComment = [](void* actions, const char* b, const char* e, int c) {
    static_cast<Actions*>(actions)->OnToken(c == 1 ? DspToken::LineComment : DspToken::BlockComment, b, e);
  };
  const sp::functor_parser<SkipFn> skip(skipFn);
  IterPolicy iterPolicy(skip);
  Policies policies(iterPolicy);
  Iter position = first;
  Scanner scan(position, last, policies);
  const bool matched = m_grammar->program.parse(scan);
  scan.at_end();  // the skip after the program
  if (matched && position == last) return true;
  m_stopOffset = static_cast<int>(position - first);

  // Reading stopped at the first token after the furthest one that matched.
  Iter at = m_furthest;
  for (std::ptrdiff_t n; (n = SkipLength(at, last)) > 0;) at += n;
  m_errorOffset = static_cast<int>(at - first);
  if (m_refusedAt == at) m_errorReason = m_refusedReason;
  return false;
}

template class CDspBase<CDspTranslator>;
template class CDspBase<CDspSyntaxCheck>;
template class CDspBase<CDspFormatter>;
