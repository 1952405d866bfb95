// The expression evaluator: parser, built-in tables, runs and folding.
#include "components/generic/MathEvaluator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace MathEvaluator {

namespace {

// Deeper nesting (brackets, signs, calls) than this fails the compile instead of the stack.
constexpr int kMaxDepth = 200;

// Wraps a plain function as an Operation. One argument is replaced by one result, so the top does
// not move.
template <double (*F)(double)>
void Unary(double*& top) {
  *top = F(*top);
}

template <double (*F)(double, double)>
void Binary(double*& top) {
  // For 7-2 the top two slots hold 7 and 2: the top steps back to the 7, which becomes 5. The 2 is
  // left above the top, where the next push overwrites it.
  --top;
  top[0] = F(top[0], top[1]);
}

double Neg(double a) { return -a; }
double Abs(double a) { return std::fabs(a); }
// NaN fails both comparisons and so gives 0.
double Sign(double a) { return a < 0 ? -1.0 : (a > 0 ? 1.0 : 0.0); }
double Trunc(double a) { return std::trunc(a); }
constexpr double kTwo63 = 9223372036854775808.0;
double Ceil(double a) {
  // Catches NaN, the infinities and values the int64_t cast could not hold. Doubles this large
  // have no fraction, so returning them unchanged is already the right answer.
  if (!(std::fabs(a) < kTwo63)) return a;
  auto t = static_cast<int64_t>(a);
  // The cast cuts towards zero, so only a positive fraction needs the step up: 2.3 becomes 2, then
  // 3, while -2.3 becomes -2 and stays.
  if (static_cast<double>(t) < a) ++t;
  return static_cast<double>(t);
}
double Floor(double a) {
  if (!(std::fabs(a) < kTwo63)) return a;
  auto t = static_cast<int64_t>(a);
  // The mirror case of Ceil: -2.3 is cut to -2, which lies above it, and steps down to -3; 2.3 is
  // cut to 2 and stays.
  if (static_cast<double>(t) > a) --t;
  return static_cast<double>(t);
}
// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
double Round(double a) { return std::round(a); }
double Sqrt(double a) { return std::sqrt(a); }
double Exp(double a) { return std::exp(a); }
double MathEvaluatorLog2(double a) { return std::log2(a); }
double MathEvaluatorLog10(double a) { return std::log10(a); }
double MathEvaluatorLn(double a) { return std::log(a); }
double Rad(double a) { return a * 0.017453292519943295; }
double Deg(double a) { return a * 57.29577951308232; }
double Sin(double a) { return std::sin(a); }
double Cos(double a) { return std::cos(a); }
double Tan(double a) { return std::tan(a); }
double Sinh(double a) { return std::sinh(a); }
double Cosh(double a) { return std::cosh(a); }
double Tanh(double a) { return std::tanh(a); }
double MathEvaluatorAsin(double a) { return std::asin(a); }
double MathEvaluatorAcos(double a) { return std::acos(a); }
double Atan(double a) { return std::atan(a); }
double Add(double a, double b) { return a + b; }
double Sub(double a, double b) { return a - b; }
double Mul(double a, double b) { return a * b; }
double Div(double a, double b) { return a / b; }
// The result takes the sign of the left operand: -7 % 3 is -1. A zero divisor gives NaN.
double Mod(double a, double b) { return std::fmod(a, b); }
double Pow(double a, double b) { return std::pow(a, b); }
// The base comes first: log(2, 8) is 3.
double Log(double a, double b) { return std::log(b) / std::log(a); }
double Atan2(double a, double b) { return std::atan2(a, b); }
// With a NaN on either side the comparison is false and the first argument is returned, here and
// in Max; the order of the arguments then matters.
double Min(double a, double b) { return a > b ? b : a; }
double Max(double a, double b) { return b > a ? b : a; }
double Hypot(double a, double b) { return std::hypot(a, b); }

// The fields are the operation, its argument count and the pure flag. An entry whose flag is 0
// would never be folded, even with constant arguments, which is what a function with changing
// results would need.
const FunctionEntry kNegate{&Unary<Neg>, 1, 1};
const FunctionEntry kAdd{&Binary<Add>, 2, 1};
const FunctionEntry kSubtract{&Binary<Sub>, 2, 1};
const FunctionEntry kMultiply{&Binary<Mul>, 2, 1};
const FunctionEntry kDivide{&Binary<Div>, 2, 1};
const FunctionEntry kRemainder{&Binary<Mod>, 2, 1};
const FunctionEntry kPower{&Binary<Pow>, 2, 1};

bool MathEvaluatorIsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Changes ASCII letters only, so the lookup of names does not depend on the locale.
std::string Lower(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// The factor of a suffix letter after a decimal number; 0 for none.
double SuffixFactor(char c) {
  // The cast matters for 0xB5: where char is signed that byte is negative and would never match
  // the case.
  switch (static_cast<unsigned char>(c)) {
    case 'E': return 1e18;
    case 'P': return 1e15;
    case 'T': return 1e12;
    case 'G': return 1e9;
    case 'M': return 1e6;
    case 'k': return 1e3;
    case 'm': return 1e-3;
    case 0xB5: return 1e-6;
    case 'n': return 1e-9;
    case 'p': return 1e-12;
    case 'f': return 1e-15;
    case 'a': return 1e-18;
    default: return 0;
  }
}

double ReadDecimal(const char* p, const char** end) {
  // Pins the decimal point to "." whatever locale the process has set; under a locale with a
  // decimal comma, plain strtod would stop at the point in "0.5". Made once and kept for the life
  // of the program.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  char* stop = nullptr;
  const double value = strtod_l(p, &stop, c);
  *end = stop;
  return value;
}

}  // namespace

const std::unordered_map<std::string, double>& BuiltInConstants() {
  static const std::unordered_map<std::string, double> table{{"pi", 3.141592653589793}, {"e", 2.718281828459045}};
  return table;
}

const std::unordered_map<std::string, FunctionEntry>& BuiltInFunctions() {
  // Keys must be lower case, since the parser lower-cases a name before looking it up. The
  // argument count is what the parser demands between the brackets, so it has to match the Unary
  // or Binary wrapper.
  static const std::unordered_map<std::string, FunctionEntry> table{
      {"pow", kPower},
      {"abs", {&Unary<Abs>, 1, 1}},
      {"sign", {&Unary<Sign>, 1, 1}},
      {"trunc", {&Unary<Trunc>, 1, 1}},
      {"int", {&Unary<Trunc>, 1, 1}},
      {"ceil", {&Unary<Ceil>, 1, 1}},
      {"floor", {&Unary<Floor>, 1, 1}},
      {"round", {&Unary<Round>, 1, 1}},
      {"sqrt", {&Unary<Sqrt>, 1, 1}},
      {"exp", {&Unary<Exp>, 1, 1}},
      {"log2", {&Unary<MathEvaluatorLog2>, 1, 1}},
      {"log10", {&Unary<MathEvaluatorLog10>, 1, 1}},
      {"ln", {&Unary<MathEvaluatorLn>, 1, 1}},
      {"log", {&Binary<Log>, 2, 1}},
      {"rad", {&Unary<Rad>, 1, 1}},
      {"deg", {&Unary<Deg>, 1, 1}},
      {"sin", {&Unary<Sin>, 1, 1}},
      {"cos", {&Unary<Cos>, 1, 1}},
      {"tan", {&Unary<Tan>, 1, 1}},
      {"sinh", {&Unary<Sinh>, 1, 1}},
      {"cosh", {&Unary<Cosh>, 1, 1}},
      {"tanh", {&Unary<Tanh>, 1, 1}},
      {"asin", {&Unary<MathEvaluatorAsin>, 1, 1}},
      {"acos", {&Unary<MathEvaluatorAcos>, 1, 1}},
      {"atan", {&Unary<Atan>, 1, 1}},
      {"atan2", {&Binary<Atan2>, 2, 1}},
      {"min", {&Binary<Min>, 2, 1}},
      {"max", {&Binary<Max>, 2, 1}},
      {"hypot", {&Binary<Hypot>, 2, 1}},
  };
  return table;
}

// One parse of one text: appends items to the evaluator's program; each rule answers false at
// the first character it cannot take, after noting where that was.
class Evaluator::Parser {
 public:
  Parser(Evaluator& owner, const char* text) : m_owner(owner), m_text(text), m_p(text) {}

