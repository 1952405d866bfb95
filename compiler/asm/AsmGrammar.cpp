// The grammar of the assembler language (Boost.Spirit classic) and ParseAsmCode.
//
// How it works: the text is parsed once, with a skip parser for white space and "//" and "/* */"
// comments between tokens. Tokens (keywords, names, registers, numbers) are small hand-written
// parsers that never skip inside themselves, so "x86" does not match the start of "x86_64" and
// "xmm 1" is not a register. The structure above them (program, declarations, initialisers,
// addresses in their accepted orders, immediates) is Spirit rules whose actions fill the working
// state (AsmState.h) while parsing. An instruction statement is one parser: it reads the mnemonic,
// then tries the mnemonic's rows of the form table in order, each row being a sequence of the
// operand rules of its kinds followed by ";"; the first row that matches is encoded. Every
// choice is ordered and never revisited once something after it fails, as in the language.
//
// Statements of an architecture block that does not fit the target parse with their effects
// (bytes, labels, stage changes) switched off; declarations always take effect.

// Spirit's match<char> holds an optional that GCC cannot prove initialised when it inlines a
// character parser; the warning is about the library, not this file.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_functor_parser.hpp>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "code/CodeNames.h"
#include "code/WaveTables.h"
#include "compiler/asm/AsmState.h"
#include "compiler/asm/GrammarTokens.h"
#include "platform/Debug.h"

namespace sp = BOOST_SPIRIT_CLASSIC_NS;

