// The translation driver, the declarations and generated variables, and the operand stack with
// its eight-register allocator.
#include "compiler/dsp/DspTranslator.h"

#include <cstdlib>

#include "code/CodeNames.h"
#include "compiler/asm/Literals.h"

namespace {

// The lower-case type letter of generated names: "f", "d", "b", "i".
char TypeLetter(int valueType) { return wb::DspTypeWord(valueType)[0]; }

}  // namespace

// The channel must be 0 to 3, as nothing here checks it. The flag is worked out again on each
// call: after channels 0, 1 and 2 it is true, and adding 3 makes it false. Naming a channel twice
// changes nothing.
void DspChannelSelection::AddChannel(int channel) {
  mask[channel] = true;
  restricted = !(mask[0] && mask[1] && mask[2] && mask[3]);
}

// The tests run in this order, so a word that contains several of the names takes the first one
// tested. A word with none of them, the empty one included, is float.
int ParseDspValueType(const CString& typeWord) {
  CString upper = typeWord;
  upper.MakeUpper();
  if (upper.Find("DOUBLE") >= 0) return DSP_DOUBLE;
  if (upper.Find("BOOL") >= 0) return DSP_BOOL;
  if (upper.Find("INT") >= 0) return DSP_INT;
  return DSP_FLOAT;
}

// m_grammar is the first member, so the others are not constructed yet when the grammar receives
// *this. Its constructor may keep the reference but must not run an action.
CDspTranslator::CDspTranslator() : m_grammar(std::make_unique<CDspBase<CDspTranslator>>(*this)) {}

CDspTranslator::~CDspTranslator() = default;

// ===========================================================================================
// The driver
// ===========================================================================================

bool CDspTranslator::ParseDspCode(const CString& text) {
  // Points into the caller's string and is valid only while that string lives unchanged.
  m_textStart = text.GetString();
  return m_grammar->Parse(text.GetString(), text.GetString() + text.GetLength());
}

CString CDspTranslator::TranslateDspCode(const CString& text) {
  // 1. A fresh state.
  ResetDspTranslator();
  // Clearing on entry is needed as well as in step 4: an exception thrown by an action leaves this
  // function before step 4, and the same object then translates the next text.
  FreeDeclarations();
  // Emitted and requested stage start equal, so a text that stays in stage 2 gets no stage line at
  // all.
  m_emittedStage = m_requestedStage = 2;
  m_current = DspDeclaration();
  m_code.Empty();
  m_preamble.Empty();
  m_hopLabels.clear();
  m_loopLabels.clear();
  m_loopCountText.Empty();
  m_targetName.Empty();
  m_assignmentOperator.Empty();
  m_target.Clear();
  m_operand.Clear();

  // 2. The parse fills the head text, the declarations and the code body.
  const bool ok = ParseDspCode(text);

  // 3. Declaration lines: one line per run of records with the same type word, at most five
  // names a line.
  CString result = m_preamble;
  // A failed parse may already have collected declarations and part of the code body. Both are
  // dropped here, so half a translation never reaches the caller.
  if (ok) {
    CString lines;
    CString lineType;
    int count = 0;
    bool first = true;
    for (const DspDeclaration& d : m_declarations) {
      // Six float names a to f give "float a, b, c, d, e;" and then "float f;": at f the count is
      // 5, which closes the line and starts a new one. The records keep their order, so a type
      // that comes back after another one opens a line of its own.
      if (first || d.typeWord != lineType || count == 5) {
        if (!first) lines += ";\r\n";
        lines += d.typeWord;
        lines += " ";
        lineType = d.typeWord;
        count = 1;
        first = false;
      } else {
        lines += ", ";
        ++count;
      }
      lines += d.name;
      if (d.arraySize > 0) lines.AppendFormat("[%d]", d.arraySize);
      lines += d.initialiser;
    }
    if (!first) lines += ";\r\n";
    result += lines;
    result += m_code;
  }

  // 4. Nothing carries over to the next translation.
  ResetDspTranslator();
  FreeDeclarations();
  m_current = DspDeclaration();
  m_code.Empty();
  m_hopLabels.clear();
  m_loopLabels.clear();
  m_emittedStage = m_requestedStage = 2;
  return result;
}

// ===========================================================================================
// Program and statement actions
// ===========================================================================================

void CDspTranslator::OnCompatibilityDirective(Iter first, Iter last) {
  m_preamble.Append(first, static_cast<int>(last - first));
  m_preamble += "\r\n";
}

void CDspTranslator::OnProgramStart(Iter, Iter) { m_grammar->AddBuiltinNames(); }

