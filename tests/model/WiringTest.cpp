// What happens around links: a new link makes the input's owner re-read its value, stream pins
// adapt to the poly or mono network wired to them and return to their declared types when
// unwired, and a module's components and links survive saving and loading through their records.
#include <gtest/gtest.h>

#include "catalogue/TypeIdNames.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/TestKinds.h"
#include "catalogue/PrimitiveSymbol.h"
#include "platform/Archive.h"
#include "platform/File.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;

// The source probe has only a Float output and the sink a Trigger and a Float input, so the link
// runs from output 0 to input 1. The probe logs each trigger it gets.
TEST(Wiring, ANewLinkTriggersTheInputsOwnerOnce) {
  wbtest::Schematic s;
  CProbe* source = s.Probe({}, {Float});
  CProbe* sink = s.Probe({Trigger, Float}, {});
  CLink* link = s.root()->CreateLink(source, 0, sink, 1);
  ASSERT_NE(link, nullptr);
  // The single entry expected below covers the whole sequence of create, detach and attach. A
  // second trigger from any of these steps would make the count 2.
  link->Detach(false);
  link->Attach(true);
  ASSERT_EQ(sink->triggers.size(), 1u);
  EXPECT_EQ(sink->triggers[0].index, 1);
  // The counter has moved one past the trigger by now: if it reads 8, the logged id must be 7.
  EXPECT_EQ(sink->triggers[0].id, s.synth.Phases().GetTriggerCounter() - 1);  // then a pass id for the relink
  // Emptied so that the last check sees only the relink made with the setting off.
  sink->triggers.clear();
  {
    // The inner braces bound the life of this object, so both calls below run while relinking must
    // not trigger.
    wb::test::ScopedSetting off(wb::RelinkTriggerOn, wb::SetRelinkTrigger, false);
    link->Detach(false);
    link->Attach(true);
  }
  EXPECT_TRUE(sink->triggers.empty());
}

TEST(Wiring, StreamAndTemplateInputsAreNotTriggered) {
  wbtest::Schematic s;
  CProbe* source = s.Probe({}, {Mono, Float});
  CProbe* sink = s.Probe({Mono, Template}, {});
  // The index picks the pin on both sides: Mono goes to Mono, then Float to Template. Each link is
  // detached and attached again as in the test above, so the empty log is not due to a missing
  // relink.
  for (int i = 0; i < 2; ++i) {
    CLink* link = s.Link(source, i, sink, i);
    link->Detach(false);
    link->Attach(true);
  }
  EXPECT_TRUE(sink->triggers.empty());
}

TEST(Wiring, CreateLinkChecksTheIndexes) {
  wbtest::Schematic s;
  CProbe* source = s.Probe({}, {Float});
  CProbe* sink = s.Probe({Float}, {});
  // The source has one output, so index 1 is just past the end, and -1 is below the sink's first
  // input.
  EXPECT_EQ(s.root()->CreateLink(source, 1, sink, 0), nullptr);
  EXPECT_EQ(s.root()->CreateLink(source, 0, sink, -1), nullptr);
  // A refused link must not stay behind in the module's list either.
  EXPECT_TRUE(s.root()->GetContents()->GetLinks().empty());
}

// A module with an outer input made by hand (modules make them from their module inputs).
class CTestModule : public CInstCustom {
 public:
  using CInstCustom::CInstCustom;
  using CInst::AddInput;
};

TEST(Wiring, LinksToModulesLeftOutOfTheExportAreLeftOut) {
  wbtest::Schematic s;
  CProbe* source = s.Probe({}, {Float});
  auto* module = s.Add(new CTestModule(1, s.root(), Gdiplus::PointF(0, 0)));
  module->AddInput(Float, 0, 1);
  CLink* link = s.Link(source, 0, module, 0);
  // The link exists before the flag is set, so its answer has to follow the module's present state
  // and not one taken when it was made.
  EXPECT_FALSE(link->IsExcludedFromExport());
  module->SetExcludedFromExport(true);
  EXPECT_TRUE(link->IsExcludedFromExport());
}

// A kind with adaptable stream pins: inputs Stream, StreamDouble, StreamBoolean; output Stream.
struct Adaptable {
  // Declared before the schematic, so it is destroyed after it. The probe is given this symbol by
  // address.
  CPrimitiveSymbol symbol{9000};
  wbtest::Schematic s;
  CProbe* c = nullptr;
  Adaptable() {
    // The pins are declared in the same order and with the same types as the probe gets below.
    // These are the types the tests expect back after a reset.
    symbol.AddInput(1, Stream, "", "");
    symbol.AddInput(3, StreamDouble, "", "");
    symbol.AddInput(5, StreamBoolean, "", "");
    symbol.AddOutput(1, Stream, "", "");
    c = s.Probe({Stream, StreamDouble, StreamBoolean}, {Stream});
    c->SetSymbol(&symbol);
  }
  // Reads the present types as inputs 0, 1, 2 and then output 0. Every expected list in these
  // tests uses that order.
  std::vector<int> Types() {
    return {c->GetInput(0)->GetType(), c->GetInput(1)->GetType(), c->GetInput(2)->GetType(), c->GetOutput(0)->GetType()};
  }
};

