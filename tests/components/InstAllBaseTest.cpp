// The type-adaptive base on a small kind of its own: the row choice with its weights and ties,
// links and the user's choices, pins won and lost, and the record of types and pins through every
// file version it knows, including damaged counts.
#include <gtest/gtest.h>

#include "code/ConnectorTypeIds.h"
#include "components/generic/InstAllBase.h"
#include "platform/Exceptions.h"
#include "tests/support/ArchiveInMemory.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using wb::test::Bytes;

// Two inputs and one output over the rows it is given; every connector may be retyped.
class CAdaptive : public CInstAllBase {
 public:
  CAdaptive(CInstCustom* parent, wb::SignatureTable table, bool retypeOutput = true)
      : CInstAllBase(wbtest::kTestTypeId, wbtest::kTestTypeId, parent, Gdiplus::PointF(0, 0)),
        m_table(std::move(table)),
        m_retypeOutput(retypeOutput) {
    AddOutput(Template, 4, 2);
    AddInput(Template, 0, 1);
    AddInput(Template, 0, 3);
  }
  const wb::SignatureTable& GetSignatureTable() const override { return m_table; }
  bool CanRetypeInput(int) override { return true; }
  bool CanRetypeOutput(int) override { return m_retypeOutput; }
  void OnTypesChanged(DWORD) override { ++typesChanged; }
  void TriggerFirstOutput(DWORD id) override {
    ++triggered;
    CInstAllBase::TriggerFirstOutput(id);
  }
  std::vector<int> Types() const {
    return {GetInput(0)->GetType(), GetInput(1)->GetType(), GetOutput(0)->GetType()};
  }
  int typesChanged = 0;
  int triggered = 0;

 private:
  wb::SignatureTable m_table;
  bool m_retypeOutput;
};

const wb::SignatureTable kRows = {{Template, Template, Template}, {Float, Float, Float}, {Float, FloatArray, FloatArray},
                                  {Int, Int, Int}, {String, String, String}};

struct Fixture {
  wbtest::Schematic s;
  CAdaptive* c = s.Add(new CAdaptive(s.root(), kRows));
  // An output of the type linked to input i, as the editor draws the link.
  wbtest::CProbe* Feed(int i, int type) {
    wbtest::CProbe* p = s.Probe({}, {type});
    s.Link(p, 0, c, i);
    c->GetInput(i)->OnLinksChanged();
    return p;
  }
};

TEST(InstAllBase, NothingWiredStaysTemplate) {
  Fixture f;
  EXPECT_FALSE(f.c->ResolveTypes(true, -1));
  EXPECT_EQ(f.c->Types(), (std::vector<int>{Template, Template, Template}));
}

TEST(InstAllBase, ALinkedInputOrOutputChoosesTheRow) {
  {
    // Row 1 scores 2 (two Templates), row 2 scores 3 (the unpinned Float input).
    Fixture f;
    f.Feed(0, Float);
    EXPECT_EQ(f.c->Types(), (std::vector<int>{Float, Float, Float}));
    EXPECT_GT(f.c->typesChanged, 0);
    EXPECT_EQ(f.c->triggered, 0);  // link changes do not re-trigger the output
    // A FloatArray on the second input afterwards: row 3.
    f.Feed(1, FloatArray);
    EXPECT_EQ(f.c->Types(), (std::vector<int>{Float, FloatArray, FloatArray}));
  }
  {
    // The output follows the first linked input whose type is resolved.
    Fixture f;
    wbtest::CProbe* reader = f.s.Probe({Float}, {});
    f.s.Link(f.c, 0, reader, 0);
    f.c->GetOutput(0)->OnLinksChanged();
    EXPECT_EQ(f.c->Types(), (std::vector<int>{Float, Float, Float}));
  }
  {
    // A type no row lists at the position resolves to Template; only the first link counts.
    Fixture f;
    f.Feed(0, Colour);
    EXPECT_EQ(f.c->Types(), (std::vector<int>{Template, Template, Template}));
    f.Feed(1, Int);
    f.Feed(1, String);
    EXPECT_EQ(f.c->Types(), (std::vector<int>{Int, Int, Int}));
  }
}

TEST(InstAllBase, TheUsersChoicePinsAndWeighsMost) {
  Fixture f;
  f.Feed(0, Float);
  f.Feed(1, Float);
  // Int chosen for input 1 (50) beats the two linked Float positions and the output (3 each).
  f.c->SetInputType(1, Int);
  EXPECT_EQ(f.c->Types(), (std::vector<int>{Int, Int, Int}));
  EXPECT_EQ(f.c->GetPinnedInputs(), std::vector<int>{1});
  EXPECT_EQ(f.c->triggered, 1);
  // A pinned input keeps its type when its links change.
  const std::vector<int> before = f.c->Types();
  f.c->AdaptInputTypes(1);
  EXPECT_EQ(f.c->Types(), before);
  // Choosing Template unpins: the links decide again.
  f.c->SetInputType(1, Template);
  EXPECT_TRUE(f.c->GetPinnedInputs().empty());
  EXPECT_EQ(f.c->Types(), (std::vector<int>{Float, Float, Float}));
  // A type the position does not list is ignored.
  const int triggered = f.c->triggered;
  f.c->SetInputType(0, Colour);
  f.c->SetInputType(0, FloatArray);  // listed at input 1, not at input 0
  f.c->SetInputType(5, Int);
  EXPECT_EQ(f.c->Types(), (std::vector<int>{Float, Float, Float}));
  EXPECT_EQ(f.c->triggered, triggered);
  EXPECT_TRUE(f.c->GetPinnedInputs().empty());
}

