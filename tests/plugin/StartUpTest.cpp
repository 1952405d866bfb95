// Start-up and shut-down in the test process: a product written as the export writes it is read
// back by the start-up body (header fields, and the module tree through the plug-in stream);
// plain and zipped streams give the same header; two schematics, none, and damaged ones; the
// temporary folder never outlives the shut-down; the Ruby host in two starts of one process.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "code/WaveTables.h"
#include "engine/CompressedSchematicArchive.h"
#include "engine/MidiDevices.h"
#include "model/InstCustom.h"
#include "model/ModuleBlob.h"
#include "platform/Archive.h"
#include "platform/RunMode.h"
#include "ruby/RubyEval.h"
#include "ruby/RubyInterpreter.h"
#include "startup/AppendedArchive.h"
#include "startup/ExportedSchematic.h"
#include "startup/ProductFile.h"
#include "startup/RubyHost.h"
#include "startup/StaticObjects.h"
#include "startup/Vst3App.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/EngineModule.h"
#include "tests/support/FakeMidiPorts.h"
#include "tests/support/RunShell.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ThreadNames.h"
#include "util/Folders.h"

namespace {

using wb::test::TempFolder;

const std::string kStartUpModule = std::string(WB_TEST_DATA_DIR) + "/../tools/fixtures/small_module.bin";

std::vector<BYTE> ModuleBytes() {
  const std::string text = wb::test::ReadFileText(kStartUpModule);
  return std::vector<BYTE>(text.begin(), text.end());
}

CVst3ExportOptions StartUpOptions(const char* name) {
  CVst3ExportOptions options;
  options.m_name = name;
  options.m_vendor = "Halver";
  options.m_email = "a@b.c";
  options.m_url = "http://x";
  options.m_exportType = 25;
  options.m_version = 3;
  options.m_hostEditorResizing = true;
  options.m_classId.Data1 = 0x01020304;
  return options;
}

// A product of `base` with the given schematic entries (plain streams of the module), written
// by the archive writer as the export does.
std::string Product(const TempFolder& temp, const std::vector<std::pair<const char*, int>>& schematics,
                    bool zipped = false) {
  const std::string base = temp.Write("template.so", "TEMPLATE");
  wb::test::EngineModule held(ModuleBytes());
  CInstCustom* module = held.module.get();
  std::vector<std::unique_ptr<CMemFile>> streams;
  CArchiveWriter writer(base.c_str(), temp.Path().c_str());
  for (const auto& [name, type] : schematics) {
    auto stream = std::make_unique<CMemFile>(4096);
    if (zipped) {
      wb::WriteVst3SchematicEntry(*module, StartUpOptions(name), true, *stream);
    } else {
      CArchive ar(stream.get(), CArchive::store);
      WriteVst3Schematic(*module, ar, StartUpOptions(name), true);
      ar.Close();
    }
    writer.AddData("mod.wbsc", type, kStoreInMemory, stream.get());
    streams.push_back(std::move(stream));
  }
  const std::string target = temp / "product.so";
  EXPECT_EQ(writer.Finish(target.c_str()), CArchiveWriter::kDone);
  return target;
}

// Runs the start-up body on an application object of its own for the product.
struct StartedApp {
  explicit StartedApp(const std::string& product) {
    SetModulePath(product.c_str());
    InitPluginModule(app);
  }
  ~StartedApp() {
    wb::GetRubyHost().Destroy();  // as the shut-down does first
    app.Release();
  }
  CVst3App app;
};

TEST(StartUp, ReadsTheHeaderAndTheModuleTreeOfAProduct) {
  TempFolder temp, tmpdir;
  wb::test::ScopedEnv env("TMPDIR", tmpdir.Path().c_str());
  for (bool zipped : {false, true}) {
    const std::string product = Product(temp, {{"Zip Or Not", 0}}, zipped);
    StartedApp started(product);
    const CPluginHeader& h = started.app.m_header;
    EXPECT_EQ(h.m_pluginName, "Zip Or Not") << zipped;
    EXPECT_EQ(h.m_vendor, "Halver");
    EXPECT_EQ(h.m_email, "a@b.c");
    EXPECT_EQ(h.m_category, 25);
    EXPECT_EQ(h.m_versionNumber, 3u);
    EXPECT_TRUE(h.m_vst3);
    EXPECT_TRUE(h.m_x64);
    EXPECT_TRUE(h.m_hostMayResize);
    EXPECT_EQ(h.m_version, 175);
    EXPECT_EQ(h.m_classId[0], 0x04);  // GUID Data1 0x01020304, little-endian
    EXPECT_TRUE(FolderExists(started.app.m_tempFolder));

    // The processor's reading of the whole stream gives back the very module.
    CMemFile* file = started.app.GetSchematicFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(IsZipStream(file), zipped);
    wb::ExportedSchematic read;
    if (zipped) {
      CCompressedSchematicArchive zip(file, true, 5);
      wb::ReadExportedSchematic(zip.GetArchive(), read);
    } else {
      CArchive ar(file, CArchive::load);
      wb::ReadExportedSchematic(ar, read);
    }
    ASSERT_NE(read.root, nullptr);
    EXPECT_EQ(wb::WriteModuleBlob(*read.root), ModuleBytes());
    EXPECT_TRUE(read.presetManagerPath.empty());
    EXPECT_TRUE(read.delayCompensationPath.empty());
  }
  EXPECT_TRUE(std::filesystem::is_empty(tmpdir.Path()));  // Release removed each temporary folder
}

TEST(StartUp, TheFirstSchematicOfTheFileWinsAndOtherTypesAreDropped) {
  TempFolder temp, tmpdir;
  wb::test::ScopedEnv env("TMPDIR", tmpdir.Path().c_str());
  const std::string product = Product(temp, {{"First", 0}, {"Not a schematic", 1}, {"Second", 0}, {"Other", 9}});
  StartedApp started(product);
  EXPECT_EQ(started.app.m_header.m_pluginName, "First");
}

TEST(StartUp, FilesWithoutASchematicOrWithADamagedOneAreCorrupted) {
  TempFolder temp, tmpdir;
  wb::test::ScopedEnv env("TMPDIR", tmpdir.Path().c_str());
  const std::string noSchematic = Product(temp, {{"Module library only", 1}});
  {
    CVst3App app;
    SetModulePath(noSchematic.c_str());
    try {
      InitPluginModule(app);
      ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("File corrupted!"), std::string::npos) << e.what();
    }
    app.Release();
  }
  {
    CVst3App app;
    SetModulePath((temp / "template.so").c_str());  // no archive at all
    EXPECT_THROW(InitPluginModule(app), std::runtime_error);
    app.Release();
  }
  EXPECT_TRUE(std::filesystem::is_empty(tmpdir.Path()));
}

