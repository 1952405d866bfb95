// The generic kinds where `wirebench run` cannot reach: their types following links as the editor
// draws them, NaN inputs, and their own records from older files and damaged ones. The tables of
// values run from outside in tests/tools/check_generic.py.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "components/generic/InstAllChanged.h"
#include "components/generic/InstAllCompare.h"
#include "components/generic/InstAllLength.h"
#include "engine/Synth.h"
#include "platform/Exceptions.h"
#include "tests/support/ArchiveInMemory.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using wb::test::Bytes;

const float kGenericKindsAt[2] = {0, 0};

// A source of the type drawn to input i, as the editor links it.
wbtest::CProbe* Feed(wbtest::Schematic& s, CInst* c, int i, int type) {
  wbtest::CProbe* p = s.Probe({}, {type});
  s.Link(p, 0, c, i);
  c->GetInput(i)->OnLinksChanged();
  return p;
}

std::vector<int> Types(CInst* c) {
  std::vector<int> t;
  for (int i = 0; i < c->GetInputCount(); ++i) t.push_back(c->GetInput(i)->GetType());
  for (int j = 0; j < c->GetOutputCount(); ++j) t.push_back(c->GetOutput(j)->GetType());
  return t;
}

TEST(GenericKinds, TypesFollowTheLinksAndSurviveARelink) {
  wbtest::Schematic s;
  auto* eq = wbtest::AddKind<CInstAllCompare>(s, TypeIds::AllCompareEq);
  EXPECT_EQ(Types(eq), (std::vector<int>{Template, Template, Boolean}));
  wbtest::CProbe* a = Feed(s, eq, 0, Point);
  EXPECT_EQ(Types(eq), (std::vector<int>{Point, Point, Boolean}));
  // Less has no Point row: the same link leaves it Template.
  auto* lt = wbtest::AddKind<CInstAllCompare>(s, TypeIds::AllCompareLt);
  Feed(s, lt, 0, Point);
  EXPECT_EQ(Types(lt), (std::vector<int>{Template, Template, Boolean}));
  // Relinking input 0 to a String source: the unpinned inputs follow.
  CLink* link = a->GetOutput(0)->GetLinks()[0];
  wbtest::CProbe* text = s.Probe({}, {String});
  link->SetOutput(text->GetOutput(0));
  eq->GetInput(0)->OnLinksChanged();
  EXPECT_EQ(Types(eq), (std::vector<int>{String, String, Boolean}));
  // The change detector's output takes the type of what reads it.
  auto* changed = wbtest::AddKind<CInstAllChanged>(s, TypeIds::AllChanged);
  wbtest::CProbe* reader = s.Probe({IntArray}, {});
  s.Link(changed, 0, reader, 0);
  changed->GetOutput(0)->OnLinksChanged();
  EXPECT_EQ(Types(changed), (std::vector<int>{IntArray, IntArray}));
}

TEST(GenericKinds, NaNComparesFalseAndAlwaysCountsAsAChange) {
  wbtest::Schematic s;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int id : {TypeIds::AllCompareEq, TypeIds::AllCompareLt, TypeIds::AllCompareLte, TypeIds::AllCompareGt,
                 TypeIds::AllCompareGte}) {
    SCOPED_TRACE(id);
    auto* c = wbtest::AddKind<CInstAllCompare>(s, id);
    wbtest::CProbe* a = Feed(s, c, 0, Float);
    wbtest::CProbe* b = Feed(s, c, 1, Float);
    a->number = nan;
    b->number = nan;
    EXPECT_FALSE(c->CompareInputs(c->NewTriggerId()));
    // In lists, a NaN never fails an ordered operator, and always fails Equal.
    c->SetInputType(0, FloatArray);
    a->floats = {nan};
    b->floats = {5};
    EXPECT_EQ(c->CompareInputs(c->NewTriggerId()), id != TypeIds::AllCompareEq);
  }
  auto* changed = wbtest::AddKind<CInstAllChanged>(s, TypeIds::AllChanged);
  wbtest::CProbe* in = Feed(s, changed, 0, Float);
  in->number = nan;
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(changed->DetectChange(changed->NewTriggerId()));
  in->number = 1.0f;
  EXPECT_TRUE(changed->DetectChange(changed->NewTriggerId()));
  EXPECT_FALSE(changed->DetectChange(changed->NewTriggerId()));
}

Bytes ChangedRecord(int type) {
  return Bytes().i32(1).i32(type).i32(1).i32(type).i32(0).i32(0);
}

