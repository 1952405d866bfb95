// The application settings over a private settings home: defaults, the stored forms of each
// kind, the values shared by the 32-bit and 64-bit records, and the run modes that never touch
// the settings file; the values that parts below the settings read are the settings' own.
#include <gtest/gtest.h>

#include "catalogue/TypeIdNames.h"
#include "components/devices/boards/InstKestrix.h"
#include "engine/CodeBuffer.h"
#include "model/InstCustom.h"
#include "model/ModelSettings.h"
#include "platform/RunMode.h"
#include "ruby/RubySettings.h"
#include "startup/AppSettings.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/TempConfigHome.h"
#include "util/RegistryAccess.h"
#include "util/StringUtils.h"

namespace {

// The settings key, made when missing.
struct SettingsKey : CRegistry {
  SettingsKey() {
    SetRoot(HKEY_CURRENT_USER);
    EXPECT_TRUE(SetKey(kSettingsKey, true, false));
  }
};

void StoreDword(CRegistry& reg, const char* name, DWORD value) { reg.WriteBinary(name, REG_BINARY, &value, 4); }

TEST(AppSettings, DefaultsWithoutAStoredKey) {
  wb::test::TempConfigHome home;
  wb::test::ScopedEnv user("HOME", home.Folder().c_str());
  wb::ScopedRunMode editor(0);
  CAppSettings s;
  EXPECT_TRUE(s.m_exe[0].m_export);
  EXPECT_FALSE(s.m_exe[1].m_export);
  EXPECT_TRUE(s.m_vst3[1].m_launchHost);
  // The plug-in record of this build's bitness is exported by default, the other not: on a 64-bit
  // system the 64-bit plug-in, which its hosts load.
  const bool x64 = sizeof(void*) == 8;
  for (const auto& exported : {std::pair{s.m_vst3[0].m_export, s.m_vst3[1].m_export},
                               std::pair{s.m_vst2[0].m_export, s.m_vst2[1].m_export}}) {
    EXPECT_EQ(exported.first, !x64);
    EXPECT_EQ(exported.second, x64);
  }
  EXPECT_EQ(s.m_exe[0].m_name, "Wirebench Application");
  EXPECT_EQ(s.m_vst3[1].m_name, "Wirebench VST");
  EXPECT_EQ(s.m_vst3[0].m_vendor, "Wirebench");
  EXPECT_EQ(s.m_vst3[0].m_classId, GUID{});
  EXPECT_EQ(s.m_vst3[0].m_folder, (home.Folder() + "/.vst3").c_str());
  EXPECT_EQ(s.m_exe[0].m_embedRubyLibs, 16);
  EXPECT_FLOAT_EQ(s.m_toolboxScale, 4.75f);
  EXPECT_FLOAT_EQ(s.m_defaultZoom, 8.0f);
  EXPECT_EQ(s.m_filterTypes, "1111111111111110100100100100100000");
  EXPECT_EQ(s.m_rubyTimeout, 8000);
  EXPECT_EQ(s.m_lastMaxCodeSize, 500000);
  EXPECT_EQ(s.m_styleName, "(default)");
  EXPECT_FALSE(s.m_placementKnown);
  EXPECT_FALSE(s.m_largeArrayWarned);
}

TEST(AppSettings, StoredFormsOfEachKind) {
  wb::test::TempConfigHome home;
  wb::ScopedRunMode editor(0);
  SettingsKey reg;
  StoreDword(reg, "Show Toolbox", 2);        // a bool is true only when it is exactly 1
  StoreDword(reg, "Links on top", 1);
  reg.WriteInt("Toolbox Size", 512);
  reg.WriteFloat("Link Curvature", 0.25);
  reg.WriteString("Style Name", "dark");
  reg.WriteString("Last VST3 GUID", "not a guid");
  const BYTE tooLong[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  reg.WriteBinary("Warn Overwrites", REG_BINARY, tooLong, sizeof tooLong);  // longer than 4 bytes: default
  CWindowPlacement placement;
  placement.m_length = 44;
  placement.m_right = 800;
  reg.WriteBinary("Window Position", REG_BINARY, &placement, sizeof placement);

  CAppSettings s;
  EXPECT_FALSE(s.m_showToolbox);
  EXPECT_TRUE(s.m_linksOnTop);
  EXPECT_EQ(s.m_toolboxSize, 512);
  EXPECT_FLOAT_EQ(s.m_linkCurvature, 0.25f);
  EXPECT_EQ(s.m_styleName, "dark");
  EXPECT_EQ(s.m_vst3[0].m_classId, GUID{});
  EXPECT_TRUE(s.m_warnOverwrites);
  EXPECT_TRUE(s.m_placementKnown);
  EXPECT_EQ(s.m_windowPlacement.m_right, 800);
}

TEST(AppSettings, SharedValuesReachBothRecordsAndPairsStaySeparate) {
  wb::test::TempConfigHome home;
  wb::ScopedRunMode editor(0);
  SettingsKey reg;
  StoreDword(reg, "Export VST3", 0);
  StoreDword(reg, "Export VST3 (64)", 1);
  reg.WriteString("Last VST3 Plugin Name", "Shared Name");
  reg.WriteString("Last VST3 GUID", "{01234567-89AB-CDEF-0123-456789ABCDEF}");
  CAppSettings s;
  EXPECT_EQ(s.m_vst3[0].m_name, "Shared Name");
  EXPECT_EQ(s.m_vst3[1].m_name, "Shared Name");
  EXPECT_FALSE(s.m_vst3[0].m_export);
  EXPECT_TRUE(s.m_vst3[1].m_export);
  EXPECT_EQ(s.m_vst3[1].m_classId.Data1, 0x01234567u);
}

TEST(AppSettings, SaveWritesEveryValueOnceAndSkipsWhatItMust) {
  wb::test::TempConfigHome home;
  wb::ScopedRunMode editor(0);
  SettingsKey reg;
  reg.WriteString("Kestrix", "board-7");
  reg.WriteString("Style Name", "kept");
  {
    CAppSettings s;
    s.m_kestrix.Empty();                       // an empty text is not written
    s.m_styleName = CString(std::string(255, 'x'));  // too long: not written, the old value stays
    s.m_vst3[0].m_name = "Saved";
    s.m_vst3[1].m_name = "Not stored: shared values are written from the 32-bit record";
    s.m_vst3[1].m_export = true;
    s.Save();
  }
  EXPECT_EQ(reg.ReadString("Kestrix", "-"), "board-7");
  EXPECT_EQ(reg.ReadString("Style Name", "-"), "kept");
  EXPECT_EQ(reg.ReadString("Last VST3 Plugin Name (64)", "-"), "-");
  EXPECT_EQ(reg.ReadBool("Export VST3 (64)", 7), 1u);
  CWindowPlacement placement;
  EXPECT_FALSE(reg.ReadBinary("Window Position", &placement, sizeof placement));  // unknown: not written
  CAppSettings again;
  EXPECT_EQ(again.m_vst3[1].m_name, "Saved");
}

TEST(AppSettings, ProductsNeverReadOrWriteTheSettingsFile) {
  wb::test::TempConfigHome home;
  {
    wb::ScopedRunMode editor(0);
    SettingsKey reg;
    reg.WriteInt("Toolbox Size", 999);
    reg.WriteString("Free Value", "stored");
  }
  wb::ScopedRunMode plugin(3);
  CAppSettings s;
  EXPECT_EQ(s.m_toolboxSize, 400);
  EXPECT_EQ(s.m_exe[0].m_folder, "");             // no documents folder for products
  EXPECT_EQ(s.m_exe[0].m_iconPath, "/icon.ico");  // no install folder either
  s.m_toolboxSize = 1;
  s.Save();
  EXPECT_EQ(ReadRegistryString("Free Value", "default"), "default");
  EXPECT_FALSE(WriteRegistryString("Free Value", "new"));
  wb::ScopedRunMode editor(0);
  EXPECT_EQ(CAppSettings().m_toolboxSize, 999);
  EXPECT_EQ(ReadRegistryString("Free Value", "default"), "stored");
  EXPECT_TRUE(WriteRegistryString("Free Value", "new"));
  EXPECT_EQ(ReadRegistryString("Free Value", "default"), "new");
}

// The component model, the Ruby host and the engine read the values of the process-wide
// settings object itself: a change of its member is what they read next, and their setters
// change the member.
TEST(AppSettings, LowerPartsReadTheProcessWideSettingsMembers) {
  CAppSettings& settings = GetAppSettings();
  struct Restore {
    CAppSettings& s;
    CAppSettings saved = s;
    ~Restore() { s = saved; }
  } restore{settings};

  settings.m_linkCurvature = 0.125f;
  settings.m_defaultZoom = 5.0f;
  settings.m_displayExactFloats = true;
  settings.m_savePositionsAsBytes = true;
  settings.m_rubyTimeout = -250;  // as a plug-in's header sets it while it loads
  settings.m_rubyInterpreterOn = false;
  EXPECT_FLOAT_EQ(wb::LinkCurvature(), 0.125f);
  EXPECT_FLOAT_EQ(wb::DefaultZoom(), 5.0f);
  EXPECT_STREQ(wb::FloatValueFormat(), "%.8g");
  EXPECT_TRUE(wb::SavePositionsAsBytes());
  EXPECT_EQ(wb::RubyTimeout(), -250);
  EXPECT_FALSE(wb::RubyInterpreterOn());

  // A new module takes the zoom of its view from "Default Zoom".
  CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0), nullptr);
  EXPECT_FLOAT_EQ(module.GetViewZoom(), 5.0f);