  bool Expression() {
    if (!Sum()) return false;
    // Sum stops quietly at a character it has no operator for, so leftover text is caught here: "2
    // 3" fails at offset 2.
    if (*m_p != '\0') return Fail();
    return true;
  }
  // Meaningful only after a rule has failed; until then m_failedAt is null.
  int Position() const { return static_cast<int>(m_failedAt - m_text); }

 private:
  bool Fail() {
    m_failedAt = m_p;
    return false;
  }
  void SkipBlanks() {
    while (*m_p == ' ') ++m_p;
  }
  // In postfix order the last item is the root of the operand just parsed, so its flag speaks for
  // the whole operand. The program must not be empty, so call it only after an operand has
  // succeeded.
  bool LastIsConstant() const { return m_owner.m_program.back()->IsConstant(); }
  void AppendOperator(const FunctionEntry& entry, bool argumentsConstant) {
    m_owner.m_program.push_back(new StackItemFunc(entry, argumentsConstant));
  }

  // operand {op operand} for the left-associative operators of one precedence that `pick`
  // answers (null for any other character).
  template <typename Pick>
  bool Chain(bool (Parser::*operand)(), Pick pick) {
    if (!(this->*operand)()) return false;
    while (const FunctionEntry* entry = pick(*m_p)) {
      ++m_p;
      // Must be read before the right operand is parsed, because that appends items and changes
      // which one is last. In x*2*3 the left side of the second operator is x*2, so nothing there
      // is folded; in 2*3*x the 2*3 is.
      const bool left = LastIsConstant();
      if (!(this->*operand)()) return false;
      AppendOperator(*entry, left && LastIsConstant());
    }
    return true;
  }

