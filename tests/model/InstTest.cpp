// The component base: construction from a descriptor or own pins, geometry, trigger ids (also
// from several threads at once), the removed state, the after-load queue, removal from the
// schematic, and operations that must not show a message box.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

#include "catalogue/TypeIdNames.h"
#include "tests/support/TestKinds.h"
#include "catalogue/PrimitiveSymbol.h"
#include "platform/Debug.h"
#include "platform/MessageBox.h"
#include "platform/RunMode.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;

// Adding or removing an operation in the list changes this number, so such a change has to be made
// here as well.
TEST(Inst, TheOperationListHas185SlotsAfterTheDestructor) { EXPECT_EQ(wb::kInstOperationCount, 185); }

TEST(Inst, ADescriptorGivesTheConnectors) {
  const CPrimitiveSymbol* symbol = GetPrimitiveSymbol(TypeIds::AllEdit_11);  // the Float edit field
  ASSERT_NE(symbol, nullptr);
  // The fractions show that a position is cut to whole units: 10.9 becomes 10.
  CInst c(11, nullptr, Gdiplus::PointF(10.9f, 20.2f));
  EXPECT_EQ(c.GetSymbol(), symbol);
  EXPECT_EQ(c.GetX(), 10);
  EXPECT_EQ(c.GetY(), 20);
  ASSERT_EQ(c.GetInputCount(), static_cast<int>(symbol->GetInputs().size()));
  ASSERT_EQ(c.GetOutputCount(), static_cast<int>(symbol->GetOutputs().size()));
  ASSERT_GE(c.GetOutputCount(), 1);
  for (int i = 0; i < c.GetOutputCount(); ++i) {
    const CSymbolPin* pin = symbol->GetOutputs()[static_cast<size_t>(i)];
    EXPECT_EQ(c.GetOutput(i)->GetIndex(), i);
    EXPECT_EQ(c.GetOutput(i)->GetType(), pin->GetConnectorType());
    // Component position and pin offset are each truncated before they are added. A pin at 2.7 on
    // a component placed at 10.9 lands on 12, whereas adding first would give 13.
    EXPECT_EQ(c.GetOutput(i)->GetPosition(),
              Gdiplus::PointF(10 + static_cast<int>(pin->m_x), 20 + static_cast<int>(pin->m_y)));
  }
  EXPECT_EQ(c.GetInput(0)->GetType(), Float);
  // An index outside the range, on either side, gives null.
  EXPECT_EQ(c.GetInput(-1), nullptr);
  EXPECT_EQ(c.GetInput(c.GetInputCount()), nullptr);
}

TEST(Inst, TheModuleTypeBuildsNoConnectorsFromItsDescriptor) {
  CInst module(1, nullptr, Gdiplus::PointF(0, 0));
  EXPECT_EQ(module.GetInputCount(), 0);
  EXPECT_EQ(module.GetOutputCount(), 0);
}

// Without a descriptor there is no size to work from, so GetRect gives a fixed rectangle of -999
// values. The label rectangle still follows the point passed in, starting 1.5 above it: 20 becomes
// 18.5.
TEST(Inst, KindsWithoutDescriptor) {
  CProbe c(nullptr, {Float}, {});
  EXPECT_EQ(c.GetSymbol(), nullptr);
  EXPECT_EQ(c.GetTypeId(), 0);
  EXPECT_EQ(c.GetRect(8), Gdiplus::RectF(-999, -999, -999, -999));
  EXPECT_EQ(c.GetLabelRect(Gdiplus::PointF(10, 20)), Gdiplus::RectF(10, 18.5f, 6, 2));
  EXPECT_FALSE(c.IsSuperseded());
}

// Steps go to the nearest whole unit, so 0.4 moves nothing while 0.5 takes 3 to 4 and -0.5 takes
// it to 2. The result must stay within a WORD: 65530 + 100 stops at 65535, where plain wrapping
// would give 94. A NaN step leaves the position alone. The return value tells whether the position
// changed.
TEST(Inst, MoveRoundsAndClamps) {
  struct Case {
    WORD x;
    float dx, dy;
    bool moved;
    WORD newX;
  } cases[] = {
      {3, -5, 0, true, 0}, {3, 0.4f, -0.4f, false, 3}, {3, 0.5f, 0, true, 4}, {3, -0.5f, 0, true, 2},
      {65530, 100, 0, true, 65535}, {3, 1e9f, 0, true, 65535}, {3, std::nanf(""), 0, false, 3},
  };
  for (const Case& k : cases) {
    CProbe c(nullptr, {}, {});
    c.SetPosition(k.x, 7);
    EXPECT_EQ(c.Move(k.dx, k.dy), k.moved) << k.x << " " << k.dx;
    EXPECT_EQ(c.GetX(), k.newX);
    EXPECT_EQ(c.GetY(), 7);
  }
}

