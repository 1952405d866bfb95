// The grammar run without translation.
#include "compiler/dsp/DspSyntax.h"

namespace wb {

DspSyntaxResult CheckDspSyntax(const CString& text) {
  thread_local CDspSyntaxCheck actions;
  thread_local CDspBase<CDspSyntaxCheck> grammar(actions);
  actions.grammar = &grammar;
  DspSyntaxResult result;
  result.ok = grammar.Parse(text.GetString(), text.GetString() + text.GetLength());
  if (!result.ok) {
    result.errorOffset = grammar.ErrorOffset();
    result.reason = grammar.ErrorReason();
  }
  return result;
}

}  // namespace wb
