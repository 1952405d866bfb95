// The device-library warning of the export: one warning per family the exported module needs,
// in the order the walk meets them (sub-modules included), and the answer that turns the
// warnings shown off for good.
#include <gtest/gtest.h>


#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "platform/MessageBox.h"
#include "platform/RegistryStore.h"
#include "platform/Resources.h"
#include "platform/RunMode.h"
#include "startup/AppSettings.h"
#include "startup/ExportCommands.h"
#include "catalogue/ConnectorTypes.h"
#include "components/media/presets/InstVstPluginInfo.h"
#include "startup/ExportDialogs.h"
#include "tests/support/PlaceComponent.h"
#include "tests/support/TempConfigHome.h"
#include "tests/support/TestKinds.h"
#include "util/RegistryAccess.h"
#include "util/StringUtils.h"

namespace {

using wb::test::Place;

std::vector<std::string> Warnings() {
  std::vector<std::string> texts;
  for (const CString& text : wb::TakeLoggedMessages()) texts.push_back(text.GetString());
  return texts;
}

TEST(ExportWarnings, OneWarningPerFamilyInWalkOrderAndTurnedOff) {
  wb::test::TempConfigHome home;
  wb::ScopedRunMode mode(0);
  CSynth synth(false);
  auto* module = static_cast<CInstCustom*>(Place(synth.GetRootModule(), TypeIds::Custom, 0, 0));
  auto* inner = static_cast<CInstCustom*>(Place(module, TypeIds::Custom, 0, 0));
  Place(inner, TypeIds::Phidgets0_16_16, 0, 0);  // met first, inside a sub-module
  Place(module, TypeIds::CvEdgeDetect, 0, 0);
  Place(module, TypeIds::CvGaussianBlur, 0, 0);  // a second OpenCV component: no second warning
  Place(module, TypeIds::Phidgets0_0_8, 0, 0);

  const std::string phidgets = wb::LoadStringResource(11215).GetString();
  const std::string openCv = wb::LoadStringResource(11213).GetString();
  GetAppSettings().m_hideDllWarning = 0;
  wb::TakeLoggedMessages();
  wb::CheckDeviceLibraries(*module, {});
  EXPECT_EQ(Warnings(), (std::vector<std::string>{phidgets, openCv}));
  EXPECT_EQ(GetAppSettings().m_hideDllWarning, 0);

  // Turned off: the bits go to "Hide DLL Warning"; the next export warns about nothing.
  wb::CheckDeviceLibraries(*module, {{7509, false, "1"}});
  EXPECT_EQ(Warnings().size(), 2u);
  EXPECT_EQ(GetAppSettings().m_hideDllWarning, 0x3);
  wb::CheckDeviceLibraries(*module, {});
  EXPECT_TRUE(Warnings().empty());
  GetAppSettings().m_hideDllWarning = 0;
}

// The families that only the 32-bit build drives warn there with their own texts (the VLC video
// input, the ZigBee components; the VLC audio input has no warning); the 64-bit build's inert
// forms need no library and warn about nothing.
TEST(ExportWarnings, VlcVideoAndZigbeeOnlyWhereTheyPlay) {
  wb::test::TempConfigHome home;
  wb::ScopedRunMode mode(0);
  CSynth synth(false);
  auto* module = static_cast<CInstCustom*>(Place(synth.GetRootModule(), TypeIds::Custom, 0, 0));
  for (ComponentTypeId id : {TypeIds::VlcAudioStreamIn, TypeIds::VlcVideoStreamIn, TypeIds::NetvoxTempSensor,
                             TypeIds::VlcVideoStreamIn})
    Place(module, id, 0, 0);

  const bool plays = sizeof(void*) == 4;
  const std::vector<std::string> expected =
      plays ? std::vector<std::string>{wb::LoadStringResource(11217).GetString(), wb::LoadStringResource(11212).GetString()}
            : std::vector<std::string>{};
  GetAppSettings().m_hideDllWarning = 0;
  wb::TakeLoggedMessages();
  wb::CheckDeviceLibraries(*module, {{7509, false, "1"}});
  EXPECT_EQ(Warnings(), expected);
  EXPECT_EQ(GetAppSettings().m_hideDllWarning, plays ? 0x48 : 0);
  GetAppSettings().m_hideDllWarning = 0;
}

// The plug-in dialog starts from the plug-in info component's inputs the first time, and from
// the records the engine remembers for the module once they were confirmed.
TEST(ExportDialogs, PluginInfoGivesDefaultsUntilRecordsAreRemembered) {
  wb::test::TempConfigHome home;
  wb::ScopedRunMode mode(0);
  wbtest::Schematic s;
  const float at[2] = {0, 0};
  auto* info = dynamic_cast<CInstVstPluginInfo*>(s.Add(CreateComponent(TypeIds::VstPluginInfo, s.root(), at)));
  ASSERT_NE(info, nullptr);
  const int texts[] = {0, 1, 2, 11};
  wbtest::CProbe* probes[4];
  for (int k = 0; k < 4; ++k) {
    probes[k] = s.Probe({}, {ConnectorTypes::String});
    s.Link(probes[k], 0, info, texts[k]);
  }
  probes[0]->text = "Fx|Delay";
  probes[1]->text = "Echo";
  probes[2]->text = "Halver";
  probes[3]->text = "/plugins";
  GetAppSettings().m_vst3[1].m_hostEditorResizing = true;
  wb::CExportVst first(*s.root());
  EXPECT_EQ(first.m_records.m_vst3[1].m_exportType, 2);
  EXPECT_EQ(first.m_records.m_vst2[1].m_exportType, 0);
  EXPECT_STREQ(first.m_records.m_vst3[0].m_name, "Echo");
  EXPECT_STREQ(first.m_records.m_vst2[1].m_vendor, "Halver");
  EXPECT_STREQ(first.m_records.m_vst3[1].m_folder, "/plugins");
  EXPECT_FALSE(first.m_records.m_vst3[1].m_hostEditorResizing);  // the flags are always taken
  EXPECT_EQ(first.RunHeadless({{8801, false, "1"}, {9008, false, "1"}}), wb::kDialogOk);
  EXPECT_EQ(first.GetKind(), 3);

  probes[1]->text = "Changed";
  wb::CExportVst second(*s.root());
  EXPECT_STREQ(second.m_records.m_vst3[0].m_name, "Echo");
}

// The program dialog remembers both records for the module: opened again it shows each bitness
// as it was confirmed, the 64-bit program alone included.
TEST(ExportDialogs, TheProgramDialogRemembersBothRecords) {
  wb::test::TempConfigHome home;
  wb::ScopedRunMode mode(0);
  wbtest::Schematic s;
  for (int b = 0; b < 2; ++b) GetAppSettings().m_exe[b] = CExeExportOptions();
  GetAppSettings().m_exe[0].m_folder = "/x86";
  wb::CExportExecutableDlg first(*s.root());
  EXPECT_EQ(first.RunHeadless({{8707, false, "0"}, {8708, false, "1"}, {8716, false, "/x64"}, {8719, false, "Tone"},
                               {8724, false, "1"}}),
            wb::kDialogOk);
  wb::CExportExecutableDlg second(*s.root());
  EXPECT_FALSE(second.m_records[0].m_export);
  EXPECT_TRUE(second.m_records[1].m_export);
  EXPECT_STREQ(second.m_records[0].m_folder, "/x86");
  EXPECT_STREQ(second.m_records[1].m_folder, "/x64");
  EXPECT_FALSE(second.m_records[0].m_launch);
  EXPECT_TRUE(second.m_records[1].m_launch);
  EXPECT_STREQ(second.m_records[1].m_name, "Tone");
  EXPECT_TRUE(second.IsOkEnabled());
  for (int b = 0; b < 2; ++b) GetAppSettings().m_exe[b] = CExeExportOptions();
}

// An answer reaches a control as a user would on screen: one that a bitness's export box enables
// (its folder, browse and launch; the program's icon buttons) ticks that box first, unless the
// answers set the box themselves. So both folders choose both programs.
TEST(ExportDialogs, AnswerToAControlTicksTheBoxThatEnablesIt) {
  wb::test::TempConfigHome home;
  wb::ScopedRunMode mode(0);
  struct Case {
    wb::DialogAnswers answers;
    bool x86, x64;
  };
  const Case cases[] = {
      {{}, true, false},  // the records as they start: the 32-bit program only
      {{{8715, false, "/a"}, {8716, false, "/b"}}, true, true},
      {{{8716, false, "/b"}, {8708, false, "0"}}, true, false},  // the box answered wins, in any order
      {{{8707, false, "0"}, {8724, false, "0"}}, false, true},
      {{{8714, true, ""}}, true, true},  // the 64-bit icon's reset button
      {{{8719, false, "Name"}, {8720, false, "1"}}, true, false},  // controls of no one bitness
  };
  int k = 0;
  for (const Case& c : cases) {
    wbtest::Schematic s;  // an engine of its own, which remembers no records for the module yet
    for (int b = 0; b < 2; ++b) {
      GetAppSettings().m_exe[b].m_export = b == 0;
      GetAppSettings().m_exe[b].m_folder = "/out";
      GetAppSettings().m_exe[b].m_name = "Program";
    }
    wb::CExportExecutableDlg dialog(*s.root());
    EXPECT_EQ(dialog.RunHeadless(c.answers), wb::kDialogOk);
    EXPECT_EQ(GetAppSettings().m_exe[0].m_export, c.x86) << "case " << k;
    EXPECT_EQ(GetAppSettings().m_exe[1].m_export, c.x64) << "case " << k;
    ++k;
  }
  // The plug-in dialog's VST 3 page the same way: both folders choose both plug-ins.
  wbtest::Schematic s;
  for (int b = 0; b < 2; ++b) GetAppSettings().m_vst3[b].m_export = b == 0;
  wb::CExportVst plugin(*s.root());
  EXPECT_EQ(plugin.RunHeadless({{9009, false, "Both"}, {9014, false, "/a"}, {9015, false, "/b"}}), wb::kDialogOk);
  EXPECT_EQ(plugin.GetKind(), 3);
  EXPECT_TRUE(GetAppSettings().m_vst3[0].m_export && GetAppSettings().m_vst3[1].m_export);
}

// A confirmed plug-in dialog saves what it confirmed: settings read afresh from the user's file (as
// the next process reads them) hold the vendor, the folder and the class id, and the next dialog
// starts from that class id instead of making one. The dialog opens on the VST 3 page, on the
// VST 2 page only after that page was confirmed.
TEST(ExportDialogs, ConfirmedRecordsAreSavedAndThePageFollowsTheLastConfirmed) {
  wb::test::TempConfigHome home;
  wb::ScopedRunMode mode(0);
  CAppSettings& settings = GetAppSettings();
  const CAppSettings before = settings;
  const CAppSettings defaults;  // an empty settings folder: the defaults
  settings.m_exportedVst3Last = defaults.m_exportedVst3Last;
  for (int b = 0; b < 2; ++b) settings.m_vst3[b].m_classId = GUID{};
  wbtest::Schematic s;
  wb::CExportVst first(*s.root());
  EXPECT_EQ(first.GetPage(), 1) << "a first export opens on the VST 3 page";
  EXPECT_EQ(first.RunHeadless({{9007, false, "0"}, {9008, false, "1"}, {9015, false, "/plugins"}, {9012, false, "Acme"}}),
            wb::kDialogOk);
  const CAppSettings saved;
  EXPECT_STREQ(saved.m_vst3[1].m_vendor, "Acme");
  EXPECT_STREQ(saved.m_vst3[1].m_folder, "/plugins");
  EXPECT_TRUE(saved.m_vst3[1].m_export && !saved.m_vst3[0].m_export);
  EXPECT_EQ(GuidToString(saved.m_vst3[0].m_classId), "{" + first.GetClassIdText() + "}");
  EXPECT_TRUE(saved.m_exportedVst3Last);

  wbtest::Schematic other;  // another engine: nothing remembered for its module
  wb::CExportVst second(*other.root());
  EXPECT_EQ(second.GetClassIdText(), first.GetClassIdText());
  EXPECT_EQ(second.RunHeadless({{8801, false, "0"}, {8914, false, "/vst2"}}), wb::kDialogOk);
  EXPECT_EQ(second.GetKind(), 1);
  EXPECT_FALSE(CAppSettings().m_exportedVst3Last);
  wbtest::Schematic third;
  EXPECT_EQ(wb::CExportVst(*third.root()).GetPage(), 0) << "the VST 2 page was confirmed last";
  settings = before;
}

// The class id follows the plug-in's name, in one settings home: a name exported again gets back
// its id, also after other names were exported in between (and the name saved before the names
// were recorded, "Old", keeps the id of "Last VST3 GUID"); a name never exported gets a new id and
// the dialog says that it is new, unless 9020 gives one; "New class id" gives the name a new one,
// which it then keeps.
TEST(ExportDialogs, TheClassIdFollowsThePluginsName) {
  wb::test::TempConfigHome home;
  wb::ScopedRunMode mode(0);
  CAppSettings& settings = GetAppSettings();
  const CAppSettings before = settings;
  {
    CRegistry reg;
    ASSERT_TRUE(reg.SetRoot(HKEY_CURRENT_USER) && reg.SetKey(kSettingsKey, true, false));
    reg.WriteString("Last VST3 Plugin Name", "Old");
    reg.WriteString("Last VST3 GUID", "{01234567-89AB-CDEF-0123-456789ABCDEF}");
  }
  const struct {
    const char* name;
    wb::DialogAnswers more;
    bool keeps;  // the id the name had; else one never seen before
    bool isNew;
  } steps[] = {
      {"Old", {}, true, false},
      {"My Gain", {}, false, true},
      {"Other", {}, false, true},
      {"My Gain", {}, true, false},
      {"Old", {}, true, false},
      {"Given", {{9020, false, "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"}}, false, false},
      {"Given", {}, true, false},
      {"My Gain", {{8921, true, ""}}, false, true},
      {"My Gain", {}, true, false},
      {"Other", {}, true, false},
  };
  std::map<std::string, std::string> ids = {{"Old", "01234567-89AB-CDEF-0123-456789ABCDEF"}};
  std::set<std::string> seen = {ids["Old"]};
  int k = 0;
  for (const auto& step : steps) {
    wbtest::Schematic s;  // an engine of its own: nothing remembered for the module
    wb::DialogAnswers answers = {{8801, false, "1"}, {9007, false, "0"}, {9008, false, "1"}, {9015, false, "/p"},
                                 {9009, false, step.name}};
    answers.insert(answers.end(), step.more.begin(), step.more.end());
    wb::CExportVst dialog(*s.root());
    ASSERT_EQ(dialog.RunHeadless(answers), wb::kDialogOk) << "step " << k;
    const std::string id = dialog.GetClassIdText().str();
    if (step.keeps)
      EXPECT_EQ(id, ids[step.name]) << "step " << k << ": " << step.name;
    else
      EXPECT_TRUE(seen.insert(id).second) << "step " << k << ": " << step.name << " has an id seen before";
    EXPECT_EQ(dialog.IsClassIdNew(), step.isNew) << "step " << k << ": " << step.name;
    ids[step.name] = id;
    // "Last VST3 GUID" is still the last export's.
    EXPECT_EQ(GuidToString(CAppSettings().m_vst3[0].m_classId), "{" + dialog.GetClassIdText() + "}") << "step " << k;
    ++k;
  }
  settings = before;
}

// The dialog starts from the settings as they are when it opens: what another process saved
// after this one read them is there. Opened twice without an export it shows one class id for a
// name never exported, and a confirmed VST 2 page, whose export writes nothing, changes no saved
// record of the VST 3 page.
TEST(ExportDialogs, OpeningStartsFromTheSavedSettingsAndMakesAClassIdOnce) {
  wb::test::TempConfigHome home;
  wb::ScopedRunMode mode(0);
  CAppSettings& settings = GetAppSettings();
  const CAppSettings before = settings;
  settings.Load();
  // Another process saves: a whole new file renamed over the old one, as every writer does.
  const std::string file = wb::CRegistryStore("HKEY_CURRENT_USER").FilePath();
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::ofstream(file + ".other") << "[Software\\Halvercraft\\Wirebench]\n\"Last VST3 Vendor Name\"=\"Saved Elsewhere\"\n"
                                    "\"Last VST3 Plugin Name\"=\"Never Exported\"\n";
  ASSERT_EQ(std::rename((file + ".other").c_str(), file.c_str()), 0);

  wbtest::Schematic s;
  wb::CExportVst first(*s.root());
  EXPECT_STREQ(first.m_records.m_vst3[0].m_vendor, "Saved Elsewhere");
  EXPECT_STREQ(first.m_records.m_vst3[1].m_name, "Never Exported");
  EXPECT_EQ(first.RunHeadless({{2, true, ""}}), wb::kDialogCancel);
  wb::CExportVst second(*s.root());
  EXPECT_EQ(second.GetClassIdText(), first.GetClassIdText()) << "a class id made at each opening";
  EXPECT_EQ(wb::FindVst3ClassId("Never Exported"), GUID{}) << "an opening recorded a class id";

  const auto savedVst3 = [] {
    const CAppSettings saved;
    return std::pair{saved.m_vst3[0].m_name, GuidToString(saved.m_vst3[0].m_classId)};
  };
  const auto vst3Before = savedVst3();
  EXPECT_EQ(second.RunHeadless({{9009, false, "Renamed"}, {8801, false, "0"}, {8914, false, "/vst2"}}), wb::kDialogOk);
  EXPECT_EQ(second.GetKind(), 1);
  EXPECT_EQ(savedVst3(), vst3Before);
  EXPECT_EQ(wb::FindVst3ClassId("Renamed"), GUID{});
  EXPECT_STREQ(CAppSettings().m_vst2[0].m_folder, "/vst2");
  settings = before;
}

}  // namespace
