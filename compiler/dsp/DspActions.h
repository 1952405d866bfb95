// The actions that the DSP grammar (CDspBase<Actions>, DspGrammar.h) calls as it matches, in
// text order: the one list of them, each doing nothing unless an actions class overrides it.
//
// The translator (CDspTranslator) overrides every action; the syntax check (CDspSyntaxCheck)
// overrides only the program start, so that the grammar's name tables, look-aheads and ordered
// alternatives decide alone; a colouring formatter overrides the actions of the spans it marks.
// Span actions get the matched text [first, last); the channel actions the matched digit.
#pragma once

class CDspActions {
 public:
  using Iter = const char*;
  virtual ~CDspActions() = default;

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
