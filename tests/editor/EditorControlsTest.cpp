// The editor's controls in their windows on the headless loop: the tooltip's delays on the
// virtual clock, the in-place edit's closing rules and owner reports, and the hyperlink's targets
// as the desktop's opener gets them.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/controls/DragImage.h"
#include "editor/controls/EditAutoClose.h"
#include "editor/controls/GraphicsControlWnd.h"
#include "editor/controls/StaticLink.h"
#include "editor/controls/ToolTip.h"
#include "look/StyleTable.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "platform/MessageLoop_headless.h"
#include "platform/WindowBackend.h"
#include "platform/gdiplus/Gdiplus.h"
#include "tests/support/TempFolder.h"
#include "tests/support/RunShell.h"

namespace {

using Gdiplus::PointF;

class ControlsFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!wb::HasWindowBackend()) wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
  }
  wb::CHeadlessMessageLoop loop{true};
};

// A window that shows its messages to its tooltip, as the owners do.
class CTipOwner : public CWnd {
 public:
  CTipOwner() : tip(this) {}
  bool PreTranslateMessage(MSG* msg) override {
    tip.RelayEvent(*msg);
    return false;
  }
  CToolTip tip;
};

class Tooltip : public ControlsFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner.Create(RECT{100, 100, 400, 300}, nullptr, 0, true, true));
    ASSERT_TRUE(owner.tip.Create());
  }
  void TearDown() override {
    owner.tip.DestroyWindow();
    owner.DestroyWindow();
  }
  void Move(int x, int y) {
    owner.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    loop.PumpMessages();
  }
  RECT TipRect() {
    RECT r;
    owner.tip.GetWindowRect(&r);
    return r;
  }
  CTipOwner owner;
};

TEST_F(Tooltip, ShowsAfterTheDelayFromTheLastMoveBelowRightOfThePointer) {
  owner.tip.SetTip("Add connector", RECT{0, 0, 100, 100});
  Move(10, 10);
  loop.AdvanceTime(600);
  Move(20, 30);  // a move inside restarts the delay
  loop.AdvanceTime(999);
  EXPECT_FALSE(owner.tip.IsShown());
  loop.AdvanceTime(1);
  ASSERT_TRUE(owner.tip.IsShown());
  EXPECT_TRUE(owner.tip.IsWindowVisible());
  const RECT r = TipRect();
  EXPECT_EQ(r.left, 100 + 20 + 8);
  EXPECT_EQ(r.top, 100 + 30 + 24);
  const SIZE size = owner.tip.MeasureTip();
  EXPECT_EQ(r.right - r.left, size.cx);
  EXPECT_EQ(r.bottom - r.top, size.cy);
  // A move to the same place keeps it; any other hides it and disarms it.
  Move(20, 30);
  EXPECT_TRUE(owner.tip.IsShown());
  Move(21, 30);
  EXPECT_FALSE(owner.tip.IsShown());
  EXPECT_FALSE(owner.tip.IsActive());
  EXPECT_FALSE(owner.tip.IsWindowVisible());
}

TEST_F(Tooltip, OutsideTheToolNothingIsArmed) {
  Move(60, 10);
  owner.tip.SetTip("tip", RECT{0, 0, 50, 50});
  Move(61, 10);
  loop.AdvanceTime(5000);
  EXPECT_FALSE(owner.tip.IsShown());
  EXPECT_TRUE(owner.tip.IsActive());
}

TEST_F(Tooltip, PressAndWheelHide) {
  for (UINT message : {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_MOUSEWHEEL}) {
    owner.tip.SetTip("tip", RECT{0, 0, 100, 100});
    Move(10, 10);
    loop.AdvanceTime(1000);
    ASSERT_TRUE(owner.tip.IsShown()) << message;
    owner.PostMessage(message, 0, MAKELPARAM(10, 10));
    loop.PumpMessages();
    EXPECT_FALSE(owner.tip.IsShown()) << message;
    EXPECT_FALSE(owner.tip.IsActive()) << message;
  }
}

