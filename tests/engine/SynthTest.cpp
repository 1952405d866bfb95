// The engine's first members: a fresh engine, the after-load pass, the redraw queue and the
// closing order in which components skip unregistering.
#include <gtest/gtest.h>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "editor/session/EditorSession.h"
#include "engine/Synth.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "tests/support/RecordingView.h"

namespace {

TEST(Synth, AFreshEngine) {
  CSynth synth;
  EXPECT_EQ(synth.Phases().GetTriggerCounter(), 0u);
  EXPECT_FLOAT_EQ(synth.GetSampleRate(), 44100.0f);
  ASSERT_NE(synth.GetRootModule(), nullptr);
  EXPECT_EQ(synth.Session().GetCurrentModule(), synth.GetRootModule());
  EXPECT_EQ(synth.GetRootModule()->GetSynth(), &synth);
  EXPECT_EQ(synth.GetRootModule()->GetX(), 10);
  EXPECT_FALSE(synth.Phases().IsClosing());
}

// What the components of a closing schematic see: whether they were asked to unregister, and
// whether the engine said it was closing when they went.
struct CloseWitness {
  int destroyed = 0;
  int destroyedWhileClosing = 0;
  int unregistered = 0;
};

class CWitnessModule : public CInstCustom {
 public:
  CWitnessModule(CInstCustom* parent, CloseWitness& w)
      : CInstCustom(TypeIds::Custom, parent, Gdiplus::PointF(0, 0)), m_w(w) {}
  ~CWitnessModule() override {
    ++m_w.destroyed;
    if (IsSynthClosing()) ++m_w.destroyedWhileClosing;
  }
  void Unregister(CInst* component) override {
    ++m_w.unregistered;
    CInstCustom::Unregister(component);
  }

 private:
  CloseWitness& m_w;
};

// A component on its module's register list, as the ticker components are.
class CWitnessComponent : public CInst {
 public:
  CWitnessComponent(CInstCustom* parent, CloseWitness& w)
      : CInst(TypeIds::AllEdit_11, parent, Gdiplus::PointF(0, 0)), m_w(w) {
    AddToParentRegisterList();
  }
  ~CWitnessComponent() override {
    ++m_w.destroyed;
    if (IsSynthClosing()) ++m_w.destroyedWhileClosing;
  }
  void Unregister(CInst*) override { ++m_w.unregistered; }

 private:
  CloseWitness& m_w;
};

TEST(Synth, ClosingDeletesTheSchematicWithoutUnregistering) {
  CloseWitness w;
  auto* synth = new CSynth;
  CInstCustom* root = synth->GetRootModule();
  auto* module = new CWitnessModule(root, w);
  root->GetContents()->AddComponent(module);
  auto* inner = new CWitnessComponent(module, w);
  module->GetContents()->AddComponent(inner);
  root->GetContents()->AddComponent(new CWitnessComponent(root, w));
  EXPECT_EQ(root->GetRegisterList().size(), 2u);
  EXPECT_EQ(root->GetRegisterList()[0], module);
  EXPECT_EQ(module->GetRegisterList(), (std::vector<CInst*>{inner}));
  delete synth;  // under ASan: nothing is touched after it is freed
  // Every component went, each while the engine was closing, and none was taken off a list
  // one by one on the way.
  EXPECT_EQ(w.destroyed, 3);
  EXPECT_EQ(w.destroyedWhileClosing, 3);
  EXPECT_EQ(w.unregistered, 0);
}

TEST(Synth, RedrawsAreDroppedWithoutWindowAndForgotten) {
  CSynth synth;
  CInst c(11, synth.GetRootModule(), Gdiplus::PointF(0, 0));
  c.Invalidate(nullptr);
  EXPECT_FALSE(synth.Redraws().HasPendingRedraw(&c));  // no schematic window
  wb::test::CRecordingView view;
  EditorSessionOf(synth).SetSchematicView(&view);
  c.Invalidate(nullptr);
  EXPECT_TRUE(synth.Redraws().HasPendingRedraw(&c));
  synth.Redraws().ForgetComponent({&c});
  EXPECT_FALSE(synth.Redraws().HasPendingRedraw(&c));
  EditorSessionOf(synth).SetSchematicView(nullptr);
}

// An engine no editor has met keeps only its open module; the editor's session, installed the
// first time the editor asks, opens that module and stays the engine's from then on.
TEST(Synth, TheEditorsSessionTakesOverTheOpenModule) {
  CSynth synth;
  CInstCustom* root = synth.GetRootModule();
  auto* inner = static_cast<CInstCustom*>(wb::CreateComponentChecked(TypeIds::Custom, root, nullptr));
  root->GetContents()->AddComponent(inner);
  synth.Session().SetCurrentModule(inner);
  EXPECT_EQ(synth.Session().GetSchematicView(), nullptr);
  EXPECT_EQ(synth.SessionHolder().GetInstalled(), nullptr);
  CEditorSession& editor = EditorSessionOf(synth);
  EXPECT_EQ(&synth.Session(), static_cast<IEditorSession*>(&editor));
  EXPECT_EQ(editor.GetCurrentModule(), inner);
  EXPECT_EQ(&EditorSessionOf(synth), &editor);
  synth.Session().SetCurrentModule(synth.GetRootModule());
  EXPECT_EQ(editor.GetCurrentModule(), synth.GetRootModule());
}

}  // namespace
