// The DSP translator: DSP code in, assembler text out.
//
// One CDspTranslator object holds all the state of a translation (no globals): the grammar built
// over it, the operand stack and the xmm free map, the declaration records, the code body, the
// stages and the statement's target and operand selections. TranslateDspCode resets that state,
// parses the text while the grammar calls the actions below (it overrides every action of
// CDspActions), and returns the head text (the
// compatibility directive), the declaration lines and the code body. A syntax error gives the
// head text alone; an internal error of code generation is thrown as wb::DspTranslationError.
//
// Where things live:
//   DspTranslator.cpp   the driver, statement and stage actions, declarations and generated
//                       variables, the operand stack and the register allocator
//   DspOperands.cpp     operand reads (literals, variables, channel selections)
//   DspArrays.cpp       array element reads and array element assignments
//   DspArithmetic.cpp   type balancing, casts, the binary operators and assignments
//   DspFolding.cpp      folding of constant operands (operators, comparisons, functions); the
//                       unary operators
//   DspBuiltins.cpp     the one-argument built-in functions (abs, bool, ..., sqrt, exp)
//   DspWaveTables.cpp   sin1, cos1 and tan1 through the sine table
//   DspBlocks.cpp       hop and loop blocks
//   DspConditional.cpp  the conditional operator
//   DspComparisons.cpp  the comparison operators
//   DspShifts.cpp       "<<", ">>" and ">>>"
//   DspModuloPower.cpp  "%" and "^" (and the function pow)
//   DspRounding.cpp     floor, ceil and the logarithms
//   DspMinMax.cpp       min and max
//   DspArrayIndex.cpp   the range check of array indexes
#pragma once

#include <memory>
#include <vector>

#include "compiler/dsp/DspActions.h"
#include "compiler/dsp/DspGrammar.h"
#include "compiler/dsp/StackItem.h"
#include "platform/CString.h"

// One declaration of the generated text.
struct DspDeclaration {
  CString name;
  CString typeWord;      // the declaration keyword as written, or the type word of a generated one
  int valueType = DSP_FLOAT;
  bool constant = false; // a constant variable or channel-mask constant
  CString initialiser;   // empty, or the text after the name from "=" on
  int arraySize = 0;     // element count of an array; 0 for a plain variable
};

// Which channels of a value an operand or an assignment target names.
struct DspChannelSelection {
  bool mask[4] = {false, false, false, false};  // channel i was named in "{...}"
  bool restricted = false;                      // not all four channels are named
  int lane = -1;                                // "(i)": lane i into all four channels
  void Clear() { *this = DspChannelSelection(); }
  void AddChannel(int channel);
};

// The value type of a declaration keyword: contains "DOUBLE" 1, "BOOL" 2, "INT" 3, else 0
// (compared upper-cased).
int ParseDspValueType(const CString& typeWord);

class CDspTranslator final : public CDspActions {
 public:
  CDspTranslator();
  ~CDspTranslator();
  CDspTranslator(const CDspTranslator&) = delete;
  CDspTranslator& operator=(const CDspTranslator&) = delete;

  // The assembler text of a DSP text; throws wb::DspTranslationError on an internal error.
  CString TranslateDspCode(const CString& text);
  // Parses the whole text with the grammar, running the actions; true on a full match.
  bool ParseDspCode(const CString& text);

  // After a parse that failed: where reading stopped (a byte offset) and why, when known.
  int ErrorOffset() const { return m_grammar->ErrorOffset(); }
  const CString& ErrorReason() const { return m_grammar->ErrorReason(); }

  // ===== Grammar actions (DspActions.def) ==================================================
#define WB_DSP_SPAN_ACTION(Name) void Name(Iter first, Iter last) override;
#define WB_DSP_CHAR_ACTION(Name) void Name(char) override;
#define WB_DSP_INT_ACTION(Name) void Name(int) override;
#define WB_DSP_ACTION(Name) void Name() override;
#include "compiler/dsp/DspActions.def"
#undef WB_DSP_SPAN_ACTION
#undef WB_DSP_CHAR_ACTION
#undef WB_DSP_INT_ACTION
#undef WB_DSP_ACTION

  // ===== Operators beyond the grammar's ====================================================
  // TranslateBinaryOperator translates '+', '-', '*', '/', '&', '|', '~'; '%', '^' and the
  // shifts '<', '>', '}' hand over to these.
  void TranslateShift(char op);
  void TranslateModulo();
  void TranslatePower();

  // ===== Generators shared by the operators ================================================
  // Stores the top operand into the statement's target (element k of an array target).
  void TranslateAssignment(int element);
  // Converts the operand at a stack position to a value type in place.
  void CastOperand(int position, int valueType, bool bitwise);
  // Brings the right (position 0) and left (position 1) operands to one value type.
  void BalanceOperandTypes(int right, int left, bool bitwise);
  bool FoldBinaryOperation(char op);
  // Folds of constant operands (DspFolding.cpp): each returns false and changes nothing unless
  // every operand it consumes is a constant. Predicates 0 ==, 1 <, 2 <=, 4 !=, 5 >=, 6 >; the
  // function codes are the translator's (0 abs, 1 sin1, ..., 7 floor, 8 ceil, 17 sqrt; 18 max and
  // 19 min for two operands).
  bool FoldComparison(int predicate);
  bool FoldSingleOperandFunction(int function);
  bool FoldTwoOperandFunction(int function);
  bool FoldUnaryOperation(char op);
  // The end of every fold: " -> optimized out" after the comment line, and the operands the fold
  // consumed (the top one or two) replaced by one constant of the deepest one's value type.
  void ReplaceByConstant(int operands, double value);
  // Bounds the index operand at a position to the elements of the named array, leaving a
  // constant or an int operand in a register.
  void AddArrayIndexLimiting(int position, const CString& arrayName);
  // Whether per-lane code computes lane i: the lanes the statement's target stores (its
  // broadcast lane alone, else its named channels when restricted, else all four).
  bool TargetStoresLane(int lane) const;
  // floor (0) and ceil (1) of the top operand, into int lanes.
  void GenerateRounding(int selector);
  // A logarithm of the top operand lane by lane on the x87 unit; the scale instruction picks the
  // base ("fldln2" natural, "fld1" binary, "fldlg2" decimal).
  void GenerateLogarithm(const char* scale);
  // max (18) or min (19) of the two top operands.
  void TranslateMinMax(int function);

