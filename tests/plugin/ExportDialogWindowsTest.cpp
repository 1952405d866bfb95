// The executable export's options dialog on screen (the headless window layer): OK waits for a
// bitness to export with its folder and a name, and the values typed and clicked become the
// records the settings keep.
#include <gtest/gtest.h>

#include <functional>
#include <string>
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
#include "platform/gdiplus/Gdiplus.h"
#include "startup/AppSettings.h"
#include "startup/ExportCommands.h"
#include "startup/ExportDialogWindows.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TempConfigHome.h"
#include "util/Folders.h"
#include "util/StringUtils.h"

namespace {

using wb::test::ClickDialog;
using wb::test::Key;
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
  // chosen: Return confirms.
  {
    wb::CExportExecutableDlg dialog(*synth.GetRootModule());
    Script(loop, {TypeText("Shown"), ClickDialog(20, 86), Key(VK_TAB), Key(VK_TAB), TypeText("/tmp/shown"), ClickDialog(20, 146),
                  ClickDialog(20, 276), Key(VK_RETURN)});
    EXPECT_EQ(wb::RunExportExecutableOnScreen(dialog, view), wb::kDialogOk);
  }
  const CExeExportOptions& r = GetAppSettings().m_exe[1];
  EXPECT_EQ(r.m_name, "Shown");
  EXPECT_EQ(r.m_folder, "/tmp/shown");
  EXPECT_TRUE(r.m_export);
  EXPECT_FALSE(GetAppSettings().m_exe[0].m_export);
  EXPECT_TRUE(r.m_fullScreen);
  EXPECT_EQ(r.m_embedRubyLibs, 17);  // the box was on (the default 16), the list now says 1
  EXPECT_EQ(r.m_iconPath, GetDefaultIconPath());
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
  CInstCustom* root = synth.GetRootModule();
  const float at[2] = {0, 0};
  auto* module = static_cast<CInstCustom*>(CreateComponent(TypeIds::Custom, root, at));
  root->GetContents()->AddComponent(module);
  for (int typeId : {TypeIds::Phidgets0_0_8, TypeIds::CvEdgeDetect})
    module->GetContents()->AddComponent(CreateComponent(static_cast<ComponentTypeId>(typeId), module, at));
  // The box lies 55 pixels above the warning's bottom edge, whatever the text's lines.
  const auto clickBox = [] {
    CWnd* dialog = FromHandle(GetFocus());
    RECT r;
    dialog->GetClientRect(&r);
    dialog->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, r.bottom - 55));
    dialog->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, r.bottom - 55));
  };
  GetAppSettings().m_hideDllWarning = 0;
  Script(loop, {clickBox, Key(VK_RETURN), Key(VK_RETURN)});
  wb::CheckDeviceLibraries(*module, {}, &view);
  EXPECT_EQ(GetAppSettings().m_hideDllWarning, 0x2);  // Phidgets, met first
  // Only the OpenCV warning is left to show.
  Script(loop, {Key(VK_RETURN)});
  wb::CheckDeviceLibraries(*module, {}, &view);
  EXPECT_EQ(GetAppSettings().m_hideDllWarning, 0x2);
  GetAppSettings().m_hideDllWarning = 0;
}

// The plug-in dialog's VST 3 page on screen: the name typed, the 64-bit box clicked, its folder
// typed after eight Tabs, a new class id made: Return exports with those records.
TEST_F(ExportDialogWindows, PluginPage) {
  CSynth synth(false);
  GetAppSettings().m_vst3[0].m_export = GetAppSettings().m_vst3[1].m_export = false;
  wb::CExportVst dialog(*synth.GetRootModule());
  const CString before = dialog.GetClassIdText();
  std::vector<std::function<void()>> steps = {TypeText("Plug"), ClickDialog(230, 290)};
  for (int i = 0; i < 8; ++i) steps.push_back(Key(VK_TAB));
  steps.insert(steps.end(), {TypeText("/tmp/plug"), ClickDialog(20, 488), Key(VK_RETURN)});
  Script(loop, steps);
  EXPECT_EQ(wb::RunExportPluginOnScreen(dialog, view), wb::kDialogOk);
  EXPECT_EQ(dialog.GetKind(), 3);
  const CVst3ExportOptions& r = GetAppSettings().m_vst3[1];
  EXPECT_EQ(r.m_name, "Plug");
  EXPECT_EQ(r.m_folder, "/tmp/plug");
  EXPECT_TRUE(r.m_export);
  EXPECT_FALSE(GetAppSettings().m_vst3[0].m_export);
  EXPECT_NE(dialog.GetClassIdText(), before);
  EXPECT_EQ(GuidToString(r.m_classId), "{" + dialog.GetClassIdText() + "}");
  EXPECT_TRUE(GetAppSettings().m_exportedVst3Last);
}

}  // namespace