TEST_F(Tooltip, DisplayTimeEndsTheTipAndClearsTheTool) {
  owner.tip.SetTip("tip", RECT{0, 0, 100, 100});
  Move(10, 10);
  loop.AdvanceTime(1000);
  ASSERT_TRUE(owner.tip.IsShown());
  loop.AdvanceTime(59999);
  EXPECT_TRUE(owner.tip.IsShown());
  loop.AdvanceTime(1);
  EXPECT_FALSE(owner.tip.IsShown());
  EXPECT_TRUE(owner.tip.GetToolRect() == RECT{});
  // It does not come back until a new tool is set.
  owner.tip.Activate();
  Move(11, 10);
  loop.AdvanceTime(2000);
  EXPECT_FALSE(owner.tip.IsShown());
}

TEST_F(Tooltip, PointerOverAnotherWindowWhenTheDelayEndsShowsNothing) {
  CWnd other;
  ASSERT_TRUE(other.Create(RECT{500, 500, 600, 600}, nullptr, 0, true, true));
  owner.tip.SetTip("tip", RECT{0, 0, 100, 100});
  Move(10, 10);
  other.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));  // the pointer went over the other window
  loop.PumpMessages();
  loop.AdvanceTime(1000);
  EXPECT_FALSE(owner.tip.IsShown());
  EXPECT_TRUE(owner.tip.IsActive());
  other.DestroyWindow();
}

// A shown tip goes once the pointer is no longer over its window, though its window heard no
// move: the pointer gone onto another window, or another window made over the pointer's place.
TEST_F(Tooltip, AShownTipGoesWhenItsWindowLosesThePointerOrIsCovered) {
  for (const bool covered : {false, true}) {
    owner.tip.SetTip("tip", RECT{0, 0, 100, 100});
    Move(10, 10);
    loop.AdvanceTime(1000);
    ASSERT_TRUE(owner.tip.IsShown()) << covered;
    CWnd other;
    if (covered) {
      ASSERT_TRUE(other.Create(RECT{50, 50, 300, 300}, nullptr, 0, true, true));
    } else {
      ASSERT_TRUE(other.Create(RECT{500, 500, 600, 600}, nullptr, 0, true, true));
      other.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));  // the pointer went over the other window
      loop.PumpMessages();
    }
    EXPECT_TRUE(owner.tip.IsShown()) << covered;  // until the tip looks
    loop.AdvanceTime(200);
    EXPECT_FALSE(owner.tip.IsShown()) << covered;
    EXPECT_FALSE(owner.tip.IsWindowVisible()) << covered;
    EXPECT_FALSE(owner.tip.IsActive()) << covered;
    other.DestroyWindow();
  }
  // A pointer that rests on the window keeps the tip for its display time.
  owner.tip.SetTip("tip", RECT{0, 0, 100, 100});
  Move(12, 10);
  loop.AdvanceTime(1000);
  ASSERT_TRUE(owner.tip.IsShown());
  loop.AdvanceTime(30000);
  EXPECT_TRUE(owner.tip.IsShown());
}

TEST_F(Tooltip, LinesTitleAndWrapping) {
  owner.tip.SetTip("a\n\nb", RECT{0, 0, 100, 100});
  ASSERT_EQ(owner.tip.GetLines().size(), 2u);
  EXPECT_EQ(owner.tip.GetLines()[0], CString("a"));
  EXPECT_EQ(owner.tip.GetLines()[1], CString("b"));
  // One long line is laid out in 1000 pixels; as a body line under a title it wraps at 200.
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word ";
  owner.tip.SetText(words.c_str());
  const SIZE single = owner.tip.MeasureTip();
  owner.tip.SetText(("T\n" + words).c_str());
  const SIZE titled = owner.tip.MeasureTip();
  EXPECT_GT(single.cx, 214);
  EXPECT_LE(titled.cx, 214);
  EXPECT_GT(titled.cy, single.cy);
  owner.tip.SetText("");
  EXPECT_EQ(owner.tip.MeasureTip(), (SIZE{14, 10}));
}

TEST_F(Tooltip, NearTheRightEdgeTheTipEndsAtTheScreenEdge) {
  const RECT screen = wb::GetVirtualScreen();
  owner.MoveWindow(screen.right - 50, 100, 50, 50);
  owner.tip.SetTip("a tip wider than the room left", RECT{0, 0, 50, 50});
  Move(45, 10);
  loop.AdvanceTime(1000);
  ASSERT_TRUE(owner.tip.IsShown());
  EXPECT_EQ(TipRect().right, screen.right);
}

// --- the in-place edit ---

