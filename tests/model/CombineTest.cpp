// An input with several links combines their values in its link order: numbers added, booleans
// OR-ed (asking no further after the first true), strings joined, arrays element-wise.
#include <gtest/gtest.h>

#include <climits>

#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;

// One Template input fed by any number of probes. Each call of Source adds a probe and links it,
// so sources[i] and links[i] belong together and follow the link order. The schematic must stay
// the first member, because the initialiser of sink uses it.
struct Fan {
  wbtest::Schematic s;
  CProbe* sink = s.Probe({Template}, {});
  std::vector<CProbe*> sources;
  std::vector<CLink*> links;
  // Values are set on the returned probe after it has been linked; the input picks them up when it
  // is asked.
  CProbe* Source(int type) {
    CProbe* p = s.Probe({}, {type});
    sources.push_back(p);
    links.push_back(s.Link(p, 0, sink, 0));
    return p;
  }
  CConnectorIn* In() { return sink->GetInput(0); }
};

// INT_MAX + 2 wraps to INT_MIN + 1, which is -2147483647. The float reading stays near
// +2147483648, so it is summed from the float readings and not converted from the wrapped integer.
TEST(Combine, NumbersAreAdded) {
  Fan f;
  f.Source(Int)->integer = INT_MAX;
  f.Source(Int)->integer = 2;
  EXPECT_EQ(f.In()->GetInt(1), INT_MIN + 1);  // 32-bit, wrapping
  EXPECT_FLOAT_EQ(f.In()->GetFloat(1), static_cast<float>(INT_MAX) + 2.0f);
}

// The Int source counts in both components: 1 + 10 + 100 = 111 and 2 + 20 + 100 = 122.
TEST(Combine, PointsAreAddedComponentWise) {
  Fan f;
  f.Source(Point)->point = {1, 2};
  f.Source(Point)->point = {10, 20};
  f.Source(Int)->integer = 100;  // an Int output gives (i, i)
  EXPECT_EQ(f.In()->GetPoint(1), Gdiplus::PointF(111, 122));
}

TEST(Combine, BooleansStopAtTheFirstTrue) {
  Fan f;
  f.Source(Boolean)->boolean = false;
  f.Source(Boolean)->boolean = true;
  f.Source(Boolean)->boolean = true;
  // The input is asked exactly once, because the counters below count every question put to a
  // source.
  EXPECT_TRUE(f.In()->GetBoolean(1));
  EXPECT_EQ(f.sources[0]->booleanAsks, 1);
  EXPECT_EQ(f.sources[1]->booleanAsks, 1);
  EXPECT_EQ(f.sources[2]->booleanAsks, 0);
}

TEST(Combine, StringsJoinInTheInputsLinkOrder) {
  Fan f;
  f.Source(String)->text = "a";
  f.Source(String)->text = "b";
  EXPECT_EQ(f.In()->GetString(1), "ab");
  // Take the first link out and put it back behind the second.
  CLink* first = f.links[0];
  // The position is changed while the link is detached. Attaching then goes by the stored position
  // 1, which is behind the one link left at 0.
  first->Detach(false);
  first->SetInputOrder(1);
  first->Attach(false);
  EXPECT_EQ(f.In()->GetLinks(), (std::vector<CLink*>{f.links[1], first}));
  EXPECT_EQ(f.In()->GetString(1), "ba");
}

TEST(Combine, ArraysCombineElementWise) {
  Fan f;
  f.Source(FloatArray)->floats = {1, 2, 3};
  f.Source(FloatArray)->floats = {10, 20};
  const wb::FloatArray* sum = f.In()->GetFloatArray(1);
  ASSERT_NE(sum, nullptr);
  // The result is as long as the longest array: the 3 has no partner in the second source and
  // stays as it is.
  EXPECT_EQ(*sum, (wb::FloatArray{11, 22, 3}));
  // These ints are deliberately not what the input reads: the outputs are FloatArray, so the
  // lengths of the float arrays, 3 and 2, are added instead.
  f.sources[0]->ints = {1, 2, 3};
  f.sources[1]->ints = {10, 20};
  // A FloatArray output asked for an int array gives one element: its int reading, the count.
  EXPECT_EQ(*f.In()->GetIntArray(1), (wb::IntArray{3 + 2}));
}

// A fresh fan for each kind keeps the sources of one type apart from the next. Here too the tail
// of the longer array passes unchanged, as with "3" and (4, 5).
TEST(Combine, ArraysOfEachKind) {
  Fan f;
  CProbe* a = f.Source(StringArray);
  CProbe* b = f.Source(StringArray);
  a->strings = {"x", "y"};
  b->strings = {"1", "2", "3"};
  EXPECT_EQ(*f.In()->GetStringArray(1), (wb::StringArray{"x1", "y2", "3"}));
  Fan g;
  g.Source(IntArray)->ints = {1, 2, 3};
  g.Source(IntArray)->ints = {10, 20};
  EXPECT_EQ(*g.In()->GetIntArray(1), (wb::IntArray{11, 22, 3}));
  Fan h;
  h.Source(PointArray)->points = {{1, 1}};
  h.Source(PointArray)->points = {{2, 3}, {4, 5}};
  EXPECT_EQ(*h.In()->GetPointArray(1), (wb::PointArray{{3, 4}, {4, 5}}));
}