  bool Sum() {
    return Chain(&Parser::Product, [](char c) { return c == '+' ? &kAdd : (c == '-' ? &kSubtract : nullptr); });
  }

  bool Product() {
    return Chain(&Parser::Power, [](char c) {
      return c == '*' ? &kMultiply : (c == '/' ? &kDivide : (c == '%' ? &kRemainder : nullptr));
    });
  }

  // Signs belong to Factor and so bind tighter than the power: -2^2 is (-2)^2 = 4. An exponent may
  // carry a sign for the same reason, as in 2^-1.
  bool Power() {
    return Chain(&Parser::Factor, [](char c) { return c == '^' ? &kPower : nullptr; });
  }

  bool Factor() {
    SkipBlanks();
    // Brackets and signs come back through here and cost one level each. A nested function call
    // costs two, one here and one for its argument in Name.
    if (m_depth >= kMaxDepth) return Fail();
    ++m_depth;
    const bool ok = FactorBody();
    --m_depth;
    return ok;
  }

  bool FactorBody() {
    const char c = *m_p;
    // Tested before decimals, since ReadDecimal would take just the 0 of "0b101".
    if (c == '0' && (m_p[1] == 'x' || m_p[1] == 'b' || m_p[1] == 'o')) {
      const int base = m_p[1] == 'x' ? 16 : (m_p[1] == 'b' ? 2 : 8);
      m_p += 2;
      return BaseInteger(base);
    }
    if (IsDigit(c) || c == '.') return Decimal();
    if (c == '$') {
      ++m_p;
      return BaseInteger(16);
    }
    if (c == '(') {
      ++m_p;
      if (!Sum()) return false;
      if (*m_p != ')') return Fail();
      ++m_p;
      SkipBlanks();
      return true;
    }
    if (c == '+') {
      ++m_p;
      return Factor();
    }
    if (c == '-') {
      ++m_p;
      // Takes one factor, not a sum, so -2+3 is 1. The minus becomes an item of its own after the
      // operand, and the first run folds it away when the operand is constant.
      if (!Factor()) return false;
      AppendOperator(kNegate, LastIsConstant());
      return true;
    }
    if (MathEvaluatorIsLetter(c) || c == '_') return Name();
    return Fail();
  }