// At a statement's target and at the keywords "hop" and "loop". A block starts no assignment:
// nothing of the previous statement's target (its name, its channels) reaches a loop's count
// expression, whose per-lane code then computes all four lanes.
void CDspTranslator::SwitchToRequestedStage(Iter, Iter) {
  m_targetName.Empty();
  m_target.Clear();
  if (m_requestedStage == m_emittedStage) return;
  // The line is written when a statement or block begins, not when a stage is read. With stage 2
  // emitted, requests for 0 and then 1 before the next statement write only "stage1;".
  m_code.AppendFormat("stage%d;\r\n", m_requestedStage);
  m_emittedStage = m_requestedStage;
}

// The switch must come first: it empties the target name, and its stage line has to precede the
// code of this statement.
void CDspTranslator::OnAssignmentTarget(Iter first, Iter last) {
  SwitchToRequestedStage(first, last);
  m_targetName = CString(first, static_cast<int>(last - first));
  m_target.Clear();
}

void CDspTranslator::OnAssignmentOperator(Iter first, Iter last) {
  m_assignmentOperator = CString(first, static_cast<int>(last - first));
}

void CDspTranslator::OnTargetChannel(char digit) { m_target.AddChannel(digit - '0'); }

void CDspTranslator::OnTargetLane(char digit) { m_target.lane = digit - '0'; }

// No operand lives on into the next statement. Emptying the stack frees the registers and also
// makes the spill variable names available again, since NewSpillVariable looks only at the stack.
void CDspTranslator::OnAssignmentEnd(Iter, Iter) {
  TranslateAssignment(0);
  ResetDspTranslator();
}

// Only the first character is read, so a stage is a single digit. This records the request;
// SwitchToRequestedStage writes it out.
void CDspTranslator::OnStageNumber(Iter first, Iter) { m_requestedStage = *first - '0'; }

void CDspTranslator::OnDefaultStage(Iter, Iter) { m_requestedStage = 2; }

// ===========================================================================================
// Declarations and generated variables
// ===========================================================================================

void CDspTranslator::OnDeclType(Iter first, Iter last) {
  m_current.typeWord = CString(first, static_cast<int>(last - first));
  m_current.valueType = ParseDspValueType(m_current.typeWord);
}

void CDspTranslator::OnDeclName(Iter first, Iter last) {
  m_current.name = CString(first, static_cast<int>(last - first));
  m_current.initialiser.Empty();
  m_current.constant = false;
  m_current.arraySize = 0;
}

void CDspTranslator::OnDeclArraySize(Iter first, Iter last) {
  m_current.arraySize = ParseIntLiteral(CString(first, static_cast<int>(last - first)));
}

void CDspTranslator::OnDeclInitialiser(Iter first, Iter last) {
  m_current.initialiser = CString(first, static_cast<int>(last - first));
}

void CDspTranslator::OnDeclEnd(Iter, Iter) { PushDeclaration(); }

// Only the type passes on to the next record, so several names can follow one type word. After a
// float array of 4 elements the next name starts as a plain float without initialiser.
void CDspTranslator::PushDeclaration() {
  m_declarations.push_back(m_current);
  DspDeclaration next;
  next.typeWord = m_current.typeWord;
  next.valueType = m_current.valueType;
  m_current = next;
}

void CDspTranslator::FreeDeclarations() { m_declarations.clear(); }

// The result points into m_declarations, so adding a declaration may move the records and leave it
// dangling. Use it before anything is declared.
const DspDeclaration* CDspTranslator::FindDeclaration(const CString& name) const {
  for (const DspDeclaration& d : m_declarations)
    if (d.name == name) return &d;
  return nullptr;
}

// A declaration in the text wins over a built-in name. In compatibility mode 1 the built-in types
// are not consulted, and a name found nowhere counts as float.
int CDspTranslator::GetValueTypeOfName(const CString& name) const {
  if (const DspDeclaration* d = FindDeclaration(name)) return d->valueType;
  if (CompatibilityMode() == 1) return DSP_FLOAT;
  for (const BuiltinCodeName& n : BuiltinCodeNames()) {
    if (name != n.name) continue;
    if (n.kind == BUILTIN_INT) return DSP_INT;
    if (n.kind == BUILTIN_DOUBLE) return DSP_DOUBLE;
    return DSP_FLOAT;
  }
  return DSP_FLOAT;
}

// Only records marked constant are reused, so a variable the text declares with the same initial
// value, which it may assign to later, is never taken. The name is built from the text: "-1.5" as
// float becomes "M1P5" and then "_F_M1P5". The capital type letter keeps it apart from
// GetTempVariable's "_f_" names.
CString CDspTranslator::GetConstantVariable(const CString& text, int valueType) {
  const CString initialiser = "=" + text;
  for (const DspDeclaration& d : m_declarations)
    if (d.constant && d.valueType == valueType && d.initialiser == initialiser) return d.name;
  CString mangled = text;
  mangled.Trim();
  mangled.MakeUpper();
  mangled.Replace('.', 'P');
  mangled.Replace('-', 'M');
  mangled.Remove('+');
  DspDeclaration d;
  d.valueType = valueType;
  d.typeWord = wb::DspTypeWord(valueType);
  d.constant = true;
  d.initialiser = initialiser;
  d.name = FormatString("_%c_%s", TypeLetter(valueType) - 'a' + 'A', mangled.GetString());
  m_declarations.push_back(d);
  return d.name;
}

