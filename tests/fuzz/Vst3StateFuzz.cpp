// The plug-in's state as a host restores it, in run mode 3: a small product's plug-in is made the
// way a host makes it (the factory's one class as IComponent, initialize with a host
// application), then setState reads the fuzzed bytes through a host stream, and the controller
// is handed the same bytes through setComponentState. The checks: both calls answer one of their
// results and nothing escapes into the host; a state that setState accepts is written back by
// getState, and those bytes, set and got again, are the same bytes.
//
// The product is the gain schematic whose gain is a preset parameter of three programs: its
// state is the preset manager's host state chunk (behind a 32-bit length), read by the real
// preset reader.
//
// With WB_FUZZ_SEED_DIR set, start-up first writes the seeds there: the states that getState
// gives for the product as it starts and after its programs changed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/PluginPresets.h"
#include "model/InstCustom.h"
#include "model/ModuleBlob.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/RunMode.h"
#include "plugin/Vst3Factory.h"
#include "plugin/Vst3Plugin.h"
#include "startup/AppSettings.h"
#include "startup/ExportedSchematic.h"
#include "startup/ProductFile.h"
#include "startup/Vst3App.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/EngineModule.h"
#include "tests/support/Vst3Host.h"

namespace {

using wb::test::MemoryStream;

std::vector<BYTE> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The product's schematic, as start-up finds it in the appended archive: the module's plug-in
// stream zipped into the container, and its plug-in header.
void MakeProduct() {
  const std::vector<BYTE> blob = ReadFile(WB_FUZZ_PRODUCT_MODULE);
  if (blob.empty()) wb::fuzz::Broken("the product's module blob is missing");
  wb::test::EngineModule held(blob);
  CMemFile entry(4096);
  wb::WriteVst3SchematicEntry(*held.module, GetAppSettings().m_vst3[1], true, entry);
  const BYTE* data = entry.GetData();
  std::vector<BYTE> bytes(data, data + entry.GetLength());
  CVst3App& app = GetVst3App();
  app.SetSchematic(std::move(bytes));
  wb::ReadSchematicHeader(app.GetSchematicFile(), app.m_header);
}

// One plug-in instance from the factory, initialised.
class Instance {
 public:
  Instance() {
    vst3::IPluginFactory* factory = wb::GetPluginFactory();
    if (!factory) wb::fuzz::Broken("the product offers no factory");
    vst3::PClassInfo info{};
    void* obj = nullptr;
    if (factory->getClassInfo(0, &info) != vst3::kResultOk ||
        factory->createInstance(reinterpret_cast<const char*>(info.cid),
                                reinterpret_cast<const char*>(vst3::IComponent::iid.bytes), &obj) != vst3::kResultOk ||
        !obj)
      wb::fuzz::Broken("the factory makes no component");
    factory->release();
    component = static_cast<vst3::IComponent*>(obj);
    auto* plugin = dynamic_cast<CVst3Plugin*>(component);
    if (!plugin || !plugin->GetLoadError().IsEmpty()) wb::fuzz::Broken("the product's schematic does not load");
    presets = plugin->GetPresetManager();
    if (!presets) wb::fuzz::Broken("the product has no preset manager");
    if (component->initialize(&m_host) != vst3::kResultOk) wb::fuzz::Broken("initialize fails");
    controller = wb::test::Query<vst3::IEditController>(component);
    if (!controller) wb::fuzz::Broken("the component is no controller");
  }
  ~Instance() {
    controller->release();
    component->terminate();
    if (component->release() != 0) wb::fuzz::Broken("the host's last release leaves the plug-in alive");
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // getState's bytes; false when it answers anything but kResultOk.
  bool GetState(std::vector<BYTE>& bytes) {
    MemoryStream stream;
    if (component->getState(&stream) != vst3::kResultOk) return false;
    bytes.assign(stream.Bytes().begin(), stream.Bytes().end());
    return true;
  }
  // Values in two programs, and the last program chosen.
  void ChangePrograms() {
    presets->SetParameterValue(0, 0.75f);
    controller->setParamNormalized(CVst3Plugin::kProgramChangeId, 1.0);
    presets->SetParameterValue(0, 0.125f);
  }
  vst3::tresult SetState(const std::vector<BYTE>& bytes) {
    MemoryStream stream(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    return component->setState(&stream);
  }

  vst3::IComponent* component = nullptr;
  vst3::IEditController* controller = nullptr;
  wb::IPluginPresets* presets = nullptr;

 private:
  wb::test::HostApplication m_host;
};

void WriteSeed(const std::string& folder, const char* name, const std::vector<BYTE>& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The seeds: what getState writes for a fresh plug-in, and after its programs were named and
// changed and another program chosen.
void WriteSeeds(const std::string& folder) {
  Instance plugin;
  std::vector<BYTE> state;
  if (!plugin.GetState(state)) wb::fuzz::Broken("a fresh plug-in has no state");
  WriteSeed(folder, "fresh.state", state);
  plugin.ChangePrograms();
  if (!plugin.GetState(state)) wb::fuzz::Broken("a changed plug-in has no state");
  WriteSeed(folder, "changed.state", state);
}

// One plug-in for the whole run: making one per input (an engine with its timer, the schematic
// read and compiled) would cost most of the time. What setState leaves behind does not change
// what a later input is checked for.
Instance* g_plugin = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetRunMode(3);
  MakeProduct();
  if (const char* folder = std::getenv("WB_FUZZ_SEED_DIR")) WriteSeeds(folder);
  g_plugin = new Instance;  // reachable until the process ends
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<BYTE> bytes(data, data + size);
  Instance& plugin = *g_plugin;
  const vst3::tresult result = plugin.SetState(bytes);
  if (result != vst3::kResultOk && result != vst3::kResultFalse) wb::fuzz::Broken("setState answers an unknown result");
  {
    MemoryStream stream(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    const vst3::tresult answer = plugin.controller->setComponentState(&stream);
    if (answer != vst3::kResultOk && answer != vst3::kResultFalse && answer != vst3::kNotImplemented)
      wb::fuzz::Broken("setComponentState answers an unknown result");
  }
  if (result != vst3::kResultOk) return 0;
  std::vector<BYTE> first;
  if (!plugin.GetState(first)) wb::fuzz::Broken("an accepted state cannot be got back");
  if (plugin.SetState(first) != vst3::kResultOk) wb::fuzz::Broken("the plug-in refuses its own state");
  std::vector<BYTE> second;
  if (!plugin.GetState(second)) wb::fuzz::Broken("a state set again cannot be got back");
  wb::fuzz::ExpectSameBytes(first, second, "a state set again gets other bytes");
  return 0;
}
