#include "components/stream/CodeParser.h"

#include "compiler/asm/Assembler.h"
#include "compiler/dsp/DspSyntax.h"

namespace wb {

CodeColouring ColourCode(const CString& text, int language, int target) {
  CodeColouring c;
  c.spans.reserve(4096);
  c.errorOffset = language == 1 ? FormatDspCode(text, c.spans) : FormatAsmCode(text, target, c.spans);
  if (c.errorOffset >= 0) {
    // Lines are counted to the error: each line break is CR LF.
    const char* t = text.GetString();
    int line = 0;
    for (int p = 0; p < c.errorOffset && t[p]; ++p)
      if (t[p] == '\r') ++line;
    c.errorLine = line;
  }
  c.lines = CTextColourRanges::LinesOf(text.GetString(), text.GetLength(), c.spans);
  return c;
}

}  // namespace wb