struct CRecordingOwner : IEditorOwner {
  void OnEditChanged(const CString& text) override { changes.push_back(text.str()); }
  void OnEditFinished(const CString& initial, const CString& final, bool tabbed, bool clicked) override {
    finished.push_back(initial.str() + ">" + final.str() + (tabbed ? " tab" : "") + (clicked ? " click" : ""));
  }
  std::vector<std::string> changes, finished;
};

class InPlaceEdit : public ControlsFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(parent.Create(RECT{0, 0, 300, 200}, nullptr, 0, true, true)); }
  void TearDown() override { parent.DestroyWindow(); }
  // Keys go through the loop, so that the key state follows them.
  void Key(CWnd& wnd, UINT vk) {
    KeyDown(wnd, vk);
    KeyUp(wnd, vk);
  }
  void KeyDown(CWnd& wnd, UINT vk) {
    wnd.PostMessage(WM_KEYDOWN, vk, 1);
    loop.PumpMessages();
  }
  void KeyUp(CWnd& wnd, UINT vk) {
    wnd.PostMessage(WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    loop.PumpMessages();
  }
  void Type(CWnd& wnd, const std::string& text) {
    for (char c : text) wnd.SendMessage(WM_CHAR, static_cast<unsigned char>(c), 1);
  }
  CWnd parent;
  CRecordingOwner owner;
};

TEST_F(InPlaceEdit, KeysThatCloseAndWhatTheOwnerHears) {
  const struct {
    UINT vk;
    const char* report;
  } cases[] = {{VK_RETURN, "Name>Namex"}, {VK_TAB, "Name>Namex tab"}, {VK_ESCAPE, "Name>Name"}};
  for (const auto& c : cases) {
    CRecordingOwner o;
    CEditAutoClose edit(&o);
    ASSERT_TRUE(edit.Open(&parent, RECT{10, 10, 110, 26}, "Name", 0xFFFFFFFF, 0xFF000000));
    Key(edit, VK_END);
    Type(edit, "x");
    Key(edit, c.vk);
    EXPECT_FALSE(edit.IsOpen());
    ASSERT_EQ(o.finished.size(), 1u);
    EXPECT_EQ(o.finished[0], c.report);
    EXPECT_EQ(o.changes, std::vector<std::string>{"Namex"});
    EXPECT_EQ(CEditAutoClose::GetActive(), nullptr);
  }
}

TEST_F(InPlaceEdit, MultiLineTakesReturnAndTabAsText) {
  CEditAutoClose edit(&owner, true);
  ASSERT_TRUE(edit.Open(&parent, RECT{10, 10, 110, 60}, "", 0xFFFFFFFF, 0xFF000000));
  Type(edit, "a");
  Key(edit, VK_RETURN);
  Key(edit, VK_TAB);
  EXPECT_TRUE(edit.IsOpen());
  EXPECT_EQ(edit.GetText(), CString("a\n\t"));
  edit.Finish(false, false);
  EXPECT_EQ(owner.finished, std::vector<std::string>{">a\n\t"});
}

TEST_F(InPlaceEdit, APressElsewhereClosesOnceAPressInsideDoesNot) {
  CWnd other;
  ASSERT_TRUE(other.Create(RECT{200, 100, 250, 150}, &parent, 0, true));
  CEditAutoClose edit(&owner);
  ASSERT_TRUE(edit.Open(&parent, RECT{10, 10, 110, 26}, "Name", 0xFFFFFFFF, 0xFF000000));
  edit.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  edit.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  loop.PumpMessages();
  EXPECT_TRUE(edit.IsOpen());
  // While a window holds the mouse, presses elsewhere do not close it.
  other.SetCapture();
  other.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  loop.PumpMessages();
  EXPECT_TRUE(edit.IsOpen());
  other.ReleaseCapture();
  other.PostMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 3));
  loop.PumpMessages();
  EXPECT_FALSE(edit.IsOpen());
  EXPECT_EQ(owner.finished, std::vector<std::string>{"Name>Name"});
  EXPECT_TRUE(parent.HasFocus());  // the focus went back to the window that had it
  other.DestroyWindow();
}

