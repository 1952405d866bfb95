// The editor view apart from a host: the host's keys as Windows virtual keys (a table, the host
// "Bitwig Studio" passing key codes through), the platform type it takes, its size from the top
// module and the zoom, a resize request through the host's frame, and a view without window that
// attaches, resizes and forwards nothing without failing.
#include <gtest/gtest.h>

#include "catalogue/TypeIdNames.h"
#include "editor/window/SchematicWnd.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "platform/WindowBackend.h"
#include "plugin/Vst3Editor.h"
#include "startup/ProductEditor.h"
#include "tests/support/CodeEditorsInstalled.h"
#include "tests/support/PlaceComponent.h"
#include "tests/support/TestKinds.h"
#include "tests/support/Vst3Host.h"

namespace {

TEST(Vst3Editor, HostKeysBecomeVirtualKeys) {
  struct Case {
    const char* host;
    char16_t key;
    int keyCode;
    UINT vk;
  };
  const Case cases[] = {
      {"Bitwig Studio", u'a', 0, 0},     // the key code as it is
      {"Bitwig Studio", 0, 40, 40},
      {"Some Host", u'a', 0, 65},        // the key that types 'a'
      {"Some Host", u'A', 0, 65},        // shifted: the character itself
      {"Some Host", u'1', 0, '1'},
      {"Some Host", u';', 0, 0xBA},
      {"Some Host", 0, 1, 0x08},         // KEY_BACK
      {"Some Host", 0, 16, 34},          // KEY_PAGEDOWN
      {"Some Host", 0, 15, 33},          // KEY_PAGEUP
      {"Some Host", 0, 19, 13},          // KEY_ENTER
      {"Some Host", 0, 40, 0x70},        // KEY_F1
      {"Some Host", 0, 57, 61},          // KEY_EQUALS
      {"Some Host", 0, 59, 179},         // KEY_MEDIA_PLAY
      {"Some Host", 0, 71, 130},         // KEY_F19
      {"Some Host", 0, 0, 0},
      {"Some Host", 0, 72, 72},          // no entry: the code itself
      {"Some Host", 0, 130, 0x32},       // the ASCII range of key codes
  };
  for (const Case& c : cases)
    EXPECT_EQ(CVst3Editor::MapHostKey(c.key, static_cast<std::int16_t>(c.keyCode), 0, c.host), c.vk)
        << c.host << " " << static_cast<int>(c.key) << " " << c.keyCode;
}

class Frame : public wb::test::HostObject<vst3::IPlugFrame> {
 public:
  vst3::tresult resizeView(vst3::IPlugView* view, vst3::ViewRect* size) override {
    ++requests;
    last = *size;
    return view->onSize(size);
  }
  int requests = 0;
  vst3::ViewRect last{};
};

TEST(Vst3Editor, SizeTypeAndResizeWithoutAWindow) {
  wbtest::Schematic s;
  auto* top = s.Add(new CInstCustom(TypeIds::Custom, s.root(), Gdiplus::PointF(0, 0)));
  top->Resize(Gdiplus::SizeF(32, 4));  // 30 units wide
  auto* view = new CVst3Editor(nullptr, wb::CreateProductEditor(nullptr, top, 8), true, "Some Host");
  int w = 0, h = 0;
  view->GetEditorSize(w, h);
  EXPECT_EQ(w, 240);
  vst3::ViewRect size{};
  ASSERT_EQ(view->getSize(&size), vst3::kResultOk);
  EXPECT_EQ(size.right - size.left, 240);
  EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), vst3::kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID "), vst3::kInvalidArgument);
  EXPECT_EQ(view->canResize(), vst3::kResultTrue);
  vst3::ViewRect any{0, 0, 5, 5};
  EXPECT_EQ(view->checkSizeConstraint(&any), vst3::kResultTrue);
  EXPECT_EQ(any.right, 5);  // unchanged

  // Without a frame a resize request goes nowhere; with one the host is asked for the editor size.
  view->RequestResize();
  Frame frame;
  EXPECT_EQ(view->setFrame(&frame), vst3::kResultOk);
  view->RequestResize();
  EXPECT_EQ(frame.requests, 1);
  EXPECT_EQ(frame.last.right, 240);
  EXPECT_EQ(frame.last.bottom, h);

  // No window: attaching, resizing and keys do nothing and fail nothing.
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(std::uintptr_t{42}), "X11EmbedWindowID"), vst3::kResultOk);
  vst3::ViewRect bigger{0, 0, 300, 200};
  EXPECT_EQ(view->onSize(&bigger), vst3::kResultOk);
  EXPECT_EQ(view->onKeyDown(u'a', 0, 0), vst3::kResultFalse);
  EXPECT_EQ(view->onKeyUp(u'a', 0, 0), vst3::kResultFalse);
  EXPECT_EQ(view->removed(), vst3::kResultOk);
  EXPECT_EQ(view->setFrame(nullptr), vst3::kResultOk);
  EXPECT_EQ(frame.Refs(), 1);  // the view let go of the frame
  EXPECT_EQ(view->release(), 0u);
}

// A host resize sizes the product's window where it stands, also to the size it has; the view
// then answers the editor size: a top module's front panel takes the size (120 x 60 pixels at 8:
// 15 x 7.5 grid units), and a module without one keeps the size of its body.
TEST(Vst3Editor, HostResizeKeepsTheWindowsPlace) {
  Gdiplus::Startup();
  wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
  for (const bool withPanel : {false, true}) {
    wb::ScopedRunMode product(3);
    wb::CHeadlessMessageLoop loop;
    wbtest::Schematic s;
    auto* top = s.Add(new CInstCustom(TypeIds::Custom, s.root(), Gdiplus::PointF(0, 0)));
    top->Resize(Gdiplus::SizeF(12, 4));
    CInstModuleGui* panel = nullptr;
    if (withPanel) {
      panel = static_cast<CInstModuleGui*>(wb::test::Place(top, TypeIds::ModuleGui_1191, 2, 2));
      panel->SetViewRect(true, Gdiplus::RectF(0, 0, 10, 4));
      top->ChoosePanels(254);
    }
    CWnd parent;
    ASSERT_TRUE(parent.Create(RECT{0, 0, 400, 300}, nullptr, 0, true));
    CSchematicWnd wnd;
    ASSERT_TRUE(wnd.Create(RECT{5, 7, 85, 39}, &parent, 0, true));
    auto* view = new CVst3Editor(nullptr, wb::CreateProductEditor(&wnd, top, 8), true, "Some Host");
    vst3::ViewRect body{};
    view->getSize(&body);
    for (const vst3::ViewRect& size : {vst3::ViewRect{0, 0, 120, 60}, vst3::ViewRect{0, 0, 120, 60}}) {
      vst3::ViewRect asked = size;
      EXPECT_EQ(view->onSize(&asked), vst3::kResultOk);
      RECT place;
      wnd.GetWindowRect(&place);
      EXPECT_EQ(place, (RECT{5, 7, 125, 67}));
      vst3::ViewRect now{};
      view->getSize(&now);
      EXPECT_EQ(now.right, withPanel ? 120 : body.right) << withPanel;
      EXPECT_EQ(now.bottom, withPanel ? 60 : body.bottom) << withPanel;
      if (panel) {
        EXPECT_EQ(panel->GetViewRect().Width, 15.0f);
        EXPECT_EQ(panel->GetViewRect().Height, 7.5f);
      }
    }
    EXPECT_EQ(view->onSize(nullptr), vst3::kResultOk);
    EXPECT_EQ(view->release(), 0u);
  }
  wb::SetWindowBackend(nullptr);
}

}  // namespace
