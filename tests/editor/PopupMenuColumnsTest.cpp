// The pop-up menu's columns and submenus in the headless window layer: a column starts at its
// entry, right of the one before (140 pixels wide for short texts, rows of 20 pixels below a
// one-pixel frame), and a submenu opens beside its entry's column.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "editor/controls/PanelControls.h"
#include "editor/controls/PopupMenu.h"
#include "model/PanelControlsFace.h"
#include "platform/Dialogs.h"
#include "platform/Menu.h"
#include "platform/MessageLoop_headless.h"
#include "platform/Window.h"
#include "platform/WindowBackend.h"
#include "platform/gdiplus/Gdiplus.h"
#include "tests/support/ModalScript.h"

namespace {

class PopupMenuColumns : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!wb::HasWindowBackend()) wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
    Gdiplus::Startup();
  }
  void SetUp() override {
    ASSERT_TRUE(owner.Create(RECT{0, 0, 800, 600}, nullptr, 0, true, true, "owner"));
    menu.AppendItem(1, "A");
    menu.AppendItem(2, "B");
    menu.AppendItem(3, "C");
    menu.AppendItem(4, "D");
    menu.StartColumnAt(3);
    CMenu& more = menu.AppendSubMenu("More");
    more.AppendItem(5, "E");
    more.AppendItem(6, "F");
  }
  // The pointer moved to a screen point (the owner's client pixels are screen pixels), then
  // released there when `release`.
  std::function<void()> Move(int x, int y, bool release = false) {
    return [this, x, y, release] {
      owner.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
      if (release) owner.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    };
  }
  // The steps, then Escape, which closes a menu still open without a choice.
  UINT Track(std::vector<std::function<void()>> steps, POINT at = POINT{100, 100}) {
    steps.push_back([this] { owner.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0); });
    wb::test::Script(loop, std::move(steps));
    const UINT chosen = TrackPopupMenu(menu, at, &owner);
    // What the menu left waiting goes now, not into the next one.
    while (loop.PumpMessages() > 0) {
    }
    return chosen;
  }
  wb::CHeadlessMessageLoop loop{true};
  CWnd owner;
  CMenu menu;
};

TEST_F(PopupMenuColumns, TheSecondColumnStartsAtItsEntry) {
  // D heads the second column: x from 100 + 140, the first row.
  EXPECT_EQ(Track({Move(100 + 140 + 30, 100 + 1 + 10, true)}), 4u);
  // Row 2 of the first column is C; row 2 of the second column is empty.
  EXPECT_EQ(Track({Move(100 + 30, 100 + 1 + 40 + 10, true)}), 3u);
  EXPECT_EQ(Track({Move(100 + 140 + 30, 100 + 1 + 40 + 10, true),
                   Move(100 + 30, 100 + 1 + 10, true)}),
            1u);
}

// A right press outside the menus closes them and goes on to the window under it, which opens
// its own menu there at once; a left press outside only closes them.
TEST_F(PopupMenuColumns, ARightPressOutsideGoesOnToTheWindowUnderIt) {
  class CPresses : public CWnd {
   public:
    std::vector<UINT> heard;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) heard.push_back(message);
      return CWnd::WindowProc(message, wParam, lParam);
    }
  } other;
  ASSERT_TRUE(other.Create(RECT{900, 0, 1200, 300}, nullptr, 0, true, true, "other"));
  for (const UINT press : {WM_RBUTTONDOWN, WM_LBUTTONDOWN}) {
    other.heard.clear();
    wb::test::Script(loop, {[&other, press] { other.PostMessage(press, 0, MAKELPARAM(50, 60)); }});
    EXPECT_EQ(TrackPopupMenu(menu, POINT{100, 100}, &owner), 0u);
    while (loop.PumpMessages() > 0) {
    }
    EXPECT_EQ(other.heard, press == WM_RBUTTONDOWN ? std::vector<UINT>{WM_RBUTTONDOWN} : std::vector<UINT>{}) << press;
  }
}

TEST_F(PopupMenuColumns, ASubmenuOpensBesideItsColumn) {
  // More is row 1 of the second column; its submenu opens at (100 + 280 - 2, 100 + 1 + 20), and
  // F is its second row.
  const int subX = 100 + 280 - 2, subY = 100 + 1 + 20;
  EXPECT_EQ(Track({Move(100 + 140 + 30, 100 + 1 + 20 + 10), Move(subX + 30, subY + 1 + 20 + 10, true)}), 6u);
}

