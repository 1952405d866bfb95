// The schematic window's right button on the headless window layer: a right double-click stands
// for the second press and runs the press handling once (its menu shows once, not twice), and
// outside the editor no menu opens.
#include <gtest/gtest.h>

#include "catalogue/TypeIdNames.h"
#include "editor/controls/Menu.h"
#include "editor/window/SchematicWnd.h"
#include "engine/EditorSession.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "platform/WindowBackend.h"
#include "tests/support/TestKinds.h"

namespace {

// A window whose application supplies every context menu with one entry.
class CMenuWnd : public CSchematicWnd {
 protected:
  bool LoadContextMenu(int id, CMenu& menu) override {
    menu.AppendItem(static_cast<UINT>(id), "entry");
    return true;
  }
};

TEST(SchematicWndInput, RightDoubleClickShowsTheMenuOnce) {
  Gdiplus::Startup();
  wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
  wb::CHeadlessMessageLoop loop;
  for (int mode : {0, 3}) {
    wb::ScopedRunMode run(mode);
    wbtest::Schematic s{false};
    auto* module = new CInstCustom(TypeIds::Custom, s.root(), Gdiplus::PointF(0, 0));
    s.root()->GetContents()->AddComponent(module);
    module->SetPosition(10, 10);
    std::vector<UINT> shown;
    CMenu::Tracker old = CMenu::SetTracker([&](const CMenu& menu, POINT, CWnd*) {
      shown.push_back(menu.GetItems().front().first);
      return 0u;
    });
    {
      CMenuWnd wnd;
      ASSERT_TRUE(wnd.Create(RECT{0, 0, 400, 300}, nullptr, 0, true));
      SessionOf(s.synth).SetCurrentModule(s.root());
      wnd.AttachSynth(&s.synth);
      // On the module (the background menu is 103, the component's 104), then on empty space.
      for (LPARAM at : {MAKELPARAM(88, 88), MAKELPARAM(300, 250)}) {
        wnd.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, at);
        wnd.SendMessage(WM_RBUTTONUP, 0, at);
        wnd.SendMessage(WM_RBUTTONDBLCLK, MK_RBUTTON, at);
        wnd.SendMessage(WM_RBUTTONUP, 0, at);
      }
      wnd.AttachSynth(nullptr);
      SessionOf(s.synth).SetCurrentModule(nullptr);
      wnd.DestroyWindow();
    }
    CMenu::SetTracker(std::move(old));
    if (mode == 0) {
      // On empty space the double-click opens the parent (there is none at the top) and then
      // stands for the press.
      EXPECT_EQ(shown, (std::vector<UINT>{104, 104, 103, 103}));
    } else {
      EXPECT_TRUE(shown.empty());
    }
  }
  wb::SetWindowBackend(nullptr);
}

}  // namespace
