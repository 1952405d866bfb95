// Wireless links: which inputs an output finds in its scope (nested modules, outputs that take
// over below them, Ext outputs), the order of View partners, the records with their partner
// paths and order values, the restoring of stored partners with its fall-back, and what crosses
// a link: pushes to every partner, pulls combined over several feeding outputs, the stream-kind
// negotiation.
#include <gtest/gtest.h>

#include <memory>

#include "catalogue/TypeIdNames.h"
#include "engine/WirelessOutputs.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/PlaceComponent.h"
#include "tests/support/PlaceWireless.h"
#include "tests/support/TestKinds.h"
#include "catalogue/ComponentCreators.h"
#include "components/logic/InstWirelessInDynamic.h"
#include "components/logic/InstWirelessOutDynamic.h"
#include "engine/EnginePhases.h"
#include "engine/Listener.h"
#include "model/InstWireless.h"
#include "model/ItemPath.h"
#include "model/ModuleBlob.h"
#include "model/ModuleIoTypes.h"
#include "platform/MessageBox.h"
#include "platform/RunMode.h"

namespace {

using namespace ConnectorTypes;
using wb::test::Bytes;
using wbtest::CProbe;

using wb::test::Place;
using wb::test::PlaceSubModule;
using wb::test::PlaceWirelessIn;
using wb::test::PlaceWirelessOut;

struct WirelessTree {
  CSynth synth;
  std::unique_ptr<CInstCustom> root{new CInstCustom(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0), &synth)};
  WirelessTree() { root->SetLabel("root"); }
};

// Module A under the root with a static internal output of the name and type given, and module B
// inside A, where the tests place the inputs that find it.
struct OutputOverB : WirelessTree {
  explicit OutputOverB(int type, const char* name = "N")
      : a(PlaceSubModule(root.get(), "A")),
        out(PlaceWirelessOut(a, TypeIds::WirelessOutStaticInt, name, type)),
        b(PlaceSubModule(a, "B")) {}
  CInstCustom* a;
  CInstWirelessOut* out;
  CInstCustom* b;
};

using Partners = std::vector<CInstWirelessIn*>;

TEST(Wireless, KindBitsAndScopes) {
  WirelessTree t;
  CInstCustom* a = PlaceSubModule(t.root.get(), "A");
  const std::tuple<int, DWORD, CInstCustom*> kinds[] = {
      {TypeIds::WirelessOutStaticInt, 0x56, a},
      {TypeIds::WirelessOutStaticExt, 0x5A, t.root.get()},
      {TypeIds::WirelessOutDynamicInt, 0x96, a},
      {TypeIds::WirelessOutDynamicExt, 0x9A, t.root.get()}};
  for (auto [id, bits, scope] : kinds) {
    auto* out = static_cast<CInstWirelessOut*>(Place(a, id));
    EXPECT_EQ(out->GetWirelessKind(), bits) << id;
    EXPECT_EQ(out->GetScopeModule(), scope) << id;
  }
  EXPECT_EQ(Place(a, TypeIds::WirelessInStatic)->GetWirelessKind(), 0x51u);
  EXPECT_EQ(Place(a, TypeIds::WirelessInDynamic)->GetWirelessKind(), 0x91u);
  EXPECT_EQ(a->GetWirelessKind(), 0x26u);  // holds Ext outputs
  // The engine keeps every output in its list, once.
  EXPECT_EQ(WirelessOutputsOf(t.synth).GetAll().size(), 4u);
  // An Ext output in the root module has no scope and stays without partners.
  CInstWirelessOut* top = PlaceWirelessOut(t.root.get(), TypeIds::WirelessOutStaticExt, "N");
  PlaceWirelessIn(a, "N");
  top->Relink();
  EXPECT_EQ(top->GetScopeModule(), nullptr);
  EXPECT_TRUE(top->GetPartners().empty());
}

