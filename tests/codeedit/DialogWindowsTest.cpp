// The dialog windows in the headless window layer, driven by keys and clicks as a person would:
// the chooser's filter, its name rules (a default extension, a missing file, replacing a file
// only after Yes), its folder field and list, and the message box's buttons and Escape.
#include "codeedit/DialogWindows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ColourDialog.h"
#include "platform/Dialogs.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "platform/Window.h"
#include "platform/WindowBackend.h"
#include "platform/gdiplus/Gdiplus.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TempFolder.h"

namespace {

using wb::test::ClickDialog;
using wb::test::Key;
using wb::test::Script;
using wb::test::TypeText;

TEST(DialogWindowsFilter, FirstFilterPairMatchesCaseBlind) {
  struct Row {
    const char* filter;
    const char* name;
    bool shown;
  };
  const Row rows[] = {
      {"Wave files|*.wav|", "a.wav", true},
      {"Wave files|*.wav|", "B.WAV", true},
      {"Wave files|*.wav|", "c.txt", false},
      {"Wave files|*.wav|", "a.wave", false},
      {"Audio|*.wav; *.mp3|Text|*.txt|", "song.MP3", true},
      {"Audio|*.wav; *.mp3|Text|*.txt|", "notes.txt", false},  // only the first pair
      {"All files (*.*)|*.*|", "README", true},
      {"Takes|take?.wav|", "take1.wav", true},
      {"Takes|take?.wav|", "take10.wav", false},
      {"", "anything", true},
  };
  for (const Row& r : rows)
    EXPECT_EQ(wb::MatchesPatterns(r.name, wb::FirstFilterPatterns(r.filter)), r.shown) << r.filter << " " << r.name;
}

class DialogWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!wb::HasWindowBackend()) wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
    Gdiplus::Startup();
  }
  void SetUp() override {
    // The nested message boxes are windows too.
    wb::UseDialogWindows();
    for (const char* name : {"old.wav", "b.wav", "a.wav", "notes.txt"}) std::ofstream(work.Path() + "/" + name) << "x";
  }
  void TearDown() override { wb::StopDialogWindows(); }
  std::optional<CString> Choose(bool save, std::vector<std::function<void()>> steps) {
    Script(loop, std::move(steps));
    wb::FileDialogRequest request;
    request.save = save;
    request.folder = work.Path().c_str();
    request.filter = "Wave files|*.wav|";
    request.extension = "wav";
    return wb::RunFileChooserWindow(request);
  }
  std::string In(const char* name) const { return work.Path() + "/" + name; }

  wb::test::TempFolder work;
  wb::ScopedRunMode mode{0};
  wb::CHeadlessMessageLoop loop{true};
};

TEST_F(DialogWindows, ANameToSaveTakesTheDefaultExtensionAndReplacesOnlyAfterYes) {
  // The name field has the keyboard at first: a name typed at once is the file's.
  EXPECT_EQ(Choose(true, {TypeText("take"), Key(VK_RETURN)}), CString(In("take.wav")));
  // Tab goes to the folder field and on to the name field again, its text selected.
  EXPECT_EQ(Choose(true, {TypeText("x"), Key(VK_TAB), Key(VK_TAB), TypeText("tab"), Key(VK_RETURN)}),
            CString(In("tab.wav")));
  // old.wav exists: the question's Yes (its default button) replaces it.
  EXPECT_EQ(Choose(true, {TypeText("old"), Key(VK_RETURN), Key(VK_RETURN)}), CString(In("old.wav")));
  // No (Escape) keeps the chooser open; Escape there cancels.
  EXPECT_EQ(Choose(true, {TypeText("old"), Key(VK_RETURN), Key(VK_ESCAPE), Key(VK_ESCAPE)}), std::nullopt);
}

TEST_F(DialogWindows, AFileToOpenMustExistAndTheListNamesIt) {
  // A missing file is told in a message box (OK) and the chooser stays.
  EXPECT_EQ(Choose(false, {TypeText("missing.wav"), Key(VK_RETURN), Key(VK_RETURN), Key(VK_ESCAPE)}), std::nullopt);
  // The list (rows of 18 pixels from y 44): "..", then the wave files in name order, a.wav,
  // b.wav, old.wav (notes.txt is filtered out); a click on b.wav names it.
  EXPECT_EQ(Choose(false, {ClickDialog(100, 44 + 2 * 18 + 9), Key(VK_RETURN)}), CString(In("b.wav")));
}