TEST_F(InPlaceEdit, ASecondEditTakingTheFocusClosesTheFirst) {
  CRecordingOwner second;
  CEditAutoClose a(&owner), b(&second);
  ASSERT_TRUE(a.Open(&parent, RECT{10, 10, 110, 26}, "A", 0xFFFFFFFF, 0xFF000000));
  ASSERT_TRUE(b.Open(&parent, RECT{10, 40, 110, 56}, "B", 0xFFFFFFFF, 0xFF000000));
  EXPECT_FALSE(a.IsOpen());
  EXPECT_EQ(owner.finished, std::vector<std::string>{"A>A"});
  EXPECT_EQ(CEditAutoClose::GetActive(), &b);
  b.Finish(false, true);
  EXPECT_EQ(second.finished, std::vector<std::string>{"B>B"});
}

TEST_F(InPlaceEdit, CtrlBackspaceDeletesTheWordAndTheCharacterItTypesIsDropped) {
  CEditAutoClose edit(&owner);
  ASSERT_TRUE(edit.Open(&parent, RECT{10, 10, 210, 26}, "word  second  ", 0xFFFFFFFF, 0xFF000000));
  Key(edit, VK_END);
  KeyDown(edit, VK_CONTROL);
  Key(edit, VK_BACK);
  edit.SendMessage(WM_CHAR, 127, 1);
  KeyUp(edit, VK_CONTROL);
  EXPECT_EQ(edit.GetText(), CString("word"));
  edit.Finish(false, false);
}

TEST_F(InPlaceEdit, EditMenuFromTheKeyboardOpensAtTheCentreWithItsEnableRules) {
  wb::SetClipboardText("clip");
  CEditAutoClose edit(&owner);
  ASSERT_TRUE(edit.Open(&parent, RECT{10, 10, 110, 30}, "abc", 0xFFFFFFFF, 0xFF000000));
  POINT shownAt{};
  std::vector<UINT> greyed;
  const auto old = CMenu::SetTracker([&](const CMenu& menu, POINT at, CWnd*) {
    shownAt = at;
    for (const auto& [id, text] : menu.GetItems())
      if (id && !menu.IsItemEnabled(id)) greyed.push_back(id);
    return ID_EDIT_CUT;
  });
  KeyDown(edit, VK_SHIFT);
  Key(edit, VK_F10);
  KeyUp(edit, VK_SHIFT);
  CMenu::SetTracker(old);
  EXPECT_EQ(shownAt.x, 60);
  EXPECT_EQ(shownAt.y, 20);
  // All selected: Select All is greyed; nothing typed: Undo is greyed.
  EXPECT_EQ(greyed, (std::vector<UINT>{ID_EDIT_UNDO, ID_EDIT_SELECT_ALL}));
  EXPECT_EQ(edit.GetText(), CString(""));  // Cut ran
  edit.Finish(false, true);
  EXPECT_EQ(owner.finished, std::vector<std::string>{"abc>abc"});
}

TEST_F(InPlaceEdit, AWindowGoneBeforeClosingReportsTheInitialText) {
  CEditAutoClose edit(&owner);
  ASSERT_TRUE(edit.Open(&parent, RECT{10, 10, 110, 26}, "Name", 0xFFFFFFFF, 0xFF000000));
  Type(edit, "x");
  static_cast<CWnd&>(edit).DestroyWindow();  // the window goes before the edit closes
  edit.ReleaseFocus();
  ASSERT_EQ(owner.finished.size(), 1u);
  EXPECT_EQ(owner.finished[0], "Name>Name");
}

// --- the hyperlink ---