// Module A holds an Int output N and module B; B holds an input N and a module C with an input N.
TEST(Wireless, IntOutputServesTheSubModulesUntilAnotherTakesOver) {
  WirelessTree t;
  CInstCustom* a = PlaceSubModule(t.root.get(), "A");
  CInstWirelessOut* outA = PlaceWirelessOut(a, TypeIds::WirelessOutStaticInt, "N");
  CInstWirelessIn* inA = PlaceWirelessIn(a, "N");  // directly in the scope: never a partner
  CInstCustom* b = PlaceSubModule(a, "B");
  CInstWirelessIn* inB = PlaceWirelessIn(b, "N");
  CInstCustom* c = PlaceSubModule(b, "C");
  CInstWirelessIn* inC = PlaceWirelessIn(c, "N");
  PlaceWirelessIn(c, "n");  // names compare exactly
  PlaceWirelessIn(c, "N", Int);  // and types
  outA->Relink();
  EXPECT_EQ(outA->GetPartners(), (Partners{inB, inC}));
  EXPECT_EQ(inB->GetFeedingOutputs(), (std::vector<CInstWirelessOut*>{outA}));
  EXPECT_TRUE(inA->GetFeedingOutputs().empty());

  // An Int output N in B takes C away from A's output.
  CInstWirelessOut* outB = PlaceWirelessOut(b, TypeIds::WirelessOutStaticInt, "N");
  b->RelinkNameGroup(outB, Float, "N");
  EXPECT_EQ(outA->GetPartners(), (Partners{inB}));
  EXPECT_EQ(outB->GetPartners(), (Partners{inC}));
  EXPECT_EQ(inC->GetFeedingOutputs(), (std::vector<CInstWirelessOut*>{outB}));
}

// An Ext output N in B (inside A) feeds inputs N in B's siblings but none inside B; an Int output
// N of A feeds the inputs inside B and those in B's siblings. Below, inside X, a child module
// holding an Ext output N takes its sibling modules away from both.
TEST(Wireless, ExtOutputsServeTheSiblingModules) {
  WirelessTree t;
  CInstCustom* a = PlaceSubModule(t.root.get(), "A");
  CInstWirelessOut* intA = PlaceWirelessOut(a, TypeIds::WirelessOutStaticInt, "N");
  CInstCustom* b = PlaceSubModule(a, "B");
  CInstWirelessOut* extB = PlaceWirelessOut(b, TypeIds::WirelessOutStaticExt, "N");
  CInstWirelessIn* inB = PlaceWirelessIn(b, "N");
  CInstCustom* s = PlaceSubModule(a, "S");
  CInstWirelessIn* inS = PlaceWirelessIn(s, "N");
  CInstCustom* x = PlaceSubModule(a, "X");
  CInstCustom* x1 = PlaceSubModule(x, "X1");
  CInstWirelessOut* extX1 = PlaceWirelessOut(x1, TypeIds::WirelessOutDynamicExt, "N");
  CInstCustom* x2 = PlaceSubModule(x, "X2");
  CInstWirelessIn* inX2 = PlaceWirelessIn(x2, "N");
  CInstWirelessIn* inX = PlaceWirelessIn(x, "N");
  extB->Relink();
  intA->Relink();
  extX1->Relink();
  EXPECT_EQ(extB->GetPartners(), (Partners{inS, inX}));
  EXPECT_EQ(intA->GetPartners(), (Partners{inB, inS, inX}));
  EXPECT_EQ(extX1->GetPartners(), (Partners{inX2}));
  EXPECT_EQ(inX2->GetFeedingOutputs(), (std::vector<CInstWirelessOut*>{extX1}));
  EXPECT_EQ(inS->GetFeedingOutputs(), (std::vector<CInstWirelessOut*>{extB, intA}));
}

TEST(Wireless, ViewPartnersAreOrderedByTheirOrderValues) {
  OutputOverB t(View, "");
  std::vector<CInstWirelessIn*> ins;
  for (short order : {20000, 10003, 5}) {
    ins.push_back(PlaceWirelessIn(t.b, "", View));
    ins.back()->SetOrderValue(order);
  }
  t.out->Relink();
  EXPECT_EQ(t.out->GetPartners(), (Partners{ins[2], ins[1], ins[0]}));
  EXPECT_EQ(ins[2]->GetOrderValue(), 0);
  EXPECT_EQ(ins[1]->GetOrderValue(), 1);
  EXPECT_EQ(ins[0]->GetOrderValue(), 2);
}

