// The executable export's options dialog on screen (the headless window layer): OK waits for a
// bitness to export with its folder and a name, and the values typed and clicked become the
// records the settings keep.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "platform/Window.h"
#include "platform/WindowBackend.h"
#include "platform/WindowBackend_headless.h"
#include "platform/gdiplus/Gdiplus.h"
#include "startup/AppSettings.h"
#include "startup/ExportCommands.h"
#include "startup/ExportDialogWindows.h"
#include "startup/ExportedProgram.h"
#include "startup/ProductFile.h"
#include "startup/ProgramMenu.h"
#include "startup/ExportedSchematic.h"
#include "platform/Menu.h"
#include "editor/controls/StaticLink.h"
#include "model/LoadProgress.h"
#include "platform/Dialogs.h"
#include "tests/support/ModalScript.h"
#include "tests/support/PlaceComponent.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/TempConfigHome.h"
#include "tests/support/TempFolder.h"
#include "util/Folders.h"
#include "util/StringUtils.h"

namespace {

using wb::test::ClickDialog;
using wb::test::Key;
using wb::test::Place;
using wb::test::Script;
using wb::test::TypeText;

class ExportDialogWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!wb::HasWindowBackend()) wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
    Gdiplus::Startup();
  }
  wb::test::TempConfigHome home;
  wb::ScopedRunMode mode{0};
  wb::CHeadlessMessageLoop loop{true};
  const RECT view{100, 100, 700, 500};
};

TEST_F(ExportDialogWindows, OkWaitsForAnExportAndTheValuesBecomeTheRecords) {
  CSynth synth(false);

  // Nothing to export: Return does not confirm, Escape cancels, the settings stay as they were.
  GetAppSettings().m_exe[0].m_export = GetAppSettings().m_exe[1].m_export = false;
  GetAppSettings().m_exe[1].m_name = "before";
  {
    wb::CExportExecutableDlg dialog(*synth.GetRootModule());
    Script(loop, {Key(VK_RETURN), Key(VK_ESCAPE)});
    EXPECT_EQ(wb::RunExportExecutableOnScreen(dialog, view), wb::kDialogCancel);
    EXPECT_EQ(GetAppSettings().m_exe[1].m_name, "before");
  }
  // The name typed over the one shown, the 64-bit box clicked, the 64-bit folder typed after two
  // Tabs, "Start full screen" clicked, the Ruby list's second entry (only the loaded files)
  // chosen from its pop-up, an icon file picked for the 64-bit program: Return confirms.
  const std::string icon = home.Folder() + "/mine.ico";
  {
    // One 16 x 16 image of four bytes.
    const unsigned char bytes[] = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 4, 0, 0, 0, 22, 0, 0, 0, 1, 2, 3, 4};
    FILE* f = std::fopen(icon.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes, 1, sizeof bytes, f);
    std::fclose(f);
  }
  std::vector<CString> shown;
  const CMenu::Tracker before = CMenu::SetTracker([&](const CMenu& menu, POINT, CWnd*) {
    shown.clear();
    for (const auto& item : menu.GetItems()) shown.push_back(item.second);
    return UINT{2};
  });
  {
    wb::CExportExecutableDlg dialog(*synth.GetRootModule());
    Script(loop, {TypeText("Shown"), ClickDialog(20, 128), Key(VK_TAB), Key(VK_TAB), TypeText("/tmp/shown"), ClickDialog(20, 206),
                  ClickDialog(200, 382), [&] { wb::QueueDialogAnswer(icon); }, ClickDialog(260, 442), [&] {
                    // The 32-bit picture shows the default icon; the 64-bit one the chosen icon,
                    // whose one image has no 32-bit bitmap: nothing.
                    HWND window = wb::GetParentOf(GetFocus());
                    FromHandle(window)->UpdateWindow();
                    std::unique_ptr<Gdiplus::Bitmap> shot(wb::CaptureWindow(window));
                    ASSERT_TRUE(shot);
                    Gdiplus::ARGB left = 0, right = 0;
                    shot->GetPixel(26, 478, &left);
                    shot->GetPixel(231, 478, &right);
                    EXPECT_NE(left, 0xFFF0F0F0u);
                    EXPECT_EQ(right, 0xFFF0F0F0u);
                  },
                  Key(VK_RETURN)});
    EXPECT_EQ(wb::RunExportExecutableOnScreen(dialog, view), wb::kDialogOk);
  }
  CMenu::SetTracker(before);
  EXPECT_EQ(shown.size(), 2u);
  const CExeExportOptions& r = GetAppSettings().m_exe[1];
  EXPECT_EQ(r.m_name, "Shown");
  EXPECT_EQ(r.m_folder, "/tmp/shown");
  EXPECT_TRUE(r.m_export);
  EXPECT_FALSE(GetAppSettings().m_exe[0].m_export);
  EXPECT_TRUE(r.m_fullScreen);
  EXPECT_EQ(r.m_embedRubyLibs, 17);  // the box was on (the default 16), the list now says 1
  EXPECT_EQ(r.m_iconPath, icon);
  EXPECT_EQ(GetAppSettings().m_exe[0].m_iconPath, GetDefaultIconPath());
}

