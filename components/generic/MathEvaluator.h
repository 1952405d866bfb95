// The expression evaluator: compiles an arithmetic text such as "2*sin(x)+0.5k" into a small
// postfix program of stack items and runs it on a stack of doubles. Names are built-in constants
// ("pi", "e"), built-in functions (sin, log, min, ...) or variables: doubles owned by the
// evaluator that a caller finds by name and writes before each run. The first run of a program
// folds every constant sub-expression into one constant item.
//
// Grammar, lowest precedence first, every binary operator left-associative:
//   expression  sum, up to the end of the text
//   sum         product {("+" | "-") product}
//   product     power {("*" | "/" | "%") power}
//   power       factor {"^" factor}               2^3^2 = (2^3)^2
//   factor      0x.. | 0b.. | 0o.. | $.. | decimal [suffix] | "(" sum ")" | "+" factor
//               | "-" factor | name ["(" sum {"," sum} ")"]
// Only the space counts as a blank. A text that does not compile leaves no program: Evaluate
// then answers false, so a caller never sees the value of half a text.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace MathEvaluator {

// An operation works on the value stack: its n arguments are the top n slots, the first deepest;
// it leaves its result in the first argument's slot and moves the top back by n - 1.
using Operation = void (*)(double*& top);

struct FunctionEntry {
  Operation operation;
  uint32_t argumentCount;
  uint32_t pure;
};

class StackItem {
 public:
  virtual ~StackItem() = default;
  virtual void Execute(double*& top) = 0;
  virtual bool IsFunction() const { return false; }
  // Whether the item's value can never change between runs.
  virtual bool IsConstant() const = 0;
  // The program items the item stands for once its operands are folded.
  virtual unsigned GetItemCount() const { return 1; }
};

class StackItemConst : public StackItem {
 public:
  explicit StackItemConst(double value) : m_value(value) {}
  void Execute(double*& top) override { *++top = m_value; }
  bool IsConstant() const override { return true; }
  double GetValue() const { return m_value; }

 private:
  double m_value;
};

class StackItemVar : public StackItem {
 public:
  explicit StackItemVar(const double* variable) : m_variable(variable) {}
  void Execute(double*& top) override { *++top = m_variable ? *m_variable : 0.0; }
  bool IsConstant() const override { return false; }

 private:
  const double* m_variable;
};

class StackItemFunc : public StackItem {
 public:
  StackItemFunc(const FunctionEntry& entry, bool argumentsConstant)
      : m_operation(entry.operation),
        m_argumentCount(entry.argumentCount),
        m_pure(entry.pure != 0),
        m_argumentsConstant(argumentsConstant) {}
  void Execute(double*& top) override { m_operation(top); }
  bool IsFunction() const override { return true; }
  bool IsConstant() const override { return m_pure && m_argumentsConstant; }
  unsigned GetItemCount() const override { return m_argumentCount + 1; }

 private:
  Operation m_operation;
  uint32_t m_argumentCount;
  bool m_pure;
  bool m_argumentsConstant;
};

class Evaluator {
 public:
  // With createUnknownNames an unknown name becomes a new variable of value 0; without, it fails
  // the compile.
  explicit Evaluator(bool createUnknownNames);
  ~Evaluator();
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;

  // Compiles a zero-terminated text into a new program. False when the text is not one whole
  // expression; the program is then empty. Variables of earlier texts stay.
  bool Compile(const char* text);
  // False, result untouched, for an empty program; else runs it (folding on the first run).
  bool Evaluate(double& result);
  // The variable's double (the name lower-cased), or null.
  double* FindVariable(const std::string& name);
  // Inserts or assigns; answers the variable's double.
  double* SetVariable(const std::string& name, double value);
  void Clear();
  // Pointers into the table become invalid: compile again before the next run.
  void ClearVariables();

  // Where the last compile stopped: the byte offset of the first character it could not take
  // (the text's length when the text ended too early), -1 after a successful compile.
  int GetErrorPosition() const { return m_errorPosition; }
  size_t GetProgramSize() const { return m_program.size(); }
  size_t GetVariableCount() const { return m_variables.size(); }
  // The variables' names in ascending byte order.
  std::vector<std::string> GetVariableNames() const;

 private:
  class Parser;

  bool m_createUnknownNames;
  bool m_folded = false;
  int m_errorPosition = -1;
  std::unordered_map<std::string, double> m_variables;
  std::vector<StackItem*> m_program;
  std::vector<double> m_stack;
};

// The built-in tables, keyed by lower-case name (made once, then only read).
const std::unordered_map<std::string, double>& BuiltInConstants();
const std::unordered_map<std::string, FunctionEntry>& BuiltInFunctions();

}  // namespace MathEvaluator