TEST(GenericKinds, TheChangeDetectorsRecordOlderAndDamaged) {
  {
    // Before version 132 no value follows: the first trigger passes whatever the input holds.
    wbtest::Schematic s;
    auto* c = wbtest::AddKind<CInstAllChanged>(s, TypeIds::AllChanged);
    const Bytes older = Bytes().u8(1).i32(Int);
    EXPECT_EQ(wb::test::ReadThrough(older.data, [&](CArchive& ar) { c->LoadData(ar, 131); }), 0u);
    EXPECT_EQ(Types(c), (std::vector<int>{Int, Int}));
    EXPECT_TRUE(c->DetectChange(c->NewTriggerId()));
    // Versions 148 and 149 hold the single-type record, then the value.
    const Bytes mid = Bytes().u8(0).i32(Int).i32(0);
    EXPECT_EQ(wb::test::ReadThrough(mid.data, [&](CArchive& ar) { c->LoadData(ar, 149); }), 0u);
    EXPECT_FALSE(c->DetectChange(c->NewTriggerId()));  // the unlinked input reads 0, as saved
  }
  // A list count that is negative or larger than what is left is refused before anything is
  // allocated.
  for (int type : {FloatArray, IntArray, PointArray, StringArray}) {
    for (int count : {-1, 100, 0x7FFFFFFF}) {
      SCOPED_TRACE(std::to_string(type) + " count " + std::to_string(count));
      wbtest::Schematic s;
      auto* c = wbtest::AddKind<CInstAllChanged>(s, TypeIds::AllChanged);
      Bytes record = ChangedRecord(type);
      record.i32(count).i32(0).i32(0);
      EXPECT_TRUE(wb::test::EndsTooEarly(record.data, [&](CArchive& ar) { c->LoadData(ar, 175); }))
          << "a damaged count loaded";
    }
  }
}

TEST(GenericKinds, OlderIdsKeepTheirPinsWhenTheirRecordCarriesNoTypes) {
  wbtest::Schematic s;
  auto* length = wbtest::AddKind<CInstAllLength>(s, TypeIds::AllLength_434);
  EXPECT_EQ(length->GetTypeId(), TypeIds::AllLength);
  EXPECT_EQ(Types(length), (std::vector<int>{String, Int}));
  EXPECT_EQ(length->GetPinnedInputs(), std::vector<int>{0});
  // Older than 152: nothing read, the pin stays.
  EXPECT_EQ(wb::test::ReadThrough({}, [&](CArchive& ar) { length->LoadData(ar, 151); }), 0u);
  EXPECT_EQ(length->GetPinnedInputs(), std::vector<int>{0});
  // From 152 the record is read and its load empties the pins first; the type stays.
  const Bytes record = Bytes().i32(1).i32(String).i32(1).i32(Int).i32(0).i32(0);
  EXPECT_EQ(wb::test::ReadThrough(record.data, [&](CArchive& ar) { length->LoadData(ar, 152); }), 0u);
  EXPECT_TRUE(length->GetPinnedInputs().empty());
  EXPECT_EQ(Types(length), (std::vector<int>{String, Int}));
  // An Equal made as 314 compares texts; its record of versions 148 to 151 is the older one.
  auto* eq = wbtest::AddKind<CInstAllCompare>(s, TypeIds::AllCompare_314);
  EXPECT_EQ(eq->GetTypeId(), TypeIds::AllCompareEq);
  EXPECT_EQ(Types(eq), (std::vector<int>{String, String, Boolean}));
  const Bytes single = Bytes().u8(1).i32(Int);
  EXPECT_EQ(wb::test::ReadThrough(single.data, [&](CArchive& ar) { eq->LoadData(ar, 150); }), 0u);
  EXPECT_EQ(Types(eq), (std::vector<int>{Int, Int, Boolean}));
  EXPECT_EQ(eq->GetPinnedInputs(), (std::vector<int>{0, 1}));
}

}  // namespace