TEST(StaticLink, OpensAddressesAndPathsRefusesOtherSchemesAndRetriesAFailedTarget) {
  struct Case {
    const char* caption;
    const char* target;  // null: none set
    bool own;
    bool firstStarts;  // the opener's answer to the first attempt (false: it failed)
    std::vector<std::string> launched;  // "target|folder" of each attempt
    bool visited;
  };
  const Case cases[] = {
      {"https://example.org/a", nullptr, false, true, {"https://example.org/a|"}, true},
      {"/home/user/notes.txt", nullptr, false, true, {"/home/user/notes.txt|"}, true},  // a caption's path
      {"x", "mailto:someone@example.org", false, true, {"mailto:someone@example.org|"}, true},
      {"x", "FILE:///usr/share/doc", false, true, {"FILE:///usr/share/doc|"}, true},
      {"x", "docs/read me.txt", false, true, {"docs/read me.txt|"}, true},
      {"x", "-rf", false, true, {"./-rf|"}, true},  // never one of the opener's options
      {"x", "javascript:alert(1)", false, true, {}, false},
      {"x", "ftp://example.org/f", false, true, {}, false},
      {"x", "smb://server/share", false, true, {}, false},
      {"x", "https://exa mple.org", false, true, {}, false},
      {"x", "/tmp/a\nb", false, true, {}, false},
      {"", nullptr, false, true, {}, false},
      {"x", "/docs/manual.pdf", true, true, {"/docs/manual.pdf|"}, true},
      {"x", "/docs/manual.pdf", true, false, {"/docs/manual.pdf|", "/docs/manual.pdf|/docs"}, false},
      {"x", "/docs/a b.pdf", false, false, {"/docs/a b.pdf|", "/docs/a b.pdf|/docs"}, false},
      // An address that failed is tried again from the current folder: its slashes name none.
      {"x", "https://example.org", false, false, {"https://example.org|", "https://example.org|"}, false},
      {"x", "mailto:someone@example.org", false, false, {"mailto:someone@example.org|", "mailto:someone@example.org|"}, false},
      {"x", "file:///docs/a.pdf", false, false, {"file:///docs/a.pdf|", "file:///docs/a.pdf|"}, false},
      {"x", "https://example.org/a/b", true, false, {"https://example.org/a/b|", "https://example.org/a/b|"}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> launched;
    const auto old = CStaticLink::SetLauncher([&](const CString& target, const CString& folder, CStaticLink::Opened done) {
      launched.push_back(target.str() + "|" + folder.str());
      done(launched.size() == 1 ? c.firstStarts : true);
    });
    CStaticLink link;
    link.SetText(c.caption);
    if (c.target) link.SetTarget(c.target, c.own);
    link.OnClicked();
    CStaticLink::SetLauncher(old);
    EXPECT_EQ(launched, c.launched) << c.caption << " " << (c.target ? c.target : "");
    EXPECT_EQ(link.IsVisited(), c.visited) << c.caption << " " << (c.target ? c.target : "");
  }
}

// The desktop's opener itself, a stand-in on the search path that records its arguments and
// working folder and answers with the exit status it is told: a path with blanks and a shell's
// separator arrives as one argument and nothing else runs; an opener that started but answered
// that it could not open the target (xdg-open's 4, "the action failed") is asked again from the
// target's folder, and the link stays blue; its answer reaches the link through the loop of the
// link's window, or without one through the UI loop.
TEST(StaticLink, TheOpenersAnswerDecidesAndAFailureIsRetriedInTheFolder) {
  if (!wb::HasWindowBackend()) wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
  wb::CHeadlessMessageLoop loop{true};
  wb::test::TempFolder work;
  const std::string bin = work.Path() + "/bin", record = work.Path() + "/record", answers = work.Path() + "/answers";
  ASSERT_EQ(wb::test::RunShell("mkdir -p '" + bin + "' '" + work.Path() + "/docs'").status, 0);
  // Each call takes the first of the answers left and records [arguments, working folder].
  std::ofstream(bin + "/xdg-open") << "#!/usr/bin/python3\nimport json, os, sys\n"
                                   << "codes = open('" << answers << "').read().split()\n"
                                   << "open('" << answers << "', 'w').write(' '.join(codes[1:]))\n"
                                   << "open('" << record << "', 'a').write(json.dumps([sys.argv[1:], os.getcwd()]) + '\\n')\n"
                                   << "sys.exit(int(codes[0]) if codes else 0)\n";
  ASSERT_EQ(wb::test::RunShell("chmod +x '" + bin + "/xdg-open'").status, 0);
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::string target;
    std::string answers;
    bool window;                     // the link shows in a window; then there is no UI loop
    std::vector<std::string> calls;  // the recorded lines
    bool visited;
  };
  const std::string odd = work.Path() + "/a b.txt; touch " + work.Path() + "/ran";
  const std::string doc = work.Path() + "/docs/read me.txt";
  const std::string first = "[[\"" + doc + "\"], \"" + here + "\"]";
  const std::string again = "[[\"" + doc + "\"], \"" + work.Path() + "/docs\"]";
  const std::vector<Case> cases = {
      {odd, "0", false, {"[[\"" + odd + "\"], \"" + here + "\"]"}, true},
      {doc, "0", true, {first}, true},
      {doc, "4 0", true, {first, again}, false},
      {doc, "2 2", false, {first, again}, false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(record);
    std::ofstream(answers) << c.answers;
    wb::SetUiMessageLoop(c.window ? nullptr : &loop);
    CStaticLink link;
    if (c.window) ASSERT_TRUE(link.Create(RECT{0, 0, 100, 16}, nullptr, 0, true, true));
    link.SetText(c.target.c_str());
    link.OnClicked();
    std::vector<std::string> calls;
    // Until the answers were all taken and the last call recorded, then what the loop holds.
    for (int i = 0; i < 400; ++i) {
      loop.PumpMessages();
      calls.clear();
      std::ifstream in(record);
      for (std::string line; std::getline(in, line);) calls.push_back(line);
      if (calls.size() >= c.calls.size() && (c.visited ? link.IsVisited() : true)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    loop.PumpMessages();
    EXPECT_EQ(calls, c.calls) << c.answers;
    EXPECT_EQ(link.IsVisited(), c.visited) << c.answers;
    if (c.window) link.DestroyWindow();
  }
  wb::SetUiMessageLoop(nullptr);
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_FALSE(std::filesystem::exists(work.Path() + "/ran"));
}

TEST_F(InPlaceEdit, LinkInMessageModeShowsItsTargetAndSetsTheHand) {
  std::vector<std::string> shown;
  const auto oldBox = wb::SetMessageBoxHandler([&](const CString& text, UINT) {
    shown.push_back(text.str());
    return IDOK;
  });
  int launches = 0;
  const auto old = CStaticLink::SetLauncher([&](const CString&, const CString&, CStaticLink::Opened done) {
    ++launches;
    done(true);
  });
  CStaticLink link;
  ASSERT_TRUE(link.Create(RECT{5, 5, 105, 21}, &parent, 0, true));
  link.SetText("https://example.org");
  link.SetMessageMode(true);
  link.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  link.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  link.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  loop.PumpMessages();
  EXPECT_EQ(GetCursor(), kHandCursor);
  EXPECT_EQ(shown, std::vector<std::string>{"https://example.org"});
  EXPECT_EQ(launches, 0);
  CStaticLink::SetLauncher(old);
  wb::SetMessageBoxHandler(oldBox);
}

// --- the graphics control windows ---

// Records the hover hook's points and the wheel steps.
class CHookWnd : public CGraphicsControlWnd {
 public:
  void OnMouseMoveAt(PointF point, UINT) override { moves.push_back(point); }
  void OnMouseWheelAt(PointF, int delta, UINT) override { wheels.push_back(delta); }
  std::array<int, 4> GetPadding() const override { return padding; }
  DWORD DragEnter(const wb::CDragData&, DWORD, POINT p) override { return Drag("enter", p); }
  DWORD DragOver(const wb::CDragData&, DWORD, POINT p) override { return Drag("over", p); }
  void DragLeave() override { drags.push_back("leave"); }
  bool DropData(const wb::CDragData&, DWORD, POINT p) override { return Drag("drop", p) != 0; }
  DWORD Drag(const char* what, POINT p) {
    drags.push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    return wb::DROPEFFECT_COPY;
  }
  std::vector<std::string> drags;
  std::vector<PointF> moves;
  std::vector<int> wheels;
  std::array<int, 4> padding{0, 0, 0, 0};
};

TEST_F(InPlaceEdit, PopupsAreHeldOnTheScreenRightAndBottomOnly) {
  const RECT screen = wb::GetVirtualScreen();
  const struct {
    RECT asked, placed;
  } cases[] = {
      {RECT{10, 20, 110, 70}, RECT{10, 20, 110, 70}},
      {RECT{screen.right - 50, 20, screen.right + 50, 70}, RECT{screen.right - 100, 20, screen.right, 70}},
      {RECT{10, screen.bottom - 10, 110, screen.bottom + 40}, RECT{10, screen.bottom - 50, 110, screen.bottom}},
      {RECT{-30, -40, 70, 10}, RECT{-30, -40, 70, 10}},  // the left and top edges are not held
  };
  for (const auto& c : cases) {
    auto* popup = new CHookWnd;
    ASSERT_TRUE(popup->ShowPopup(&parent, c.asked));
    RECT r;
    popup->GetWindowRect(&r);
    EXPECT_TRUE(r == c.placed) << r.left << "," << r.top << " " << r.right << "," << r.bottom;
    EXPECT_FALSE(parent.IsWindowEnabled());
    popup->PostMessage(WM_KEYDOWN, VK_TAB, 1);  // Tab closes a pop-up
    loop.PumpMessages();
    EXPECT_TRUE(parent.IsWindowEnabled());
    EXPECT_TRUE(parent.HasFocus());
  }
}

TEST_F(InPlaceEdit, AChildIgnoresTheClosingKeysAndPointsArriveInsideThePadding) {
  CHookWnd child;
  child.padding = {2, 3, 4, 5};
  ASSERT_TRUE(child.CreateChild(&parent, true, 7));
  child.MoveWindow(10, 10, 60, 40);
  for (const UINT vk : {VK_TAB, VK_RETURN, VK_ESCAPE}) child.SendMessage(WM_KEYDOWN, vk, 1);
  EXPECT_TRUE(child.GetSafeHwnd());
  EXPECT_TRUE(child.GetInnerRect() == (RECT{0, 0, 60 - 2 - 3, 40 - 4 - 5}));
  child.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(12, 14));
  child.PostMessage(WM_MOUSELEAVE, 0, 0);
  // Three wheel turns queued together: one is handled, the others dropped.
  for (int k = 0; k < 3; ++k) child.PostMessage(WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, MAKELPARAM(20, 20));
  loop.PumpMessages();
  ASSERT_EQ(child.moves.size(), 2u);
  EXPECT_EQ(child.moves[0].X, 10);
  EXPECT_EQ(child.moves[0].Y, 10);
  EXPECT_EQ(child.moves[1].X, -999);  // leaving clears every hover
  EXPECT_EQ(child.wheels, std::vector<int>{120});
  // A drag over it: points inside the padding, a still pointer asked once.
  POINT origin{0, 0};
  child.ClientToScreen(&origin);
  wb::CDragData data;
  data.offersFiles = true;
  for (const int dx : {6, 6, 6, 7}) wb::DragMoveAt(data, 0, POINT{origin.x + dx, origin.y + 9});
  EXPECT_TRUE(wb::DropAt(data, 0, POINT{origin.x + 7, origin.y + 9}));
  EXPECT_EQ(child.drags, (std::vector<std::string>{"enter 4,5", "over 4,5", "over 5,5", "drop 5,5"}));
  EXPECT_TRUE(child.GetDropTarget().IsRegistered());
  child.DestroyWindow();
  EXPECT_FALSE(child.GetDropTarget().IsRegistered());
}

// --- the drag image ---

TEST_F(InPlaceEdit, DragImageFollowsThePointerAndLeavesItsMaskColourOut) {
  // A 4 x 2 picture: red, the mask grey, transparent, blue on top; green below.
  Gdiplus::Bitmap picture(4, 2, Gdiplus::PixelFormat32bppARGB);
  const Gdiplus::ARGB top[4] = {0xFFFF0000, 0xFFC8C8C8, 0x00000000, 0xFF0000FF};
  for (int x = 0; x < 4; ++x) {
    picture.SetPixel(x, 0, top[x]);
    picture.SetPixel(x, 1, 0xFF00FF00);
  }
  CDragImage image(&picture);
  image.DragMove(POINT{1, 1});  // before a drag: nothing
  image.EndDrag();
  EXPECT_FALSE(image.GetSafeHwnd());
  ASSERT_TRUE(image.BeginDrag(&parent, POINT{1, 1}, POINT{50, 40}));
  image.DragMove(POINT{60, 70});
  RECT r;
  image.GetWindowRect(&r);
  EXPECT_EQ(r.left, 59);
  EXPECT_EQ(r.top, 69);
  // The parent is white; over it the picture shows all but its grey and transparent pixels.
  {
    CClientDC dc(&parent);
    dc.GetGraphics()->Clear(0xFFFFFFFF);
  }
  image.UpdateWindow();
  std::unique_ptr<Gdiplus::Bitmap> shot(wb::CaptureScreenArea(parent.GetSafeHwnd()));
  ASSERT_TRUE(shot);
  const Gdiplus::ARGB expected[4] = {0xFFFF0000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF0000FF};
  for (int x = 0; x < 4; ++x) {
    Gdiplus::ARGB p = 0;
    shot->GetPixel(59 + x, 69, &p);
    EXPECT_EQ(p, expected[x]) << x;
  }
  image.EndDrag();
  EXPECT_FALSE(image.IsDragging());
  EXPECT_FALSE(image.IsWindowVisible());
}

}  // namespace
