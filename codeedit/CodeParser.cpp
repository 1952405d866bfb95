/*
 * Runs the language's formatter over the whole text, moves the buffer's error mark to the line of
 * the reported offset, and cuts the spans into one list per line. Offsets count two characters per
 * line break throughout, as GetText joins the lines.
 */
#include "codeedit/CodeParser.h"

#include "compiler/asm/Assembler.h"
#include "compiler/dsp/DspSyntax.h"

namespace wb {

std::vector<CTextColourRanges> LinesOfSpans(const CCrystalTextBuffer& buffer, const std::vector<CTextColourRange>& spans) {
  std::vector<CTextColourRanges> lines;
  if (spans.empty()) return lines;
  CTextColourRanges whole;
  for (const CTextColourRange& s : spans) whole.Add(s);
  int lineCount = buffer.GetLineCount();
  if (lineCount > 1 && buffer.GetLineLength(lineCount - 1) == 0) --lineCount;
  lines.reserve(static_cast<size_t>(lineCount));
  for (int i = 0; i < lineCount; ++i) {
    const int first = buffer.PositionToCharOffset({0, i});
    // Both ends are inclusive: with the lines "ab" and "cd" the second runs from 4 to 5. An empty
    // line gets an end one below its start.
    lines.push_back(CTextColourRanges::OfLine(whole, first, first + buffer.GetLineLength(i) - 1));
  }
  return lines;
}

CodeColouring ColourCode(CCrystalTextBuffer& buffer, CodeLanguage language, int target) {
  CodeColouring c;
  const CString text = buffer.GetText();
  c.spans.reserve(4096);
  c.errorOffset =
      language == CodeLanguage::Dsp ? FormatDspCode(text, c.spans) : FormatAsmCode(text, target, c.spans);
  buffer.ClearFlagOnAllLines(kLineFlagGroup1);
  if (c.errorOffset >= 0) {
    c.errorLine = buffer.GetLineFromCharOffset(c.errorOffset);
    if (c.errorLine >= 0) buffer.SetLineFlag(c.errorLine, kLineFlagError, true, true);
  }
  c.lines = LinesOfSpans(buffer, c.spans);
  return c;
}

}  // namespace wb
