// The SDK component with module libraries compiled from C here (tests/tools/sdk/test_module.c): a
// module without pins loads, a component binds once, leaving the schematic parks the module's
// state and rejoining makes the instance again from it, and names that are not plain are refused.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/PrimitiveSymbol.h"
#include "catalogue/TypeIdNames.h"
#include "components/devices/sdk/InstSdk.h"
#include "components/devices/sdk/SdkModuleRegistry.h"
#include "platform/File.h"
#include "tests/support/ArchiveInMemory.h"
#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestKinds.h"

namespace {

std::string Compile(const wb::test::TempFolder& folder, const std::string& name, const std::string& define) {
  const std::string root = std::string(WB_TEST_DATA_DIR) + "/../..";
  const std::string out = folder.Path() + "/" + name + ".wb64";
  const auto r = wb::test::RunShell("cc -shared -fPIC -O1 -I " + root + " -D" + define + " " + root +
                                    "/tests/tools/sdk/test_module.c -o " + out);
  EXPECT_EQ(r.status, 0) << r.out;
  return out;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The saved record's state bytes (after name, caption and the pin types).
std::vector<BYTE> SavedState(CInstSdk& sdk) {
  const std::vector<BYTE> bytes = wb::test::StoreBytes([&](CArchive& ar) { sdk.SaveData(ar); });
  std::vector<BYTE> state;
  wb::test::ReadThrough(bytes, [&](CArchive& ar) {
    CString name, caption;
    ar >> name >> caption;
    for (int side = 0; side < 2; ++side) {
      unsigned count = 0;
      ar >> count;
      for (unsigned i = 0; i < count; ++i) {
        int type = 0;
        ar >> type;
      }
    }
    unsigned size = 0;
    ar >> size;
    state = ar.ReadBytes(size);
    unsigned values = 0;
    ar >> values;
    for (unsigned i = 0; i < values; ++i) {
      int kind = 0;
      ar >> kind;
      if (kind) CVariant::NewInstance(kind)->Load(ar);
    }
  });
  return state;
}

TEST(SdkComponent, ParksItsModulesStateWhileOutOfTheSchematic) {
  wb::test::TempFolder folder;
  const std::string log = folder.Path() + "/log";
  setenv("WBSDK_TEST_LOG", log.c_str(), 1);
  CSdkModuleRegistry& registry = CSdkModuleRegistry::GetInstance();

  // No pins: the pin call gets two null arrays and the module still loads.
  CSdkModule* empty = registry.FindOrLoad({1, Compile(folder, "empty", "MODULE_EMPTY").c_str()});
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->GetSymbol()->GetInputs().empty());
  EXPECT_EQ(empty->GetName(), "empty");

  CSdkModule* probe = registry.FindOrLoad({1, Compile(folder, "probe", "MODULE_PROBE").c_str()});
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(registry.FindOrLoad({1, (folder.Path() + "/probe.wb64").c_str()}), probe);
  {
    wbtest::Schematic s(false);
    auto* sdk = s.Add(new CInstSdk(TypeIds::Sdk, s.root(), {0, 0}));
    EXPECT_TRUE(sdk->HasError());
    sdk->SetModule(probe);
    EXPECT_THROW(sdk->SetModule(probe), std::runtime_error);
    EXPECT_EQ(sdk->GetInputCount(), 3);
    EXPECT_EQ(sdk->GetOutputCount(), 6);
    EXPECT_EQ(sdk->GetName(), "probe");
    ASSERT_TRUE(sdk->CreateModuleInstance(nullptr, 0));
    EXPECT_FALSE(sdk->HasError());
    // The instance counts its generations in the state's second word.
    EXPECT_EQ(SavedState(*sdk), (wb::test::Bytes().i32(0).i32(1).data));

    std::remove(log.c_str());
    CInst::UnregisterIfPresent(sdk);
    EXPECT_FALSE(sdk->HasInstance());
    CInst::RegisterIfPresent(sdk);
    ASSERT_TRUE(sdk->HasInstance());
    EXPECT_EQ(ReadText(log), "probe 6\nprobe 7\nprobe 5\nprobe 4\n");
    EXPECT_EQ(SavedState(*sdk), (wb::test::Bytes().i32(0).i32(2).data));
  }
  // An input whose pin asks for it gets a trigger when its links change; others do not.
  Compile(folder, "linked", "MODULE_PROBE -DTRIGGER_ON_LINK -DLOG_NAME=\\\"linked\\\"");
  CSdkModule* linked = registry.FindOrLoad({1, (folder.Path() + "/linked.wb64").c_str()});
  ASSERT_NE(linked, nullptr);
  for (CSdkModule* module : {probe, linked}) {
    wbtest::Schematic s(false);
    auto* sdk = s.Add(new CInstSdk(TypeIds::Sdk, s.root(), {0, 0}));
    sdk->SetModule(module);
    ASSERT_TRUE(sdk->CreateModuleInstance(nullptr, 0));
    EXPECT_EQ(sdk->IsInputLinked(0), module == linked);
    auto* source = s.Probe({}, {ConnectorTypes::Float});
    const int before = sdk->R2L_GetInt(0, 3);
    s.Link(source, 0, sdk, 0);
    sdk->GetInput(0)->OnLinksChanged();  // as a new link tells its ends
    EXPECT_EQ(sdk->R2L_GetInt(0, 3), before + (module == linked ? 1 : 0)) << module->GetName().GetString();
  }
  // Names with a folder part are never looked up, wherever the file lies.
  registry.SetBaseFolder((folder.Path() + "/base").c_str());
  for (const char* name : {"../probe", "/probe", "..", "a\\b", ""}) EXPECT_EQ(registry.LoadByName(name), nullptr) << name;
  registry.SetBaseFolder(folder.Path().c_str());
  EXPECT_EQ(registry.LoadByName("probe"), probe);  // found there, and loaded already
  registry.SetBaseFolder(CString());
  // Embedded images: only plain names with this build's extension, never twice.
  std::vector<BYTE> image(100, 0);
  EXPECT_FALSE(registry.AddEmbeddedModule("x.wb32", image));
  EXPECT_FALSE(registry.AddEmbeddedModule("../x.wb64", image));
  EXPECT_FALSE(registry.AddEmbeddedModule("small.wb64", std::vector<BYTE>(10, 0)));
  EXPECT_TRUE(registry.AddEmbeddedModule("junk.wb64", image));
  EXPECT_FALSE(registry.AddEmbeddedModule("junk.wb64", image));
  EXPECT_EQ(registry.LoadByName("junk"), nullptr);  // not a library: refused, nothing loaded
  registry.UnloadAll();
  EXPECT_NE(ReadText(log).find("probe 1\n"), std::string::npos);
  EXPECT_NE(ReadText(log).find("empty 1\n"), std::string::npos);
  unsetenv("WBSDK_TEST_LOG");
}

}  // namespace