namespace {

TEST(GenericKinds, MathsKindsMadeAsOlderIds) {
  wbtest::Schematic s;
  // 128: an Add of texts whose record carries no types; the pins stay.
  CInst* add = CreateComponent(TypeIds::AllAdd_128, s.root(), kGenericKindsAt);
  s.Add(add);
  EXPECT_EQ(add->GetTypeId(), TypeIds::AllAdd);
  EXPECT_EQ(Types(add), (std::vector<int>{String, String, String}));
  EXPECT_EQ(wb::test::ReadThrough({}, [&](CArchive& ar) { add->LoadData(ar, 175); }), 0u);
  EXPECT_EQ(dynamic_cast<CInstAllBase*>(add)->GetPinnedInputs(), (std::vector<int>{0, 1}));
  // 58: a Max of floats from a file of version 100: nothing read, the pins emptied, the types kept.
  CInst* max = CreateComponent(TypeIds::AllMax_58, s.root(), kGenericKindsAt);
  s.Add(max);
  EXPECT_EQ(wb::test::ReadThrough({}, [&](CArchive& ar) { max->LoadData(ar, 100); }), 0u);
  EXPECT_EQ(Types(max), (std::vector<int>{Float, Float, Float}));
  EXPECT_TRUE(dynamic_cast<CInstAllBase*>(max)->GetPinnedInputs().empty());
  // 410: a Sin of version 169 reads nothing and keeps its pinned Float input.
  CInst* sin = CreateComponent(TypeIds::AllSin_410, s.root(), kGenericKindsAt);
  s.Add(sin);
  EXPECT_EQ(wb::test::ReadThrough({}, [&](CArchive& ar) { sin->LoadData(ar, 169); }), 0u);
  EXPECT_EQ(Types(sin), (std::vector<int>{Float, Float}));
  EXPECT_EQ(dynamic_cast<CInstAllBase*>(sin)->GetPinnedInputs(), std::vector<int>{0});
  // 174: a Divide that stays Template through the load and takes its types from its links after.
  CInst* divide = CreateComponent(TypeIds::AllDivide_174, s.root(), kGenericKindsAt);
  s.Add(divide);
  EXPECT_EQ(wb::test::ReadThrough({}, [&](CArchive& ar) { divide->LoadData(ar, 175); }), 0u);
  wbtest::CProbe* source = s.Probe({}, {Int});
  s.Link(source, 0, divide, 1);
  EXPECT_EQ(Types(divide), (std::vector<int>{Template, Template, Template}));
  divide->AfterLoad();
  EXPECT_EQ(Types(divide), (std::vector<int>{Int, Int, Int}));
}

TEST(GenericKinds, SampleRateMembersFireWhenTheRateChanges) {
  wbtest::Schematic s;
  CInst* hz = CreateComponent(TypeIds::AllFreqToHz, s.root(), kGenericKindsAt);
  s.Add(hz);
  hz->SetInputType(0, Float);
  wbtest::CProbe* in = Feed(s, hz, 0, Float);
  in->number = 1.0f;
  wbtest::CProbe* out = s.Probe({Float}, {});
  s.Link(hz, 0, out, 0);
  const ULONGLONG before = out->GetInput(0)->GetEventCount();
  s.synth.SetSampleRate(32000.0f);
  EXPECT_GT(out->GetInput(0)->GetEventCount(), before);
  EXPECT_EQ(hz->R2L_GetFloat(hz->NewTriggerId(), 0), 16000.0f);
  // Without an engine the rate is 44100.
  std::unique_ptr<CInst> alone(CreateComponent(TypeIds::AllFreqToHz, nullptr, kGenericKindsAt));
  alone->SetInputType(0, Float);
  EXPECT_EQ(alone->R2L_GetFloat(alone->NewTriggerId(), 0), 0.0f);
}

}  // namespace

namespace {

TEST(GenericKinds, TheLatchHoldsFontsAndPaintTools) {
  wbtest::Schematic s;
  CInst* latch = CreateComponent(TypeIds::AllLSwitch, s.root(), kGenericKindsAt);
  s.Add(latch);
  latch->SetInputType(0, Font);
  // Nothing linked: the first pull captures a font "Arial" of size 1 and style 0.
  const CFontInfo* font = latch->R2L_GetFont(latch->NewTriggerId(), 1.0f, 0);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetFamily(), "Arial");
  EXPECT_EQ(font->GetSize(), 1.0f);
  EXPECT_EQ(font->GetStyle(), 0);
  EXPECT_EQ(latch->R2L_GetFloat(latch->NewTriggerId(), 0), 0.0f);
  latch->SetInputType(0, PaintTool);
  latch->L2R_TriggerId(latch->NewTriggerId(), 1);
  EXPECT_NE(latch->R2L_GetPaintTool(latch->NewTriggerId(), 0), nullptr);
  EXPECT_EQ(latch->R2L_GetFont(latch->NewTriggerId(), 1.0f, 0), nullptr);
}

}  // namespace