TEST(StartUp, StartUpAndShutDownNeverThrowAndLeaveNoTemporaryFolder) {
  TempFolder temp, tmpdir;
  wb::test::ScopedEnv env("TMPDIR", tmpdir.Path().c_str());
  wb::ScopedRunMode restore(RunMode());
  const std::string good = Product(temp, {{"Good", 0}});
  const std::string damaged = temp / "damaged.so";
  std::string bytes = wb::test::ReadFileText(good);
  bytes[bytes.size() - 25] ^= 0x40;  // the high byte of the entry's size: it no longer fits the file
  temp.Write("damaged.so", bytes);
  const std::string badHeader = temp / "bad-header.so";
  {
    CMemFile stream(64);
    stream.Write("XXXXnot a header", 16);
    CArchiveWriter writer((temp / "template.so").c_str(), temp.Path().c_str());
    writer.AddData("mod.wbsc", 0, kStoreInMemory, &stream);
    ASSERT_EQ(writer.Finish(badHeader.c_str()), CArchiveWriter::kDone);
  }

  for (int round = 0; round < 2; ++round) {  // twice in one process
    EXPECT_TRUE(wb::StartUpPlugin(good.c_str())) << wb::LastStartUpError().str();
    EXPECT_EQ(RunMode(), 3);
    EXPECT_EQ(GetVst3App().m_header.m_pluginName, "Good");
    EXPECT_FALSE(std::filesystem::is_empty(tmpdir.Path()));
    EXPECT_TRUE(wb::ShutDownPlugin());
    EXPECT_TRUE(std::filesystem::is_empty(tmpdir.Path()));
  }
  for (const std::string& path : {damaged, badHeader, temp / "template.so", temp / "missing.so"}) {
    EXPECT_FALSE(wb::StartUpPlugin(path.c_str())) << path;
    EXPECT_NE(wb::LastStartUpError().str().find("File corrupted!"), std::string::npos)
        << path << ": " << wb::LastStartUpError().str();
    EXPECT_TRUE(std::filesystem::is_empty(tmpdir.Path())) << path;
    EXPECT_EQ(GetVst3App().GetSchematicFile(), nullptr);
  }
  EXPECT_TRUE(wb::ShutDownPlugin());  // after a failed start: harmless
}

