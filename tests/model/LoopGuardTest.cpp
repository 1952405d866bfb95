// The loop guard of links: a message that nests through one link a 20th time still passes and
// freezes the link (and marks the module and its parents), the 21st is dropped, and a pass at a
// lower depth thaws the link again.
#include <gtest/gtest.h>

#include "catalogue/TypeIdNames.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;

// A component whose output feeds its own input: every trigger at the input goes out again while
// its budget lasts.
struct Loop {
  wbtest::Schematic s;
  CInstCustom* module = s.Add(new CInstCustom(TypeIds::Custom, s.root(), Gdiplus::PointF(0, 0)));
  CProbe* echo = nullptr;
  CLink* link = nullptr;
  int budget = 1000;
  Loop() {
    echo = new CProbe(module, {Trigger}, {Trigger});
    module->GetContents()->AddComponent(echo);
    link = module->CreateLink(echo, 0, echo, 0);
    echo->onTrigger = [this](DWORD id, WORD) {
      if (budget-- > 0) echo->GetOutput(0)->SendTrigger(id);
    };
  }
};

TEST(LoopGuard, TheTwentiethPassFreezesAndTheTwentyFirstIsDropped) {
  Loop l;
  l.echo->GetOutput(0)->SendTrigger(1);
  EXPECT_EQ(l.echo->triggers.size(), 20u);
  EXPECT_TRUE(l.link->IsPushFrozen());
  EXPECT_FALSE(l.link->IsPullFrozen());
  EXPECT_EQ(l.link->GetPushDepth(), 0);
  EXPECT_TRUE(l.module->HasError());
  EXPECT_TRUE(l.s.root()->HasError());
  EXPECT_TRUE(l.s.synth.Phases().IsLinkOverflowSeen());
}

TEST(LoopGuard, APassAtLowDepthThaws) {
  Loop l;
  l.echo->GetOutput(0)->SendTrigger(1);
  ASSERT_TRUE(l.link->IsPushFrozen());
  l.budget = 0;  // the next trigger passes once and stops
  l.echo->GetOutput(0)->SendTrigger(2);
  EXPECT_FALSE(l.link->IsPushFrozen());
  EXPECT_FALSE(l.module->HasError());
  EXPECT_FALSE(l.s.root()->HasError());
}

TEST(LoopGuard, NineteenNestedPassesLeaveTheLinkAlone) {
  Loop l;
  l.budget = 18;  // the first pass and 18 nested ones
  l.echo->GetOutput(0)->SendTrigger(1);
  EXPECT_EQ(l.echo->triggers.size(), 19u);
  EXPECT_FALSE(l.link->IsPushFrozen());
  EXPECT_FALSE(l.module->HasError());
}

// A component whose value is its own input's value plus one: a pull loop.
class CCounterLoop : public CProbe {
 public:
  using CProbe::CProbe;
  int depth = 0;
  int maxDepth = 0;
  int R2L_GetInt(DWORD id, WORD) override {
    maxDepth = std::max(maxDepth, ++depth);
    const int v = GetInput(0)->GetInt(id) + 1;
    --depth;
    return v;
  }
  wb::FloatArray* R2L_GetFloatArray(DWORD id, WORD) override {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    GetInput(0)->GetFloatArray(id);
    --depth;
    return &floats;
  }
};

TEST(LoopGuard, PullsNestTwentyDeep) {
  wbtest::Schematic s;
  auto* c = s.Add(new CCounterLoop(s.root(), {Int}, {Int}));
  CLink* link = s.Link(c, 0, c, 0);
  // The outside pull reaches the owner once, then 20 nested passes through the link; the 21st
  // answers 0.
  EXPECT_EQ(c->R2L_GetInt(1, 0), 21);
  EXPECT_EQ(c->maxDepth, 21);
  EXPECT_TRUE(link->IsPullFrozen());
  EXPECT_EQ(link->GetPullDepth(), 0);
  EXPECT_TRUE(s.root()->HasError());
}

TEST(LoopGuard, ArrayPullsFreezeAtTheOutermostPass) {
  wbtest::Schematic s;
  auto* c = s.Add(new CCounterLoop(s.root(), {FloatArray}, {FloatArray}));
  CLink* link = s.Link(c, 0, c, 0);
  EXPECT_NE(c->GetInput(0)->GetFloatArray(1), nullptr);
  EXPECT_EQ(c->maxDepth, 21);  // passes at counter 0 .. 20 reach the owner
  EXPECT_TRUE(link->IsPullFrozen());
  EXPECT_EQ(link->GetPullDepth(), 0);
}

TEST(LoopGuard, SetLoopMarkMarksAndUnmarks) {
  wbtest::Schematic s;
  CProbe* a = s.Probe({}, {Float});
  CProbe* b = s.Probe({Float}, {});
  CLink* link = s.Link(a, 0, b, 0);
  EXPECT_TRUE(link->SetLoopMark(true, true));
  EXPECT_TRUE(s.root()->HasError());
  link->SetLoopMark(false, true);
  EXPECT_FALSE(s.root()->HasError());
}

TEST(LoopGuard, DetachingAFrozenLinkLetsThePastSettle) {
  wbtest::Schematic s;
  CProbe* a = s.Probe({}, {Trigger});
  CProbe* b = s.Probe({Trigger}, {});
  CLink* link = s.Link(a, 0, b, 0);
  link->SetLoopMark(true, false);
  b->triggers.clear();
  link->Detach(true);
  ASSERT_EQ(b->triggers.size(), 1u);  // a fresh trigger to the input
  EXPECT_FALSE(s.root()->HasError());
  link->Attach(true);
  EXPECT_TRUE(s.root()->HasError());  // a frozen link that returns marks the module again
}

}  // namespace