// With a synth, the counter is raised first and then returned, so 7 gives 8 and the highest DWORD
// gives 0. Without one, ids are still consecutive, but the test assumes nothing about the first.
TEST(Inst, TriggerIds) {
  CProbe free(nullptr, {}, {});
  const DWORD first = free.NewTriggerId();
  EXPECT_EQ(free.NewTriggerId(), first + 1);
  CSynth synth;
  synth.Phases().SetTriggerCounter(7);
  CProbe owned(nullptr, {}, {}, &synth);
  EXPECT_EQ(owned.NewTriggerId(), 8u);
  synth.Phases().SetTriggerCounter(0xFFFFFFFFu);
  EXPECT_EQ(owned.NewTriggerId(), 0u);  // wraps
}

TEST(Inst, TriggerIdsFromSeveralThreadsNeverRepeat) {
  CSynth synth;
  CProbe owned(nullptr, {}, {}, &synth);
  constexpr int kThreads = 4, kEach = 20000;
  // All the inner lists exist before any thread starts, and each thread appends only to its own.
  // The trigger counter is therefore the only thing the threads share.
  std::vector<std::vector<DWORD>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) ids[static_cast<size_t>(t)].push_back(owned.NewTriggerId());
    });
  for (auto& thread : threads) thread.join();
  std::set<DWORD> all;
  for (const auto& list : ids) all.insert(list.begin(), list.end());
  // A repeated id would collapse in the set and leave fewer than 4 * 20000 = 80000 entries. The
  // counter must end on the same number, so no increment was lost either.
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(synth.Phases().GetTriggerCounter(), static_cast<DWORD>(kThreads * kEach));
}

// Only the module is taken out, not the component inside it. IsRemoved(true) also looks at the
// enclosing modules and so reports the child as removed, while IsRemoved(false) asks about the
// child alone.
TEST(Inst, RemovedOnlyInTheEditor) {
  wbtest::Schematic s;
  CInstCustom* module = s.Add(new CInstCustom(TypeIds::Custom, s.root(), Gdiplus::PointF(0, 0)));
  auto* c = new CProbe(module, {}, {});
  module->GetContents()->AddComponent(c);
  EXPECT_FALSE(c->IsRemoved(true));
  module->RemoveFromSchematic();
  EXPECT_TRUE(c->IsRemoved(true));
  EXPECT_FALSE(c->IsRemoved(false));
  // The module is still out of the schematic here, yet in these run modes it must not report
  // itself as removed.
  for (int mode : {1, 2, 3}) {
    wb::ScopedRunMode scoped(mode);
    EXPECT_FALSE(module->IsRemoved(false));
  }
  module->ReturnToSchematic();
  EXPECT_FALSE(c->IsRemoved(true));
}

TEST(Inst, FixedStreamInputsQueueForAfterLoadWhileLoading) {
  wbtest::Schematic s;
  s.synth.Phases().SetLoading(true);
  s.synth.Phases().SetCollectingAfterLoad(true);
  CProbe* c = s.Add(new CProbe(s.root(), {}, {}));
  EXPECT_TRUE(s.synth.Phases().GetAfterLoadQueue().empty());  // no input yet when the base constructor ran
  // A descriptor kind with a fixed poly or mono input, made while loading, queues itself once.
  CInst* mono = nullptr;
  // Looks for the first kind whose descriptor has a poly or mono input. The `!mono` tests stop
  // both loops from making a second component when several pins or kinds match.
  for (int id = 1; id < 1200 && !mono; ++id) {
    const CPrimitiveSymbol* symbol = GetPrimitiveSymbol(id);
    if (!symbol || id == TypeIds::Custom) continue;
    for (const CSymbolPin* pin : symbol->GetInputs())
      if (!mono && IsConnectorTypeInClass(pin->GetConnectorType(), ClassPolyOrMono))
        mono = s.Add(new CInst(id, s.root(), Gdiplus::PointF(0, 0)));
  }
  ASSERT_NE(mono, nullptr);
  // The queue must hold exactly this one entry, however many such inputs the kind has.
  ASSERT_EQ(s.synth.Phases().GetAfterLoadQueue(), (std::vector<CInst*>{mono}));
  s.synth.Phases().SetCollectingAfterLoad(false);  // a module read from a built-in resource pauses the collection
  s.Add(new CInst(mono->GetTypeId(), s.root(), Gdiplus::PointF(0, 0)));
  EXPECT_EQ(s.synth.Phases().GetAfterLoadQueue().size(), 1u);
  s.synth.Phases().SetLoading(false);
  s.synth.Phases().SetCollectingAfterLoad(false);
  // Taken just before the queue runs, so that any rise in the counter comes from AfterLoad.
  const DWORD before = s.synth.Phases().GetTriggerCounter();
  s.synth.Phases().RunQueuedAfterLoad();
  EXPECT_TRUE(s.synth.Phases().GetAfterLoadQueue().empty());
  EXPECT_GT(s.synth.Phases().GetTriggerCounter(), before);  // AfterLoad drew a fresh id for L2R_ReLink2
  (void)c;
}