// The overwrite question: OK with the box checked allows this overwrite and turns the question
// off; Cancel refuses it and leaves the question on, box or not; with the question off nothing is
// asked.
TEST_F(ExportDialogWindows, OverwriteQuestion) {
  struct Case {
    const char* what;
    std::vector<std::function<void()>> steps;
    bool allowed, askAfter;
  };
  const std::vector<Case> cases = {
      {"OK", {Key(VK_RETURN)}, true, true},
      {"box and Cancel", {ClickDialog(20, 80), Key(VK_ESCAPE)}, false, true},
      {"box and OK", {ClickDialog(20, 80), Key(VK_RETURN)}, true, false},
      {"not asked", {}, true, false},
  };
  GetAppSettings().m_warnOverwrites = true;
  for (const Case& c : cases) {
    Script(loop, c.steps);
    EXPECT_EQ(wb::ConfirmOverwriteOnScreen("/tmp/product", view), c.allowed) << c.what;
    EXPECT_EQ(GetAppSettings().m_warnOverwrites, c.askAfter) << c.what;
  }
}

// The device-library warnings on screen: one per family in the order the walk meets them; the
// box of the first turns that family off for good, the second is only shown.
TEST_F(ExportDialogWindows, DeviceLibraryWarnings) {
  CSynth synth(false);
  auto* module = static_cast<CInstCustom*>(Place(synth.GetRootModule(), TypeIds::Custom, 0, 0));
  for (int typeId : {TypeIds::Phidgets0_0_8, TypeIds::CvEdgeDetect}) Place(module, typeId, 0, 0);
  // The box lies 55 pixels above the warning's bottom edge, whatever the text's lines.
  const auto clickBox = [] {
    CWnd* dialog = FromHandle(GetFocus());
    RECT r;
    dialog->GetClientRect(&r);
    dialog->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, r.bottom - 55));
    dialog->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, r.bottom - 55));
  };
  // The hyperlink lies 95 pixels above the bottom edge: a click opens Debian's search for the
  // family's first library file.
  const auto clickLink = [] {
    CWnd* dialog = FromHandle(GetFocus());
    RECT r;
    dialog->GetClientRect(&r);
    POINT at{20, r.bottom - 95};
    dialog->ClientToScreen(&at);
    CWnd* link = FromHandle(WindowFromPoint(at));
    ASSERT_NE(link, dialog);
    link->ScreenToClient(&at);
    link->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    link->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  };
  std::vector<CString> opened;
  const auto launcher = CStaticLink::SetLauncher([&](const CString& target, const CString&, CStaticLink::Opened done) {
    opened.push_back(target);
    done(true);
  });
  GetAppSettings().m_hideDllWarning = 0;
  Script(loop, {clickLink, clickBox, Key(VK_RETURN), Key(VK_RETURN)});
  wb::CheckDeviceLibraries(*module, {}, &view);
  CStaticLink::SetLauncher(launcher);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://packages.debian.org/search?searchon=contents&mode=exactfilename&suite=bookworm&arch=any"
                       "&keywords=libphidget21.so.0");
  EXPECT_EQ(GetAppSettings().m_hideDllWarning, 0x2);  // Phidgets, met first
  // Only the OpenCV warning is left to show.
  Script(loop, {Key(VK_RETURN)});
  wb::CheckDeviceLibraries(*module, {}, &view);
  EXPECT_EQ(GetAppSettings().m_hideDllWarning, 0x2);
  GetAppSettings().m_hideDllWarning = 0;
}

