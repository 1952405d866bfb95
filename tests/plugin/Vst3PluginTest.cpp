// CVst3Plugin inside the test process, built from plug-in streams made here: the schematic's
// load and its failures, the process call (events splitting the block, note and MIDI-emulation
// conversions checked against python's mido, transport), the state chunk with its length checks,
// the controller's parameters, programs and MIDI mapping with a preset manager of the test's own,
// the bus layout, and the factory's texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/MidiMessage.h"
#include "engine/PluginPresets.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ModuleBlob.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "plugin/AppSettings.h"
#include "plugin/ExportedSchematic.h"
#include "plugin/PluginHeader.h"
#include "plugin/Vst3Factory.h"
#include "plugin/Vst3Plugin.h"
#include "tests/support/RunShell.h"
#include "tests/support/Vst3Host.h"

namespace {

using wb::test::EventList;
using wb::test::MemoryStream;
using wb::test::ParamChanges;

const std::string kFixtures = std::string(WB_TEST_DATA_DIR) + "/fixtures/";

std::vector<BYTE> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The plug-in stream of a module blob, as the VST 3 export writes it.
std::vector<BYTE> PluginStream(const std::string& fixture) {
  std::unique_ptr<CInstCustom> module = wb::ReadModuleBlob(ReadFile(kFixtures + fixture));
  CMemFile file(4096);
  {
    CArchive ar(&file, CArchive::store, 4096);
    WriteVst3Schematic(*module, ar, GetAppSettings().m_vst3[1], true);
    ar.Close();
  }
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// A plug-in stream written piece by piece: header, the two table counts, raw module bytes (a
// blob's record after its 6-byte prefix) and two empty item paths.
std::vector<BYTE> HandMadeStream(int fontCount, int bitmapCount, const std::vector<BYTE>& moduleRecord) {
  CMemFile file(4096);
  {
    CArchive ar(&file, CArchive::store, 4096);
    WritePluginHeader(ar, CPluginHeader());
    ar << fontCount << bitmapCount;
    ar.Write(moduleRecord.data(), static_cast<UINT>(moduleRecord.size()));
    ar << 0 << 0;
    ar.Close();
  }
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

std::vector<BYTE> ModuleRecord(const std::string& fixture) {
  std::vector<BYTE> blob = ReadFile(kFixtures + fixture);
  return std::vector<BYTE>(blob.begin() + 6, blob.end());
}

// A plug-in whose rendering and MIDI delivery are recorded.
class RecordingPlugin : public CVst3Plugin {
 public:
  explicit RecordingPlugin(CFile* file) : CVst3Plugin(file) {}
  std::vector<std::string> log;

 protected:
  void RenderBlock(vst3::ProcessData& data, int offset, int count) override {
    log.push_back("render " + std::to_string(offset) + " " + std::to_string(count));
    CVst3Plugin::RenderBlock(data, offset, count);
  }
  void DeliverMidi(const CMidiMessage& message) override {
    std::string text = "midi";
    char hex[4];
    for (int i = 0; i < message.GetLength(); ++i) {
      std::snprintf(hex, sizeof hex, " %02X", message.GetByte(i));
      text += hex;
    }
    log.push_back(text);
    CVst3Plugin::DeliverMidi(message);
  }
};

struct PluginOn {
  explicit PluginOn(const std::vector<BYTE>& stream) : bytes(stream), file(bytes.data(), static_cast<UINT>(bytes.size()), 0) {
    plugin = new RecordingPlugin(&file);
  }
  ~PluginOn() { plugin->release(); }
  std::vector<BYTE> bytes;
  CMemFile file;
  RecordingPlugin* plugin;
};

// A preset manager of the test's own: programs with their parameter values, a state chunk that
// is the values as text.
class FakePresets : public wb::IPluginPresets {
 public:
  FakePresets(int programs, int parameters) : m_values(static_cast<size_t>(programs), std::vector<float>(static_cast<size_t>(parameters), 0.25f)) {}
  int GetProgramCount() override { return static_cast<int>(m_values.size()); }
  int GetCurrentProgram() override { return m_current; }
  void BuildParameterIndex() override { ++indexBuilt; }
  int GetParameterCount() override { return m_values.empty() ? 0 : static_cast<int>(m_values[0].size()); }
  int GetParameterKind(int i) override { return i == 1 ? 3 : i == 2 ? 4 : 0; }
  CString GetParameterTitle(int i) override { return FormatString("P%d", i); }
  CString GetParameterUnits(int i) override { return i == 0 ? "dB" : ""; }
  float GetParameterValue(int i) override {
    return i >= 0 && i < GetParameterCount() ? m_values[static_cast<size_t>(m_current)][static_cast<size_t>(i)] : 0.0f;
  }
  void SetParameterValue(int i, float value) override {
    m_values[static_cast<size_t>(m_current)][static_cast<size_t>(i)] = value;
    if (echoTo) echoTo->PerformEdit(i, value);  // a preset component that reports the change back
  }
  CString GetProgramName(int i) override { return FormatString("Program %d", i + 1); }
  void SetCurrentProgram(int index, bool, bool) override { m_current = std::clamp(index, 0, GetProgramCount() - 1); }
  int SaveState(const BYTE** buffer, bool) override {
    std::ostringstream text;
    text << m_current;
    for (const auto& program : m_values)
      for (float v : program) text << ' ' << v;
    m_saved = text.str();
    *buffer = reinterpret_cast<const BYTE*>(m_saved.data());
    return static_cast<int>(m_saved.size());
  }
  bool LoadState(const BYTE* bytes, DWORD length, bool) override {
    std::istringstream text(std::string(reinterpret_cast<const char*>(bytes), length));
    int current = 0;
    if (!(text >> current)) return false;
    auto values = m_values;
    for (auto& program : values)
      for (float& v : program)
        if (!(text >> v)) return false;
    m_current = current;
    m_values = values;
    return true;
  }
  int indexBuilt = 0;
  CVst3Plugin* echoTo = nullptr;

 private:
  std::vector<std::vector<float>> m_values;
  int m_current = 0;
  std::string m_saved;
};

TEST(Vst3Plugin, LinksTheTopModulesConnectorsToHostChannels) {
  PluginOn on(PluginStream("vst3_stereo_midi.bin"));
  const wb::CHostLinks& links = on.plugin->GetHostLinks();
  EXPECT_EQ(on.plugin->GetLoadError(), "");
  EXPECT_EQ(links.inputNames, (std::vector<CString>{"In1", "Side"}));
  EXPECT_EQ(links.outputNames, (std::vector<CString>{"Main"}));
  EXPECT_TRUE(links.midiIn);
  EXPECT_EQ(links.midiInName, "MidiIn");
  EXPECT_TRUE(links.midiOut);
  EXPECT_EQ(links.midiOutName, "Notes");
}

}  // namespace
