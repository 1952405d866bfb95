// A forwarding component made from the operation list: it passes every first-link request back
// through its input 0 and every notification on through its output 0, the way pass-through
// components are built.
#include <gtest/gtest.h>

#include "tests/support/TestKinds.h"
#include "model/GuiMouseEvent.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;

class CPassThrough : public wbtest::CPinned {
 public:
  explicit CPassThrough(CInstCustom* parent) : CPinned(parent, {View}, {View}) {}

#define WB_FWD_PullFirst WB_PP_YES
#define WB_FWD_PushEvery WB_PP_YES
#define WB_FWD_L2R_TriggerIdMouse WB_PP_YES
#define WB_FWD_L2R_TriggerId WB_PP_YES
#define WB_FWD_R2L_GetFloat WB_PP_YES
#define WB_FORWARD_TARGET_In GetOutput(0)
#define WB_FORWARD_TARGET_Out GetInput(0)
#define WB_FORWARD_BODY(Group, Ret, Name, Params, Args, Index, Neutral) \
  return WB_PP_CAT(WB_FORWARD_TARGET_, Index)->Name Args;
#include "model/InstForwarders.inc"
#undef WB_FWD_PullFirst
#undef WB_FWD_PushEvery
#undef WB_FWD_L2R_TriggerIdMouse
#undef WB_FWD_L2R_TriggerId
#undef WB_FWD_R2L_GetFloat
#undef WB_FORWARD_TARGET_In
#undef WB_FORWARD_TARGET_Out
#undef WB_FORWARD_BODY
};

TEST(Forwarder, PassesRequestsBackAndNotificationsOn) {
  wbtest::Schematic s;
  CProbe* host = s.Probe({}, {View});
  CPassThrough* pass = s.Add(new CPassThrough(s.root()));
  CProbe* user = s.Probe({View}, {});
  s.Link(host, 0, pass, 0);
  s.Link(pass, 0, user, 0);

  host->colour = 0xFF00FF00;
  ASSERT_NE(user->GetInput(0)->R2L_GetColor(1), nullptr);
  EXPECT_EQ(*user->GetInput(0)->R2L_GetColor(1), 0xFF00FF00u);

  host->GetOutput(0)->L2R_SetNProgs(1, 8);
  EXPECT_EQ(user->nProgs, 8);

  CGuiMouseEvent event;
  host->GetOutput(0)->L2R_TriggerIdMouse(2, &event);
  EXPECT_EQ(user->mouseArrivals.size(), 1u);

  host->number = 2.5f;
  EXPECT_FLOAT_EQ(user->GetInput(0)->GetFloat(3), 2.5f);  // View outputs pass float pulls to the owner
  user->triggers.clear();
  host->GetOutput(0)->SendTrigger(4);
  ASSERT_EQ(user->triggers.size(), 1u);
  EXPECT_EQ(user->triggers[0].id, 4u);
}

TEST(Forwarder, UnselectedOperationsKeepTheBaseDefaults) {
  wbtest::Schematic s;
  CPassThrough* pass = s.Add(new CPassThrough(s.root()));
  EXPECT_EQ(pass->R2L_GetInt(1, 0), 0);
  EXPECT_EQ(pass->R2L_GetColor(1, 0), nullptr);  // unlinked input: the connector's own empty answer
}

}  // namespace