namespace {

// Events on one thread, the rendered blocks' process calls on another and output reads on a third
// meet one at a time: the component's lock keeps the module's calls and its values apart.
TEST(SdkComponentThreads, EventsBlocksAndReadsMeetOneAtATime) {
  wb::test::TempFolder folder;
  unsetenv("WBSDK_TEST_LOG");
  CSdkModule* probe =
      CSdkModuleRegistry::GetInstance().FindOrLoad({1, Compile(folder, "probe", "MODULE_PROBE").c_str()});
  ASSERT_NE(probe, nullptr);
  {
    wbtest::Schematic s(false);
    auto* sdk = s.Add(new CInstSdk(TypeIds::Sdk, s.root(), {0, 0}));
    sdk->SetModule(probe);
    ASSERT_TRUE(sdk->CreateModuleInstance(nullptr, 0));
    std::atomic<bool> done{false};
    std::thread blocks([&] {
      while (!done) sdk->OnBlockDone(64);
    });
    std::thread reads([&] {
      while (!done) sdk->R2L_GetInt(0, 3);
    });
    for (int i = 0; i < 500; ++i) sdk->L2R_TriggerId(sdk->NewTriggerId(), 0);
    done = true;
    blocks.join();
    reads.join();
    EXPECT_EQ(sdk->R2L_GetInt(0, 3), 500);  // the module counted every trigger at its input 0
    CInst::UnregisterIfPresent(sdk);
  }
  CSdkModuleRegistry::GetInstance().UnloadAll();
}

}  // namespace
