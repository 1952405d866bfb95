// The grammar run without translation.
#include "compiler/dsp/DspSyntax.h"

#include <cstring>

namespace wb {

DspSyntaxResult CheckDspSyntax(const CString& text) {
  // The grammar is built over the actions object, so the actions' pointer back to it can only be
  // set once both exist. Each thread keeps one pair and reuses it.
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

int FormatDspCode(const CString& text, std::vector<CTextColourRange>& spans) {
  thread_local CDspFormatter actions;
  thread_local CDspBase<CDspFormatter> grammar(actions);
  actions.grammar = &grammar;
  const char* const first = text.GetString();
  CTokenSpanRecorder recorder(first);
  actions.spans = &recorder;
  const bool ok = grammar.Parse(first, first + std::strlen(first));
  // The recorder is local to this call while the formatter outlives it, so the pointer must not
  // stay behind.
  actions.spans = nullptr;
  spans.insert(spans.end(), recorder.Spans().begin(), recorder.Spans().end());
  return ok ? -1 : grammar.StopOffset();
}

}  // namespace wb
