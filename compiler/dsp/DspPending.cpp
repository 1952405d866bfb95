// The generators that are still to be written: comparisons, shifts, remainder and power, floor,
// ceiling, logarithms, minimum and maximum, and the array index range check.
//
// The grammar already recognises every one of them and calls the action named here, so a text
// that uses one parses; its translation then ends with "<construct> is not translated yet".
// Writing a generator means replacing its body here (or moving it to a file of its own).
// LATER(dsp-operators): the generators below.
#include "compiler/dsp/DspTranslator.h"

void CDspTranslator::GenerateComparison(int) { NotTranslatedYet("A comparison"); }
void CDspTranslator::TranslateShift(char) { NotTranslatedYet("A shift operator"); }
void CDspTranslator::TranslateModulo() { NotTranslatedYet("The operator '%'"); }
void CDspTranslator::TranslatePower() { NotTranslatedYet("The operator '^'"); }

void CDspTranslator::EmitLn() { NotTranslatedYet("The function 'ln'"); }
void CDspTranslator::EmitLog2() { NotTranslatedYet("The function 'log2'"); }
void CDspTranslator::EmitLog10() { NotTranslatedYet("The function 'log10'"); }
void CDspTranslator::EmitFloor() { NotTranslatedYet("The function 'floor'"); }
void CDspTranslator::EmitCeil() { NotTranslatedYet("The function 'ceil'"); }
void CDspTranslator::EmitMin() { NotTranslatedYet("The function 'min'"); }
void CDspTranslator::EmitMax() { NotTranslatedYet("The function 'max'"); }
// The same generator as the operator "^".
void CDspTranslator::EmitPow() { TranslateBinaryOperator('^'); }

void CDspTranslator::AddArrayIndexLimiting(int, const CString&) { NotTranslatedYet("The array index range check"); }