TEST(InstAllBase, APinnedConnectorThatTheWinningRowChangesLosesItsPin) {
  Fixture f;
  f.c->SetInputType(0, Float);
  EXPECT_EQ(f.c->GetPinnedInputs(), std::vector<int>{0});
  // Int chosen at input 1 weighs 50 against the pinned Float's 10: row 4 wins and unpins input 0.
  f.c->SetInputType(1, Int);
  EXPECT_EQ(f.c->Types(), (std::vector<int>{Int, Int, Int}));
  EXPECT_EQ(f.c->GetPinnedInputs(), std::vector<int>{1});
  // An output the kind does not let the user retype ignores the choice.
  wbtest::Schematic s;
  auto* fixed = s.Add(new CAdaptive(s.root(), kRows, false));
  fixed->SetOutputType(0, Float);
  EXPECT_EQ(fixed->Types(), (std::vector<int>{Template, Template, Template}));
}

TEST(InstAllBase, TiesKeepTheEarlierRowAndAllowedTypesAreSorted) {
  wbtest::Schematic s;
  // Both Float rows score the same for a Float first input: the earlier wins.
  auto* c = s.Add(new CAdaptive(s.root(), {{Template, Template, Template}, {Float, Int, Float}, {Float, String, Float},
                                           {Point, Template, Template}, {None, Area, Area}}));
  EXPECT_TRUE(c->ApplyBestSignature({Float, Template, Template}, -1));
  EXPECT_EQ(c->Types(), (std::vector<int>{Float, Int, Float}));
  EXPECT_EQ(c->GetInputTypes(0), (wb::ConnectorTypeList{Template, None, Float, Point}));
  EXPECT_EQ(c->GetInputTypes(1), (wb::ConnectorTypeList{Template, String, Int, Area}));
  EXPECT_EQ(c->GetOutputTypes(0), (wb::ConnectorTypeList{Template, Float, Area}));
  // With no row at all, everything becomes Template.
  auto* empty = s.Add(new CAdaptive(s.root(), {}));
  empty->GetInput(0)->SetType(Float);
  EXPECT_TRUE(empty->ApplyBestSignature({Float, Template, Template}, -1));
  EXPECT_EQ(empty->Types(), (std::vector<int>{Template, Template, Template}));
}

std::vector<BYTE> SavedRecord(CAdaptive* c) {
  return wb::test::StoreBytes([&](CArchive& ar) { c->SaveData(ar); });
}

TEST(InstAllBase, TheRecordKeepsTypesAndPinsThroughSaveAndLoad) {
  Fixture f;
  f.c->SetInputType(1, FloatArray);
  f.c->SetInputType(0, Float);
  const std::vector<BYTE> saved = SavedRecord(f.c);
  Bytes want;
  want.i32(2).i32(Float).i32(FloatArray).i32(1).i32(FloatArray).i32(2).i32(1).i32(0).i32(0);
  EXPECT_EQ(saved, want.data);
  wbtest::Schematic s;
  auto* back = s.Add(new CAdaptive(s.root(), kRows));
  EXPECT_EQ(wb::test::ReadThrough(saved, [&](CArchive& ar) { back->LoadData(ar, 175); }), 0u);
  EXPECT_EQ(back->Types(), (std::vector<int>{Float, FloatArray, FloatArray}));
  EXPECT_EQ(back->GetPinnedInputs(), (std::vector<int>{1, 0}));
}

TEST(InstAllBase, OlderRecordsAndDamagedOnes) {
  struct Case {
    const char* name;
    int version;
    Bytes record;
    std::vector<int> types;
    std::vector<int> pinned;
  };
  std::vector<Case> cases = {
      {"before the first record: nothing read", 127, Bytes(), {String, String, String}, {}},
      {"one type, pinned", 147, Bytes().u8(1).i32(Int), {Int, Int, Int}, {0, 1}},
      {"one type an input does not list", 140, Bytes().u8(1).i32(FloatArray), {Float, FloatArray, FloatArray}, {1}},
      {"unlisted types and pins beyond the count dropped", 148,
       Bytes().i32(3).i32(Colour).i32(Int).i32(Int).i32(1).i32(Int).i32(3).i32(7).i32(-1).i32(1).i32(0),
       {Int, Int, Int}, {1}},
      {"negative counts read nothing", 175, Bytes().i32(-5).i32(-1).i32(-2147483647 - 1).i32(0),
       {String, String, String}, {}},
  };
  // The older single-type record of a FloatArray: input 0 does not list it; input 1 and the
  // output take it, and the row choice then settles input 0 on Float.
  cases[2].record = Bytes().u8(1).i32(FloatArray);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    wbtest::Schematic s;
    auto* c = s.Add(new CAdaptive(s.root(), kRows));
    c->SetInputType(0, String);  // a pin the load drops first
    EXPECT_EQ(wb::test::ReadThrough(k.record.data, [&](CArchive& ar) { c->LoadData(ar, k.version); }), 0u);
    EXPECT_EQ(c->Types(), k.types);
    EXPECT_EQ(c->GetPinnedInputs(), k.pinned);
  }
  // A count larger than the bytes left is refused before anything is read into the component.
  for (int count : {3, 1 << 20, 0x7FFFFFFF}) {
    SCOPED_TRACE(count);
    wbtest::Schematic s;
    auto* c = s.Add(new CAdaptive(s.root(), kRows));
    const Bytes record = Bytes().i32(count).i32(Int).i32(Int);
    EXPECT_TRUE(wb::test::EndsTooEarly(record.data, [&](CArchive& ar) { c->LoadData(ar, 175); }))
        << "a damaged count loaded";
    EXPECT_EQ(c->Types(), (std::vector<int>{Template, Template, Template}));
  }
}

}  // namespace
