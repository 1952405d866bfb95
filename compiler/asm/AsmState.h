// The assembler's working state: one object per assembly, which AssembleCode creates and
// destroys while it holds the assembler's lock. The grammar's actions and the encoders reach it
// through Asm(), and only while an assembly runs.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "code/CompiledCode.h"
#include "compiler/asm/AsmInstructions.h"
#include "compiler/asm/AsmOperands.h"
#include "util/TextColourRanges.h"

struct AsmLabel {
  CString name;
  int offset = 0;  // byte count of its stage when it was defined
  int stage = 0;   // stage slot
};

struct AsmLabelReference {
  CString name;
  int offset = 0;  // the 4-byte field to patch, from the start of its stage
  int stage = 0;
};

// What the actions of one declared name collect before the variable is created.
struct AsmDeclaration {
  CString name;
  CString kind;  // the declaration keyword
  CString values[4];
  CString count;
  CString randomLow;
  CString randomHigh;
  int mode = 0;  // 0 none, 1 values given, 2 "rand" given
};

// True when the grammar matched the whole text; run by AssembleCode.
bool ParseAsmCode(const CString& text);
// Architecture mask 3, compatibility mode 0, fresh name tables with the wave-table names.
void ResetAsmParse();
// Whether the statements of the current architecture block take effect for the target.
bool AsmTargetMatches();
// Whether operands are read in the x64 syntax and the x64 group of forms is used.
bool AsmIsX64Encoding();

void ResetAsmDeclaration();
// The action on every declared name: reset, then remember the name.
void AsmDeclarationBeginName(const CString& name);

namespace wb {

struct AsmState {
  CCompiledCode* code = nullptr;  // the object being filled
  int sourceStage = 1;            // stage slot of the last stage directive
  std::vector<std::unique_ptr<AsmLabel>> labels;
  std::vector<std::unique_ptr<AsmLabelReference>> references;
  AsmDeclaration declaration;
  AsmOperandRecord operands;
  int archMask = 3;           // bit 0 x86, bit 1 x64
  int compatibilityMode = 0;  // 1 after "#COMPATIBILITY_3_0_8"
  std::unordered_set<std::string> knownNames;     // wave tables and "__const" names
  std::unordered_set<std::string> declaredNames;  // variables, inputs, outputs, built-ins
  bool actionsOn = true;  // false while a statement of a non-matching architecture block parses
  // A colouring parse's spans (null when assembling), and whether tokens are recorded now: not
  // inside a statement of a non-matching architecture block, which is recorded as a whole.
  CTokenSpanRecorder* spans = nullptr;
  bool recordOn = true;
  int errorOffset = -1;
  // An index part of an address, kept until the part has matched as a whole.
  uint8_t pendingIndex = kAsmNoRegister;
  char pendingScale = '1';
};

// The state of the running assembly (only valid inside AssembleCode).
AsmState& Asm();

// Runs the encoder of one form on the operand record (the statement has matched).
void EncodeAsmForm(const AsmForm& form);

// Creates the variable (and input or output) of the declaration record; "kind" decides.
void CreateDeclaredVariable(bool isArray);
// True for the keywords of stream input and output declarations ("streamin", "polyboolout" ...).
bool IsStreamDeclarationKeyword(std::string_view word);

}  // namespace wb