TEST(Wiring, StreamPinsTakeTheKindAskedFor) {
  Adaptable a;
  // Only the family of the requested type counts: asking for PolyBoolean makes the Stream pins
  // Poly and the StreamDouble pin PolyDouble, not all of them PolyBoolean.
  a.c->R2L_SetInOutType(100, PolyBoolean, 0);
  EXPECT_EQ(a.Types(), (std::vector<int>{Poly, PolyDouble, PolyBoolean, Poly}));
  // The boolean pin becomes plain MonoBoolean here, while the other pins take Mono4 types.
  a.c->R2L_SetInOutType(101, Mono4, 0);
  EXPECT_EQ(a.Types(), (std::vector<int>{Mono4, Mono4Double, MonoBoolean, Mono4}));
  a.c->R2L_SetInOutType(101, Poly, 0);  // the same pass id again: nothing
  EXPECT_EQ(a.Types(), (std::vector<int>{Mono4, Mono4Double, MonoBoolean, Mono4}));
  // The id is fresh, so it is the type and not a repeated pass that stops this request.
  a.c->R2L_SetInOutType(102, Float, 0);  // not a stream type: nothing
  EXPECT_EQ(a.Types(), (std::vector<int>{Mono4, Mono4Double, MonoBoolean, Mono4}));
  a.c->R2L_SetInOutType(103, Stream, 0);
  EXPECT_EQ(a.Types(), (std::vector<int>{Stream, StreamDouble, StreamBoolean, Stream}));
}

TEST(Wiring, AnUnlinkedOutputReturnsToItsDeclaredType) {
  Adaptable a;
  a.c->R2L_SetInOutType(100, Poly, 0);
  ASSERT_EQ(a.Types(), (std::vector<int>{Poly, PolyDouble, PolyBoolean, Poly}));
  // Output 0 has no link to hold it at Poly. The three inputs go back together with it.
  a.c->AdaptOutputTypes(0);
  EXPECT_EQ(a.Types(), (std::vector<int>{Stream, StreamDouble, StreamBoolean, Stream}));
}

TEST(Wiring, AfterLoadAnnouncesAFixedInputUpstream) {
  Adaptable a;
  CProbe* sink = a.s.Probe({Mono}, {});
  a.s.Link(a.c, 0, sink, 0);
  // The call is made on the sink, but the types checked belong to the probe at the other end of
  // the link: its Stream pins become Mono and its StreamDouble pin MonoDouble.
  sink->AfterLoad();
  EXPECT_EQ(a.Types(), (std::vector<int>{Mono, MonoDouble, MonoBoolean, Mono}));
}

// --- saving and loading a module's components and links through their records ---

TEST(Wiring, ComponentsAndLinksRoundTripThroughTheirRecords) {
  // Kept outside the block because the first schematic is destroyed before loading starts. Only
  // these bytes carry over.
  std::vector<BYTE> saved;
  {
    wbtest::Schematic s;
    auto* a = s.Add(new CInst(TypeIds::AllEdit_11, s.root(), Gdiplus::PointF(5, 6)));
    auto* b = s.Add(new CInst(TypeIds::AllEdit_11, s.root(), Gdiplus::PointF(30, 6)));
    a->SetLabel("first");
    CLink* link = s.Link(a, 0, b, 0);
    link->MakePoints()->Add(20, 8);
    saved = wb::test::StoreBytes([&](CArchive& ar) {
      // Cast to int because the count is read back into an int, and both sides must agree on the
      // width.
      ar << static_cast<int>(s.root()->GetContents()->GetComponents().size());
      for (CInst* c : s.root()->GetContents()->GetComponents()) c->Save(ar);
      ar << static_cast<int>(s.root()->GetContents()->GetLinks().size());
      for (CLink* l : s.root()->GetContents()->GetLinks()) l->Save(ar);
    });
  }
  wbtest::Schematic s;
  wb::test::ArchiveOver over(saved);
  CArchive& ar = over.ar;
  int count;
  ar >> count;
  for (int i = 0; i < count; ++i) {
    WORD type;
    // The type comes first in a component's record and is read here because the constructor needs
    // it. Load then continues behind it.
    ar >> type;
    // The position is only a start value: the second component must end up at x 30 from its
    // record.
    CInst* c = s.Add(new CInst(type, s.root(), Gdiplus::PointF(0, 0)));
    c->Load(ar, 175);
  }
  ar >> count;
  for (int i = 0; i < count; ++i) {
    CLink* link = new CLink(s.root());
    s.root()->GetContents()->AddLink(link);
    link->Load(ar, 175);
  }
  const auto& components = s.root()->GetContents()->GetComponents();
  ASSERT_EQ(components.size(), 2u);
  EXPECT_EQ(components[0]->GetTypeId(), TypeIds::AllEdit_11);
  EXPECT_EQ(components[0]->GetLabel(), "first");
  EXPECT_EQ(components[1]->GetX(), 30);
  ASSERT_EQ(s.root()->GetContents()->GetLinks().size(), 1u);
  CLink* link = s.root()->GetContents()->GetLinks()[0];
  // Pointers are compared, so the loaded link must be joined to the pins of the new components.
  EXPECT_EQ(link->GetOutput(), components[0]->GetOutput(0));
  EXPECT_EQ(link->GetInput(), components[1]->GetInput(0));
  EXPECT_EQ(link->GetPoints()->GetX(0), 20);
}

}  // namespace
