// Colour ranges of code editors: a range says how characters start..end (end included) of one
// line, or of a whole text, are coloured: with the colour of a token kind, over a palette
// background, or neither (-1). The colouring parsers make one list of ranges per line; a line's
// list is normalised so that it covers the line without gaps.
#pragma once

#include <vector>


struct CTextColourRange {
  int start = -1;
  int end = -1;  // included
  int kind = -1;
  int background = -1;
};

class CTextColourRanges {
 public:
  void Add(const CTextColourRange& range) { m_ranges.push_back(range); }
  // A copy of range i; all fields -1 out of range.
  CTextColourRange GetRange(int i) const;
  int GetCount() const { return static_cast<int>(m_ranges.size()); }
  const std::vector<CTextColourRange>& GetRanges() const { return m_ranges; }
  // Sorts the ranges by start and fills the gaps before, between and after them, up to the line
  // length, with ranges of no kind and no background. Overlapping ranges stay as they are, and a
  // range beyond the line is not cut.
  void FillGaps(int length);
  void Normalize(int length) { FillGaps(length); }

  // Flags of Merge: take the other list's kinds, its backgrounds, or both.
  static constexpr int kMergeKinds = 1;
  static constexpr int kMergeBackgrounds = 2;
  // Lays the ranges of other that fall within its positions from..to over this list, whose
  // position 0 stands for other's position from; a later range of other overrides an earlier
  // one. The list then covers its cells without gaps, one range per run of equal kind and
  // background. Ranges of other whose start lies after their end are skipped.
  void Merge(const CTextColourRanges& other, int from, int to, int flags);
  // Merge over all of other (0 up to its largest end).
  void MergeAll(const CTextColourRanges& other, int flags);
  // The list of one line, in line-relative positions, from ranges of a whole text: the line's
  // characters are first..last of the text.
  static CTextColourRanges OfLine(const CTextColourRanges& whole, int first, int last);
  // The lists of the lines of a text whose lines are joined by CR LF, from spans over the whole
  // text (a later span overrides an earlier one): one for each line that a line break or the end
  // of the text closes, so none after a final line break; none at all without spans.
  static std::vector<CTextColourRanges> LinesOf(const char* text, int length, const std::vector<CTextColourRange>& spans);

 private:
  std::vector<CTextColourRange> m_ranges;
};

// The token spans that a colouring formatter records as its grammar matches, as offsets into the
// text it parses. A span of the same kind that starts inside the last one (a comment passed over
// again when the parse backtracks, ">" then ">>" at one place) extends that one instead of being
// added; the last one never shrinks, so a record never ends before it starts.
class CTokenSpanRecorder {
 public:
  explicit CTokenSpanRecorder(const char* textStart) : m_start(textStart) {}
  void Add(const char* first, const char* last, int kind);
  const std::vector<CTextColourRange>& Spans() const { return m_spans; }

 private:
  const char* m_start;
  std::vector<CTextColourRange> m_spans;
};
