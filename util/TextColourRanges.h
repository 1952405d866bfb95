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

 private:
  std::vector<CTextColourRange> m_ranges;
};