TEST(Wireless, UnregisteringKeepsThePlaceOfAnInput) {
  OutputOverB t(View);
  CInstWirelessIn* first = PlaceWirelessIn(t.b, "N", View);
  CInstWirelessIn* second = PlaceWirelessIn(t.b, "N", View);
  t.out->Relink();
  second->Unregister(second);
  EXPECT_EQ(t.out->GetPartners(), (Partners{first}));
  EXPECT_EQ(second->GetFeedingOutputs().size(), 1u);
  second->Register(second);
  EXPECT_EQ(t.out->GetPartners(), (Partners{first, second}));
  t.b->GetContents()->RemoveComponent(second);
  delete second;  // leaves the partners of its output
  EXPECT_EQ(t.out->GetPartners(), (Partners{first}));
}

// The editor deletes what an undo action held out of the schematic quietly (unregistered before);
// the wireless components that live on must not keep naming what went.
TEST(Wireless, AQuietDeletionLeavesThePartnersThatLiveOn) {
  {
    // An input out of the schematic, quietly deleted, then its output: the output's list of
    // inputs to take back no longer names it (ASan reports the freed input otherwise).
    OutputOverB t(View);
    CInstWirelessIn* in = PlaceWirelessIn(t.b, "N", View);
    t.out->Relink();
    t.b->GetContents()->RemoveComponent(in);
    EXPECT_TRUE(t.out->GetPartners().empty());
    {
      const CQuietDeletion quiet(t.synth.Phases());
      delete in;
    }
    t.a->GetContents()->RemoveComponent(t.out);
    delete t.out;
  }
  {
    // An output out of the schematic with an input out of it too that lists it, the output quietly
    // deleted: the input forgets it.
    OutputOverB t(View);
    CInstWirelessIn* in = PlaceWirelessIn(t.b, "N", View);
    t.out->Relink();
    t.b->GetContents()->RemoveComponent(in);
    t.a->GetContents()->RemoveComponent(t.out);
    EXPECT_EQ(in->GetFeedingOutputs().size(), 1u);
    {
      const CQuietDeletion quiet(t.synth.Phases());
      delete t.out;
    }
    EXPECT_TRUE(in->GetFeedingOutputs().empty());
    EXPECT_TRUE(WirelessOutputsOf(t.synth).GetAll().empty());
    delete in;
  }
}

// --- records ---

TEST(Wireless, RecordsOfOutputAndInput) {
  OutputOverB t(Int);
  PlaceSubModule(t.b, "pad");
  CInstCustom* c = PlaceSubModule(t.b, "C");
  CInstWirelessIn* in = PlaceWirelessIn(c, "N", Int);
  in->SetOrderValue(7);
  t.out->Relink();
  // Output: i32 type, u8 flags, i32 count, per partner i32 n and its path below the scope
  // module, the partner's own level first: in at 0 in C, C at 1 in B, B at 1 in A.
  EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { t.out->SaveData(ar); }),
            Bytes().i32(Int).u8(0).i32(1).i32(3).i32(0).i32(1).i32(1).data);
  // Input: u8 type, u8 flags, i16 order value.
  EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { in->SaveData(ar); }), Bytes().u8(Int).u8(0).u16(7).data);
}

// A partner path whose count is negative or larger than any schematic nests is refused before
// anything is allocated for it (a damaged file once asked for gigabytes here); a path cut short
// by the end of the record is refused too.
TEST(Wireless, DamagedPartnerPathsAreRefused) {
  WirelessTree t;
  CInstWirelessOut* out = PlaceWirelessOut(t.root.get(), TypeIds::WirelessOutStaticInt, "N");
  const std::vector<std::vector<BYTE>> records = {
      Bytes().i32(Float).u8(0).i32(1).i32(0x44444444).i32(1).data,
      Bytes().i32(Float).u8(0).i32(1).i32(-3).data,
      Bytes().i32(Float).u8(0).i32(1).i32(5).i32(1).i32(2).data,
  };
  for (const std::vector<BYTE>& record : records) {
    bool refused = false;
    try {
      wb::test::ReadThrough(record, [&](CArchive& ar) { out->LoadData(ar, 175); });
    } catch (...) {
      refused = true;
    }
    EXPECT_TRUE(refused);
  }
}