  // The code buffers take "Last max code size" when no size was given.
  const int size = GetCodeBufferSize();
  settings.m_lastMaxCodeSize = 123456;
  SetCodeBufferSize(-1);  // forget the size: the setting is read again
  EXPECT_EQ(GetCodeBufferSize(), 123456);
  SetCodeBufferSize(size);

  // The Kestrix board keeps the name of the board it connected last as "Kestrix".
  settings.m_kestrix = "board-7";
  EXPECT_EQ(wb::kestrix::LastBoardName(), CString("board-7"));

  wb::SetLinkCurvature(0.75f);
  wb::SetRubyTimeout(9000);
  EXPECT_FLOAT_EQ(settings.m_linkCurvature, 0.75f);
  EXPECT_EQ(settings.m_rubyTimeout, 9000);
}

TEST(AppSettings, ExportTargetPaths) {
  CVst3ExportOptions vst3;
  vst3.m_folder = "/plugins";
  vst3.m_name = "My:Synth?";
  EXPECT_EQ(GetVst3TargetPath(vst3, " (64)"), "/plugins/MySynth (64).wbplugin");
  CExeExportOptions exe;
  exe.m_folder = "/out";
  exe.m_name = "<>|";
  EXPECT_EQ(GetExeTargetPath(exe, ""), "/out/noname.exe");
  CVst2ExportOptions vst2;
  vst2.m_folder = "/v/";
  vst2.m_name = "Fx";
  EXPECT_EQ(GetVst2TargetPath(vst2, "/"), "/v/Fx.dll");
}

}  // namespace
