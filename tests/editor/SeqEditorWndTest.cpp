// The sequencer window in the headless window layer: its buttons switch a track's flags only when
// the release lands on the pressed button, a press elsewhere on a header or a lane selects the
// track (drawn in the selected colours), and the window forgets a track that goes and every track
// when the engine goes.
#include <gtest/gtest.h>

#include <memory>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/media/sequencer/SeqDrawing.h"
#include "components/media/sequencer/SeqTrack.h"
#include "editor/sequencer/SeqEditorWnd.h"
#include "engine/Synth.h"
#include "look/StyleTable.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "platform/WindowBackend.h"
#include "platform/gdiplus/Gdiplus.h"

namespace {

using Gdiplus::PointF;

class SeqEditorWndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!wb::HasWindowBackend()) wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
    Gdiplus::Startup();
  }
  void SetUp() override {
    InstallSeqMedia();
    synth = std::make_unique<CSynth>(false);
    CInstCustom* root = synth->GetRootModule();
    const float at[2] = {0, 0};
    for (int typeId : {TypeIds::SeqStream, TypeIds::SeqMidi}) {
      CInst* track = CreateComponent(static_cast<ComponentTypeId>(typeId), root, at);
      root->GetContents()->AddComponent(track);
      ios.push_back(dynamic_cast<ISeqIO*>(track));
    }
    wnd = std::make_unique<CSeqEditorWnd>(*synth);
    ASSERT_TRUE(wnd->Create(RECT{0, 0, 600, 140}, nullptr, 0, true, true));
    loop.PumpMessages();
  }
  void TearDown() override {
    if (wnd) wnd->DestroyWindow();
    wnd.reset();
    synth.reset();
  }
  CSeqTrackBase& Track(int i) { return *static_cast<CSeqTrackBase*>(ios[size_t(i)]->GetTrack()); }
  // The centre of a track's mute (0), solo (1) or record (2) button, in the controls pane.
  PointF Button(int track, int kind) {
    const Gdiplus::RectF r = wnd->GetControlsPane().ControlsOf(ios[size_t(track)])->Title().Button(kind).GetRect();
    return PointF(r.X + r.Width / 2, r.Y + r.Height / 2);
  }
  void Post(CWnd& pane, UINT message, PointF at) {
    pane.PostMessage(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                     MAKELPARAM(static_cast<int>(at.X), static_cast<int>(at.Y)));
    loop.PumpMessages();
  }
  Gdiplus::ARGB PixelAt(int x, int y) {
    std::unique_ptr<Gdiplus::Bitmap> picture(wnd->Capture());
    Gdiplus::ARGB pixel = 0;
    picture->GetPixel(x, y, &pixel);
    return pixel;
  }

  wb::ScopedRunMode mode{0};
  wb::CHeadlessMessageLoop loop{true};
  std::unique_ptr<CSynth> synth;
  std::vector<ISeqIO*> ios;
  std::unique_ptr<CSeqEditorWnd> wnd;
};

TEST_F(SeqEditorWndTest, ButtonsSwitchFlagsOnlyWhenReleasedOnThem) {
  const PointF away(150, 60);
  struct Case {
    const char* what;
    int kind;
    std::vector<PointF> path;  // press at the first point, release at the last
    bool switched;
  };
  const std::vector<Case> cases = {
      {"mute clicked", 0, {Button(0, 0)}, true},
      {"mute clicked again", 0, {Button(0, 0)}, true},
      {"solo left before the release", 1, {Button(0, 1), away}, false},
      {"solo left and entered again", 1, {Button(0, 1), away, Button(0, 1)}, true},
      {"record pressed, released on mute", 2, {Button(0, 2), Button(0, 0)}, false},
      {"record clicked", 2, {Button(0, 2)}, true},
  };
  const CSeqTrackBase::Flag flags[3] = {CSeqTrackBase::kFlagMute, CSeqTrackBase::kFlagSolo, CSeqTrackBase::kFlagArm};
  for (const Case& c : cases) {
    const int before = Track(0).GetFlags();
    CWnd& pane = wnd->GetControlsPane();
    Post(pane, WM_LBUTTONDOWN, c.path.front());
    for (PointF p : c.path) Post(pane, WM_MOUSEMOVE, p);
    Post(pane, WM_LBUTTONUP, c.path.back());
    const int changed = before ^ Track(0).GetFlags();
    EXPECT_EQ(changed, c.switched ? 1 << (8 * flags[c.kind]) : 0) << c.what;
    EXPECT_FALSE(wnd->GetControlsPane().ControlsOf(ios[0])->Title().Button(c.kind).m_pressed) << c.what;
    EXPECT_EQ(wnd->GetCurrentTrack(), nullptr) << c.what << ": a button selects nothing";
  }
  // Track 0 is soloed now: track 1 is not audible.
  EXPECT_TRUE(Track(0).IsSoloed());
  EXPECT_FALSE(Track(1).IsAudible());
}