TEST(Wireless, OrderValueOfAPastedInputComesAfterTheOthers) {
  for (bool loading : {true, false}) {
    WirelessTree t;
    t.synth.Phases().SetLoading(loading);
    CInstWirelessIn* in = PlaceWirelessIn(t.root.get(), "");
    const std::vector<BYTE> record = Bytes().u8(View).u8(1).u16(3).data;
    wb::test::ReadThrough(record, [&](CArchive& ar) { in->LoadData(ar, 175); });
    EXPECT_EQ(in->GetOrderValue(), loading ? 3 : 10003);
    EXPECT_EQ(in->GetOutputType(), View);
  }
}

// A schematic saved with its partners reads them back from the paths; a path that leads to a
// plain component is reported in the editor and the output searches instead.
TEST(Wireless, StoredPartnersAndTheFallBack) {
  OutputOverB t(Float);
  CInstWirelessIn* far = PlaceWirelessIn(t.b, "N");
  CInstWirelessIn* near = PlaceWirelessIn(t.b, "N");
  t.out->Relink();
  // Stored order differs from the search order: the stored one is kept. Each path names the
  // input's place in B first, then B's place in A.
  std::vector<BYTE> record = Bytes().i32(Float).u8(0).i32(2).i32(2).i32(1).i32(1).i32(2).i32(0).i32(1).data;
  t.out->UnlinkAll();
  wb::test::ReadThrough(record, [&](CArchive& ar) { t.out->LoadData(ar, 175); });
  t.synth.Phases().SetLoading(true);
  WirelessOutputsOf(t.synth).ResolveLinks();
  t.synth.Phases().SetLoading(false);
  EXPECT_EQ(t.out->GetPartners(), (Partners{near, far}));

  // The second path leads to module B itself.
  CString shown;
  wb::MessageBoxHandler old = wb::SetMessageBoxHandler([&](const CString& text, UINT) {
    shown = text;
    return IDOK;
  });
  record = Bytes().i32(Float).u8(0).i32(2).i32(2).i32(1).i32(1).i32(1).i32(1).data;
  t.out->UnlinkAll();
  wb::test::ReadThrough(record, [&](CArchive& ar) { t.out->LoadData(ar, 175); });
  {
    wb::ScopedRunMode mode(0);
    t.out->ResolveLoadedPartners();
  }
  EXPECT_EQ(shown, "Error: loading wireless - found non wireless in (Type: 1, Path: root\\A\\B)");
  EXPECT_EQ(t.out->GetPartners(), (Partners{far, near}));  // found by the search
  EXPECT_EQ(far->GetFeedingOutputs().size(), 1u);
  shown = "";
  t.out->UnlinkAll();
  wb::test::ReadThrough(record, [&](CArchive& ar) { t.out->LoadData(ar, 175); });
  {
    wb::ScopedRunMode mode(3);
    t.out->ResolveLoadedPartners();
  }
  EXPECT_EQ(shown, "");
  EXPECT_EQ(t.out->GetPartners().size(), 2u);
  wb::SetMessageBoxHandler(old);
}

TEST(Wireless, ModuleBlobKeepsItsWirelessLinks) {
  OutputOverB t(String);
  PlaceWirelessIn(t.b, "N", String);
  PlaceWirelessIn(t.b, "N", String);
  WirelessOutputsOf(t.synth).RelinkAll();
  const std::vector<BYTE> blob = wb::WriteModuleBlob(*t.root);
  CSynth synth;
  synth.Phases().SetLoading(true);
  std::unique_ptr<CInstCustom> copy = wb::ReadModuleBlob(blob, &synth);
  WirelessOutputsOf(synth).ResolveLinks();
  synth.Phases().SetLoading(false);
  ASSERT_EQ(WirelessOutputsOf(synth).GetAll().size(), 1u);
  CInstWirelessOut* out = WirelessOutputsOf(synth).GetAll().front();
  EXPECT_EQ(out->GetWirelessName(), "N");
  EXPECT_EQ(out->GetInputType(), String);
  ASSERT_EQ(out->GetPartners().size(), 2u);
  for (CInstWirelessIn* in : out->GetPartners()) EXPECT_EQ(in->GetParent()->GetLabel(), "B");
  EXPECT_EQ(wb::WriteModuleBlob(*copy), blob);
}

