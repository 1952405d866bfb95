// The engine's first members: a fresh engine, the after-load pass, the redraw queue and the
// closing order in which components skip unregistering.
#include <gtest/gtest.h>

#include "catalogue/TypeIdNames.h"
#include "engine/Synth.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "tests/support/RecordingView.h"

namespace {

TEST(Synth, AFreshEngine) {
  CSynth synth;
  EXPECT_EQ(synth.m_triggerCounter.load(), 0u);
  EXPECT_FLOAT_EQ(synth.GetSampleRate(), 44100.0f);
  ASSERT_NE(synth.GetRootModule(), nullptr);
  EXPECT_EQ(synth.GetCurrentModule(), synth.GetRootModule());
  EXPECT_EQ(synth.GetRootModule()->GetSynth(), &synth);
  EXPECT_EQ(synth.GetRootModule()->GetX(), 10);
  EXPECT_FALSE(synth.IsClosing());
}

TEST(Synth, ClosingDeletesTheSchematicWithoutUnregistering) {
  auto* synth = new CSynth;
  CInstCustom* root = synth->GetRootModule();
  auto* module = new CInstCustom(TypeIds::Custom, root, Gdiplus::PointF(0, 0));
  root->GetContents()->AddComponent(module);
  module->GetContents()->AddComponent(new CInst(TypeIds::AllEdit_11, module, Gdiplus::PointF(0, 0)));
  EXPECT_EQ(root->GetRegisterList(), (std::vector<CInst*>{module}));
  delete synth;  // under ASan: nothing is touched after it is freed
}

TEST(Synth, RedrawsAreDroppedWithoutWindowAndForgotten) {
  CSynth synth;
  CInst c(11, synth.GetRootModule(), Gdiplus::PointF(0, 0));
  c.Invalidate(nullptr);
  EXPECT_FALSE(synth.HasPendingRedraw(&c));  // no schematic window
  wb::test::CRecordingView view;
  synth.m_schematicWnd = &view;
  c.Invalidate(nullptr);
  EXPECT_TRUE(synth.HasPendingRedraw(&c));
  synth.ForgetComponent({&c});
  EXPECT_FALSE(synth.HasPendingRedraw(&c));
  synth.m_schematicWnd = nullptr;
}

}  // namespace