namespace {

using Iter = const char*;
using wb::Asm;

// ===========================================================================================
// Characters and tokens
// ===========================================================================================

using wb::grammar::IsNameChar;
using wb::grammar::NameLength;
using wb::grammar::Token;

std::string_view NameAt(Iter p, Iter end) { return {p, static_cast<size_t>(NameLength(p, end))}; }

// A keyword: its letters exactly, and no name character after them.
auto Keyword(const char* word) {
  const size_t n = std::strlen(word);
  return Token([word, n](Iter p, Iter end) -> std::ptrdiff_t {
    if (static_cast<size_t>(end - p) < n || std::memcmp(p, word, n) != 0) return -1;
    if (p + n != end && IsNameChar(p[n])) return -1;
    return static_cast<std::ptrdiff_t>(n);
  });
}

// Registers by size class (AsmOperands.h). The 8-bit names are no reserved words: "cl" is read
// as a keyword where a form takes it.
bool IsReg32(std::string_view n) { return GetAsmRegisterClass(n) == 1; }
bool IsReg64(std::string_view n) { return GetAsmRegisterClass(n) == 2; }
bool IsXmm(std::string_view n) { return GetAsmRegisterClass(n) == 3; }
bool IsRegisterName(std::string_view n) { return GetAsmRegisterClass(n) >= 1; }

bool IsKnown(std::string_view n) { return Asm().knownNames.count(std::string(n)) != 0; }
bool IsDeclared(std::string_view n) { return Asm().declaredNames.count(std::string(n)) != 0; }

// A reserved word: a register, a known name (the wave tables only outside compatibility mode), or
// "st" before "(".
bool IsReserved(std::string_view n, Iter after, Iter end) {
  if (IsRegisterName(n)) return true;
  if (IsKnown(n) && !(Asm().compatibilityMode == 1 && wb::IsWaveTableName(n))) return true;
  if (n == "st") {
    while (after != end && std::strchr(" \t\r\n\v\f", *after)) ++after;
    return after != end && *after == '(';
  }
  return false;
}

// A name token that satisfies a test on (name, end of name, end of text).
template <typename Test>
auto NameToken(Test test) {
  return Token([test](Iter p, Iter end) -> std::ptrdiff_t {
    const std::ptrdiff_t n = NameLength(p, end);
    if (n == 0 || !test(std::string_view(p, static_cast<size_t>(n)), p + n, end)) return -1;
    return n;
  });
}

// "0x" and 1 to maxDigits hexadecimal digits. More digits than that do not match at all.
auto HexToken(int maxDigits) {
  return Token([maxDigits](Iter p, Iter end) { return wb::grammar::HexNumberLength(p, end, maxDigits); });
}

// Digits with an optional sign (required when signRequired) whose value lies in [low, high]. The
// "0" of a hexadecimal number that did not fit is no decimal number.
auto DecimalToken(long long low, long long high, bool allowSign, bool signRequired = false) {
  const wb::grammar::DecimalForm form{low, high, allowSign, signRequired, true};
  return Token([form](Iter p, Iter end) { return wb::grammar::DecimalNumberLength(p, end, form); });
}

// One of the given digits, plain or after "0x", with no name character after it.
auto DigitToken(std::string_view digits) {
  return Token([digits](Iter p, Iter end) -> std::ptrdiff_t {
    Iter q = p;
    if (end - q >= 2 && q[0] == '0' && q[1] == 'x') q += 2;
    if (q == end || digits.find(*q) == std::string_view::npos) return -1;
    ++q;
    if (q != end && IsNameChar(*q)) return -1;
    return q - p;
  });
}

// A real number: optional sign, digits with an optional decimal point, optional exponent.
auto RealToken() { return Token(&wb::grammar::RealNumberLength); }

// ===========================================================================================
// Actions
// ===========================================================================================

// The token classes that a colouring parse records, by the editor's kinds.
enum AsmToken {
  kLineComment = 0,
  kBlockComment = 1,
  kCompatibilityDirective = 2,
  kArchDirective = 3,
  kInactiveStatement = 4,
  kMnemonic = 5,
  kDeclaredMemory = 6,
  kUndeclaredMemory = 7,
  kBaseRegister = 8,
  kIndexRegister = 9,
  kScale = 10,
  kByteKeyword = 11,
  kDisplacement = 12,
  kAddressConstant = 13,
  kLabelDefinition = 14,
  kStageDirective = 15,
  kStreamKeyword = 16,
  kLocalType = 17,
  kDeclaredName = 18,
  kRandomInit = 19,
  kInitialValue = 20,
  kLaneValue0 = 21,  // to 24, the four braced values
  kArraySize = 25,
  kRandomLow = 26,
  kRandomHigh = 27,
  kConstantName = 28,
  kLabelTarget = 29,
  kIntegerImmediate = 30,
  kConstantImmediate = 31,
  kFirstRegister = 32,
  kSecondRegister = 33,
  kFpuRegister = 34,
};

void RecordToken(Iter b, Iter e, int kind) {
  wb::AsmState& s = Asm();
  if (s.spans && s.recordOn) s.spans->Add(b, e, kind);
}

// An action that records the matched text as a token of a colouring parse.
struct MarkAction {
  int kind;
  void operator()(Iter b, Iter e) const { RecordToken(b, e, kind); }
  void operator()(char) const = delete;
};
MarkAction Mark(int kind) { return MarkAction{kind}; }

// An effect of a statement (a stage change, a label): it ignores what it is given and does not
// run while the statement belongs to another target's architecture block.
template <typename F>
auto Do(F f) {
  return [f](auto&&...) {
    if (Asm().actionsOn) f();
  };
}
// An action on the matched text.
template <typename F>
auto Text(F f) {
  return [f](Iter b, Iter e) { f(CString(b, static_cast<int>(e - b))); };
}
// An action on the matched text that records it as a token of a colouring parse first.
template <typename F>
auto OnText(int kind, F f) {
  return [kind, f](Iter b, Iter e) {
    RecordToken(b, e, kind);
    f(CString(b, static_cast<int>(e - b)));
  };
}

// The immediate of a number text: "0x" as unsigned hexadecimal, else signed decimal; "true" is
// all bits set and "false" 0, as the literal converters read them.
int64_t ImmediateValue(const CString& t) {
  if (t == "true") return -1;
  if (t == "false") return 0;
  if (t.GetLength() > 2 && t[1] == 'x') return static_cast<int64_t>(std::strtoull(t.GetString() + 2, nullptr, 16));
  return std::strtoll(t.GetString(), nullptr, 10);
}

void SetRegister(int position, uint8_t code) {
  AsmOperandRecord& op = Asm().operands;
  (position == 0 ? op.reg1 : op.reg2) = code;
}

// ===========================================================================================
// The grammar
// ===========================================================================================

using wb::grammar::IterPolicy;
using wb::grammar::Policies;
using wb::grammar::Rule;
using wb::grammar::Scanner;
using wb::grammar::SkipFn;

constexpr int kKindCount = static_cast<int>(wb::AsmOperandKind::ST0) + 1;

struct AsmGrammer;
const AsmGrammer& Grammar();

// The instruction statement: a mnemonic, then the first of its forms that matches up to ";".
struct InstructionFn {
  using result_t = sp::nil_t;
  std::ptrdiff_t operator()(Scanner const& scan, result_t&) const;
};

// An action for declarations: declarations take effect in every architecture block.
template <typename F>
struct AlwaysAction {
  F f;
  template <typename... A>
  void operator()(A&&...) const {
    f();
  }
};
template <typename F>
AlwaysAction<F> DoAlways(F f) {
  return AlwaysAction<F>{f};
}
struct CreateVariable {
  bool isArray;
  template <typename... A>
  void operator()(A&&...) const {
    wb::CreateDeclaredVariable(isArray);
  }
};

struct AsmGrammer {
  Rule program, item, archDirective, declaration, statement, stageDirective, labelDefinition;
  Rule floatValue, doubleValue, intValue, count;
  Rule floatInit, doubleInit, intInit, floatRand, doubleRand, intRand;
  Rule intImmediate, int64Immediate, immediate32, immediate64, byteImmediate, predicate;
  Rule base, index, sindex, openDisp, optDisp, symbol, address, memory, element, varOperand;
  Rule operand[kKindCount][2];
  std::unordered_map<std::string_view, const wb::AsmMnemonic*> mnemonics;