// The Float input gets no relink, while the Mono and Poly inputs get one each. The two recorded
// values must differ, so one id may not serve both inputs.
TEST(Inst, AfterLoadRelinksEachFixedStreamInput) {
  wbtest::Schematic s;
  CProbe* c = s.Probe({Float, Mono, Poly}, {});
  c->AfterLoad();
  ASSERT_EQ(c->relinks.size(), 2u);
  EXPECT_NE(c->relinks[0], c->relinks[1]);
}

// a and d both feed b, which feeds c, so the removal has to handle an input with two links as well
// as an output.
TEST(Inst, RemovalDetachesLinksAtTheFarEndsAndReturnPutsThemBack) {
  wbtest::Schematic s;
  CProbe* a = s.Probe({}, {Float});
  CProbe* b = s.Probe({Float}, {Float});
  CProbe* c = s.Probe({Float}, {});
  CProbe* d = s.Probe({}, {Float});
  CLink* ab = s.Link(a, 0, b, 0);
  CLink* db = s.Link(d, 0, b, 0);
  CLink* bc = s.Link(b, 0, c, 0);
  b->RemoveFromSchematic();
  EXPECT_FALSE(a->GetOutput(0)->HasLinks());
  EXPECT_FALSE(c->GetInput(0)->HasLinks());
  EXPECT_EQ(b->GetInput(0)->GetLinkCount(), 2);  // the component keeps its own ends
  EXPECT_TRUE(s.root()->GetContents()->GetLinks().empty());
  b->ReturnToSchematic();
  // The very same CLink objects come back: removal only detaches them, and the ends that b kept
  // tell where they belong.
  EXPECT_EQ(a->GetOutput(0)->GetLinks(), (std::vector<CLink*>{ab}));
  EXPECT_EQ(d->GetOutput(0)->GetLinks(), (std::vector<CLink*>{db}));
  EXPECT_EQ(c->GetInput(0)->GetLinks(), (std::vector<CLink*>{bc}));
  EXPECT_EQ(s.root()->GetContents()->GetLinks().size(), 3u);
}

TEST(Inst, GetDataLogsOnceAndShowsNoMessageBox) {
  std::vector<std::string> logged;
  // The hooks write to locals by reference, so the previous ones must be put back before this test
  // returns.
  auto previous = wb::SetDebugOutputHook([&](const char* text) { logged.emplace_back(text); });
  int boxes = 0;
  auto previousBox = wb::SetMessageBoxHandler([&](const CString&, UINT) { ++boxes; return 0; });
  CProbe c(nullptr, {}, {});
  EXPECT_EQ(c.GetData(), nullptr);
  EXPECT_EQ(c.GetData(), nullptr);
  CLink orphan(nullptr);
  CLink orphan2(nullptr);
  wb::SetDebugOutputHook(previous);
  wb::SetMessageBoxHandler(previousBox);
  EXPECT_EQ(boxes, 0);
  // At most one and not exactly one, so the test also holds when the message was already logged
  // before the hook was set.
  EXPECT_LE(std::count_if(logged.begin(), logged.end(), [](const std::string& t) { return t.find("Error: GetData") != std::string::npos; }), 1);
  EXPECT_LE(std::count_if(logged.begin(), logged.end(), [](const std::string& t) { return t.find("pParentInstCustom==NULL") != std::string::npos; }), 1);
  EXPECT_TRUE(wb::TakeLoggedMessages().empty());
}

TEST(Inst, DeletingAConnectorDeletesItsLinksEverywhere) {
  wbtest::Schematic s;
  CProbe* source = s.Probe({}, {Float});
  CProbe* a = s.Probe({Float}, {});
  CProbe* b = s.Probe({Float}, {});
  CProbe* c = s.Probe({Float}, {});
  s.Link(source, 0, a, 0);
  s.Link(source, 0, b, 0);
  s.Link(source, 0, c, 0);
  ASSERT_EQ(s.root()->GetContents()->GetLinks().size(), 3u);
  // The component leaves the list before it is deleted, or the contents would keep a dangling
  // pointer. This relies on the source being first in the list because it was made first.
  s.root()->GetContents()->GetComponents().erase(s.root()->GetContents()->GetComponents().begin());
  delete source;
  EXPECT_FALSE(a->GetInput(0)->HasLinks());
  EXPECT_FALSE(b->GetInput(0)->HasLinks());
  EXPECT_FALSE(c->GetInput(0)->HasLinks());
  EXPECT_TRUE(s.root()->GetContents()->GetLinks().empty());
}

}  // namespace
