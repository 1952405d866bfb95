// The DSP grammar with no translation: whether a text is DSP code, where reading stopped, and
// the code editor's colouring of it.
//
// CDspSyntaxCheck keeps the no-op default of every action but the program start, where it
// enters the built-in names as the translator does; so the grammar's name tables, look-aheads
// and ordered alternatives decide alone. The code editor's error position and the tests of the
// language use it.
#pragma once

#include <vector>

#include "compiler/dsp/DspActions.h"
#include "compiler/dsp/DspGrammar.h"
#include "platform/CString.h"
#include "util/TextColourRanges.h"

struct CDspSyntaxCheck final : CDspActions {
  CDspBase<CDspSyntaxCheck>* grammar = nullptr;

  void OnProgramStart(Iter, Iter) override { grammar->AddBuiltinNames(); }
};

// The colouring formatter: the syntax check that records each token the grammar reports as a
// span whose kind is its DspToken class.
struct CDspFormatter final : CDspActions {
  CDspBase<CDspFormatter>* grammar = nullptr;
  CTokenSpanRecorder* spans = nullptr;  // the running parse's

  void OnProgramStart(Iter, Iter) override { grammar->AddBuiltinNames(); }
  void OnToken(DspToken kind, Iter first, Iter last) override { spans->Add(first, last, static_cast<int>(kind)); }
};

namespace wb {

struct DspSyntaxResult {
  bool ok = false;
  int errorOffset = -1;  // where reading stopped, after a failure
  CString reason;        // why a name was refused there, when that is the cause
};

DspSyntaxResult CheckDspSyntax(const CString& text);

// Colours DSP code: appends the spans of the tokens to spans in the order the grammar reported
// them (offsets into text, kinds of DspToken) and returns -1 when the text up to its first NUL
// is DSP code, else the offset of the first item that is not (as the translator's parse fails).
int FormatDspCode(const CString& text, std::vector<CTextColourRange>& spans);

}  // namespace wb
