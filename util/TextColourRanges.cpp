#include "util/TextColourRanges.h"

#include <algorithm>

CTextColourRange CTextColourRanges::GetRange(int i) const {
  if (i < 0 || i >= GetCount()) return CTextColourRange();
  return m_ranges[static_cast<size_t>(i)];
}

void CTextColourRanges::FillGaps(int length) {
  std::stable_sort(m_ranges.begin(), m_ranges.end(),
                   [](const CTextColourRange& a, const CTextColourRange& b) { return a.start < b.start; });
  std::vector<CTextColourRange> filled;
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
