// The actions that the DSP grammar (CDspBase<Actions>, DspGrammar.h) calls as it matches, in
// text order (their one list is DspActions.def), each doing nothing unless an actions class
// overrides it.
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

  // The actions of DspActions.def.
#define WB_DSP_SPAN_ACTION(Name) virtual void Name(Iter, Iter) {}
#define WB_DSP_CHAR_ACTION(Name) virtual void Name(char) {}
#define WB_DSP_INT_ACTION(Name) virtual void Name(int) {}
#define WB_DSP_ACTION(Name) virtual void Name() {}
#include "compiler/dsp/DspActions.def"
#undef WB_DSP_SPAN_ACTION
#undef WB_DSP_CHAR_ACTION
#undef WB_DSP_INT_ACTION
#undef WB_DSP_ACTION
};
