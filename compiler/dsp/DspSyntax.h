// The DSP grammar with no translation: whether a text is DSP code, and where reading stopped.
//
// CDspSyntaxCheck keeps the no-op default of every action but the program start, where it
// enters the built-in names as the translator does; so the grammar's name tables, look-aheads
// and ordered alternatives decide alone. The code editor's error position and the tests of the
// language use it.
#pragma once

#include "compiler/dsp/DspActions.h"
#include "compiler/dsp/DspGrammar.h"
#include "platform/CString.h"

struct CDspSyntaxCheck final : CDspActions {
  CDspBase<CDspSyntaxCheck>* grammar = nullptr;

  void OnProgramStart(Iter, Iter) override { grammar->AddBuiltinNames(); }
};

namespace wb {

struct DspSyntaxResult {
  bool ok = false;
  int errorOffset = -1;  // where reading stopped, after a failure
  CString reason;        // why a name was refused there, when that is the cause
};

DspSyntaxResult CheckDspSyntax(const CString& text);

}  // namespace wb