TEST_F(SeqEditorWndTest, PressSelectsTheTrackAndDrawsItSelected) {
  const int header = CSeqEditorWnd::kTimeLineHeight + 40;  // low in the first header, below its title
  const int lanes = CSeqEditorWnd::kHeaderWidth + CSeqEditorWnd::kSplitterWidth;
  EXPECT_EQ(PixelAt(150, header), GetUiStyle(715).GetColour());
  Post(wnd->GetControlsPane(), WM_LBUTTONDOWN, PointF(150, static_cast<float>(header)));
  Post(wnd->GetControlsPane(), WM_LBUTTONUP, PointF(150, static_cast<float>(header)));
  EXPECT_EQ(wnd->GetCurrentTrack(), ios[0]);
  EXPECT_TRUE(Track(0).IsSelected());
  EXPECT_FALSE(Track(1).IsSelected());
  EXPECT_EQ(PixelAt(150, header), GetUiStyle(716).GetColour());
  EXPECT_EQ(PixelAt(lanes + 20, header), GetUiStyle(672).GetColour());
  EXPECT_EQ(PixelAt(lanes + 20, header + CSeqEditorWnd::kLaneHeight), GetUiStyle(671).GetColour());
  // A press on the second lane selects the second track; the time line selects nothing.
  Post(wnd->GetLanesPane(), WM_LBUTTONDOWN, PointF(20, static_cast<float>(header + CSeqEditorWnd::kLaneHeight)));
  EXPECT_EQ(wnd->GetCurrentTrack(), ios[1]);
  Post(wnd->GetLanesPane(), WM_LBUTTONDOWN, PointF(20, 5));
  EXPECT_EQ(wnd->GetCurrentTrack(), ios[1]);
  EXPECT_EQ(PixelAt(lanes + 20, header), GetUiStyle(671).GetColour());
}

TEST_F(SeqEditorWndTest, ForgetsTracksThatGoAndEveryTrackWithTheEngine) {
  wnd->SetCurrentTrack(ios[1]);
  // A press on a button that stays held while its track goes.
  const PointF mute = Button(1, 0);
  Post(wnd->GetControlsPane(), WM_LBUTTONDOWN, mute);
  auto* second = dynamic_cast<CInst*>(ios[1]);
  synth->GetRootModule()->GetContents()->RemoveComponent(second);
  EXPECT_EQ(wnd->GetCurrentTrack(), nullptr);
  EXPECT_EQ(wnd->GetControlsPane().ControlsOf(ios[1]), nullptr);
  EXPECT_NE(wnd->GetControlsPane().ControlsOf(ios[0]), nullptr);
  Post(wnd->GetControlsPane(), WM_LBUTTONUP, mute);
  delete second;
  EXPECT_EQ(wnd->GetTracks(), std::vector<ISeqIO*>{ios[0]});

  wnd->SetCurrentTrack(ios[0]);
  synth.reset();
  EXPECT_EQ(wnd->GetCurrentTrack(), nullptr);
  EXPECT_TRUE(wnd->GetTracks().empty());
  EXPECT_EQ(wnd->GetControlsPane().ControlsOf(ios[0]), nullptr);
  std::unique_ptr<Gdiplus::Bitmap> picture(wnd->Capture());  // draws without the engine
  EXPECT_NE(picture, nullptr);
}

// The lanes follow the play head on the window's 40 ms timer.
TEST_F(SeqEditorWndTest, ThePlayHeadFollowsTheSequencer) {
  const int lanes = CSeqEditorWnd::kHeaderWidth + CSeqEditorWnd::kSplitterWidth;
  const int x = lanes + 2 * static_cast<int>(CSeqEditorWnd::kPixelsPerBeat), y = CSeqEditorWnd::kTimeLineHeight + 30;
  loop.AdvanceTime(50);
  EXPECT_EQ(PixelAt(x, y), GetUiStyle(675).GetColour());  // the grid's line at beat 2
  CSequencer* seq = synth->GetSequencer();
  seq->SetPosition(static_cast<uint64_t>(2 * seq->GetSamplesPerBeat()));
  EXPECT_EQ(PixelAt(x, y), GetUiStyle(675).GetColour());  // not drawn again yet
  loop.AdvanceTime(50);
  EXPECT_EQ(PixelAt(x, y), GetUiStyle(735).GetColour());
}

}  // namespace