// --- what crosses a link ---

// Two wireless outputs of one type fed by two probes, one wireless input feeding a probe.
struct Link2 : WirelessTree {
  explicit Link2(int type) {
    CInstCustom* a = PlaceSubModule(root.get(), "A");
    out1 = PlaceWirelessOut(a, TypeIds::WirelessOutStaticInt, "N", type);
    out2 = PlaceWirelessOut(a, TypeIds::WirelessOutStaticInt, "N", type);
    src1 = new wbtest::CBusProbe(a, {}, {type});
    src2 = new wbtest::CBusProbe(a, {}, {type});
    CInstCustom* b = PlaceSubModule(a, "B");
    in = PlaceWirelessIn(b, "N", type);
    sink = new CProbe(b, {type}, {});
    a->GetContents()->AddComponent(src1);
    a->GetContents()->AddComponent(src2);
    b->GetContents()->AddComponent(sink);
    a->CreateLink(src1, 0, out1, 0);
    a->CreateLink(src2, 0, out2, 0);
    b->CreateLink(in, 0, sink, 0);
    out1->Relink();
    out2->Relink();
  }
  DWORD Id() { return in->NewTriggerId(); }
  CInstWirelessOut* out1;
  CInstWirelessOut* out2;
  wbtest::CBusProbe* src1;
  wbtest::CBusProbe* src2;
  CInstWirelessIn* in;
  CProbe* sink;
};

TEST(Wireless, PullsCombineOverTheFeedingOutputs) {
  Link2 floats(Float);
  ASSERT_EQ(floats.in->GetFeedingOutputs().size(), 2u);
  floats.src1->number = 1.5f;
  floats.src2->number = 2.0f;
  EXPECT_EQ(floats.sink->GetInput(0)->GetFloat(floats.Id()), 3.5f);
  floats.src2->boolean = true;
  EXPECT_TRUE(floats.in->R2L_GetBoolean(floats.Id(), 0));
  // Without feeding outputs: neutral answers.
  floats.out1->UnlinkAll();
  floats.out2->UnlinkAll();
  EXPECT_EQ(floats.in->R2L_GetFloat(floats.Id(), 0), 0.0f);
  EXPECT_EQ(floats.in->R2L_GetFloatArray(floats.Id(), 0), nullptr);

  Link2 texts(String);
  texts.src1->text = "ab";
  texts.src2->text = "cd";
  EXPECT_EQ(texts.sink->GetInput(0)->GetString(texts.Id()), "abcd");

  Link2 colours(Colour);  // the first feeding output's answer only
  colours.src1->colour = 0xFF112233;
  colours.src2->colour = 0xFF445566;
  ASSERT_NE(colours.in->R2L_GetColor(colours.Id(), 0), nullptr);
  EXPECT_EQ(*colours.in->R2L_GetColor(colours.Id(), 0), 0xFF112233u);

  Link2 arrays(FloatArray);
  arrays.src1->floats = {1, 2};
  arrays.src2->floats = {10, 20, 30, 40};
  EXPECT_EQ(*arrays.in->R2L_GetFloatArray(arrays.Id(), 0), (wb::FloatArray{11, 22, 30, 40}));
  arrays.src1->haveArrays = false;  // a null answer is skipped
  EXPECT_EQ(*arrays.in->R2L_GetFloatArray(arrays.Id(), 0), (wb::FloatArray{10, 20, 30, 40}));

  // The bus pulls combine the same way, the member name passed on to every source.
  Link2 bus(Bus);
  bus.src1->number = 1.5f;
  bus.src2->number = 2.0f;
  bus.src1->text = "ab";
  bus.src2->text = "cd";
  bus.src1->ints = {1, 2};
  bus.src2->ints = {10};
  EXPECT_EQ(bus.in->R2L_BusGetFloat("level", bus.Id(), 0), 3.5f);
  EXPECT_EQ(bus.in->R2L_BusGetString("level", bus.Id(), 0), "abcd");
  EXPECT_EQ(*bus.in->R2L_BusGetIntArray("level", bus.Id(), 0), (wb::IntArray{11, 2}));
  EXPECT_EQ(bus.src1->askedNames, std::vector<CString>(3, "level"));
  EXPECT_EQ(bus.src2->askedNames, std::vector<CString>(3, "level"));
}

