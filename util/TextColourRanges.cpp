/*
 * Turns colour spans into lists without gaps, one per line of text. Spans noted by the recorder as
 * offsets into the whole text go to LinesOf, which finds the line breaks and has OfLine cut out
 * each line. OfLine does this by merging the whole list into an empty one, so Merge does the real
 * work: it paints one cell per character and reads the runs back. FillGaps reaches full cover
 * another way, by sorting and inserting plain ranges.
 */
#include "util/TextColourRanges.h"

#include <algorithm>

CTextColourRange CTextColourRanges::GetRange(int i) const {
  if (i < 0 || i >= GetCount()) return CTextColourRange();
  return m_ranges[static_cast<size_t>(i)];
}

// With length 10, ranges 2..4 and 7..8 become 0..1, 2..4, 5..6, 7..8 and 9..9.
void CTextColourRanges::FillGaps(int length) {
  std::stable_sort(m_ranges.begin(), m_ranges.end(),
                   [](const CTextColourRange& a, const CTextColourRange& b) { return a.start < b.start; });
  std::vector<CTextColourRange> filled;
  // At most one gap goes before each range and one after the last.
  filled.reserve(m_ranges.size() * 2 + 1);
  int next = 0;
  for (const CTextColourRange& r : m_ranges) {
    if (r.start > next) filled.push_back({next, r.start - 1, -1, -1});
    filled.push_back(r);
    next = r.end + 1;
  }
  m_ranges = std::move(filled);
  if (m_ranges.empty()) {
    if (length > 0) m_ranges.push_back({0, length - 1, -1, -1});
  } else if (m_ranges.back().end < length - 1) {
    m_ranges.push_back({m_ranges.back().end + 1, length - 1, -1, -1});
  }
}

void CTextColourRanges::Merge(const CTextColourRanges& other, int from, int to, int flags) {
  const int width = to - from + 1;
  if (width <= 0) return;
  // The list may reach further than the merged part; its tail must survive, so the cells cover
  // whichever is longer.
  int largestEnd = 0;
  for (const CTextColourRange& r : m_ranges) largestEnd = std::max(largestEnd, r.end);
  const int cells = m_ranges.empty() ? width : std::max(width, largestEnd + 1);
  std::vector<std::pair<int, int>> cell(static_cast<size_t>(cells), {-1, -1});
  for (const CTextColourRange& r : m_ranges)
    for (int p = std::max(r.start, 0); p <= r.end && p < cells; ++p) cell[static_cast<size_t>(p)] = {r.kind, r.background};
  for (const CTextColourRange& q : other.m_ranges) {
    const int lo = std::max(from, q.start);
    const int hi = std::min(to, q.end);
    for (int p = lo; p <= hi; ++p) {
      // With from 10, position 12 of other lands in cell 2.
      auto& c = cell[static_cast<size_t>(p - from)];
      if (flags & kMergeKinds) c.first = q.kind;
      if (flags & kMergeBackgrounds) c.second = q.background;
    }
  }
  m_ranges.clear();
  for (int p = 0; p < cells;) {
    int q = p;
    while (q + 1 < cells && cell[static_cast<size_t>(q + 1)] == cell[static_cast<size_t>(p)]) ++q;
    m_ranges.push_back({p, q, cell[static_cast<size_t>(p)].first, cell[static_cast<size_t>(p)].second});
    p = q + 1;
  }
}

void CTextColourRanges::MergeAll(const CTextColourRanges& other, int flags) {
  int end = 0;
  for (const CTextColourRange& r : other.m_ranges) end = std::max(end, r.end);
  Merge(other, 0, end, flags);
}

CTextColourRanges CTextColourRanges::OfLine(const CTextColourRanges& whole, int first, int last) {
  CTextColourRanges line;
  // A blank line has last = first - 1, so Merge returns early and its list stays empty.
  line.Merge(whole, first, last, kMergeKinds | kMergeBackgrounds);
  return line;
}

std::vector<CTextColourRanges> CTextColourRanges::LinesOf(const char* text, int length,
                                                        const std::vector<CTextColourRange>& spans) {
  std::vector<CTextColourRanges> lines;
  if (spans.empty()) return lines;
  CTextColourRanges whole;
  for (const CTextColourRange& s : spans) whole.Add(s);
  int first = 0;
  for (int p = 0; p < length; ++p) {
    if (text[p] == '\r') {
      lines.push_back(OfLine(whole, first, p - 1));
      // Steps over the LF so that it belongs to no line. For "ab", CR, LF, "cd" the lines are 0..1
      // and 4..5.
      if (p + 1 < length && text[p + 1] == '\n') ++p;
      first = p + 1;
    } else if (p == length - 1) {
      lines.push_back(OfLine(whole, first, p));
    }
  }
  return lines;
}

void CTokenSpanRecorder::Add(const char* first, const char* last, int kind) {
  const int start = static_cast<int>(first - m_start);
  const int end = static_cast<int>(last - m_start) - 1;
  // A span that merely touches the last one (start = end + 1) stays separate. After kind k at
  // 4..4, the same kind at 4..5 widens it to 4..5.
  if (!m_spans.empty() && m_spans.back().kind == kind && m_spans.back().end >= start) {
    m_spans.back().end = std::max(m_spans.back().end, end);
    return;
  }
  m_spans.push_back({start, end, kind, -1});
}