// The editor's plug-in export ends with one message window, a line each: where the plug-in was
// written, that its class id is new to hosts, and why its test host was not started (here: no X
// display to show its editor on).
TEST_F(ExportDialogWindows, ThePluginExportSaysWhereItWroteAndWhyNoTestHostStarted) {
  const bool x64 = sizeof(void*) == 8;
  ASSERT_TRUE(FileExists(GetVst3TemplatePath(x64))) << "this tree has no plug-in template: build it first";
  ASSERT_TRUE(FileExists(GetVstHostPath(x64))) << "this tree has no test host: build it first";
  wb::test::ScopedEnv noDisplay("DISPLAY", nullptr);
  wb::test::TempFolder out;
  CSynth synth(false);
  auto* module = static_cast<CInstCustom*>(Place(synth.GetRootModule(), TypeIds::Custom, 0, 0));
  CAppSettings& settings = GetAppSettings();
  const CAppSettings before = settings;
  settings.m_exportedVst3Last = true;
  for (int b = 0; b < 2; ++b) {
    settings.m_vst3[b].m_export = b == (x64 ? 1 : 0);
    settings.m_vst3[b].m_folder = out.Path().c_str();
    settings.m_vst3[b].m_launchHost = true;
    settings.m_vst3[b].m_name = "Said";
  }
  std::vector<std::string> said;
  const wb::DialogBoxHandler previous = wb::SetDialogBoxHandler([&](const CString& text, const CString&, UINT) {
    said.push_back(text.str());
    return IDOK;
  });
  Script(loop, {Key(VK_RETURN)});
  const wb::ExportResult result = wb::ExportPlugin(*module, {}, &view);
  wb::SetDialogBoxHandler(previous);
  settings = before;
  ASSERT_EQ(result.written.size(), 1u);
  ASSERT_EQ(said.size(), 1u) << (said.empty() ? std::string() : said[0]);
  std::vector<std::string> lines;
  std::istringstream text(said[0]);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u) << said[0];
  EXPECT_EQ(lines[0], (x64 ? "The 64-bit plug-in was written to " + out.Path() + "/Said (64).vst3."
                           : "The 32-bit plug-in was written to " + out.Path() + "/Said.vst3."));
  EXPECT_EQ(lines[1].rfind("\"Said\" is a new plug-in to hosts: class id ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("The test host (" + std::string(GetVstHostPath(x64).GetString()) +
                               ") was not started: there is no X display to show the plug-in's editor on (",
                           0),
            0u)
      << lines[2];
}