  // Digits of the base right after the prefix, saturating at 2^64 - 1; none give 0.
  bool BaseInteger(int base) {
    uint64_t value = 0;
    bool saturated = false;
    for (;; ++m_p) {
      const char c = *m_p;
      int digit;
      if (IsDigit(c)) digit = c - '0';
      else if (c >= 'a' && c <= 'z') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'Z') digit = c - 'A' + 10;
      else break;
      // Ends the number without an error here; in "0b12" the 2 is then refused by the rule that
      // called.
      if (digit >= base) break;
      // Tests for overflow without causing it. In base 16, sixteen f digits just fit; a
      // seventeenth sets the flag. The loop still consumes the remaining digits so that the whole
      // number is taken.
      if (value > (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base))
        saturated = true;
      else
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    if (saturated) value = std::numeric_limits<uint64_t>::max();
    m_owner.m_program.push_back(new StackItemConst(static_cast<double>(value)));
    return true;
  }

  bool Decimal() {
    const char* end = nullptr;
    double value = ReadDecimal(m_p, &end);
    // Nothing was read, as for a lone ".".
    if (end == m_p) return Fail();
    m_p = end;
    SkipBlanks();
    // An exponent is consumed by ReadDecimal before suffixes are considered: "2E3" is 2000, while
    // "2E" is 2 times 1e18. "0.5k" gives 500.
    if (const double factor = SuffixFactor(*m_p); factor != 0) {
      value *= factor;
      ++m_p;
    }
    m_owner.m_program.push_back(new StackItemConst(value));
    return true;
  }

  bool Name() {
    const char* start = m_p;
    while (MathEvaluatorIsLetter(*m_p) || IsDigit(*m_p) || *m_p == '_') ++m_p;
    const std::string name = Lower(std::string(start, m_p));
    SkipBlanks();
    // The bracket alone decides that a name is a function. Without it "sin" is looked up as a
    // constant or variable, and a variable followed by a bracket fails.
    if (*m_p == '(') {
      const auto& functions = BuiltInFunctions();
      const auto found = functions.find(name);
      if (found == functions.end()) {
        // Steps back so that the error position marks the start of the name: 2 for "2+foo(1)".
        m_p = start;
        return Fail();
      }
      ++m_p;
      const FunctionEntry& entry = found->second;
      bool constant = true;
      // Arguments are appended left to right, which puts the first one deepest on the stack. The
      // count must match exactly: min(1) fails at the ")" and sin(1,2) at the comma.
      for (uint32_t i = 0; i < entry.argumentCount; ++i) {
        if (i > 0) {
          if (*m_p != ',') return Fail();
          ++m_p;
        }
        if (m_depth >= kMaxDepth) return Fail();
        ++m_depth;
        const bool ok = Sum();
        --m_depth;
        if (!ok) return false;
        constant = constant && LastIsConstant();
      }
      if (*m_p != ')') return Fail();
      ++m_p;
      SkipBlanks();
      AppendOperator(entry, constant);
      return true;
    }
    const auto& constants = BuiltInConstants();
    // Constants are tried first, so a variable called "pi" or "e" is never read by an expression.
    if (const auto c = constants.find(name); c != constants.end()) {
      m_owner.m_program.push_back(new StackItemConst(c->second));
      return true;
    }
    double* variable = m_owner.FindVariable(name);
    if (!variable) {
      if (!m_owner.m_createUnknownNames) {
        m_p = start;
        return Fail();
      }
      variable = m_owner.SetVariable(name, 0.0);
    }
    // The item keeps the address of the variable's double. This holds while later names are added,
    // because unordered_map does not move its elements when it grows.
    m_owner.m_program.push_back(new StackItemVar(variable));
    return true;
  }