TEST(Wireless, PushesReachEveryPartner) {
  WirelessTree t;
  CInstCustom* a = PlaceSubModule(t.root.get(), "A");
  CInstWirelessOut* out = PlaceWirelessOut(a, TypeIds::WirelessOutStaticInt, "N", Trigger);
  CProbe* src = new CProbe(a, {}, {Trigger});
  a->GetContents()->AddComponent(src);
  a->CreateLink(src, 0, out, 0);
  std::vector<CProbe*> sinks;
  for (const char* module : {"B", "C"}) {
    CInstCustom* m = PlaceSubModule(a, module);
    CInstWirelessIn* in = PlaceWirelessIn(m, "N", Trigger);
    sinks.push_back(new CProbe(m, {Trigger}, {}));
    m->GetContents()->AddComponent(sinks.back());
    m->CreateLink(in, 0, sinks.back(), 0);
  }
  out->Relink();
  const DWORD id = out->NewTriggerId();
  src->GetOutput(0)->SendTrigger(id);
  for (CProbe* sink : sinks) {
    ASSERT_EQ(sink->triggers.size(), 1u);
    EXPECT_EQ(sink->triggers[0].id, id);
  }
  // Listing the wireless outputs of a wave: once per pass id.
  wb::WirelessOutList list;
  out->L2R_GetWirelessOuts(77, &list, 0);
  out->L2R_GetWirelessOuts(77, &list, 0);
  EXPECT_EQ(list, (wb::WirelessOutList{out}));
}

// A dynamic output takes its name from input 1 and relinks when it changes.
TEST(Wireless, DynamicOutputTakesANewName) {
  WirelessTree t;
  CInstCustom* a = PlaceSubModule(t.root.get(), "A");
  auto* out = static_cast<CInstWirelessOutDynamic*>(PlaceWirelessOut(a, TypeIds::WirelessOutDynamicInt, "old", Float));
  CProbe* name = new CProbe(a, {}, {String});
  name->text = "old";
  a->GetContents()->AddComponent(name);
  a->CreateLink(name, 0, out, 1);
  CInstCustom* b = PlaceSubModule(a, "B");
  CInstWirelessIn* oldIn = PlaceWirelessIn(b, "old");
  CInstWirelessIn* newIn = PlaceWirelessIn(b, "new");
  out->Relink();
  EXPECT_EQ(out->GetPartners(), (Partners{oldIn}));
  name->text = "new";
  name->GetOutput(0)->SendTrigger(out->NewTriggerId());
  EXPECT_EQ(out->GetWirelessName(), "new");
  EXPECT_EQ(out->GetPartners(), (Partners{newIn}));
  EXPECT_TRUE(oldIn->GetFeedingOutputs().empty());
}

// A dynamic output of Voices that changes its name reroutes the engine's voices once; other
// types and an unchanged name do not.
TEST(Wireless, ADynamicVoicesOutputThatChangesItsNameReroutesTheVoices) {
  struct Rerouted : IVoiceProcessor {
    explicit Rerouted(CSynth* engine) : IVoiceProcessor(engine) { Subscribe(); }
    void OnVoicesRerouted() override { ++count; }
    int count = 0;
  };
  struct Case {
    int type;
    const char* newName;
    int reroutes;
  };
  for (const Case& c : {Case{Voices, "new", 1}, Case{Voices, "old", 0}, Case{Float, "new", 0}}) {
    SCOPED_TRACE(c.type);
    WirelessTree t;
    Rerouted listener(&t.synth);
    CInstCustom* a = PlaceSubModule(t.root.get(), "A");
    auto* out =
        static_cast<CInstWirelessOutDynamic*>(PlaceWirelessOut(a, TypeIds::WirelessOutDynamicInt, "old", c.type));
    CProbe* name = new CProbe(a, {}, {String});
    name->text = c.newName;
    a->GetContents()->AddComponent(name);
    a->CreateLink(name, 0, out, 1);
    name->GetOutput(0)->SendTrigger(out->NewTriggerId());
    EXPECT_EQ(out->GetWirelessName(), c.newName);
    EXPECT_EQ(listener.count, c.reroutes);
  }
}