// The plug-in dialog on screen: the page of "Exported VST3 last" comes first and the tab control
// switches pages. On the VST 3 page: the name typed, the 64-bit box clicked, its folder typed
// after seven Tabs, the third sub-category chosen by name from the type list, a new class id
// made; Return exports VST 3 with those records. On the VST 2 page: the type list's two entries,
// a folder from the folder browser, and Return exports VST 2.
TEST_F(ExportDialogWindows, PluginPages) {
  CSynth synth(false);
  GetAppSettings().m_vst3[0].m_export = GetAppSettings().m_vst3[1].m_export = false;
  GetAppSettings().m_vst2[0].m_export = GetAppSettings().m_vst2[1].m_export = false;
  GetAppSettings().m_exportedVst3Last = false;
  std::vector<CString> shown;
  UINT choose = 3;
  const CMenu::Tracker before = CMenu::SetTracker([&](const CMenu& menu, POINT, CWnd*) {
    shown.clear();
    for (const auto& item : menu.GetItems()) shown.push_back(item.second);
    return choose;
  });
  {
    wb::CExportVst dialog(*synth.GetRootModule());
    const CString classId = dialog.GetClassIdText();
    std::vector<std::function<void()>> steps = {ClickDialog(330, 20), TypeText("Plug"), ClickDialog(230, 446)};
    for (int i = 0; i < 7; ++i) steps.push_back(Key(VK_TAB));
    steps.insert(steps.end(), {TypeText("/tmp/plug"), ClickDialog(200, 362), ClickDialog(20, 616), Key(VK_RETURN)});
    Script(loop, steps);
    EXPECT_EQ(wb::RunExportPluginOnScreen(dialog, view), wb::kDialogOk);
    EXPECT_EQ(dialog.GetKind(), 3);
    ASSERT_EQ(shown.size(), 26u);
    EXPECT_EQ(shown[2], "Fx|Delay");
    EXPECT_EQ(shown[19], "Instrument");
    const CVst3ExportOptions& r = GetAppSettings().m_vst3[1];
    EXPECT_EQ(r.m_name, "Plug");
    EXPECT_EQ(r.m_folder, "/tmp/plug");
    EXPECT_TRUE(r.m_export);
    EXPECT_FALSE(GetAppSettings().m_vst3[0].m_export);
    EXPECT_EQ(r.m_exportType, 2);
    EXPECT_NE(dialog.GetClassIdText(), classId);
    EXPECT_EQ(GuidToString(r.m_classId), "{" + dialog.GetClassIdText() + "}");
    EXPECT_TRUE(GetAppSettings().m_exportedVst3Last);
  }
  {
    wb::CExportVst dialog(*synth.GetRootModule());
    choose = 2;
    Script(loop, {ClickDialog(100, 20), ClickDialog(230, 386), [] { wb::QueueDialogAnswer("/tmp/browsed"); },
                  ClickDialog(390, 250), ClickDialog(200, 302), Key(VK_RETURN)});
    EXPECT_EQ(wb::RunExportPluginOnScreen(dialog, view), wb::kDialogOk);
    EXPECT_EQ(dialog.GetKind(), 1);
    EXPECT_EQ(shown, (std::vector<CString>{"Fx", "Instrument"}));
    const CVst2ExportOptions& r = GetAppSettings().m_vst2[1];
    EXPECT_TRUE(r.m_export);
    EXPECT_EQ(r.m_folder, "/tmp/browsed");
    EXPECT_EQ(r.m_exportType, 1);
    // The VST 3 records confirmed before came back from the module's engine.
    EXPECT_EQ(GetAppSettings().m_vst3[1].m_name, "Plug");
    EXPECT_FALSE(GetAppSettings().m_exportedVst3Last);
  }
  CMenu::SetTracker(before);
}

// The progress dialog: the bar follows the engine's progress object, and Cancel sets its stop flag
// during the save (heard while the progress pumps) and closes the dialog; a product whose save was
// stopped is not written.
TEST_F(ExportDialogWindows, ProgressAndCancel) {
  CSynth synth(false);
  auto* module = static_cast<CInstCustom*>(Place(synth.GetRootModule(), TypeIds::Custom, 0, 0));
  CLoadProgress progress(&synth, 200);
  wb::CProgressDlg dialog(synth, "Writing the program...");
  ASSERT_TRUE(dialog.Open(view));
  progress.SetWindow(&dialog);
  progress.Advance(50);
  EXPECT_EQ(dialog.GetPos(), 50);
  EXPECT_EQ(dialog.GetRange(), 200);
  const POINT cancel{wb::CProgressDlg::kCancel.left + 5, wb::CProgressDlg::kCancel.top + 5};
  dialog.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cancel.x, cancel.y));
  dialog.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(cancel.x, cancel.y));
  progress.Advance(2);
  EXPECT_TRUE(progress.IsStopped());
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
  const std::string target = home.Folder() + "/out/Stopped";
  CExeExportOptions options;
  EXPECT_EQ(wb::WriteExeProduct(*module, options, true, "/proc/self/exe", target.c_str()), wb::kProductStopped);
  EXPECT_FALSE(FileExists(target.c_str()));
  progress.SetWindow(nullptr);
}