TEST(Combine, NullArraysAreSkippedAndOneLinkIsNotCopied) {
  Fan f;
  CProbe* a = f.Source(FloatArray);
  a->floats = {1, 2};
  // With a single link the pointer is to the source's own array, so a later change to the source
  // shows through it.
  EXPECT_EQ(f.In()->GetFloatArray(1), &a->floats);
  CProbe* b = f.Source(FloatArray);
  b->haveArrays = false;
  EXPECT_EQ(*f.In()->GetFloatArray(1), (wb::FloatArray{1, 2}));
}

// Arrays and colours come back as null and not as empty values, so a caller must test the pointer
// before using it.
TEST(Combine, NoLinksGiveNeutralValues) {
  Fan f;
  EXPECT_EQ(f.In()->GetInt(1), 0);
  EXPECT_FALSE(f.In()->GetBoolean(1));
  EXPECT_EQ(f.In()->GetString(1), "");
  EXPECT_EQ(f.In()->GetFloatArray(1), nullptr);
  EXPECT_EQ(f.In()->GetColour(1), nullptr);
}

// The bus pulls (by member name) combine as the values do; each link passes the name on.
TEST(Combine, BusMembersCombineAsValuesDo) {
  wbtest::Schematic s;
  CProbe* sink = s.Probe({Template}, {});
  CConnectorIn* in = sink->GetInput(0);
  EXPECT_EQ(in->R2L_BusGetFloat("gain", 1), 0.0f);
  EXPECT_EQ(in->R2L_BusGetPointArray("gain", 1), nullptr);
  std::vector<wbtest::CBusProbe*> sources;
  for (int k = 0; k < 3; ++k) {
    sources.push_back(s.Add(new wbtest::CBusProbe(s.root(), {}, {Bus})));
    s.Link(sources.back(), 0, sink, 0);
    if (k == 0) EXPECT_EQ(in->R2L_BusGetFloatArray("gain", 1), &sources[0]->floats);  // one link: not copied
  }
  const char* texts[] = {"a", "b", "c"};
  for (int k = 0; k < 3; ++k) {
    wbtest::CBusProbe* p = sources[static_cast<size_t>(k)];
    // The three sources add up to 0.5 + 1 + 1.5 = 3 for the number, (0,1) + (1,1) + (2,1) = (3,3)
    // for the point, and {1,0} + {1,1} + {1,2} = {3,3} for the ints.
    p->number = 0.5f * static_cast<float>(k + 1);
    p->integer = k == 0 ? INT_MAX : 1;
    p->text = texts[k];
    p->point = {static_cast<float>(k), 1};
    p->floats = {static_cast<float>(k + 1)};
    p->ints = {1, k};
    p->strings = {texts[k]};
    p->points = {{1, static_cast<float>(k)}};
    // The one-link check in the loop above has already asked the first source, so the record
    // starts afresh here.
    p->askedNames.clear();
  }
  EXPECT_FLOAT_EQ(in->R2L_BusGetFloat("gain", 1), 3.0f);
  EXPECT_EQ(in->R2L_BusGetInt("gain", 1), INT_MIN + 1);  // 32-bit, wrapping
  EXPECT_EQ(in->R2L_BusGetString("gain", 1), "abc");
  EXPECT_EQ(in->R2L_BusGetPoint("gain", 1), Gdiplus::PointF(3, 3));
  EXPECT_EQ(*in->R2L_BusGetFloatArray("gain", 1), (wb::FloatArray{6}));
  EXPECT_EQ(*in->R2L_BusGetIntArray("gain", 1), (wb::IntArray{3, 3}));
  EXPECT_EQ(*in->R2L_BusGetStringArray("gain", 1), (wb::StringArray{"abc"}));
  EXPECT_EQ(*in->R2L_BusGetPointArray("gain", 1), (wb::PointArray{{3, 3}}));
  // Eight pulls were made, so eight names show that every source was asked once for each of them.
  for (wbtest::CBusProbe* p : sources) EXPECT_EQ(p->askedNames, std::vector<CString>(8, "gain"));
}

// Colours are not mixed: the second source has no effect on the result.
TEST(Combine, ColoursComeFromTheFirstLinkOnly) {
  Fan f;
  f.Source(Colour)->colour = 0xFF112233;
  f.Source(Colour)->colour = 0xFF445566;
  ASSERT_NE(f.In()->GetColour(1), nullptr);
  EXPECT_EQ(*f.In()->GetColour(1), 0xFF112233u);
}

}  // namespace