  AsmGrammer() {
    using namespace sp;
    using wb::AsmOperandKind;
    for (const wb::AsmMnemonic& m : wb::AsmMnemonics()) mnemonics.emplace(m.name, &m);

    auto kw = [](const char* w) { return Keyword(w); };

    // --- numbers, kept as text ------------------------------------------------------------
    const auto trueFalse = kw("true") | kw("false");
    floatValue = HexToken(8) | RealToken() | trueFalse;
    doubleValue = HexToken(16) | RealToken() | trueFalse;
    intValue = HexToken(8) | DecimalToken(-2147483648LL, 2147483647LL, true) | trueFalse;
    // A count is 1 to 2147483647 in either form.
    const auto hexCount = Token(
        [](Iter p, Iter end) { return wb::grammar::HexNumberLength(p, end, 10, false, 1, 2147483647ULL); });
    count = hexCount | DecimalToken(1, 2147483647LL, false);

    // --- programs -------------------------------------------------------------------------
    auto setMask = [](int mask) { return DoAlways([mask] { Asm().archMask = mask; }); };
    archDirective = ((kw("x86_64") >> ';')[setMask(2)] | (kw("x86_32") >> ';')[setMask(1)] |
                     ((kw("x86") | kw("x86_64_32") | kw("x86_32_64")) >> ';')[setMask(3)])[Mark(kArchDirective)];

    // Declarations. A new name is a free name not yet declared; it enters the declared-name
    // table as its item begins.
    const auto newName = NameToken([](std::string_view n, Iter after, Iter end) {
      return !IsReserved(n, after, end) && !IsDeclared(n);
    });
    const auto beginName = Mark(kDeclaredName);
    const auto enterName = Text([](const CString& name) {
      Asm().declaredNames.insert(name.str());
      AsmDeclarationBeginName(name);
    });
    const auto setKind = Text([](const CString& kind) { Asm().declaration.kind = kind; });
    auto create = [](bool isArray) { return CreateVariable{isArray}; };
    const auto setCount = OnText(kArraySize, [](const CString& t) { Asm().declaration.count = t; });
    auto laneText = [](int lane) {
      return OnText(lane < 0 ? kInitialValue : kLaneValue0 + lane, [lane](const CString& t) {
        AsmDeclaration& d = Asm().declaration;
        if (lane < 0)
          for (CString& v : d.values) v = t;
        else
          d.values[lane] = t;
        d.mode = 1;
      });
    };
    const auto lowText = OnText(kRandomLow, [](const CString& t) { Asm().declaration.randomLow = t; });
    const auto highText = OnText(kRandomHigh, [](const CString& t) { Asm().declaration.randomHigh = t; });
    const auto randMode = DoAlways([] { Asm().declaration.mode = 2; });

    floatInit = floatValue[laneText(-1)] | (ch_p('{') >> floatValue[laneText(0)] >> ',' >> floatValue[laneText(1)] >> ',' >>
                                            floatValue[laneText(2)] >> ',' >> floatValue[laneText(3)] >> '}');
    doubleInit = doubleValue[laneText(-1)] |
                 (ch_p('{') >> doubleValue[laneText(0)] >> ',' >> doubleValue[laneText(1)] >> ',' >>
                  doubleValue[laneText(2)] >> ',' >> doubleValue[laneText(3)] >> '}');
    intInit = intValue[laneText(-1)] | (ch_p('{') >> intValue[laneText(0)] >> ',' >> intValue[laneText(1)] >> ',' >>
                                        intValue[laneText(2)] >> ',' >> intValue[laneText(3)] >> '}');
    // "rand", "(", an optional low bound and an optional high bound after it, ")".
    const auto randKeyword = kw("rand")[Mark(kRandomInit)];
    floatRand = (randKeyword >> '(' >> !(floatValue[lowText] >> !(',' >> floatValue[highText])) >> ')')[randMode];
    doubleRand = (randKeyword >> '(' >> !(doubleValue[lowText] >> !(',' >> doubleValue[highText])) >> ')')[randMode];
    intRand = (randKeyword >> '(' >> !(intValue[lowText] >> !(',' >> intValue[highText])) >> ')')[randMode];

    const auto scalarItem = (newName[beginName][enterName] >> ~eps_p(ch_p('[')))[create(false)];
    const auto arrayItem = (newName[beginName][enterName] >> '[' >> count[setCount] >> ']')[create(true)];
    const auto streamKeyword =
        NameToken([](std::string_view n, Iter, Iter) { return wb::IsStreamDeclarationKeyword(n); })[setKind][Mark(kStreamKeyword)];
    const auto arrayInKeyword = (kw("floatarrayin") | kw("intarrayin") | kw("memin"))[setKind][Mark(kStreamKeyword)];
    const auto refKeyword = (kw("memrefin") | kw("memarrayrefin"))[setKind][Mark(kStreamKeyword)];
    auto typedItem = [&](Rule& init, Rule& rand) {
      return newName[beginName][enterName] >>
             (('[' >> count[setCount] >> ']' >> !('=' >> (init | rand)))[create(true)] |
              (!('=' >> init))[create(false)]);
    };
    const auto constName = NameToken([](std::string_view n, Iter, Iter) {
      return !IsRegisterName(n) && !IsKnown(n) && !IsDeclared(n);
    })[OnText(kConstantName, [](const CString& n) { Asm().knownNames.insert(n.str()); })];
    const auto boolItem = newName[beginName][enterName] >> (('[' >> count[setCount] >> ']' >> !('=' >> intInit))[create(true)] |
                                                 (!('=' >> intInit))[create(false)]);

    declaration = (streamKeyword >> (scalarItem % ',') >> ';') | (arrayInKeyword >> (arrayItem % ',') >> ';') |
                  (refKeyword >> (scalarItem % ',') >> ';') |
                  (kw("float")[setKind][Mark(kLocalType)] >> (typedItem(floatInit, floatRand) % ',') >> ';') |
                  (kw("double")[setKind][Mark(kLocalType)] >> (typedItem(doubleInit, doubleRand) % ',') >> ';') |
                  (kw("int")[setKind][Mark(kLocalType)] >> (typedItem(intInit, intRand) % ',') >> ';') |
                  (kw("bool")[setKind][Mark(kLocalType)] >> (boolItem % ',') >> ';') |
                  (kw("__const")[Mark(kLocalType)] >> (constName % ',') >> ';');

    // Statements.
    stageDirective = (str_p("stage") >> range_p('0', '3')[([](char c) {
                        if (!Asm().actionsOn) return;
                        const int n = c - '0';
                        Asm().sourceStage = n == 1 ? 2 : n == 2 ? 1 : n;
                      })] >>
                      ';')[Do([] { Asm().code->SetStage(Asm().sourceStage); })][Mark(kStageDirective)];
    const auto labelName = NameToken([](std::string_view n, Iter, Iter) {
      return !IsRegisterName(n) && !IsKnown(n) && !IsDeclared(n);
    });
    labelDefinition = (labelName[Text([](const CString& n) { Asm().operands.labelName = n; })] >> ':')[Do([] {
      wb::AsmState& s = Asm();
      const int stage = s.code->GetStage();
      for (const auto& label : s.labels)
        if (label->stage == stage && label->name == s.operands.labelName) return;
      auto label = std::make_unique<AsmLabel>();
      label->name = s.operands.labelName;
      label->stage = stage;
      label->offset = s.code->GetStageSize(stage);
      s.labels.push_back(std::move(label));
    })][Mark(kLabelDefinition)];
    // A statement of a non-matching architecture block is recorded as one token.
    statement = (eps_p[([](Iter, Iter) { Asm().recordOn = Asm().actionsOn = AsmTargetMatches(); })] >>
                 (functor_parser<InstructionFn>() | stageDirective | labelDefinition))[([](Iter b, Iter e) {
      Asm().actionsOn = true;
      if (!Asm().recordOn) {
        Asm().recordOn = true;
        RecordToken(b, e, kInactiveStatement);
      }
    })];

    item = eps_p[([](Iter, Iter) { Asm().recordOn = Asm().actionsOn = true; })] >> (archDirective | declaration | statement);
    program = *((ch_p('#') >> kw("COMPATIBILITY_3_0_8"))[([](Iter, Iter) { Asm().compatibilityMode = 1; })][Mark(kCompatibilityDirective)]) >>
              eps_p[([](Iter, Iter) {
                if (Asm().compatibilityMode == 1) return;
                for (const BuiltinCodeName& n : BuiltinCodeNames()) Asm().declaredNames.insert(n.name);
              })] >>
              *item;

    // --- operands -------------------------------------------------------------------------
    const auto x64Syntax = Token([](Iter, Iter) -> std::ptrdiff_t { return AsmIsX64Encoding() ? 0 : -1; });
    const auto x86Syntax = Token([](Iter, Iter) -> std::ptrdiff_t { return AsmIsX64Encoding() ? -1 : 0; });
    const auto setImmediate =
        OnText(kIntegerImmediate, [](const CString& t) { Asm().operands.immediate = ImmediateValue(t); });
    const auto negateImmediate =
        OnText(kIntegerImmediate, [](const CString& t) { Asm().operands.immediate = -ImmediateValue(t); });
    const auto knownName = NameToken([](std::string_view n, Iter, Iter) { return IsKnown(n); });
    const auto setImmediateName =
        OnText(kConstantImmediate, [](const CString& n) { Asm().operands.immediateName = n; });

    intImmediate = HexToken(8) | DecimalToken(-2147483648LL, 2147483647LL, true) | trueFalse;
    int64Immediate = HexToken(16) | DecimalToken(INT64_MIN, INT64_MAX, true) | trueFalse;
    immediate32 = (x64Syntax >> intImmediate[setImmediate]) |
                  (x86Syntax >> ((intImmediate[setImmediate] >> !('+' >> knownName[setImmediateName])) |
                                 (knownName[setImmediateName] >>
                                  !(('+' >> intImmediate[setImmediate]) | ('-' >> intImmediate[negateImmediate])))));
    immediate64 = (intImmediate[setImmediate] >> !('+' >> knownName[setImmediateName])) | int64Immediate[setImmediate] |
                  (knownName[setImmediateName] >> !(('+' >> intImmediate[setImmediate]) | ('-' >> intImmediate[negateImmediate])));
    byteImmediate = (HexToken(2) | DecimalToken(0, 255, false))[setImmediate];
    predicate = DigitToken("01234567")[OnText(
        kIntegerImmediate, [](const CString& t) { Asm().operands.immediate = t[t.GetLength() - 1] - '0'; })];

    // Addresses. Each order starts from a cleared address; the first order that reaches "]"
    // is taken.
    const auto regCode = [](int kind, auto setter) {
      return OnText(kind, [setter](const CString& t) { setter(static_cast<uint8_t>(GetAsmRegisterCode(t))); });
    };
    const auto baseReg = NameToken([](std::string_view n, Iter after, Iter end) {
      if (!(IsReg32(n) || IsReg64(n)) || n == "rsp") return false;
      while (after != end && std::strchr(" \t\r\n\v\f", *after)) ++after;
      return after == end || *after != '*';
    });
    const auto indexReg = NameToken([](std::string_view n, Iter, Iter) {
      return (IsReg32(n) || IsReg64(n)) && n != "esp" && n != "rsp";
    });
    // An index part records its register and scale only once it has matched as a whole, so that
    // "8" read as a scale in "[esp+8]" leaves nothing behind.
    const auto scaleDigit =
        DigitToken("1248")[OnText(kScale, [](const CString& t) { Asm().pendingScale = t[t.GetLength() - 1]; })];
    const auto setBase = regCode(kBaseRegister, [](uint8_t c) { Asm().operands.mem.m_base = c; });
    const auto setIndex = regCode(kIndexRegister, [](uint8_t c) { Asm().pendingIndex = c; });
    const auto commitIndex = Text([](const CString&) {
      Asm().operands.mem.m_index = Asm().pendingIndex;
      Asm().operands.mem.m_scale = Asm().pendingScale;
    });
    const auto bareIndex = Text([](const CString&) { Asm().pendingScale = '1'; });
    const auto setDisp = Text([](const CString& t) { Asm().operands.mem.m_disp = static_cast<int32_t>(ImmediateValue(t)); });
    const auto byteKeyword = kw("byte")[([](Iter, Iter) { Asm().operands.byteFlag = 1; })][Mark(kByteKeyword)];
    base = baseReg[setBase];
    sindex = ((indexReg[setIndex] >> '*' >> scaleDigit) | (scaleDigit >> '*' >> indexReg[setIndex]))[commitIndex];
    index = sindex | (indexReg[setIndex] >> eps_p[bareIndex])[commitIndex];
    openDisp = (((HexToken(8) | DecimalToken(-2147483648LL, 2147483647LL, true)) >> ~eps_p(ch_p('*')))[setDisp] >>
                !byteKeyword)[Mark(kDisplacement)];
    optDisp = !(((DecimalToken(-2147483648LL, 2147483647LL, true, true) >> ~eps_p(ch_p('*')))[setDisp] >>
                 !byteKeyword)[Mark(kDisplacement)]);
    symbol = knownName[OnText(kAddressConstant, [](const CString& n) { Asm().operands.mem.m_symbol = n; })];
    const auto clearAddress = eps_p[([](Iter, Iter) { Asm().operands.mem.ClearAddress(); })];
    const auto plus = [](Rule& r) { return !(ch_p('+') >> r); };
    // clang-format off
    const auto x64Orders =
        (clearAddress >> base >> plus(index) >> optDisp >> ']') |
        (clearAddress >> base >> optDisp >> plus(index) >> ']') |
        (clearAddress >> sindex >> plus(base) >> optDisp >> ']') |
        (clearAddress >> sindex >> optDisp >> plus(base) >> ']') |
        (clearAddress >> openDisp >> plus(base) >> plus(index) >> ']') |
        (clearAddress >> openDisp >> plus(sindex) >> plus(base) >> ']');
    const auto x86Orders =
        (clearAddress >> base >> plus(index) >> optDisp >> plus(symbol) >> ']') |
        (clearAddress >> base >> optDisp >> plus(index) >> plus(symbol) >> ']') |
        (clearAddress >> base >> plus(index) >> plus(symbol) >> optDisp >> ']') |
        (clearAddress >> base >> optDisp >> plus(symbol) >> plus(index) >> ']') |
        (clearAddress >> base >> plus(symbol) >> plus(index) >> optDisp >> ']') |
        (clearAddress >> base >> plus(symbol) >> optDisp >> plus(index) >> ']') |
        (clearAddress >> sindex >> plus(base) >> optDisp >> plus(symbol) >> ']') |
        (clearAddress >> sindex >> optDisp >> plus(base) >> plus(symbol) >> ']') |
        (clearAddress >> sindex >> plus(base) >> plus(symbol) >> optDisp >> ']') |
        (clearAddress >> sindex >> optDisp >> plus(symbol) >> plus(base) >> ']') |
        (clearAddress >> sindex >> plus(symbol) >> plus(base) >> optDisp >> ']') |
        (clearAddress >> sindex >> plus(symbol) >> optDisp >> plus(base) >> ']') |
        (clearAddress >> openDisp >> plus(base) >> plus(index) >> plus(symbol) >> ']') |
        (clearAddress >> openDisp >> plus(sindex) >> plus(base) >> plus(symbol) >> ']') |
        (clearAddress >> openDisp >> plus(base) >> plus(symbol) >> plus(index) >> ']') |
        (clearAddress >> openDisp >> plus(sindex) >> plus(symbol) >> plus(base) >> ']') |
        (clearAddress >> openDisp >> plus(symbol) >> plus(base) >> plus(index) >> ']') |
        (clearAddress >> openDisp >> plus(symbol) >> plus(sindex) >> plus(base) >> ']') |
        (clearAddress >> symbol >> plus(base) >> plus(index) >> optDisp >> ']') |
        (clearAddress >> symbol >> plus(sindex) >> plus(base) >> optDisp >> ']') |
        (clearAddress >> symbol >> plus(base) >> optDisp >> plus(index) >> ']') |
        (clearAddress >> symbol >> plus(sindex) >> optDisp >> plus(base) >> ']') |
        (clearAddress >> symbol >> optDisp >> plus(base) >> plus(index) >> ']') |
        (clearAddress >> symbol >> optDisp >> plus(sindex) >> plus(base) >> ']');
    // clang-format on
    const auto beginAddress = ch_p('[')[([](char) { Asm().operands.byteFlag = 0; })];
    address = beginAddress >> ((x64Syntax >> x64Orders) | (x86Syntax >> x86Orders));

    // A variable, with an optional element part whose displacement counts elements of the
    // variable (4 bytes when it does not exist yet) unless "byte" follows it.
    const auto varName = NameToken([](std::string_view n, Iter after, Iter end) { return !IsReserved(n, after, end); });
    const auto elementDisp =
        (((HexToken(8) | DecimalToken(-2147483648LL, 2147483647LL, true)) >> ~eps_p(ch_p('*')))[setDisp] >>
         !byteKeyword)[Mark(kDisplacement)];
    const auto endElement = ch_p(']')[([](char) {
      wb::AsmState& s = Asm();
      CAsmMemOperand& m = s.operands.mem;
      if (s.operands.byteFlag) return;
      const CVar* var = s.code->FindVar(m.m_varName);
      // The displacement field is 32 bits: an element index beyond it wraps as the encoded field does.
      const int64_t bytes = static_cast<int64_t>(m.m_disp) * (var ? var->GetElementSize() : 4);
      m.m_disp = static_cast<int32_t>(static_cast<uint32_t>(bytes));
    })];
    element = beginAddress >> clearAddress >>
              ((index >> optDisp) |
               (elementDisp >> plus(index))) >>
              endElement;
    varOperand = varName[([](Iter b, Iter e) {
                   RecordToken(b, e, IsDeclared(std::string_view(b, static_cast<size_t>(e - b))) ? kDeclaredMemory
                                                                                                 : kUndeclaredMemory);
                   Asm().operands.mem.m_varName = CString(b, static_cast<int>(e - b));
                 })] >>
                 !element;
    memory = varOperand | address;

    // The operand rules of the form kinds, for the first and the second position.
    for (int pos = 0; pos < 2; ++pos) {
      const int regKind = pos == 0 ? kFirstRegister : kSecondRegister;
      auto reg = [pos, regKind](auto test) {
        return NameToken([test](std::string_view n, Iter, Iter) { return test(n); })[OnText(regKind, [pos](const CString& t) {
          SetRegister(pos, static_cast<uint8_t>(GetAsmRegisterCode(t)));
        })];
      };
      const auto r32 = reg([](std::string_view n) { return IsReg32(n); });
      const auto r64 = reg([](std::string_view n) { return IsReg64(n); });
      const auto rAny = reg([](std::string_view n) { return IsReg32(n) || IsReg64(n); });
      const auto xmm = reg([](std::string_view n) { return IsXmm(n); });
      auto at = [&](AsmOperandKind k) -> Rule& { return operand[static_cast<int>(k)][pos]; };
      at(AsmOperandKind::R) = r32;
      at(AsmOperandKind::Q) = r64;
      at(AsmOperandKind::A) = rAny;
      at(AsmOperandKind::X) = xmm;
      at(AsmOperandKind::CL) = kw("cl")[([pos](Iter, Iter) { SetRegister(pos, 1); })][Mark(regKind)];
      at(AsmOperandKind::M) = memory;
      at(AsmOperandKind::RM) = r32 | memory;
      at(AsmOperandKind::QM) = r64 | memory;
      at(AsmOperandKind::AM) = rAny | memory;
      at(AsmOperandKind::XM) = xmm | memory;
      at(AsmOperandKind::I) = immediate32;
      at(AsmOperandKind::I64) = immediate64;
      at(AsmOperandKind::I8) = byteImmediate;
      at(AsmOperandKind::P) = predicate;
      at(AsmOperandKind::L) = labelName[OnText(kLabelTarget, [](const CString& n) { Asm().operands.jumpTarget = n; })];
      at(AsmOperandKind::ST) =
          (kw("st") >> '(' >> range_p('0', '7')[([](char c) { Asm().operands.stIndex = static_cast<uint8_t>(c - '0'); })] >>
           ')')[Mark(kFpuRegister)];
      at(AsmOperandKind::ST0) = (kw("st") >> '(' >> '0' >> ')')[Mark(kFpuRegister)];
    }
  }

};

std::ptrdiff_t InstructionFn::operator()(Scanner const& scan, result_t&) const {
  if (scan.at_end()) return -1;
  const AsmGrammer& g = Grammar();
  const Iter start = scan.first;
  const std::string_view name = NameAt(start, scan.last);
  if (name.empty()) return -1;
  const auto found = g.mnemonics.find(name);
  if (found == g.mnemonics.end()) return -1;
  const Iter afterMnemonic = start + name.size();
  RecordToken(start, afterMnemonic, kMnemonic);
  const bool x64 = AsmIsX64Encoding();
  for (const wb::AsmForm& form : wb::AsmFormsOf(*found->second)) {
    if ((form.target == wb::AsmTarget::X64 && !x64) || (form.target == wb::AsmTarget::X86 && x64)) continue;
    scan.first = afterMnemonic;
    ResetAsmOperands();
    bool ok = true;
    for (int i = 0; ok && i < form.operandCount; ++i) {
      if (i > 0 && !sp::ch_p(',').parse(scan)) ok = false;
      if (ok && !g.operand[static_cast<int>(form.operands[i])][i == 0 ? 0 : 1].parse(scan)) ok = false;
    }
    if (ok && sp::ch_p(';').parse(scan)) {
      if (Asm().actionsOn) wb::EncodeAsmForm(form);
      return scan.first - start;
    }
  }
  scan.first = start;
  return -1;
}

const AsmGrammer& Grammar() {
  static const AsmGrammer grammar;
  return grammar;
}

}  // namespace

bool ParseAsmCode(const CString& text) {
  // Function-local statics: their first construction is safe against concurrent calls.
  const AsmGrammer& grammar = Grammar();
  ResetAsmParse();
  wb::AsmState& s = Asm();
  s.actionsOn = true;
  Iter first = text.GetString();
  const Iter last = first + text.GetLength();
  // A colouring parse records the comments passed over.
  SkipFn skipFn;
  if (s.spans) skipFn.onComment = [](void*, const char* b, const char* e, int c) {
    RecordToken(b, e, c == 1 ? kLineComment : kBlockComment);
  };
  const sp::functor_parser<SkipFn> skip(skipFn);
  IterPolicy iterPolicy(skip);
  Policies policies(iterPolicy);
  Scanner scan(first, last, policies);
  const bool matched = grammar.program.parse(scan);
  scan.at_end();  // the skip after the program
  const bool ok = matched && first == last;
  s.actionsOn = true;
  if (ok) {
    s.errorOffset = -1;
  } else {
    s.errorOffset = static_cast<int>(first - text.GetString());
    OutputDebugString(FormatString("ASM Code Error near: %s\r\n", first));
  }
  ResetAsmParse();
  return ok;
}
