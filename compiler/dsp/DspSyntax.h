// The DSP grammar with no translation: whether a text is DSP code, and where reading stopped.
//
// CDspSyntaxCheck is an actions class whose actions do nothing, so the grammar's name tables,
// look-aheads and ordered alternatives decide alone. The code editor's error position and the
// tests of the language use it.
#pragma once

#include "compiler/dsp/DspGrammar.h"
#include "platform/CString.h"

struct CDspSyntaxCheck {
  using Iter = const char*;
  CDspBase<CDspSyntaxCheck>* grammar = nullptr;

  void OnProgramStart(Iter, Iter);  // enters the built-in names, as the translator does
  void OnCompatibilityDirective(Iter, Iter) {}
  void OnAssignmentTarget(Iter, Iter) {}
  void OnAssignmentOperator(Iter, Iter) {}
  void OnAssignmentEnd(Iter, Iter) {}
  void OnArrayElementAssign(Iter, Iter) {}
  void OnTargetChannel(char) {}
  void OnTargetLane(char) {}
  void OnStageNumber(Iter, Iter) {}
  void OnDefaultStage(Iter, Iter) {}
  void SwitchToRequestedStage(Iter, Iter) {}
  void OnDeclType(Iter, Iter) {}
  void OnDeclName(Iter, Iter) {}
  void OnDeclArraySize(Iter, Iter) {}
  void OnDeclInitialiser(Iter, Iter) {}
  void OnDeclEnd(Iter, Iter) {}
  void OnFloatLiteral(Iter, Iter) {}
  void OnDoubleLiteral(Iter, Iter) {}
  void OnOperandName(Iter, Iter) {}
  void OnOperandChannel(char) {}
  void OnOperandLane(char) {}
  void OnOperandRead(Iter, Iter) {}
  void OnArrayName(Iter, Iter) {}
  void OnArrayElementRead(Iter, Iter) {}
  void TranslateBinaryOperator(char) {}
  void GenerateComparison(int) {}
  void EmitUnaryOperator(char) {}
  void EmitConditional() {}
  void EmitAbs() {}
  void EmitBool() {}
  void EmitFloat() {}
  void EmitDouble() {}
  void EmitInt() {}
  void EmitTrunc() {}
  void EmitRound() {}
  void EmitDenorm() {}
  void EmitSign() {}
  void EmitSqrt() {}
  void EmitExp() {}
  void EmitSin1() {}
  void EmitCos1() {}
  void EmitTan1() {}
  void EmitLn() {}
  void EmitLog2() {}
  void EmitLog10() {}
  void EmitFloor() {}
  void EmitCeil() {}
  void EmitMin() {}
  void EmitMax() {}
  void EmitPow() {}
  void BeginHopBlock(Iter, Iter) {}
  void EndHopBlock(Iter, Iter) {}
  void SetLoopCountText(Iter, Iter) {}
  void ClearLoopCountText(Iter, Iter) {}
  void BeginLoopBlock(Iter, Iter) {}
  void EndLoopBlock(Iter, Iter) {}
};

namespace wb {

struct DspSyntaxResult {
  bool ok = false;
  int errorOffset = -1;  // where reading stopped, after a failure
  CString reason;        // why a name was refused there, when that is the cause
};

DspSyntaxResult CheckDspSyntax(const CString& text);

}  // namespace wb