TEST_F(DialogWindows, AFolderTypedIntoTheFolderFieldOpensAndIsChosen) {
  std::filesystem::create_directory(In("sub"));
  Script(loop, {TypeText(In("sub")), Key(VK_RETURN), Key(VK_RETURN)});
  wb::FolderDialogRequest request;
  request.folder = work.Path().c_str();
  EXPECT_EQ(wb::RunFolderChooserWindow(request), CString(In("sub")));
}

TEST_F(DialogWindows, TheMessageBoxAnswersItsButtons) {
  struct Row {
    UINT type;
    UINT key;
    int answer;
  };
  // Return presses the first button; Escape answers the box's cancel.
  const Row rows[] = {{MB_OK, VK_RETURN, IDOK},        {MB_OK, VK_ESCAPE, IDOK},
                      {MB_OKCANCEL, VK_RETURN, IDOK},  {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
                      {MB_YESNO, VK_RETURN, IDYES},    {MB_YESNO, VK_ESCAPE, IDNO},
                      {MB_YESNOCANCEL | MB_ICONQUESTION, VK_ESCAPE, IDCANCEL}};
  for (const Row& r : rows) {
    Script(loop, {Key(r.key)});
    EXPECT_EQ(wb::RunMessageBoxWindow("Sure?", "Question", r.type), r.answer) << r.type << " " << r.key;
  }
  // The buttons have the keyboard, the default first: Tab, Shift+Tab and the arrows move it round
  // them, Space or Return presses the one that has it, a button's letter presses that button.
  const auto shiftTab = [] {
    FromHandle(GetFocus())->PostMessage(WM_KEYDOWN, VK_SHIFT, 0);
    FromHandle(GetFocus())->PostMessage(WM_KEYDOWN, VK_TAB, 0);
    FromHandle(GetFocus())->PostMessage(WM_KEYUP, VK_SHIFT, 0);
  };
  struct Moves {
    UINT type;
    std::vector<std::function<void()>> keys;
    int answer;
  };
  const Moves moves[] = {{MB_YESNO, {Key(VK_TAB), Key(VK_SPACE)}, IDNO},
                         {MB_YESNO, {Key(VK_TAB), Key(VK_RETURN)}, IDNO},
                         {MB_YESNO, {Key(VK_TAB), Key(VK_TAB), Key(VK_SPACE)}, IDYES},
                         {MB_YESNO, {Key(VK_RIGHT), Key(VK_SPACE)}, IDNO},
                         {MB_YESNO, {Key(VK_DOWN), Key(VK_UP), Key(VK_SPACE)}, IDYES},
                         {MB_YESNO, {Key(VK_SPACE)}, IDYES},
                         {MB_YESNO, {Key('N')}, IDNO},
                         {MB_YESNO, {Key(VK_TAB), Key('Y')}, IDYES},
                         {MB_YESNOCANCEL, {shiftTab, Key(VK_SPACE)}, IDCANCEL},
                         {MB_YESNOCANCEL, {Key(VK_LEFT), Key(VK_LEFT), Key(VK_RETURN)}, IDNO},
                         {MB_YESNOCANCEL, {Key('C')}, IDCANCEL},
                         {MB_YESNOCANCEL, {Key('X'), Key('N')}, IDNO},
                         {MB_OKCANCEL, {Key(VK_TAB), Key(VK_SPACE)}, IDCANCEL}};
  for (const Moves& m : moves) {
    Script(loop, m.keys);
    EXPECT_EQ(wb::RunMessageBoxWindow("Sure?", "Question", m.type), m.answer) << m.type << " " << m.keys.size() << " keys";
  }
  // A click on the second of two buttons (84 x 26, right-aligned 10 pixels apart, 12 above the
  // bottom of the 260 x 88 box): No.
  Script(loop, {[] {
    FromHandle(GetFocus())->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(260 - 10 - 42, 88 - 12 - 13));
    FromHandle(GetFocus())->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(260 - 10 - 42, 88 - 12 - 13));
  }});
  EXPECT_EQ(wb::RunMessageBoxWindow("Sure?", "Question", MB_YESNO), IDNO);
  // A thread without a loop shows none: 0, so the message box component keeps its last answer.
  int elsewhere = -1;
  std::thread([&] { elsewhere = wb::RunMessageBoxWindow("Sure?", "Question", MB_YESNO); }).join();
  EXPECT_EQ(elsewhere, 0);
}

