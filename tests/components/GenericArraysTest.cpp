// The generic array kinds where `wirebench run` cannot reach: no array against an empty one, the
// kind found from links and dropped on a retype, records of older file versions and damaged
// counts, and a loop started again from inside its own walk. The value tables run from outside in
// tests/tools/check_generic.py.
#include <gtest/gtest.h>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "components/generic/InstAllArray.h"
#include "components/generic/InstAllArrayFixedSize.h"
#include "components/generic/InstAllArrayHistory.h"
#include "components/generic/InstAllArrayBuilder.h"
#include "components/generic/InstAllArrayLoop.h"
#include "components/generic/InstAllArrayStack.h"
#include "model/values/ArrayLength.h"
#include "platform/Debug.h"
#include "platform/Exceptions.h"
#include "tests/support/ArchiveInMemory.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using wb::test::Bytes;

TEST(GenericArrays, KindFromLinksAndRetyping) {
  wbtest::Schematic s;
  auto* store = wbtest::AddKind<CInstAllArray>(s, TypeIds::AllArray);
  EXPECT_EQ(store->GetKind(), Template);
  EXPECT_EQ(store->R2L_GetFloatArray(store->NewTriggerId(), 0), nullptr);
  EXPECT_EQ(store->R2L_GetInt(store->NewTriggerId(), 2), 0);
  // A FloatArray source on the array input decides the kind.
  wbtest::CProbe* source = s.Probe({}, {FloatArray});
  source->floats = {1, 2};
  s.Link(source, 0, store, 4);
  store->GetInput(4)->OnLinksChanged();
  EXPECT_EQ(store->GetKind(), Float);
  EXPECT_EQ(store->GetInput(0)->GetType(), Float);
  EXPECT_EQ(store->GetOutput(0)->GetType(), FloatArray);
  // With the kind in place, linking an array source copies its array at once.
  auto* typed = wbtest::AddKind<CInstAllArray>(s, TypeIds::AllArray);
  typed->SetInputType(0, Float);
  s.Link(source, 0, typed, 4);
  typed->GetInput(4)->OnLinksChanged();
  ASSERT_NE(typed->R2L_GetFloatArray(typed->NewTriggerId(), 0), nullptr);
  EXPECT_EQ(*typed->R2L_GetFloatArray(typed->NewTriggerId(), 0), (wb::FloatArray{1, 2}));
  store->L2R_TriggerId(store->NewTriggerId(), 4);
  // The same kind keeps the array; another kind drops it; an unlisted type is ignored.
  store->SetOutputType(0, FloatArray);
  EXPECT_NE(store->R2L_GetFloatArray(store->NewTriggerId(), 0), nullptr);
  store->SetInputType(0, Colour);
  EXPECT_EQ(store->GetKind(), Float);
  store->SetInputType(0, Int);
  EXPECT_EQ(store->GetKind(), Int);
  EXPECT_EQ(store->R2L_GetIntArray(store->NewTriggerId(), 0), nullptr);
  EXPECT_EQ(store->GetInput(4)->GetType(), IntArray);
}

TEST(GenericArrays, NoArrayIsNotAnEmptyOne) {
  wbtest::Schematic s;
  auto* store = wbtest::AddKind<CInstAllArray>(s, TypeIds::AllArray_350);  // made as a Float store
  EXPECT_EQ(store->GetTypeId(), TypeIds::AllArray);
  EXPECT_EQ(store->GetKind(), Float);
  wbtest::CProbe* source = s.Probe({}, {FloatArray});
  s.Link(source, 0, store, 4);
  source->floats = {};
  store->L2R_TriggerId(store->NewTriggerId(), 4);  // array in: an empty array
  ASSERT_NE(store->R2L_GetFloatArray(store->NewTriggerId(), 0), nullptr);
  store->L2R_TriggerId(store->NewTriggerId(), 3);  // clear: no array
  EXPECT_EQ(store->R2L_GetFloatArray(store->NewTriggerId(), 0), nullptr);
  // A saved count of 0 loads as no array.
  const std::vector<BYTE> saved = wb::test::StoreBytes([&](CArchive& ar) { store->SaveData(ar); });
  EXPECT_EQ(saved, (Bytes().i32(Float).i32(0).data));
  source->floats = {};
  store->L2R_TriggerId(store->NewTriggerId(), 4);
  EXPECT_EQ(wb::test::ReadThrough(saved, [&](CArchive& ar) { store->LoadData(ar, 175); }), 0u);
  EXPECT_EQ(store->R2L_GetFloatArray(store->NewTriggerId(), 0), nullptr);
}