// The interpreter can be set up only once per process: the shut-down parks it on its thread and
// the next start-up resumes it with the prelude run again for the new temporary folder. The
// host's working folder is given back at each shut-down.
TEST(StartUp, TheRubyHostRunsInEveryStartOfTheProcessAndOutlivesTheShutDown) {
  TempFolder temp, tmpdir;
  wb::test::ScopedEnv env("TMPDIR", tmpdir.Path().c_str());
  wb::ScopedRunMode restore(RunMode());
  const std::string product = Product(temp, {{"Scripted", 0}});
  const std::filesystem::path workingFolder = std::filesystem::current_path();
  CRubyInterpreter* first = nullptr;
  for (int round = 1; round <= 2; ++round) {
    ASSERT_TRUE(wb::StartUpPlugin(product.c_str())) << wb::LastStartUpError().str();
    CRubyInterpreter* host = GetRubyInterpreterPointer();
    ASSERT_NE(host, nullptr);
    if (round == 1 && !host->IsStarted() && wb::test::ThreadsNamed("wb-ruby") == 1) {
      // A bundle loaded earlier in this process (all tests in one run) holds the interpreter.
      wb::ShutDownPlugin();
      GTEST_SKIP() << "the interpreter of this process belongs to another library";
    }
    ASSERT_TRUE(host->IsStarted()) << round;
    EXPECT_FALSE(host->IsParked());
    if (round == 1) first = host;
    EXPECT_EQ(host, first);  // the same host, resumed
    EXPECT_EQ(wb::test::ThreadsNamed("wb-ruby"), 1);

    // The prelude of this start: the working folder and a library folder are this start's
    // temporary folder, the product's folder is $EXE_PATH; what the first start defined is
    // still there in the second.
    const wb::RubyEvalResult r = wb::EvaluateOnRubyThread(
        "puts Dir.pwd\nputs $LOAD_PATH.include?(Dir.pwd)\nputs $EXE_PATH\n"
        "$wb_starts = ($wb_starts || 0) + 1\nputs $wb_starts");
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.error, "");
    const std::string tempFolder = GetVst3App().m_tempFolder.str();
    EXPECT_EQ(r.console.str(), tempFolder + "\r\ntrue\r\n" + temp.Path() + "\r\n" +
                                   std::to_string(round) + "\r\n");

    // The host's own child processes: the interpreter handles their end at once and sends the
    // host's threads no interval-timer signals, so a blocking read here is not cut short.
    for (int child = 0; child < 3; ++child) {
      const auto shell = wb::test::RunShell("sleep 0.05; echo child");
      EXPECT_EQ(shell.status, 0);
      EXPECT_EQ(shell.out, "child\n");
    }
    // A script's own child process is still waited for.
    EXPECT_EQ(wb::EvaluateOnRubyThread("puts `echo script`").console, "script\r\n");

    EXPECT_TRUE(wb::ShutDownPlugin());
    EXPECT_EQ(GetRubyInterpreterPointer(), nullptr);
    EXPECT_TRUE(first->IsParked());
    EXPECT_FALSE(wb::EvaluateOnRubyThread("1").ran);  // no host takes posts
    EXPECT_EQ(std::filesystem::current_path(), workingFolder);
    EXPECT_TRUE(std::filesystem::is_empty(tmpdir.Path()));
  }
  EXPECT_EQ(wb::test::ThreadsNamed("wb-ruby"), 1);
}

