// The actions that the DSP grammar (CDspBase<Actions>, DspGrammar.h) calls as it matches, in
// text order: the one list of them, each doing nothing unless an actions class overrides it.
//
// The translator (CDspTranslator) overrides every action; the syntax check (CDspSyntaxCheck)
// overrides only the program start, so that the grammar's name tables, look-aheads and ordered
// alternatives decide alone; a colouring formatter overrides the actions of the spans it marks.
// Span actions get the matched text [first, last); the channel actions the matched digit.
#pragma once

// The token classes of the language, in the order of the colouring formatter's kinds: each is
// reported where the grammar matches it (OnToken), the comments by the skip between tokens.
enum class DspToken {
  LineComment,       // "//" up to and including the line break
  BlockComment,      // "/*" up to and including "*/"
  Symbol,            // a punctuation or operator token
  Directive,         // "#COMPATIBILITY_3_0_8"
  StreamKeyword,     // the keyword of a stream or array input or output declaration
  LocalType,         // "float", "double", "int" or "bool" opening a local declaration
  DeclaredName,      // a name being declared
  ArraySize,         // the element count of an array declaration
  RandomInit,        // "rand" of an array initialiser
  InitialValue,      // a declaration's initial value (one literal or the braced four)
  FloatOperand,      // a float literal operand
  DoubleOperand,     // a double literal operand
  ScalarOperand,     // a declared scalar read
  ArrayOperand,      // a declared array read (its name)
  OperandChannel,    // a digit of a channel list after an operand
  OperandBroadcast,  // the digit of a broadcast after an operand
  Target,            // the name assigned to
  TargetChannel,     // a digit of a channel list after the assigned name
  TargetBroadcast,   // the digit of a broadcast after the assigned name
  HopKeyword,
  HopSize,
  LoopKeyword,
  LoopCount,         // a constant loop count
  StageKeyword,
  StageNumber,
  Function,          // a built-in function's name
};
constexpr int kDspTokenCount = static_cast<int>(DspToken::Function) + 1;

class CDspActions {
 public:
  using Iter = const char*;
  virtual ~CDspActions() = default;

  // A token of the class matched at [first, last); it may be reported again when the parse
  // backtracks over it, and constructs (a directive, an initial value) after their parts.
  virtual void OnToken(DspToken, Iter, Iter) {}

  // ===== Program and statements ============================================================
  virtual void OnCompatibilityDirective(Iter, Iter) {}
  // After the directive, before the first declaration; the actions class enters the built-in
  // names here (CDspBase::AddBuiltinNames), so that they read as declared variables.
  virtual void OnProgramStart(Iter, Iter) {}
  virtual void OnAssignmentTarget(Iter, Iter) {}
  virtual void OnAssignmentOperator(Iter, Iter) {}
  virtual void OnAssignmentEnd(Iter, Iter) {}
  virtual void OnArrayElementAssign(Iter, Iter) {}
  virtual void OnTargetChannel(char) {}
  virtual void OnTargetLane(char) {}
  virtual void OnStageNumber(Iter, Iter) {}           // the digit, once a stage block has opened
  virtual void OnDefaultStage(Iter, Iter) {}          // at the stage block's closing "}"
  virtual void SwitchToRequestedStage(Iter, Iter) {}  // at the keywords "hop" and "loop"

  // ===== Declarations ======================================================================
  virtual void OnDeclType(Iter, Iter) {}
  virtual void OnDeclName(Iter, Iter) {}
  virtual void OnDeclArraySize(Iter, Iter) {}
  virtual void OnDeclInitialiser(Iter, Iter) {}
  virtual void OnDeclEnd(Iter, Iter) {}

  // ===== Operands ==========================================================================
  virtual void OnFloatLiteral(Iter, Iter) {}
  virtual void OnDoubleLiteral(Iter, Iter) {}
  virtual void OnOperandName(Iter, Iter) {}
  virtual void OnOperandChannel(char) {}
  virtual void OnOperandLane(char) {}
  virtual void OnOperandRead(Iter, Iter) {}
  virtual void OnArrayName(Iter, Iter) {}
  virtual void OnArrayElementRead(Iter, Iter) {}

  // ===== Operators =========================================================================
  // The operator's character: '+', '-', '*', '/', '%', '^', '&', '|', '~', and '<' for "<<",
  // '>' for ">>", '}' for ">>>".
  virtual void TranslateBinaryOperator(char) {}
  // 0 "==", 1 "<", 2 "<=", 4 "!=", 5 ">=", 6 ">".
  virtual void GenerateComparison(int) {}
  // '-' for a minus sign, '~' for "!" and "~".
  virtual void EmitUnaryOperator(char) {}
  virtual void EmitConditional() {}

  // ===== Built-in functions, after their arguments =========================================
  virtual void EmitAbs() {}
  virtual void EmitBool() {}
  virtual void EmitFloat() {}
  virtual void EmitDouble() {}
  virtual void EmitInt() {}
  virtual void EmitTrunc() {}
  virtual void EmitRound() {}  // "round" and "rndint"
  virtual void EmitDenorm() {}
  virtual void EmitSign() {}
  virtual void EmitSqrt() {}
  virtual void EmitExp() {}
  virtual void EmitSin1() {}
  virtual void EmitCos1() {}
  virtual void EmitTan1() {}
  virtual void EmitLn() {}
  virtual void EmitLog2() {}
  virtual void EmitLog10() {}
  virtual void EmitFloor() {}
  virtual void EmitCeil() {}
  virtual void EmitMin() {}
  virtual void EmitMax() {}
  virtual void EmitPow() {}

  // ===== Hop and loop blocks ===============================================================
  virtual void BeginHopBlock(Iter, Iter) {}       // at the hop size
  virtual void EndHopBlock(Iter, Iter) {}         // at the closing "}"
  virtual void SetLoopCountText(Iter, Iter) {}    // a literal count
  virtual void ClearLoopCountText(Iter, Iter) {}  // an expression count, after the expression
  virtual void BeginLoopBlock(Iter, Iter) {}      // at the opening "{"
  virtual void EndLoopBlock(Iter, Iter) {}        // at the closing "}"
};