TEST(GenericArrays, OlderRecords) {
  wbtest::Schematic s;
  // A String store: no strings before version 70.
  auto* strings = wbtest::AddKind<CInstAllArray>(s, TypeIds::AllArray_338);
  const Bytes two = Bytes().i32(2).str("a").str("b");
  EXPECT_EQ(wb::test::ReadThrough(two.data, [&](CArchive& ar) { strings->LoadData(ar, 69); }), two.data.size());
  EXPECT_EQ(strings->R2L_GetStringArray(strings->NewTriggerId(), 0), nullptr);
  EXPECT_EQ(wb::test::ReadThrough(two.data, [&](CArchive& ar) { strings->LoadData(ar, 70); }), 0u);
  ASSERT_NE(strings->R2L_GetStringArray(strings->NewTriggerId(), 0), nullptr);
  EXPECT_EQ(*strings->R2L_GetStringArray(strings->NewTriggerId(), 0), (wb::StringArray{"a", "b"}));
  // Older stacks stored bottom first; a Float stack below version 110 stored nothing.
  auto* stack = wbtest::AddKind<CInstAllArrayStack>(s, TypeIds::AllArrayStack_590);
  const Bytes three = Bytes().i32(3).str("a").str("b").str("c");
  EXPECT_EQ(wb::test::ReadThrough(three.data, [&](CArchive& ar) { stack->LoadData(ar, 150); }), 0u);
  EXPECT_EQ(*stack->R2L_GetStringArray(stack->NewTriggerId(), 2), (wb::StringArray{"c", "b", "a"}));
  EXPECT_EQ(stack->R2L_GetString(stack->NewTriggerId(), 0), "c");
  auto* floats = wbtest::AddKind<CInstAllArrayStack>(s, TypeIds::AllArrayStack_238);
  EXPECT_EQ(wb::test::ReadThrough(Bytes().i32(1).u32f(2.5f).data, [&](CArchive& ar) { floats->LoadData(ar, 100); }), 8u);
  EXPECT_EQ(floats->R2L_GetInt(floats->NewTriggerId(), 1), 0);
  // From version 168 the kind record comes first, the stack's order as stored.
  const Bytes current = Bytes().i32(Int).i32(2).i32(5).i32(6);
  EXPECT_EQ(wb::test::ReadThrough(current.data, [&](CArchive& ar) { floats->LoadData(ar, 168); }), 0u);
  EXPECT_EQ(floats->GetKind(), Int);
  EXPECT_EQ(floats->R2L_GetInt(floats->NewTriggerId(), 0), 5);
}

TEST(GenericArrays, DamagedCountsAreRefusedBeforeAnythingIsAllocated) {
  for (int kind : {Float, Int, String, Point}) {
    for (int count : {3, 1 << 24, 0x7FFFFFFF}) {
      SCOPED_TRACE(std::to_string(kind) + " count " + std::to_string(count));
      wbtest::Schematic s;
      auto* store = wbtest::AddKind<CInstAllArray>(s, TypeIds::AllArray);
      const Bytes record = Bytes().i32(kind).i32(count).u8(0);
      EXPECT_TRUE(wb::test::EndsTooEarly(record.data, [&](CArchive& ar) { store->LoadData(ar, 175); }))
          << "a damaged count loaded";
    }
  }
}