// A Ruby host that does not start leaves the plug-in without Ruby, not without its schematic.
TEST(StartUp, GoesOnWhenTheRubyHostDoesNotStart) {
  struct Refusing : wb::IRubyHost {
    void SetFolder(const CString& folder) override { this->folder = folder; }
    bool Start() override {
      ++starts;
      return false;
    }
    void Destroy() override { ++destroys; }
    CString folder;
    int starts = 0, destroys = 0;
  } refusing;
  TempFolder temp, tmpdir;
  wb::test::ScopedEnv env("TMPDIR", tmpdir.Path().c_str());
  wb::ScopedRunMode restore(RunMode());
  const std::string product = Product(temp, {{"No Ruby", 0}});
  wb::SetRubyHost(&refusing);
  EXPECT_TRUE(wb::StartUpPlugin(product.c_str())) << wb::LastStartUpError().str();
  EXPECT_EQ(GetVst3App().m_header.m_pluginName, "No Ruby");
  EXPECT_EQ(refusing.folder, GetVst3App().m_tempFolder);
  EXPECT_TRUE(wb::ShutDownPlugin());
  wb::SetRubyHost(nullptr);
  EXPECT_EQ(refusing.starts, 1);
  EXPECT_EQ(refusing.destroys, 1);
}

// The shut-down closes and frees the process-wide MIDI devices and frees the wave tables; a
// later start-up finds them made again on first use.
TEST(StartUp, ShutDownFreesTheMidiDevicesAndTheWaveTables) {
  struct Receiver : IMIDIInReceiver {
    void OnMidiData(DWORD, const CMidiMessage&) override {}
  } receiver;
  wbtest::ScopedFakeMidiPorts ports({"Keys"}, {"Synth"});
  TempFolder temp, tmpdir;
  wb::test::ScopedEnv env("TMPDIR", tmpdir.Path().c_str());
  wb::ScopedRunMode restore(RunMode());
  const std::string product = Product(temp, {{"Devices", 0}});
  ASSERT_TRUE(wb::StartUpPlugin(product.c_str())) << wb::LastStartUpError().str();
  ASSERT_TRUE(OpenMidiInputDevice(&receiver, 0));
  ASSERT_TRUE(OpenMidiOutputDevice(0));
  EXPECT_TRUE(ports->IsInputOpen(0));
  EXPECT_TRUE(ports->IsOutputOpen(0));
  ASSERT_NE(GetWaveTable("sine"), nullptr);
  EXPECT_TRUE(wb::ShutDownPlugin());
  EXPECT_FALSE(ports->IsInputOpen(0));
  EXPECT_FALSE(ports->IsOutputOpen(0));
  const auto* sine = static_cast<const float*>(GetWaveTable("sine"));
  ASSERT_NE(sine, nullptr);
  EXPECT_EQ(sine[16384], 1.0f);
}

TEST(StartUp, ProcessWideObjectsAreMadeInTheListsOrder) {
  wb::ConstructStaticObjects();
  wb::ConstructStaticObjects();  // once per process
  const std::vector<const char*> made = wb::ConstructedStaticObjects();
  std::vector<std::string> names(made.begin(), made.end());
  std::vector<std::string> expected;
  for (const auto& step : wb::StaticObjectSteps())
    if (step.construct) expected.emplace_back(step.name);
  EXPECT_EQ(names, expected);
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names.front(), "application object");
  EXPECT_EQ(names.back(), "sync-event queue");
}

TEST(StartUp, UserDataFolderBelowTheApplicationDataFolder) {
  TempFolder temp;
  wb::test::ScopedEnv data("XDG_DATA_HOME", (temp / "data").c_str());
  const CString folder = GetUserDataFolder();
  // Computed once per process: whoever asked first fixed it; it ends in "Wirebench" either way.
  EXPECT_EQ(GetFileNameOfPath(folder), "Wirebench");
  EXPECT_TRUE(FolderExists(folder));
}

}  // namespace