// Near an edge of the work area (the headless desktop's 1280 x 1024) a menu opens inward, as
// desktop menus do: left of the point where its 280 pixels do not fit to the right, above it where
// its 62 do not fit below; a submenu that does not fit beside its menu opens on the other side.
TEST_F(PopupMenuColumns, AMenuNearAScreenEdgeOpensInward) {
  struct Case {
    POINT at;
    std::vector<POINT> moves;  // the last one released
    UINT chosen;
  };
  const Case cases[] = {
      // At the right edge: the menu spans 1270 - 280 .. 1270; D heads its second column.
      {{1270, 100}, {{990 + 140 + 30, 100 + 1 + 10}}, 4u},
      // At the bottom: the menu spans 1010 - 62 .. 1010; A is its first row.
      {{100, 1010}, {{100 + 30, 948 + 1 + 10}}, 1u},
      // Both: D at the bottom right.
      {{1270, 1010}, {{990 + 140 + 30, 948 + 1 + 10}}, 4u},
      // The submenu of More (beside the second column, 900 + 280 - 2) would end at 1318: it opens
      // left of the menu, at 900 + 2 - 140; F is its second row.
      {{900, 100}, {{900 + 140 + 30, 100 + 1 + 20 + 10}, {762 + 30, 100 + 1 + 20 + 1 + 20 + 10}}, 6u},
      // Where it fits, as before.
      {{100, 100}, {{100 + 30, 100 + 1 + 10}}, 1u},
  };
  for (const Case& c : cases) {
    std::vector<std::function<void()>> steps;
    for (size_t i = 0; i < c.moves.size(); ++i)
      steps.push_back(Move(c.moves[i].x, c.moves[i].y, i + 1 == c.moves.size()));
    EXPECT_EQ(Track(steps, c.at), c.chosen) << c.at.x << "," << c.at.y;
  }
}

// The shortcuts after a tab line up in a column of their own, left-aligned after the longest name
// of their menu column, whatever each name's length: each row's last run of ink starts at the
// same x, right of every name.
TEST(PopupMenuShortcuts, LineUpInAColumn) {
  if (!wb::HasWindowBackend()) wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
  Gdiplus::Startup();
  wb::CHeadlessMessageLoop loop{true};
  CWnd owner;
  ASSERT_TRUE(owner.Create(RECT{0, 0, 800, 600}, nullptr, 0, true, true, "owner"));
  CMenu menu;
  menu.AppendItem(1, "Save\tCtrl+S");
  menu.AppendItem(2, "Save As...\tCtrl+Shift+S");
  menu.AppendItem(3, "Release Synchronisation");
  menu.AppendItem(4, "Undo\tCtrl+Z");
  std::unique_ptr<Gdiplus::Bitmap> shown;
  wb::test::Script(loop, {[&] {
                            if (CWnd* popup = FromHandle(WindowFromPoint(POINT{110, 110})))
                              shown.reset(wb::CaptureWindow(popup->GetSafeHwnd()));
                            owner.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
                          }});
  EXPECT_EQ(TrackPopupMenu(menu, POINT{100, 100}, &owner), 0u);
  while (loop.PumpMessages() > 0) {
  }
  ASSERT_TRUE(shown);
  // Per row (20 pixels from y 1): the first x of each run of dark pixels that follows at least 12
  // columns without any, then the last dark column.
  const auto runs = [&](int row) {
    std::vector<int> starts;
    int last = 0;
    int blank = 99;
    for (UINT x = 2; x + 2 < shown->GetWidth(); ++x) {
      bool ink = false;
      for (int y = 1 + 20 * row + 3; y < 1 + 20 * row + 17; ++y) {
        Gdiplus::ARGB p = 0;
        shown->GetPixel(static_cast<INT>(x), y, &p);
        ink |= ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80;
      }
      if (ink && blank >= 12) starts.push_back(static_cast<int>(x));
      if (ink) last = static_cast<int>(x);
      blank = ink ? 0 : blank + 1;
    }
    starts.push_back(last);
    return starts;
  };
  const std::vector<int> save = runs(0), saveAs = runs(1), release = runs(2), undo = runs(3);
  ASSERT_EQ(save.size(), 3u);
  ASSERT_EQ(saveAs.size(), 3u);
  ASSERT_EQ(undo.size(), 3u);
  ASSERT_EQ(release.size(), 2u);
  EXPECT_EQ(save[1], saveAs[1]);
  EXPECT_EQ(save[1], undo[1]);
  // Right of the longest name, and inside the menu.
  EXPECT_GT(save[1], release[1]);
  EXPECT_LT(saveAs[2], static_cast<int>(shown->GetWidth()) - 4);
}

// A drop list's menu keeps its sub-menus, checks, greyed commands and column breaks.
TEST_F(PopupMenuColumns, ADropListsMenuKeepsItsSubmenusAndColumns) {
  IPanelControls* before = wb::PanelControls();
  wb::InstallPanelControls();
  IPanelControls* controls = wb::PanelControls();
  wb::SetPanelControls(before);
  wb::ClearDialogAnswers();
  PanelMenuEntry c{"c", 2}, d{"d", 3}, b{"b"}, e{"e", 4}, separator;
  c.checked = true;
  d.greyed = true;
  b.sub = {c, d};
  separator.separator = true;
  e.columnBreak = true;
  bool seen = false;
  const CMenu::Tracker old = CMenu::SetTracker([&](const CMenu& shown, POINT, CWnd*) {
    seen = true;
    EXPECT_EQ(shown.GetItems().size(), 4u);
    const CMenu* sub = shown.GetSubMenu(1);
    EXPECT_TRUE(sub && sub->GetItems().size() == 2u && sub->IsItemChecked(2) && !sub->IsItemEnabled(3));
    EXPECT_FALSE(shown.StartsColumn(0) || shown.StartsColumn(1) || shown.StartsColumn(2));
    EXPECT_TRUE(shown.StartsColumn(3));
    return 4u;
  });
  EXPECT_EQ(controls->TrackMenu(&owner, POINT{5, 5}, {PanelMenuEntry{"a", 1}, b, separator, e}), 4u);
  CMenu::SetTracker(old);
  EXPECT_TRUE(seen);
}

}  // namespace
