// The colouring of a code editor's text: the formatter of the code's language runs over the
// whole text, its first error marks a line, and its token spans are cut into one colour range
// list per line.
#pragma once

#include <vector>

#include "codeedit/CrystalTextBuffer.h"
#include "util/TextColourRanges.h"

namespace wb {

enum class CodeLanguage { Asm, Dsp };

struct CodeColouring {
  int errorOffset = -1;                   // where the code stops being valid; -1 valid
  int errorLine = -1;                     // the line of errorOffset
  std::vector<CTextColourRange> spans;    // the formatter's, in recording order
  std::vector<CTextColourRanges> lines;   // per line, in line-relative positions; none without spans
};

// Colours the buffer's text (a line break counts 2 in the offsets) and marks the error line
// with kLineFlagError, clearing the error group on every other line.
CodeColouring ColourCode(CCrystalTextBuffer& buffer, CodeLanguage language, int target);

// The per-line lists of spans over the buffer's text, as the editor draws them: a later span
// overrides an earlier one where they overlap; one list for each line that a line break or the
// end of the text closes (so none after a final line break).
std::vector<CTextColourRanges> LinesOfSpans(const CCrystalTextBuffer& buffer, const std::vector<CTextColourRange>& spans);

}  // namespace wb