// The stream-kind negotiation maps the kind a boolean or double stream input receives.
TEST(Wireless, StreamKindNegotiation) {
  OutputOverB t(StreamBoolean);
  CInstWirelessIn* in = PlaceWirelessIn(t.b, "N", StreamBoolean);
  t.out->Relink();
  in->SetTypeFlags(wb::kIoFixed | wb::kIoAdaptiveStreamBoolean);
  t.out->SetTypeFlags(wb::kIoFixed | wb::kIoAdaptiveStreamBoolean);
  const std::tuple<int, int> cases[] = {{Poly, PolyBoolean}, {Mono, MonoBoolean}, {Stream, StreamBoolean}};
  for (auto [sent, taken] : cases) {
    in->R2L_SetInOutType(in->NewTriggerId(), sent, 0);
    EXPECT_EQ(in->GetOutputType(), taken) << sent;
    EXPECT_EQ(t.out->GetInputType(), taken) << sent;  // passed on to the feeding output
  }
  in->SetTypeFlags(wb::kIoFixed);  // fixed and not adaptive: t.a plain type ignores it
  in->GetOutput(0)->SetType(Float);
  in->R2L_SetInOutType(in->NewTriggerId(), Mono, 0);
  EXPECT_EQ(in->GetOutputType(), Float);
}

}  // namespace

namespace {

// Both ends answer for their own connector (input 0 of an output, output 0 of an input) by its
// type and the type flags; the other side's questions are never theirs.
TEST(Wireless, OwnConnectorAnswersByTypeAndFlags) {
  struct Case {
    int type;
    BYTE flags;
    bool isTemplate, stream, streamBoolean, streamDouble;
  };
  const Case cases[] = {
      {Mono, 0, true, true, false, false},                       // not fixed: the type's classes
      {Mono, wb::kIoFixed, false, false, false, false},          // fixed Mono: none
      {Poly, wb::kIoFixed | wb::kIoAdaptiveStream, false, true, false, false},
      {PolyBoolean, 0, true, false, true, false},
      {MonoDouble, wb::kIoFixed | wb::kIoAdaptiveStreamDouble, false, false, false, true},
      {StreamBoolean, wb::kIoFixed, false, false, true, false},  // the base rule
      {Float, 0, true, false, false, false},
  };
  WirelessTree t;
  CInstCustom* a = PlaceSubModule(t.root.get(), "A");
  for (const Case& c : cases) {
    CInstWirelessOut* out = PlaceWirelessOut(t.root.get(), TypeIds::WirelessOutStaticInt, "N", c.type);
    CInstWirelessIn* in = PlaceWirelessIn(a, "N", c.type);
    out->SetTypeFlags(c.flags);
    in->SetTypeFlags(c.flags);
    const bool outAnswers[] = {out->IsInputTemplate(0), out->IsInputStream(0), out->IsInputStreamBoolean(0),
                               out->IsInputStreamDouble(0)};
    const bool inAnswers[] = {in->IsOutputTemplate(0), in->IsOutputStream(0), in->IsOutputStreamBoolean(0),
                              in->IsOutputStreamDouble(0)};
    const bool expected[] = {c.isTemplate, c.stream, c.streamBoolean, c.streamDouble};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(outAnswers[k], expected[k]) << c.type << " question " << k;
      EXPECT_EQ(inAnswers[k], expected[k]) << c.type << " question " << k;
    }
    EXPECT_FALSE(out->IsOutputStream(0) || out->IsOutputTemplate(0)) << c.type;
    EXPECT_EQ(out->GetInputTypes(0).size(), 40u);
    EXPECT_TRUE(out->GetOutputTypes(0).empty());
    EXPECT_EQ(in->GetOutputTypes(0).size(), 40u);
    EXPECT_TRUE(in->GetInputTypes(0).empty());
  }
}

}  // namespace
