// The components that steer the window showing the schematic: zoom and full screen notify the
// main window in the editing environment, call the program's frame in an exported program and do
// nothing in the plug-in; they hear the engine's changes; focus mode closes the main window only
// in focus mode; the cursor hides once, shows again, and comes back where it was hidden.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "components/gui/WindowSteering.h"
#include "editor/session/EditorSession.h"
#include "engine/WindowLink.h"
#include "model/ModelSettings.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "tests/support/MakeKind.h"
#include "tests/support/RecordingView.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;

// The application's main window: records the notifications and closes.
class CMainWindow : public CWnd {
 public:
  struct Seen {
    WPARAM code;
    float zoom;
  };
  std::vector<Seen> notes;
  int closes = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) {
      const auto* header = reinterpret_cast<const wb::NotifyHeader*>(lParam);
      EXPECT_EQ(header->code, 0u);
      notes.push_back({wParam, wParam == wb::kNotifyZoom ? reinterpret_cast<const wb::ZoomNotify*>(lParam)->zoom : -1.0f});
      return 0;
    }
    if (message == WM_CLOSE) {
      ++closes;
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class CFrame : public IProgramHost {
 public:
  std::vector<float> zooms;
  int toggles = 0;
  float zoom = 1.25f;
  void SetZoom(float z) override { zooms.push_back(z); }
  float GetZoom() override { return zoom; }
  void ToggleFullScreen() override { ++toggles; }
  void Quit(DWORD, WORD) override {}
};

struct WindowSteeringRig {
  wb::CHeadlessMessageLoop loop{true};
  wbtest::Schematic s;
  wb::test::CRecordingView view;
  CMainWindow main;
  CInstZoom* zoom = s.Add(wbtest::MakeKind<CInstZoom>(TypeIds::Zoom, s.root()));
  CInstFullScreen* full = s.Add(wbtest::MakeKind<CInstFullScreen>(TypeIds::FullScreen, s.root()));
  CInst* focus = s.Add(wbtest::MakeKind(TypeIds::FocusMode, s.root()));
  CProbe* value = s.Probe({}, {Float});
  CProbe* heard = s.Probe({Float, Boolean}, {});
  WindowSteeringRig() {
    s.Link(value, 0, zoom, 0);
    s.Link(zoom, 0, heard, 0);
    s.Link(full, 0, heard, 1);
    EditorSessionOf(s.synth).SetSchematicView(&view);
    main.Create(RECT{0, 0, 10, 10}, nullptr, 0, false, true);
    wb::SetMainWindow(main.GetSafeHwnd());
  }
  ~WindowSteeringRig() {
    wb::SetMainWindow(nullptr);
    EditorSessionOf(s.synth).SetSchematicView(nullptr);
  }
  void SetZoom(float z) {
    value->number = z;
    zoom->L2R_TriggerId(zoom->NewTriggerId(), 1);
  }
};

TEST(WindowSteering, ZoomAndFullScreenByRunMode) {
  WindowSteeringRig rig;
  {
    wb::ScopedRunMode editing(0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float z : {-2.0f, 1.5f, nan}) rig.SetZoom(z);
    rig.zoom->L2R_TriggerId(rig.zoom->NewTriggerId(), 0);  // input 0 only reads
    rig.full->L2R_TriggerId(rig.full->NewTriggerId(), 0);
    ASSERT_EQ(rig.main.notes.size(), 4u);
    EXPECT_EQ(rig.main.notes[0].code, wb::kNotifyZoom);
    EXPECT_EQ(rig.main.notes[0].zoom, 0.0f);
    EXPECT_EQ(rig.main.notes[1].zoom, 1.5f);
    EXPECT_EQ(rig.main.notes[2].zoom, 0.0f);
    EXPECT_EQ(rig.main.notes[3].code, wb::kNotifyFullScreen);
    EXPECT_EQ(rig.zoom->R2L_GetFloat(1, 0), 0.0f);  // outside focus mode
    EXPECT_FALSE(rig.full->R2L_GetBoolean(1, 0));
    // No schematic window, or no main window: no notification.
    EditorSessionOf(rig.s.synth).SetSchematicView(nullptr);
    rig.SetZoom(3);
    EditorSessionOf(rig.s.synth).SetSchematicView(&rig.view);
    wb::SetMainWindow(nullptr);
    rig.full->L2R_TriggerId(rig.full->NewTriggerId(), 0);
    wb::SetMainWindow(rig.main.GetSafeHwnd());
    EXPECT_EQ(rig.main.notes.size(), 4u);
  }
  {
    // The plug-in: nothing happens and the zoom reads 0.
    wb::ScopedRunMode plugin(2);
    rig.SetZoom(2);
    rig.full->L2R_TriggerId(rig.full->NewTriggerId(), 0);
    EXPECT_EQ(rig.main.notes.size(), 4u);
    EXPECT_EQ(rig.zoom->R2L_GetFloat(1, 0), 0.0f);
  }
  {
    // An exported program: its frame.
    wb::ScopedRunMode exported(1);
    EXPECT_EQ(rig.zoom->R2L_GetFloat(1, 0), 0.0f);  // no frame yet
    CFrame frame;
    WindowLinkOf(rig.s.synth).SetProgramHost(&frame);
    rig.SetZoom(-1);
    rig.SetZoom(2.5f);
    rig.full->L2R_TriggerId(rig.full->NewTriggerId(), 0);
    EXPECT_EQ(frame.zooms, (std::vector<float>{0.0f, 2.5f}));
    EXPECT_EQ(frame.toggles, 1);
    EXPECT_EQ(rig.zoom->R2L_GetFloat(1, 0), 1.25f);
    WindowLinkOf(rig.s.synth).SetProgramHost(nullptr);
  }
  EXPECT_EQ(rig.main.notes.size(), 4u);
}

TEST(WindowSteering, ListenersFocusModeAndTheZoomInFocusMode) {
  WindowSteeringRig rig;
  wb::ScopedRunMode editing(0);
  WindowLinkOf(rig.s.synth).NotifyZoomChanged();
  WindowLinkOf(rig.s.synth).NotifyFullScreenChanged();
  ASSERT_EQ(rig.heard->triggers.size(), 2u);
  EXPECT_EQ(rig.heard->triggers[0].index, 0);
  EXPECT_EQ(rig.heard->triggers[1].index, 1);
  rig.zoom->Unregister(rig.zoom);
  rig.zoom->Unregister(rig.zoom);
  WindowLinkOf(rig.s.synth).NotifyZoomChanged();
  EXPECT_EQ(rig.heard->triggers.size(), 2u);
  rig.zoom->Register(rig.zoom);
  rig.zoom->Register(rig.zoom);  // joins once
  WindowLinkOf(rig.s.synth).NotifyZoomChanged();
  EXPECT_EQ(rig.heard->triggers.size(), 3u);

  // Focus mode: nothing while it is off; on, the main window is asked to close.
  rig.focus->L2R_TriggerId(rig.focus->NewTriggerId(), 0);
  rig.loop.AdvanceTime(0);
  EXPECT_EQ(rig.main.closes, 0);
  SetFocusMode(true);
  rig.focus->L2R_TriggerId(rig.focus->NewTriggerId(), 0);
  rig.loop.AdvanceTime(0);
  EXPECT_EQ(rig.main.closes, 1);
  // In focus mode the zoom reads the open module's view zoom against the editor's base zoom.
  const float base = wb::DefaultZoom();
  wb::SetDefaultZoom(8);
  rig.s.synth.Session().SetCurrentModule(rig.s.root());
  rig.s.root()->SetViewZoom(20);
  EXPECT_EQ(rig.zoom->R2L_GetFloat(1, 0), 2.5f);
  wb::SetDefaultZoom(base);
  SetFocusMode(false);
}

// The cursor display count as the window layer keeps it.
int CursorCount() {
  const int raised = ShowCursor(TRUE);
  ShowCursor(FALSE);
  return raised - 1;
}

TEST(WindowSteering, TheCursorHidesOnceAndComesBackWhereItWasHidden) {
  wbtest::Schematic s;
  auto* cursor = s.Add(wbtest::MakeKind<CInstShowCursor>(TypeIds::ShowCursor, s.root()));
  CProbe* show = s.Probe({}, {Boolean});
  CProbe* restore = s.Probe({}, {Boolean});
  s.Link(show, 0, cursor, 0);
  s.Link(restore, 0, cursor, 1);
  const int shown = CursorCount();
  const auto trigger = [&](bool visible, bool back) {
    show->boolean = visible;
    restore->boolean = back;
    cursor->L2R_TriggerId(cursor->NewTriggerId(), 0);
  };
  trigger(false, false);
  trigger(false, false);
  EXPECT_EQ(CursorCount(), shown - 1);
  EXPECT_FALSE(CInstShowCursor::IsCursorShown());
  trigger(true, false);
  EXPECT_EQ(CursorCount(), shown);
  cursor->L2R_TriggerId(cursor->NewTriggerId(), 1);  // input 1 alone does nothing
  EXPECT_EQ(CursorCount(), shown);

  // Hidden with restore at (100, 120), moved, shown: back at (100, 120).
  SetCursorPos(100, 120);
  trigger(false, true);
  SetCursorPos(300, 40);
  trigger(true, false);
  POINT at;
  GetCursorPos(&at);
  EXPECT_EQ(at.x, 100);
  EXPECT_EQ(at.y, 120);
  EXPECT_EQ(CursorCount(), shown);

  // A component whose input 0 is unlinked shows a hidden cursor on any trigger.
  trigger(false, false);
  auto* unlinked = s.Add(wbtest::MakeKind<CInstShowCursor>(TypeIds::ShowCursor, s.root()));
  // Made while hidden, it takes the cursor as shown without showing it ...
  EXPECT_TRUE(CInstShowCursor::IsCursorShown());
  EXPECT_EQ(CursorCount(), shown - 1);
  // ... so that a show trigger then does nothing.
  trigger(true, false);
  EXPECT_EQ(CursorCount(), shown - 1);
  trigger(false, false);  // hides again: the count goes down once more
  EXPECT_EQ(CursorCount(), shown - 2);
  unlinked->L2R_TriggerId(unlinked->NewTriggerId(), 0);
  EXPECT_EQ(CursorCount(), shown - 1);
  EXPECT_TRUE(CInstShowCursor::IsCursorShown());
  ShowCursor(TRUE);  // leaves the count where the test found it
}

}  // namespace