// The button that has the keyboard shows it: the default's blue border and a dotted frame inside
// (Yes at first, No after Tab; the buttons of the 260 x 88 box lie from x 72 and 166, y 50 to 76).
TEST_F(DialogWindows, TheButtonWithTheKeyboardIsDrawnSo) {
  struct Look {
    Gdiplus::ARGB yesEdge, noEdge;
    int yesDots, noDots;
  };
  std::vector<Look> looks;
  const auto look = [&looks] {
    CWnd* box = FromHandle(GetFocus());
    box->UpdateWindow();
    std::unique_ptr<Gdiplus::Bitmap> shot(wb::CaptureWindow(box->GetSafeHwnd()));
    Look seen{};
    shot->GetPixel(72, 63, &seen.yesEdge);
    shot->GetPixel(166, 63, &seen.noEdge);
    for (int x = 72 + 4; x < 72 + 80; ++x) {
      Gdiplus::ARGB a = 0, b = 0;
      shot->GetPixel(x, 54, &a);
      shot->GetPixel(x + 94, 54, &b);
      seen.yesDots += (a & 0xFFFFFF) == 0;
      seen.noDots += (b & 0xFFFFFF) == 0;
    }
    looks.push_back(seen);
  };
  Script(loop, {look, Key(VK_TAB), look, Key(VK_ESCAPE)});
  EXPECT_EQ(wb::RunMessageBoxWindow("Sure?", "Question", MB_YESNO), IDNO);
  ASSERT_EQ(looks.size(), 2u);
  EXPECT_EQ(looks[0].yesEdge, 0xFF0078D7u);
  EXPECT_EQ(looks[0].noEdge, 0xFFADADADu);
  EXPECT_GT(looks[0].yesDots, 10);
  EXPECT_EQ(looks[0].noDots, 0);
  EXPECT_EQ(looks[1].yesEdge, 0xFFADADADu);
  EXPECT_EQ(looks[1].noEdge, 0xFF0078D7u);
  EXPECT_EQ(looks[1].yesDots, 0);
  EXPECT_GT(looks[1].noDots, 10);
}

// A message box opens centred over the window that has the keyboard (else the main window),
// wherever that window is, and on the desktop without one.
TEST_F(DialogWindows, TheMessageBoxOpensCentredOverItsOwner) {
  CWnd main;
  ASSERT_TRUE(main.Create(RECT{100, 200, 700, 600}, nullptr, 0, true, true, "main"));
  struct Case {
    bool owned;
    POINT at;  // the main window's place reported by the desktop (none: where it was made)
    RECT box;  // the 260 x 88 box
  };
  const Case cases[] = {
      {true, {100, 200}, RECT{270, 356, 530, 444}},
      {true, {300, 150}, RECT{470, 306, 730, 394}},
      {false, {300, 150}, RECT{510, 468, 770, 556}},  // centred on the 1280 x 1024 desktop
  };
  for (const Case& c : cases) {
    wb::SetMainWindow(c.owned ? main.GetSafeHwnd() : nullptr);
    wb::OnNativeMoved(main.GetSafeHwnd(), c.at);
    RECT box{};
    Script(loop, {[&box] { FromHandle(wb::GetTopWindowOf(GetFocus()))->GetWindowRect(&box); }, Key(VK_RETURN)});
    EXPECT_EQ(wb::RunMessageBoxWindow("Sure?", "Question", MB_OK), IDOK);
    EXPECT_EQ(box, c.box) << c.at.x << "," << c.at.y << " " << c.owned;
  }
  wb::SetMainWindow(nullptr);
}

TEST_F(DialogWindows, TheColourDialogTakesRedGreenAndBlue) {
  // The red field has the keyboard, its text selected; Tab goes to green, then blue.
  Script(loop, {TypeText("16"), Key(VK_TAB), TypeText("32"), Key(VK_TAB), TypeText("48"), Key(VK_RETURN)});
  EXPECT_EQ(wb::RunColourWindow(0xFFFFFFu), std::optional<Gdiplus::ARGB>(0x102030u));
  // 300 is no channel: a message box (OK), the dialog stays, Escape cancels.
  Script(loop, {TypeText("300"), Key(VK_RETURN), Key(VK_RETURN), Key(VK_ESCAPE)});
  EXPECT_EQ(wb::RunColourWindow(0x000000u), std::nullopt);
  // The fields start with the initial colour: OK at once gives it back.
  Script(loop, {Key(VK_RETURN)});
  EXPECT_EQ(wb::RunColourWindow(0xABCDEFu), std::optional<Gdiplus::ARGB>(0xABCDEFu));
  // Through the service: a text answer given beforehand goes before the window.
  wb::QueueDialogAnswer("#0A0B0C");
  EXPECT_EQ(wb::ChooseColour(0xFF000000u), std::optional<Gdiplus::ARGB>(0x0A0B0Cu));
}

}  // namespace