// A back end that numbers the native windows it makes and records whose window a dialog is.
class COwnerRecordingBackend : public wb::CHeadlessWindowBackend {
 public:
  std::map<HWND, std::uintptr_t> ids;
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> owners;  // the dialog's id, its owner's
  bool CreateNative(HWND hwnd, std::uintptr_t, const RECT&, bool, bool, const std::string&,
                    std::uintptr_t& nativeId) override {
    nativeId = ids.size() + 1;
    ids[hwnd] = nativeId;
    return true;
  }
  void OwnerNative(std::uintptr_t nativeId, std::uintptr_t ownerId) override { owners.emplace_back(nativeId, ownerId); }
};

// The progress dialog belongs to the window it was opened from, like every other dialog: the
// window manager keeps it above that window.
TEST_F(ExportDialogWindows, TheProgressDialogBelongsToTheMainWindow) {
  auto owned = std::make_unique<COwnerRecordingBackend>();
  COwnerRecordingBackend* backend = owned.get();
  wb::SetWindowBackend(std::move(owned));
  {
    CWnd main;
    ASSERT_TRUE(main.Create(RECT{0, 0, 800, 600}, nullptr, 0, true, true, "Wirebench"));
    wb::SetMainWindow(main.GetSafeHwnd());
    CSynth synth(false);
    wb::CProgressDlg dialog(synth, "Writing the program...");
    ASSERT_TRUE(dialog.Open(view));
    ASSERT_EQ(backend->owners.size(), 1u);
    EXPECT_EQ(backend->owners[0].first, backend->ids[dialog.GetSafeHwnd()]);
    EXPECT_EQ(backend->owners[0].second, backend->ids[main.GetSafeHwnd()]);
    dialog.DestroyWindow();
    wb::SetMainWindow(nullptr);
  }
  wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
}

// The exported program's menu by its option bits: none, the devices menu's three lists, the
// right-click menu's two commands, or both with a separator between; "Full Screen" is checked
// while the window covers the screen and switches it, "Exit" ends the program. The loading screen
// names what it loads.
TEST_F(ExportDialogWindows, ProgramMenuAndLoadingScreen) {
  CSynth synth(false);
  struct Case {
    int bits;
    std::vector<std::string> items;
  };
  const std::vector<Case> cases = {
      {0, {}},
      {kProgramStartDefaultAudio | kProgramLoadingScreen, {}},
      {kProgramDevicesMenu, {"Audio Devices", "MIDI Inputs", "MIDI Outputs"}},
      {kProgramRightClickMenu, {"Full Screen", "Exit"}},
      {kProgramDevicesMenu | kProgramRightClickMenu, {"Audio Devices", "MIDI Inputs", "MIDI Outputs", "", "Full Screen", "Exit"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wb::HasProgramMenu(c.bits), !c.items.empty()) << c.bits;
    const CMenu menu = wb::BuildProgramMenu(synth, c.bits, true);
    std::vector<std::string> items;
    for (const auto& item : menu.GetItems()) items.push_back(item.second.str());
    EXPECT_EQ(items, c.items) << c.bits;
    if (c.bits & kProgramRightClickMenu) EXPECT_TRUE(menu.IsItemChecked(wb::kProgramMenuFullScreen));
  }
  CWnd window;
  ASSERT_TRUE(window.Create(RECT{0, 0, 200, 100}, nullptr, 0, true, true, "Program"));
  EXPECT_FALSE(wb::RunProgramMenuCommand(synth, wb::kProgramMenuFullScreen, window));
  EXPECT_TRUE(window.IsFullScreen());
  EXPECT_FALSE(wb::RunProgramMenuCommand(synth, wb::kProgramMenuFullScreen, window));
  EXPECT_FALSE(window.IsFullScreen());
  EXPECT_TRUE(wb::RunProgramMenuCommand(synth, wb::kProgramMenuExit, window));
  window.DestroyWindow();

  wb::CLoadingScreen loading("Tone");
  ASSERT_TRUE(loading.Open());
  EXPECT_EQ(loading.GetWindowText(), "Loading Tone...");
  EXPECT_TRUE(loading.IsWindowVisible());
}

}  // namespace