// An index or length that would need an array past the largest array length (gigabytes asked of
// the memory) is refused with a debug text, and the array each kind held stays as it was.
TEST(GenericArrays, HugeIndexesAndLengthsAreRefusedAndTheArrayKept) {
  std::vector<std::string> texts;
  wb::DebugOutputHook previous = wb::SetDebugOutputHook([&](const char* text) { texts.emplace_back(text); });
  struct Case {
    const char* name;
    int typeId;
    int kindInput;    // the element input whose type sets the kind
    int lengthInput;  // the index, size or length
    int trigger;      // the input that acts
  } const cases[] = {
      {"set at an index", TypeIds::AllArray, 0, 1, 2},
      {"insert at an index", TypeIds::AllArray, 0, 1, 5},
      {"fixed size", TypeIds::AllArrayFixedSize, 2, 1, 3},
      {"history length", TypeIds::AllArrayHistory, 1, 0, 0},
      {"float array resample", TypeIds::FloatArrayResample, -1, 1, 1},
      {"biquad response points", TypeIds::BiquadFreq, -1, 8, -1},
  };
  for (const Case& c : cases) {
    for (int huge : {wb::kMaxArrayLength + 1, 1 << 30, 0x7FFFFFFE, 0x7FFFFFFF}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(huge));
      wbtest::Schematic s;
      CInst* component = wbtest::AddKind(s, c.typeId);
      if (c.kindInput >= 0) component->SetInputType(c.kindInput, Float);
      wbtest::CProbe* source = s.Probe({}, {Float, Int, FloatArray});
      if (c.kindInput >= 0) s.Link(source, 0, component, c.kindInput);
      s.Link(source, 1, component, c.lengthInput);
      if (c.typeId == TypeIds::FloatArrayResample) s.Link(source, 2, component, 0);
      if (c.typeId == TypeIds::BiquadFreq)  // b0 = a0 and a rate: |H|^2 is 1 at every point
        for (int input : {0, 3, 9}) s.Link(source, 0, component, input);
      source->number = 7;
      source->floats = {1, 2, 3};
      auto act = [&](int length) -> wb::FloatArray {
        source->integer = length;
        const DWORD id = component->NewTriggerId();
        if (c.trigger >= 0) component->L2R_TriggerId(id, static_cast<WORD>(c.trigger));
        const wb::FloatArray* got = component->R2L_GetFloatArray(id, 0);
        return got ? *got : wb::FloatArray{-1};
      };
      const wb::FloatArray before = act(3);
      ASSERT_FALSE(before.empty());
      texts.clear();
      EXPECT_EQ(act(huge), before);
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_NE(texts[0].find("refused"), std::string::npos) << texts[0];
    }
  }
  wb::SetDebugOutputHook(previous);
}

// A loop whose element trigger leads straight back to its own start.
TEST(GenericArrays, ALoopStartedFromItsOwnWalkMarksTheLinkInstead) {
  wbtest::Schematic s;
  auto* loop = wbtest::AddKind<CInstAllArrayLoop>(s, TypeIds::AllArrayLoop);
  loop->SetInputType(0, IntArray);
  wbtest::CProbe* source = s.Probe({}, {IntArray});
  source->ints = {4, 5, 6};
  s.Link(source, 0, loop, 0);
  CLink* back = s.Link(loop, 2, loop, 3);
  wbtest::CProbe* done = s.Probe({Trigger}, {});
  s.Link(loop, 3, done, 0);
  loop->L2R_TriggerId(loop->NewTriggerId(), 3);
  EXPECT_TRUE(back->IsFrozen());
  EXPECT_EQ(done->GetInput(0)->GetEventCount(), 1u);
  EXPECT_EQ(loop->R2L_GetInt(loop->NewTriggerId(), 0), 6);
  EXPECT_EQ(loop->R2L_GetInt(loop->NewTriggerId(), 1), 2);
  // The element and the index survive a save and a load.
  const std::vector<BYTE> saved = wb::test::StoreBytes([&](CArchive& ar) { loop->SaveData(ar); });
  auto* again = wbtest::AddKind<CInstAllArrayLoop>(s, TypeIds::AllArrayLoop);
  EXPECT_EQ(wb::test::ReadThrough(saved, [&](CArchive& ar) { again->LoadData(ar, 175); }), 0u);
  EXPECT_EQ(again->R2L_GetInt(again->NewTriggerId(), 0), 6);
  EXPECT_EQ(again->R2L_GetInt(again->NewTriggerId(), 1), 2);
}

}  // namespace