  Evaluator& m_owner;
  const char* m_text;
  const char* m_p;
  const char* m_failedAt = nullptr;
  int m_depth = 0;
};

Evaluator::Evaluator(bool createUnknownNames) : m_createUnknownNames(createUnknownNames) {}

Evaluator::~Evaluator() { Clear(); }

bool Evaluator::Compile(const char* text) {
  // The old program goes first, as the parser only appends. Variables are kept, so values set
  // before compiling are seen by the new text.
  Clear();
  // A null text is treated as empty and fails at position 0.
  if (!text) text = "";
  Parser parser(*this, text);
  if (parser.Expression() && !m_program.empty()) {
    m_errorPosition = -1;
    return true;
  }
  m_errorPosition = parser.Position();
  Clear();
  return false;
}

bool Evaluator::Evaluate(double& result) {
  if (m_program.empty()) return false;
  // Slot 0 lies below the first value: the top starts there.
  m_stack.assign(m_program.size() + 1, 0.0);
  double* top = m_stack.data();
  if (!m_folded && m_program.size() >= 2) {
    // Runs and folds in one pass. For 2*3+x the items are 2, 3, *, x, +: at the * the stack top
    // holds 6, the items 2 and 3 are dropped and the * becomes the constant 6, leaving 6, x, +.
    // The stack needs no repair, since the result is already on it.
    for (size_t i = 0; i < m_program.size(); ++i) {
      StackItem* item = m_program[i];
      item->Execute(top);
      if (!item->IsFunction() || !item->IsConstant()) continue;
      const size_t operands = item->GetItemCount() - 1;
      // Constant operands have been reduced to one item each by now, because they come earlier in
      // the program. That makes the items just before i exactly the operands.
      for (size_t k = i - operands; k < i; ++k) delete m_program[k];
      delete item;
      m_program[i] = new StackItemConst(*top);
      m_program.erase(m_program.begin() + static_cast<std::ptrdiff_t>(i - operands),
                      m_program.begin() + static_cast<std::ptrdiff_t>(i));
      // The new constant has moved down by the number of erased items; following it makes the next
      // step land on the item after it.
      i -= operands;
    }
    m_folded = true;
  } else {
    for (StackItem* item : m_program) item->Execute(top);
  }
  result = *top;
  return true;
}

double* Evaluator::FindVariable(const std::string& name) {
  const auto found = m_variables.find(Lower(name));
  return found == m_variables.end() ? nullptr : &found->second;
}

// Assigning to an existing name writes into the same double, so a compiled program sees the new
// value at its next run.
double* Evaluator::SetVariable(const std::string& name, double value) {
  double& slot = m_variables[Lower(name)];
  slot = value;
  return &slot;
}

// The program owns its items through raw pointers, so they are deleted before the vector is
// emptied. Resetting m_folded lets the next program be folded on its first run.
void Evaluator::Clear() {
  for (StackItem* item : m_program) delete item;
  m_program.clear();
  m_folded = false;
}

void Evaluator::ClearVariables() { m_variables.clear(); }

std::vector<std::string> Evaluator::GetVariableNames() const {
  std::vector<std::string> names;
  names.reserve(m_variables.size());
  for (const auto& [name, value] : m_variables) names.push_back(name);
  // The hash map's own order is arbitrary, so the names are sorted to give a repeatable list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace MathEvaluator