// Channels 0 and 2 alone give "_m_1010" with "={0xffffffff,0,0xffffffff,0}": a bitwise and with it
// keeps the chosen lanes and zeroes the others.
CString CDspTranslator::GetChannelMaskVariable(bool m0, bool m1, bool m2, bool m3) {
  const bool m[4] = {m0, m1, m2, m3};
  DspDeclaration d;
  d.valueType = DSP_FLOAT;
  d.typeWord = "float";
  d.constant = true;
  d.name = "_m_";
  d.initialiser = "={";
  for (int i = 0; i < 4; ++i) {
    d.name += m[i] ? '1' : '0';
    if (i > 0) d.initialiser += ",";
    d.initialiser += m[i] ? "0xffffffff" : "0";
  }
  d.initialiser += "}";
  // One declaration per mask: the assembler refuses a name declared twice, so a text that selects
  // the same lanes in two places would otherwise not assemble.
  if (!FindDeclaration(d.name)) m_declarations.push_back(d);
  return d.name;
}

// An existing declaration stays as it is, even if its type differs. The generated names carry a
// type letter, which keeps the types apart.
void CDspTranslator::DeclareIfMissing(const CString& name, int valueType) {
  if (FindDeclaration(name)) return;
  DspDeclaration d;
  d.name = name;
  d.valueType = valueType;
  d.typeWord = wb::DspTypeWord(valueType);
  m_declarations.push_back(d);
}

// A name is taken only while an operand on the stack refers to it. With "__f_st1" on the stack the
// next float gets "__f_st2"; once the first is gone, its name is given out again. Until the caller
// puts the variable on the stack, another request for the same type returns the same name.
CString CDspTranslator::NewSpillVariable(int valueType) {
  for (int n = 1;; ++n) {
    const CString candidate = FormatString("__%c_st%d", TypeLetter(valueType), n);
    bool used = false;
    for (const StackItem& item : m_stack)
      if (item.kind == SI_VAR && item.name == candidate) used = true;
    if (used) continue;
    DeclareIfMissing(candidate, valueType);
    return candidate;
  }
}

// The same text and type give the same variable each time, so a value kept in it lasts only until
// the next code that uses that name.
CString CDspTranslator::GetTempVariable(const CString& text, int valueType) {
  const CString name = FormatString("_%c_%s", TypeLetter(valueType), text.GetString());
  DeclareIfMissing(name, valueType);
  return name;
}

// ===========================================================================================
// The operand stack and the registers
// ===========================================================================================

void CDspTranslator::ResetDspTranslator() {
  m_stack.clear();
  m_xmm.FreeAll();
}

// Claims no registers, unlike ReplaceOperand: a register item must already hold its own, as one
// from AllocXmm does.
void CDspTranslator::InsertOperand(int position, const StackItem& item) {
  m_stack.insert(m_stack.begin() + position, item);
}

// Operands below the erased one move up by one position: after erasing 1, the former 2 is 1.
void CDspTranslator::EraseOperand(int position) {
  Operand(position).FreeXmm(m_xmm);
  m_stack.erase(m_stack.begin() + position);
}

// The old registers are freed before the new ones are claimed. If both items share a register, the
// reverse order would leave it marked free while in use.
void CDspTranslator::ReplaceOperand(int position, const StackItem& item) {
  StackItem& slot = Operand(position);
  slot.FreeXmm(m_xmm);
  slot = item;
  slot.ClaimXmm(m_xmm);
}

// The register is marked taken but is not on the stack, so the caller must either place it there
// or free it. The call may emit a spill and turn a register operand into a variable, so operand
// names have to be read after it, not before.
StackItem CDspTranslator::AllocXmm(int valueType) {
  if (valueType == DSP_DOUBLE) {
    // The first half is not on the stack yet, so a spill made for the second half cannot take it.
    const StackItem first = AllocXmm(DSP_FLOAT);
    const StackItem second = AllocXmm(DSP_FLOAT);
    return StackItem::Xmm(DSP_DOUBLE, first.xmm[0], second.xmm[0]);
  }
  // The second pass runs only after a spill, which has freed at least one register.
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (int r = 0; r < 8; ++r) {
      if (!m_xmm.free[r]) continue;
      m_xmm.free[r] = false;
      return StackItem::Xmm(valueType, r, r);
    }
    // No register free: spill the register operand deepest in the stack into a variable of the
    // data block. Every register it held is free again (both of a double: the second one serves
    // the next allocation).
    if (!SpillDeepestRegisterOperand()) break;
  }
  // Every register is held outside the stack: never hand out a register that does not exist.
  wb::ThrowDspError("No free xmm register and no register operand to spill");
}