  // ===== Operand stack and registers =======================================================
  const std::vector<StackItem>& Stack() const { return m_stack; }
  StackItem& Operand(int position) { return m_stack.at(static_cast<size_t>(position)); }
  void InsertOperand(int position, const StackItem& item);
  void EraseOperand(int position);
  void ReplaceOperand(int position, const StackItem& item);
  void PushOperand(const StackItem& item) { InsertOperand(0, item); }
  StackItem AllocXmm(int valueType);
  void MaterializeConstant(int position, int valueType);
  // One instruction line for two operands (two lines when both are double).
  void EmitInstruction(const char* mnemonic, const StackItem& destination, const StackItem& source,
                       const char* extra = "", int destinationIndex = 0, int sourceIndex = 0);
  // One instruction line "mnemonic D,S;" (or "mnemonic D,S,I;" with an immediate of 0 or more).
  void EmitLine(const char* mnemonic, const CString& destination, const CString& source, int immediate = -1);
  void ResetDspTranslator();
  const XmmFreeMap& FreeMap() const { return m_xmm; }

  // ===== Declarations and generated variables ==============================================
  const std::vector<DspDeclaration>& Declarations() const { return m_declarations; }
  void PushDeclaration();
  void FreeDeclarations();
  int GetValueTypeOfName(const CString& name) const;
  CString GetConstantVariable(const CString& text, int valueType);
  CString GetChannelMaskVariable(bool m0, bool m1, bool m2, bool m3);
  CString NewSpillVariable(int valueType);
  // Moves the register operand deepest in the stack into a new spill variable and frees its
  // registers; false when no operand of the stack is in registers.
  bool SpillDeepestRegisterOperand();
  CString GetTempVariable(const CString& text, int valueType);

  // ===== Output ============================================================================
  void Emit(const char* text) { m_code += text; }
  void Emit(const CString& text) { m_code += text; }
  const CString& CodeBody() const { return m_code; }
  int CompatibilityMode() const { return m_grammar->CompatibilityMode(); }
  const CString& TargetName() const { return m_targetName; }
  const DspChannelSelection& TargetSelection() const { return m_target; }

 private:
  // The declaration of a name (the first, should a text declare it twice); null when none.
  const DspDeclaration* FindDeclaration(const CString& name) const;
  void DeclareIfMissing(const CString& name, int valueType);
  // The top operand in registers: a variable is loaded with movaps into a new register.
  void LoadTop();
  // The read of an element at a constant index (on top, the array below it); false otherwise.
  bool EmitConstIndexArrayRead(const DspChannelSelection& selection);
  void EmitSine(bool cosine);
  // int '*', '/' or '%' of the two top operands, lane by lane in general registers.
  void EmitIntegerLanes(char op);
  // The two top operands (left below right) combined by an instruction that leaves its result in
  // its destination: in the left operand's register when it has one, else in the right's when
  // the operation commutes, else in a new register loaded with the left (fresh 1) or the right
  // (fresh 0) operand. The result is the new top.
  void CombineInPlace(const char* mnemonic, bool commutes, int fresh);
  // Before lane-by-lane code on the two top operands: the result temporary (a new operand
  // temporary of the value type) and the variables the lanes are read from. A left operand in a
  // register is stored into the temporary; a right one too while the temporary is free, else
  // into the scratch variable "tmp" of the type.
  struct LaneOperands {
    CString result, left, right;
  };
  LaneOperands PrepareLaneOperands(int valueType);

  std::unique_ptr<CDspBase<CDspTranslator>> m_grammar;
  const char* m_textStart = nullptr;

  std::vector<StackItem> m_stack;  // element 0 is the top
  XmmFreeMap m_xmm;

  std::vector<DspDeclaration> m_declarations;
  DspDeclaration m_current;

  CString m_code;
  CString m_preamble;
  int m_emittedStage = 2;
  int m_requestedStage = 2;

  CString m_targetName;
  CString m_assignmentOperator;
  DspChannelSelection m_target;
  CString m_operandName;
  DspChannelSelection m_operand;

  std::vector<CString> m_hopLabels;
  std::vector<CString> m_loopLabels;
  CString m_loopCountText;
};

// The translation of one DSP text by this thread's translator (throws as the object does).
CString TranslateDspCode(const CString& text);

namespace wb {

struct DspTranslation {
  bool ok = false;
  CString assembler;  // the assembler text (the head text alone after a syntax error)
  int errorOffset = -1;
  CString error;      // a syntax error's reason, or the text of an internal error
};

// TranslateDspCode that reports every failure instead of throwing.
DspTranslation TranslateDspText(const CString& text);

}  // namespace wb
