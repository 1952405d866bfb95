// CCodeParser's colouring of DSP and assembler code: the formatter of the language runs over the
// whole text, its first error gives the error line, and its token spans are cut into one colour
// range list per line.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "util/TextColourRanges.h"

namespace wb {

struct CodeColouring {
  int errorOffset = -1;                  // where the code stops being valid; -1 valid
  int errorLine = -1;                    // its line (a line break counts 2)
  std::vector<CTextColourRange> spans;   // the formatter's, in recording order
  std::vector<CTextColourRanges> lines;  // per line, in line-relative positions; none without spans
};

// language 1 DSP, 0 assembler (as the code component's); the text's lines joined by CR LF.
CodeColouring ColourCode(const CString& text, int language, int target);

}  // namespace wb
