// Colour ranges of one line: filling the gaps sorts the ranges and covers the line up to its
// length with ranges of no kind; overlaps stay and ranges beyond the line are not cut.
#include <gtest/gtest.h>

#include <vector>

#include "util/TextColourRanges.h"

namespace {

using Ranges = std::vector<CTextColourRange>;

// The sizes are compared first, so that b[i] stays in range. Order counts too, which lets the
// tests check sorting.
bool Same(const Ranges& a, const Ranges& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].start != b[i].start || a[i].end != b[i].end || a[i].kind != b[i].kind || a[i].background != b[i].background)
      return false;
  return true;
}

}  // namespace

TEST(TextColourRanges, FillGapsCoversTheLine) {
  struct Case {
    const char* name;
    Ranges given;
    int length;
    Ranges want;
  };
  // Ends are inclusive, so a line of 5 is covered by 0 to 4. With length 10, the ranges 2..3 and
  // 6..7 leave 0..1, 4..5 and 8..9 to fill. In the overlap row the tail starts after the end of
  // the last range, 4 + 1 = 5, though the first range reaches 5 as well.
  const Case cases[] = {
      {"empty line of 5", {}, 5, {{0, 4, -1, -1}}},
      {"empty line of 0", {}, 0, {}},
      {"unsorted with gaps", {{6, 7, 3, -1}, {2, 3, 1, -1}}, 10,
       {{0, 1, -1, -1}, {2, 3, 1, -1}, {4, 5, -1, -1}, {6, 7, 3, -1}, {8, 9, -1, -1}}},
      {"touching, whole line", {{0, 2, 4, 1}, {3, 5, 5, -1}}, 6, {{0, 2, 4, 1}, {3, 5, 5, -1}}},
      {"overlap kept", {{0, 5, 1, -1}, {3, 4, 2, -1}}, 8, {{0, 5, 1, -1}, {3, 4, 2, -1}, {5, 7, -1, -1}}},
      {"beyond the line", {{2, 9, 6, -1}}, 4, {{0, 1, -1, -1}, {2, 9, 6, -1}}},
  };
  for (const Case& c : cases) {
    CTextColourRanges line;
    for (const CTextColourRange& r : c.given) line.Add(r);
    line.Normalize(c.length);
    EXPECT_TRUE(Same(line.GetRanges(), c.want)) << c.name;
  }
}

TEST(TextColourRanges, GetRangeOutsideIsAllMinusOne) {
  CTextColourRanges line;
  line.Add({1, 2, 3, 4});
  EXPECT_EQ(line.GetRange(0).kind, 3);
  // One index before and one past the single range: both must give a range of -1 values.
  for (int i : {-1, 1}) {
    const CTextColourRange r = line.GetRange(i);
    EXPECT_EQ(r.start, -1);
    EXPECT_EQ(r.end, -1);
    EXPECT_EQ(r.kind, -1);
    EXPECT_EQ(r.background, -1);
  }
}

TEST(TextColourRanges, MergeLaysOneListOverAnother) {
  struct Case {
    const char* name;
    Ranges base, other;
    int from, to, flags;  // flags -1: MergeAll with kinds
    Ranges want;
  };
  // The same ranges as in parsed, 100 further on, so merging from 100 must bring them back to 0.
  const Ranges text = {{100, 102, 7, -1}, {104, 104, 2, -1}, {108, 108, 4, -1}};
  const Ranges parsed = {{0, 2, 7, -1}, {4, 4, 2, -1}, {8, 8, 4, -1}};
  // Positions count from the start of the cut: 104 with from 100 lands on 4. Merging kinds leaves
  // the base's backgrounds alone, so position 4 ends with kind 2 and background 3. Neighbours that
  // look alike become one range, as 0..1 and 2..3 of kind 5 do.
  const Case cases[] = {
      {"a line of a whole text", {}, text, 100, 109, 3,
       {{0, 2, 7, -1}, {3, 3, -1, -1}, {4, 4, 2, -1}, {5, 7, -1, -1}, {8, 8, 4, -1}, {9, 9, -1, -1}}},
      {"kinds over a view's backgrounds", {{0, 3, -1, -1}, {4, 4, -1, 3}, {5, 9, -1, -1}}, parsed, 0, 0, -1,
       {{0, 2, 7, -1}, {3, 3, -1, -1}, {4, 4, 2, 3}, {5, 7, -1, -1}, {8, 8, 4, -1}, {9, 9, -1, -1}}},
      {"to before from", {{0, 1, 5, -1}}, parsed, 5, 4, 3, {{0, 1, 5, -1}}},
      {"flags 0 only re-cut", {{0, 1, 5, -1}, {2, 3, 5, -1}}, parsed, 0, 3, 0, {{0, 3, 5, -1}}},
      {"two empty lists", {}, {}, 0, 0, -1, {{0, 0, -1, -1}}},
      // A record whose start lies after its end colours nothing.
      {"backward record skipped", {}, {{0, 3, 1, -1}, {3, 1, 2, -1}}, 0, 3, 3, {{0, 3, 1, -1}}},
  };
  for (const Case& c : cases) {
    CTextColourRanges base, other;
    for (const CTextColourRange& r : c.base) base.Add(r);
    for (const CTextColourRange& r : c.other) other.Add(r);
    // MergeAll takes no bounds, so from and to are unused in rows with flags -1.
    if (c.flags < 0)
      base.MergeAll(other, CTextColourRanges::kMergeKinds);
    else
      base.Merge(other, c.from, c.to, c.flags);
    EXPECT_TRUE(Same(base.GetRanges(), c.want)) << c.name;
  }
}

TEST(TextColourRanges, RecordedSpansOfOneKindGrowOnly) {
  const char text[] = "abcdefgh";
  CTokenSpanRecorder spans(text);
  // The end pointer is exclusive but the recorded end is inclusive, so 4 to 7 is stored as 4..6.
  spans.Add(text + 4, text + 7, 1);  // 4..6
  spans.Add(text + 2, text + 3, 1);  // starts inside: extends, never shrinks
  spans.Add(text + 5, text + 8, 1);  // 5..7 extends to 7
  spans.Add(text + 7, text + 8, 2);  // another kind: a record of its own
  // The start stays at 4 although one span began at 2. The two records may share position 7,
  // because their kinds differ.
  EXPECT_TRUE(Same(spans.Spans(), {{4, 7, 1, -1}, {7, 7, 2, -1}}));
}