// Searches from the bottom of the stack, because the operands near the top are the ones the next
// instructions use. With a register at positions 0 and 2 and a variable at 1, position 2 is moved
// out.
bool CDspTranslator::SpillDeepestRegisterOperand() {
  for (int position = static_cast<int>(m_stack.size()) - 1; position >= 0; --position) {
    StackItem& slot = m_stack[static_cast<size_t>(position)];
    if (slot.kind != SI_XMM) continue;
    // A copy is needed: the slot is overwritten with the variable before the old registers are
    // freed.
    const StackItem victim = slot;
    const StackItem spilled = StackItem::Var(victim.valueType, NewSpillVariable(victim.valueType));
    EmitInstruction("movaps", spilled, victim);
    slot = spilled;
    victim.FreeXmm(m_xmm);
    return true;
  }
  return false;
}

// An operand that is not a constant is left alone. The requested type, not the constant's own,
// decides the text and the variable; as bool, 0.5 becomes "true". No register is used.
void CDspTranslator::MaterializeConstant(int position, int valueType) {
  StackItem& item = Operand(position);
  if (item.kind != SI_CONST) return;
  const double value = item.GetConstant();
  // The value text keeps every digit the value needs, not the six of "%g": six would change what
  // the code computes (1234567 would multiply as 1234570, 3.14159265 as 3.14159) and give two
  // constants that agree in six digits one name.
  CString text;
  switch (valueType) {
    case DSP_FLOAT:
      text = FormatExactFloatLiteral(static_cast<float>(value));
      break;
    case DSP_DOUBLE:
      text = FormatExactDoubleLiteral(value);
      break;
    case DSP_BOOL:
      text = value == 0 ? "false" : "true";
      break;
    case DSP_INT:
      text = FormatString("%d", wb::TruncateToInt32(value));
      break;
    default:
      wb::ThrowDspError("Unsupported Value Type");
  }
  item = StackItem::Var(valueType, GetConstantVariable(text, valueType));
}

void CDspTranslator::EmitInstruction(const char* mnemonic, const StackItem& destination, const StackItem& source,
                                     const char* extra, int destinationIndex, int sourceIndex) {
  const bool twice = destination.IsDouble() && source.IsDouble();
  // A double fills two registers with two lanes each, so the second line adds 2 to both lane
  // indexes. If only one side is double, a single line is written and the caller must handle the
  // other half itself.
  for (int half = 0; half < (twice ? 2 : 1); ++half) {
    m_code += mnemonic;
    m_code += " ";
    m_code += destination.GetName(destinationIndex + 2 * half);
    m_code += ",";
    m_code += source.GetName(sourceIndex + 2 * half);
    if (extra && *extra) {
      m_code += ",";
      m_code += extra;
    }
    m_code += ";\r\n";
  }
}

void CDspTranslator::EmitLine(const char* mnemonic, const CString& destination, const CString& source,
                              int immediate) {
  if (immediate >= 0)
    m_code.AppendFormat("%s %s,%s,%d;\r\n", mnemonic, destination.GetString(), source.GetString(), immediate);
  else
    m_code.AppendFormat("%s %s,%s;\r\n", mnemonic, destination.GetString(), source.GetString());
}

// ===========================================================================================
// Entry points
// ===========================================================================================

CString TranslateDspCode(const CString& text) {
  // A translator holds the state of a running translation, so threads cannot share one.
  thread_local CDspTranslator translator;
  return translator.TranslateDspCode(text);
}

namespace wb {

DspTranslation TranslateDspText(const CString& text) {
  thread_local CDspTranslator translator;
  DspTranslation result;
  try {
    result.assembler = translator.TranslateDspCode(text);
    // The returned text alone does not show a syntax error, so success is read from the grammar's
    // error offset, which is negative after a full match.
    result.ok = translator.ErrorOffset() < 0;
    if (!result.ok) {
      result.errorOffset = translator.ErrorOffset();
      result.error = translator.ErrorReason();
    }
  } catch (const DspTranslationError& e) {
    // The throw came before the assignment, so the assembler text stays empty and the error offset
    // stays -1. That offset tells an internal error from a syntax error.
    result.ok = false;
    result.error = e.what();
  } catch (const std::exception& e) {
    // Catches library exceptions too, such as the std::out_of_range that Operand raises through
    // at() for a position beyond the stack.
    result.ok = false;
    result.error = e.what();
  }
  return result;
}

}  // namespace wb
