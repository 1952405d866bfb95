// The generators that are still to be written: comparisons, shifts, remainder and power, unary
// operators, the conditional, the built-in functions, array elements, and hop and loop blocks.
//
// The grammar already recognises every one of them and calls the action named here, so a text
// that uses one parses; its translation then ends with "<construct> is not translated yet".
// Writing a generator means replacing its body here (or moving it to a file of its own).
// LATER(dsp-operators): the generators below.
#include "compiler/dsp/DspTranslator.h"

void CDspTranslator::GenerateComparison(int) { NotTranslatedYet("A comparison"); }
void CDspTranslator::EmitUnaryOperator(char op) {
  NotTranslatedYet(op == '-' ? "The unary operator '-'" : "The unary operator '~'");
}
void CDspTranslator::EmitConditional() { NotTranslatedYet("The conditional operator"); }
void CDspTranslator::TranslateShift(char) { NotTranslatedYet("A shift operator"); }
void CDspTranslator::TranslateModulo() { NotTranslatedYet("The operator '%'"); }
void CDspTranslator::TranslatePower() { NotTranslatedYet("The operator '^'"); }

void CDspTranslator::EmitAbs() { NotTranslatedYet("The function 'abs'"); }
void CDspTranslator::EmitBool() { NotTranslatedYet("The function 'bool'"); }
void CDspTranslator::EmitFloat() { NotTranslatedYet("The function 'float'"); }
void CDspTranslator::EmitDouble() { NotTranslatedYet("The function 'double'"); }
void CDspTranslator::EmitInt() { NotTranslatedYet("The function 'int'"); }
void CDspTranslator::EmitTrunc() { NotTranslatedYet("The function 'trunc'"); }
void CDspTranslator::EmitRound() { NotTranslatedYet("The function 'round'"); }
void CDspTranslator::EmitDenorm() { NotTranslatedYet("The function 'denorm'"); }
void CDspTranslator::EmitSign() { NotTranslatedYet("The function 'sign'"); }
void CDspTranslator::EmitSqrt() { NotTranslatedYet("The function 'sqrt'"); }
void CDspTranslator::EmitExp() { NotTranslatedYet("The function 'exp'"); }
void CDspTranslator::EmitSin1() { NotTranslatedYet("The function 'sin1'"); }
void CDspTranslator::EmitCos1() { NotTranslatedYet("The function 'cos1'"); }
void CDspTranslator::EmitTan1() { NotTranslatedYet("The function 'tan1'"); }
void CDspTranslator::EmitLn() { NotTranslatedYet("The function 'ln'"); }
void CDspTranslator::EmitLog2() { NotTranslatedYet("The function 'log2'"); }
void CDspTranslator::EmitLog10() { NotTranslatedYet("The function 'log10'"); }
void CDspTranslator::EmitFloor() { NotTranslatedYet("The function 'floor'"); }
void CDspTranslator::EmitCeil() { NotTranslatedYet("The function 'ceil'"); }
void CDspTranslator::EmitMin() { NotTranslatedYet("The function 'min'"); }
void CDspTranslator::EmitMax() { NotTranslatedYet("The function 'max'"); }
// The same generator as the operator "^".
void CDspTranslator::EmitPow() { TranslateBinaryOperator('^'); }

void CDspTranslator::OnArrayElementRead(Iter, Iter) { NotTranslatedYet("An array element read"); }
void CDspTranslator::OnArrayElementAssign(Iter, Iter) { NotTranslatedYet("An array element assignment"); }

void CDspTranslator::BeginHopBlock(Iter, Iter) { NotTranslatedYet("A hop block"); }
void CDspTranslator::EndHopBlock(Iter, Iter) { NotTranslatedYet("A hop block"); }
void CDspTranslator::SetLoopCountText(Iter first, Iter last) { m_loopCountText = CString(first, static_cast<int>(last - first)); }
void CDspTranslator::ClearLoopCountText(Iter, Iter) { m_loopCountText.Empty(); }
void CDspTranslator::BeginLoopBlock(Iter, Iter) { NotTranslatedYet("A loop block"); }
void CDspTranslator::EndLoopBlock(Iter, Iter) { NotTranslatedYet("A loop block"); }