namespace {

// Links a new source of the type to input i of the builder, as the editor draws it.
CLink* LinkInto(wbtest::Schematic& s, CInst* c, int i, int type) {
  wbtest::CProbe* p = s.Probe({}, {type});
  CLink* link = s.Link(p, 0, c, i);
  c->GetInput(i)->OnLinksChanged();
  return link;
}

TEST(GenericArrays, TheBuildersColumnGrowsShrinksAndTakesItsKindFromAllLinks) {
  wbtest::Schematic s;
  auto* b = wbtest::AddKind<CInstAllArrayBuilder>(s, TypeIds::AllArrayBuilder);
  ASSERT_EQ(b->GetInputCount(), 1);
  // Linking the free input adds a new free one; the kind follows the source.
  LinkInto(s, b, 0, Int);
  EXPECT_EQ(b->GetInputCount(), 2);
  EXPECT_EQ(b->GetKind(), Int);
  EXPECT_EQ(b->GetOutput(0)->GetType(), IntArray);
  EXPECT_EQ(b->GetInput(1)->GetType(), Int);
  // A Float source is a conflict: nothing changes.
  CLink* second = LinkInto(s, b, 1, Float);
  CLink* third = LinkInto(s, b, 2, Int);
  EXPECT_EQ(b->GetInputCount(), 4);
  EXPECT_EQ(b->GetKind(), Int);
  // Unlinking the middle one leaves the gap; unlinking the last two trims to one free input.
  second->Delete();
  b->GetInput(1)->OnLinksChanged();
  EXPECT_EQ(b->GetInputCount(), 4);
  third->Delete();
  b->GetInput(2)->OnLinksChanged();
  EXPECT_EQ(b->GetInputCount(), 2);
  // A kind chosen in the editor stays whatever is linked; links then convert their values.
  b->SetInputType(0, String);
  EXPECT_TRUE(b->IsKindFixed());
  LinkInto(s, b, 1, Float);
  EXPECT_EQ(b->GetKind(), String);
  EXPECT_EQ(b->GetInputCount(), 3);
  // The adapted column and kind save and load: a fresh builder reads back 3 inputs, String, fixed.
  const std::vector<BYTE> saved = wb::test::StoreBytes([&](CArchive& ar) { b->SaveData(ar); });
  EXPECT_EQ(saved, (Bytes().u8(1).i32(String).i32(2).data));
  auto* loaded = wbtest::AddKind<CInstAllArrayBuilder>(s, TypeIds::AllArrayBuilder);
  EXPECT_EQ(wb::test::ReadThrough(saved, [&](CArchive& ar) { loaded->LoadData(ar, 175); }), 0u);
  EXPECT_EQ(loaded->GetInputCount(), 3);
  EXPECT_EQ(loaded->GetInput(2)->GetType(), String);
  EXPECT_EQ(loaded->GetOutput(0)->GetType(), StringArray);
  // With only its free input a builder answers an empty array, not none.
  auto* empty = wbtest::AddKind<CInstAllArrayBuilder>(s, TypeIds::AllArrayBuilder_1009);
  EXPECT_EQ(empty->GetKind(), Float);
  ASSERT_NE(empty->R2L_GetFloatArray(empty->NewTriggerId(), 0), nullptr);
  EXPECT_TRUE(empty->R2L_GetFloatArray(empty->NewTriggerId(), 0)->empty());
}

TEST(GenericArrays, TheColumnRecordsOfEveryVersionAndDamagedPinCounts) {
  struct Case {
    int version;
    Bytes record;
    int inputs;
    int kind;
    bool fixed;
  };
  const std::vector<Case> cases = {
      {175, Bytes().u8(0).i32(Float).i32(3), 4, Float, false},
      {140, Bytes().u8(1).i32(String).i32(2).i32(99), 3, String, true},
      {127, Bytes().i32(3).i32(99).i32(Int), 5, Int, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.version);
    wbtest::Schematic s;
    auto* b = wbtest::AddKind<CInstAllArrayBuilder>(s, TypeIds::AllArrayBuilder);
    EXPECT_EQ(wb::test::ReadThrough(k.record.data, [&](CArchive& ar) { b->LoadData(ar, k.version); }), 0u);
    EXPECT_EQ(b->GetInputCount(), k.inputs);
    EXPECT_EQ(b->GetKind(), k.kind);
    EXPECT_EQ(b->IsKindFixed(), k.fixed);
    EXPECT_EQ(b->GetInput(k.inputs - 1)->GetType(), k.kind);
    // The body grows 2 grid units a pin (3 more), as wide as the symbol, left of the pins.
    b->SetPosition(5, 7);
    const Gdiplus::RectF body = b->GetRect(2.0f);
    EXPECT_EQ(body.Height, 2.0f * (2.0f * static_cast<float>(k.inputs) + 3.0f));
    EXPECT_EQ(body.X, 8.0f);
    EXPECT_EQ(body.Y, 14.0f);
    EXPECT_EQ(b->GetLabelRect(Gdiplus::PointF(4, 6)), Gdiplus::RectF(4, 4.5f, 8, 2));
    EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { b->SaveData(ar); }),
              (Bytes().u8(k.fixed).i32(k.kind).i32(k.inputs - 1).data));
  }
  for (int count : {-1, 256, 0x7FFFFFFF}) {
    wbtest::Schematic s;
    auto* b = wbtest::AddKind<CInstAllArrayBuilder>(s, TypeIds::AllArrayBuilder);
    EXPECT_THROW(wb::test::ReadThrough(Bytes().u8(0).i32(Float).i32(count).data,
                                       [&](CArchive& ar) { b->LoadData(ar, 175); }),
                 CArchiveException);
    EXPECT_EQ(b->GetInputCount(), 1);
  }
}

}  // namespace
