// Pulls between connector types: an input pulls an int, a float, a boolean or a string from an
// output, which converts from its own type. Each row sets what the output's owner answers.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "tests/support/ScopedSetting.h"
#include "tests/support/TestKinds.h"
#include "model/ModelSettings.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;

// One row of the table: `set` prepares what the output's owner answers, and the four expected
// values are what an int, float, boolean and string pull must then give.
struct Case {
  const char* name;
  int outputType;
  std::function<void(CProbe&)> set;
  int asInt;
  float asFloat;
  bool asBoolean;
  const char* asString;
};

class Conversion : public ::testing::Test {
 protected:
  wbtest::Schematic s;
  // Links a source probe, whose single output has the given type, to a sink probe with one
  // Template input. It returns the source so that a test can set its answers, and keeps the sink
  // in m_sink for In(). Call it before In(), because m_sink is null until then.
  CProbe* Pair(int outputType) {
    CProbe* source = s.Probe({}, {outputType});
    CProbe* sink = s.Probe({Template}, {});
    s.Link(source, 0, sink, 0);
    m_sink = sink;
    return source;
  }
  CConnectorIn* In() { return m_sink->GetInput(0); }
  CProbe* m_sink = nullptr;
};

TEST_F(Conversion, ScalarPullsConvertFromTheOutputType) {
  // An int pull of a float drops the fraction unless the value lies very close to the next whole
  // number: 2.99999 gives 3, but 2.99998 gives 2. Text is true by word and not by number, so
  // "12abc" gives 12 yet is false. The float array answers numbers with its element count. A
  // trigger output stays neutral although its owner has values set, while a point output asks the
  // owner for numbers but writes its own coordinates as text.
  const Case cases[] = {
      {"float 2.99999", Float, [](CProbe& p) { p.number = 2.99999f; }, 3, 2.99999f, true, "2.99999"},
      {"float 2.99998", Float, [](CProbe& p) { p.number = 2.99998f; }, 2, 2.99998f, true, "2.99998"},
      {"float -2.99999", Float, [](CProbe& p) { p.number = -2.99999f; }, -3, -2.99999f, true, "-2.99999"},
      {"float 2.5", Float, [](CProbe& p) { p.number = 2.5f; }, 2, 2.5f, true, "2.5"},
      {"float -2.5", Float, [](CProbe& p) { p.number = -2.5f; }, -2, -2.5f, true, "-2.5"},
      {"float 0", Float, [](CProbe& p) { p.number = 0.0f; }, 0, 0.0f, false, "0"},
      {"string yes", String, [](CProbe& p) { p.text = "yes"; }, 1, 1.0f, true, "yes"},
      {"string On", String, [](CProbe& p) { p.text = "On"; }, 1, 1.0f, true, "On"},
      {"string 12abc", String, [](CProbe& p) { p.text = "12abc"; }, 12, 12.0f, false, "12abc"},
      {"string abc", String, [](CProbe& p) { p.text = "abc"; }, 0, 0.0f, false, "abc"},
      {"string -3.75", String, [](CProbe& p) { p.text = " -3.75"; }, -3, -3.75f, false, " -3.75"},
      {"boolean true", Boolean, [](CProbe& p) { p.boolean = true; }, 1, 1.0f, true, "True"},
      {"boolean false", Boolean, [](CProbe& p) { p.boolean = false; }, 0, 0.0f, false, "False"},
      {"int -7", Int, [](CProbe& p) { p.integer = -7; }, -7, -7.0f, true, "-7"},
      {"trigger", Trigger, [](CProbe& p) { p.integer = 5; p.number = 5; p.boolean = true; }, 0, 0.0f, false, ""},
      {"float array of 5", FloatArray, [](CProbe& p) { p.floats = {1, 2, 3, 4, 5}; }, 5, 5.0f, true, "1\r\n2\r\n3\r\n4\r\n5\r\n"},
      {"empty string array", StringArray, [](CProbe& p) { p.strings.clear(); }, 0, 0.0f, false, ""},
      {"point", Point, [](CProbe& p) { p.point = {1.5f, -2}; p.integer = 4; p.number = 4; p.boolean = true; }, 4, 4.0f, true, "1.5, -2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own schematic and probes, so an answer set by one row cannot leak into the
    // next.
    wbtest::Schematic fresh;
    CProbe* source = fresh.Probe({}, {c.outputType});
    CProbe* sink = fresh.Probe({Template}, {});
    fresh.Link(source, 0, sink, 0);
    c.set(*source);
    CConnectorIn* in = sink->GetInput(0);
    EXPECT_EQ(in->GetInt(1), c.asInt);
    // EXPECT_FLOAT_EQ tolerates a few units in the last place, which values such as -3.75 read
    // from text may need.
    EXPECT_FLOAT_EQ(in->GetFloat(1), c.asFloat);
    EXPECT_EQ(in->GetBoolean(1), c.asBoolean);
    EXPECT_EQ(in->GetString(1), c.asString);
  }
}

// Converting a NaN or an out-of-range float to int is undefined in C++, so the value has to be
// tested before the cast. 1e20 is far above INT_MAX (2147483647) and must give the same INT_MIN as
// a NaN. As a boolean, a NaN counts as true because it is not equal to zero.
TEST_F(Conversion, NanFloatIsTrueAndTruncatesDefined) {
  CProbe* source = Pair(Float);
  source->number = std::nanf("");
  EXPECT_TRUE(In()->GetBoolean(1));
  EXPECT_EQ(In()->GetInt(1), INT_MIN);  // what the x86 conversion gives, without undefined behaviour
  source->number = 1e20f;
  EXPECT_EQ(In()->GetInt(1), INT_MIN);
}

// An int pull from text first checks for a word that means true and fetches the text again only if
// it has to read a number. So "42" costs two requests and "TRUE" one; an owner must expect to be
// asked twice for one pull.
TEST_F(Conversion, StringIsFetchedAgainForTheNumber) {
  CProbe* source = Pair(String);
  source->text = "42";
  EXPECT_EQ(In()->GetInt(1), 42);
  EXPECT_EQ(source->stringAsks, 2);
  source->text = "TRUE";
  // The probe keeps counting, so without this reset the next check would see 3.
  source->stringAsks = 0;
  EXPECT_EQ(In()->GetInt(1), 1);
  EXPECT_EQ(source->stringAsks, 1);
}

// Unlike a float array, which answers an int pull with its element count, an int array passes that
// pull to the owner: 99 and not 3. The float pull still gives the count.
TEST_F(Conversion, IntArrayAsIntGoesToTheOwner) {
  CProbe* source = Pair(IntArray);
  source->ints = {1, 2, 3};
  source->integer = 99;
  EXPECT_EQ(In()->GetInt(1), 99);
  EXPECT_FLOAT_EQ(In()->GetFloat(1), 3.0f);
}

// A scalar is converted to the element type and wrapped in an array of one: 2.5 becomes {2} as
// ints and {"2.5"} as strings. For a point it supplies both coordinates.
TEST_F(Conversion, ArraysFromScalarOutputsHaveOneElement) {
  CProbe* source = Pair(Float);
  source->number = 2.5f;
  // The lines below dereference the result, so a null has to end the test here.
  ASSERT_NE(In()->GetFloatArray(1), nullptr);
  EXPECT_EQ(*In()->GetFloatArray(1), (wb::FloatArray{2.5f}));
  EXPECT_EQ(*In()->GetIntArray(1), (wb::IntArray{2}));
  EXPECT_EQ(*In()->GetStringArray(1), (wb::StringArray{"2.5"}));
  ASSERT_EQ(In()->GetPointArray(1)->size(), 1u);
  EXPECT_EQ(In()->GetPointArray(1)->front(), Gdiplus::PointF(2.5f, 2.5f));
}

// The answer is a null pointer and not an empty array, so a caller has to test it before use.
TEST_F(Conversion, TriggerOutputsGiveNoArrays) {
  Pair(Trigger);
  EXPECT_EQ(In()->GetFloatArray(1), nullptr);
  EXPECT_EQ(In()->GetStringArray(1), nullptr);
}

TEST_F(Conversion, ExactFloatsSettingChangesTheFormat) {
  CProbe* source = Pair(Float);
  source->number = 1.0f / 3.0f;
  EXPECT_EQ(In()->GetString(1), "0.333333");
  // The object needs a name: a temporary would be destroyed at the end of this statement, before
  // the next pull.
  wb::test::ScopedSetting exact(wb::DisplayExactFloats, wb::SetDisplayExactFloats, true);
  EXPECT_EQ(In()->GetString(1), "0.33333334");
}

TEST_F(Conversion, OutputWithoutOwnerAnswersNeutral) {
  // With a null owner there is nobody to ask, so a pull falls back to zero, a null array or empty
  // text.
  CConnectorOut out(nullptr, 0, 0, 0);
  out.SetType(Float);
  EXPECT_EQ(out.GetInt(1), 0);
  EXPECT_EQ(out.GetFloatArray(1), nullptr);
  EXPECT_EQ(out.GetString(1), "");
}

}  // namespace
