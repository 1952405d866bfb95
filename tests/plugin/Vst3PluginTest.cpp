// CVst3Plugin inside the test process, built from plug-in streams made here: the schematic's
// load and its failures, the process call (events splitting the block, note and MIDI-emulation
// conversions checked against python's mido, transport), the state chunk with its length checks,
// the controller's parameters, programs and MIDI mapping with a preset manager of the test's own,
// the bus layout, and the factory's texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "code/WaveTables.h"
#include "components/host/InstVstHostInfo.h"
#include "components/media/presets/InstPresetManager.h"
#include "engine/AudioRoad.h"
#include "engine/CodeBuffer.h"
#include "engine/HostTransport.h"
#include "engine/PluginPresets.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ModuleBlob.h"
#include "model/values/MidiMessage.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageLoop_headless.h"
#include "plugin/Vst3Factory.h"
#include "plugin/Vst3Plugin.h"
#include "plugin/Vst3Restart.h"
#include "startup/AppSettings.h"
#include "startup/ExportedSchematic.h"
#include "startup/PluginHeader.h"
#include "startup/Vst3App.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/ArchiveInMemory.h"
#include "tests/support/EngineModule.h"
#include "tests/support/RunShell.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/TestKinds.h"
#include "tests/support/Vst3Host.h"

namespace {

using wb::test::BlockBuffers;
using wb::test::EventList;
using wb::test::MemoryStream;
using wb::test::ParamChanges;

const std::string kVst3PluginFixtures = std::string(WB_TEST_DATA_DIR) + "/fixtures/";

std::vector<BYTE> Vst3PluginReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The plug-in stream of a module blob, as the VST 3 export writes it.
std::vector<BYTE> Vst3PluginPluginStream(const std::string& fixture) {
  wb::test::EngineModule held(Vst3PluginReadFile(kVst3PluginFixtures + fixture));
  CMemFile file(4096);
  {
    CArchive ar(&file, CArchive::store, 4096);
    WriteVst3Schematic(*held.module, ar, GetAppSettings().m_vst3[1], true);
    ar.Close();
  }
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// A plug-in stream written piece by piece: header, the raw bytes of the two tables (empty ones
// when none are given), raw module bytes (a blob's record after its 6-byte prefix) and two empty
// item paths.
std::vector<BYTE> HandMadeStream(const std::vector<BYTE>& tables, const std::vector<BYTE>& moduleRecord) {
  CMemFile file(4096);
  {
    CArchive ar(&file, CArchive::store, 4096);
    WritePluginHeader(ar, CPluginHeader());
    if (tables.empty())
      ar << 0 << 0;
    else
      ar.Write(tables.data(), static_cast<UINT>(tables.size()));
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
  std::vector<BYTE> blob = Vst3PluginReadFile(kVst3PluginFixtures + fixture);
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

// The processor side's interface, whose getState and setState carry the preset manager's chunk.
vst3::IComponent& Component(PluginOn& on) { return *static_cast<vst3::IComponent*>(on.plugin); }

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

// A pass-through plug-in with a preset manager of the test's, initialised by a host; terminated
// when it goes.
struct InitialisedPlugin {
  InitialisedPlugin(int programs, int parameters) : on(Vst3PluginPluginStream("vst3_pass_through.bin")), presets(programs, parameters) {
    on.plugin->SetPresetManager(&presets);
    initialised = on.plugin->initialize(&host);
  }
  ~InitialisedPlugin() {
    on.plugin->setComponentHandler(nullptr);
    on.plugin->terminate();
  }
  PluginOn on;
  FakePresets presets;
  wb::test::HostApplication host;
  vst3::tresult initialised;
};

TEST(Vst3Plugin, LinksTheTopModulesConnectorsToHostChannels) {
  PluginOn on(Vst3PluginPluginStream("vst3_stereo_midi.bin"));
  const wb::CHostLinks& links = on.plugin->GetHostLinks();
  EXPECT_EQ(on.plugin->GetLoadError(), "");
  EXPECT_EQ(links.inputNames, (std::vector<CString>{"In1", "Side"}));
  EXPECT_EQ(links.outputNames, (std::vector<CString>{"Main"}));
  EXPECT_TRUE(links.midiIn);
  EXPECT_EQ(links.midiInName, "MidiIn");
  EXPECT_TRUE(links.midiOut);
  EXPECT_EQ(links.midiOutName, "Notes");
}

std::string Hex(const CMidiMessage& message) {
  std::string text;
  char hex[4];
  for (int i = 0; i < message.GetLength(); ++i) {
    std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", message.GetByte(i));
    text += hex;
  }
  return text;
}

// What mido makes of each line ("KIND CHANNEL A B"), one hex line each.
std::vector<std::string> MidoBytes(const std::vector<std::string>& lines) {
  std::string input;
  for (const std::string& line : lines) input += line + "\n";
  const auto r = wb::test::RunShell("printf '" + input + "' | /usr/bin/python3 " + std::string(WB_TEST_DATA_DIR) +
                                    "/midi_bytes.py");
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<std::string> out;
  std::istringstream text(r.out);
  for (std::string line; std::getline(text, line);) out.push_back(line);
  return out;
}

vst3::ProcessData Block(int samples, EventList* events = nullptr, vst3::ProcessContext* context = nullptr,
                        ParamChanges* changes = nullptr, EventList* output = nullptr) {
  vst3::ProcessData data{};
  data.symbolicSampleSize = vst3::kSample32;
  data.numSamples = samples;
  data.inputEvents = events;
  data.processContext = context;
  data.inputParameterChanges = changes;
  data.outputEvents = output;
  return data;
}

TEST(Vst3Plugin, EventsSplitTheBlockAndAreHeldToIt) {
  struct Case {
    const char* name;
    int samples;
    std::vector<int> offsets;
    std::vector<std::string> log;
  };
  // Each event is a note-on whose pitch is its position in the list.
  const Case cases[] = {
      {"two at 0, one at 64", 128, {0, 0, 64}, {"midi 90 00 3F", "midi 90 01 3F", "render 0 64", "midi 90 02 3F", "render 64 64"}},
      {"none", 128, {}, {"render 0 128"}},
      {"past the end and before the start", 128, {200, -5}, {"render 0 128", "midi 90 00 3F", "midi 90 01 3F"}},
      {"out of order", 128, {100, 20}, {"render 0 100", "midi 90 00 3F", "midi 90 01 3F", "render 100 28"}},
      {"a flush call", 0, {3}, {"midi 90 00 3F"}},
  };
  PluginOn on(Vst3PluginPluginStream("vst3_pass_through.bin"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventList events;
    for (size_t i = 0; i < c.offsets.size(); ++i)
      events.events.push_back(EventList::NoteOn(c.offsets[i], static_cast<int>(i), 0.5f));
    vst3::ProcessData data = Block(c.samples, &events);
    on.plugin->log.clear();
    EXPECT_EQ(on.plugin->process(data), vst3::kResultOk);
    EXPECT_EQ(on.plugin->log, c.log);
  }
}

TEST(Vst3Plugin, NoteEventsBecomeTheMidiBytesMidoMakes) {
  struct Case {
    vst3::Event event;
    const char* mido;  // empty: no message
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {EventList::NoteOn(0, 60, 0.002f), "note_off 0 60 0"},  // velocity rounds to 0: a note-off
      {EventList::NoteOn(0, 60, 1.0f), "note_on 0 60 127"},
      {EventList::NoteOn(0, 60, 1.7f), "note_on 0 60 127"},
      {EventList::NoteOn(0, 60, -0.5f), "note_off 0 60 0"},
      {EventList::NoteOn(0, 60, nan), "note_off 0 60 0"},
      {EventList::NoteOn(0, 127, 0.5f, 9), "note_on 9 127 63"},
      {EventList::NoteOn(0, 64, 0.5f, 17), "note_on 1 64 63"},  // the channel's low four bits
      {EventList::NoteOff(0, 60, 0.5f, 15), "note_off 15 60 63"},
      {EventList::NoteOff(0, 60, 3.0f), "note_off 0 60 127"},
      {EventList::NoteOn(0, 128, 0.5f), ""},
      {EventList::NoteOff(0, -1, 0.5f), ""},
  };
  std::vector<std::string> lines;
  for (const Case& c : cases)
    if (*c.mido) lines.push_back(c.mido);
  const std::vector<std::string> expected = MidoBytes(lines);
  ASSERT_EQ(expected.size(), lines.size());
  size_t k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mido);
    const std::string ours = Hex(CVst3Plugin::EventToMidi(c.event));
    EXPECT_EQ(ours, *c.mido ? expected[k++] : std::string());
  }
  vst3::Event poly{};
  poly.type = vst3::kPolyPressureEvent;
  EXPECT_EQ(CVst3Plugin::EventToMidi(poly).GetLength(), 0);
}

TEST(Vst3Plugin, MidiEmulationParametersSendTheMidiBytesMidoMakes) {
  struct Case {
    vst3::ParamID index;
    double value;
    const char* mido;
  };
  const Case cases[] = {
      {16 * 130 + 7, 0.5, "control_change 15 7 64"},  // channel index 16 is taken as 15
      {7, 1.0, "control_change 0 7 127"},             // 128 held to 127
      {3 * 130 + 0, 0.0, "control_change 3 0 0"},
      {129, 1.0, "pitchwheel 0 16383 0"},
      {2 * 130 + 129, 0.5, "pitchwheel 2 8192 0"},
      {5 * 130 + 129, -2.0, "pitchwheel 5 0 0"},
      {128, 0.25, "aftertouch 0 32 0"},
      {15 * 130 + 128, 1.0, "aftertouch 15 127 0"},
      {10, std::numeric_limits<double>::quiet_NaN(), "control_change 0 10 0"},
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) lines.push_back(c.mido);
  const std::vector<std::string> expected = MidoBytes(lines);
  ASSERT_EQ(expected.size(), lines.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].mido);
    const CMidiMessage message = CVst3Plugin::MidiEmulationMessage(cases[i].index, cases[i].value);
    // Channel pressure travels as three bytes, the last one 0; mido writes the two that count.
    const std::string ours = Hex(message);
    EXPECT_EQ(ours.substr(0, expected[i].size()), expected[i]);
    if (ours.size() > expected[i].size()) {
      EXPECT_EQ(ours.substr(expected[i].size()), " 00");
    }
  }

  // Through the process call, in the order of the queues; other ids are ignored.
  PluginOn on(Vst3PluginPluginStream("vst3_pass_through.bin"));
  ParamChanges changes;
  changes.Add(0x200000 + 7, 0.0, 0);
  wb::test::ParamQueue& twoPoints = changes.Add(0x200000 + 129, 0.0, 0);
  vst3::int32 index = 0;
  twoPoints.addPoint(100, 1.0, index);  // only the last point counts
  changes.Add(0x200000 + 1, 0.5).failReads = true;  // an unreadable point skips the queue
  changes.Add(0x4242, 0.5);
  vst3::ProcessData data = Block(0, nullptr, nullptr, &changes);
  on.plugin->process(data);
  EXPECT_EQ(on.plugin->log, (std::vector<std::string>{"midi B0 07 00", "midi E0 7F 7F"}));
}

TEST(Vst3Plugin, MidiFromTheEngineGoesToTheHostAsEvents) {
  PluginOn on(Vst3PluginPluginStream("vst3_stereo_midi.bin"));
  for (const CMidiMessage& message : {CMidiMessage{0x91, 60, 100}, CMidiMessage{0x92, 61, 0}, CMidiMessage{0x83, 62, 0},
                                      CMidiMessage{0xB4, 7, 99}, CMidiMessage{0xE0, 1, 2}, CMidiMessage{}})
    on.plugin->SendMidiOut(message);
  EventList output;
  vst3::ProcessData data = Block(0, nullptr, nullptr, nullptr, &output);
  on.plugin->process(data);
  ASSERT_EQ(output.events.size(), 4u);
  for (const vst3::Event& e : output.events) {
    EXPECT_EQ(e.busIndex, 0);
    EXPECT_EQ(e.sampleOffset, 0);
    EXPECT_EQ(e.flags, vst3::kIsLive);
  }
  EXPECT_EQ(output.events[0].type, vst3::kNoteOnEvent);
  EXPECT_EQ(output.events[0].noteOn.channel, 1);
  EXPECT_EQ(output.events[0].noteOn.pitch, 60);
  EXPECT_FLOAT_EQ(output.events[0].noteOn.velocity, static_cast<float>((100 - 0.4999999) / 127));
  EXPECT_EQ(output.events[0].noteOn.noteId, -1);
  EXPECT_EQ(output.events[1].type, vst3::kNoteOffEvent);  // a note-on of velocity 0
  EXPECT_EQ(output.events[1].noteOff.pitch, 61);
  EXPECT_EQ(output.events[1].noteOff.velocity, 0.0f);  // held to [0, 1]
  EXPECT_EQ(output.events[2].type, vst3::kNoteOffEvent);
  EXPECT_EQ(output.events[2].noteOff.channel, 3);
  EXPECT_EQ(output.events[3].type, vst3::kLegacyMIDICCOutEvent);
  EXPECT_EQ(output.events[3].midiCCOut.controlNumber, 7);
  EXPECT_EQ(output.events[3].midiCCOut.channel, 4);
  EXPECT_EQ(output.events[3].midiCCOut.value, 99);
  // The queue lives for one block.
  EventList next;
  data.outputEvents = &next;
  on.plugin->process(data);
  EXPECT_TRUE(next.events.empty());

  // Without a host MIDI output nothing is queued.
  PluginOn plain(Vst3PluginPluginStream("vst3_pass_through.bin"));
  plain.plugin->SendMidiOut({0x90, 60, 100});
  EventList none;
  vst3::ProcessData block = Block(0, nullptr, nullptr, nullptr, &none);
  plain.plugin->process(block);
  EXPECT_TRUE(none.events.empty());
}

TEST(Vst3Plugin, TransportComesOnlyWithAProcessContext) {
  wb::ResetHostTransport();
  PluginOn on(Vst3PluginPluginStream("vst3_pass_through.bin"));
  CSynth* engine = on.plugin->GetEngine();
  ASSERT_NE(engine, nullptr);
  on.plugin->setActive(1);  // arms the sound reset
  AudioRoadOf(*engine).SetPlayPosition(1234);
  SetHostTempo(97.0);
  SetHostTimeSigNumerator(7);
  vst3::ProcessData none = Block(64);
  on.plugin->process(none);
  EXPECT_EQ(AudioRoadOf(*engine).GetPlayPosition(), 1234);
  EXPECT_FALSE(AudioRoadOf(*engine).IsTransportPlaying());
  EXPECT_EQ(wb::GetHostValue(HOST_TEMPO), 97.0);
  EXPECT_EQ(wb::GetHostValue(HOST_TIME_SIG_NUMERATOR), 7.0);
  EXPECT_EQ(on.plugin->log, (std::vector<std::string>{"render 0 64"}));  // no All Sound Off yet

  vst3::ProcessContext stopped{};
  stopped.sampleRate = 48000.0;
  stopped.projectTimeSamples = 0x100000010LL;  // the low 32 bits
  on.plugin->log.clear();
  vst3::ProcessData first = Block(0, nullptr, &stopped);
  on.plugin->process(first);
  on.plugin->process(first);  // once per activation
  EXPECT_EQ(on.plugin->log, (std::vector<std::string>{"midi B0 78 00"}));
  EXPECT_EQ(AudioRoadOf(*engine).GetPlayPosition(), 16);

  vst3::ProcessContext playing = stopped;
  playing.state = vst3::kPlaying | vst3::kTempoValid | vst3::kProjectTimeMusicValid | vst3::kBarPositionValid |
                  vst3::kTimeSigValid;
  playing.tempo = 120.0;
  playing.projectTimeMusic = 9.5;
  playing.barPositionMusic = 8.0;
  playing.timeSigNumerator = 3;
  playing.timeSigDenominator = 8;
  vst3::ProcessData rolling = Block(0, nullptr, &playing);
  on.plugin->process(rolling);
  EXPECT_TRUE(AudioRoadOf(*engine).IsTransportPlaying());
  EXPECT_TRUE(wb::IsHostFlagSet(HOST_PLAYING));
  EXPECT_DOUBLE_EQ(AudioRoadOf(*engine).GetBeatsPerSample(), 120.0 / (48000.0 * 60.0));
  EXPECT_EQ(wb::GetHostValue(HOST_TEMPO), 120.0);
  EXPECT_EQ(wb::GetHostValue(HOST_POSITION), 9.5);
  EXPECT_EQ(wb::GetHostValue(HOST_BAR_START), 8.0);
  EXPECT_EQ(wb::GetHostValue(HOST_TIME_SIG_NUMERATOR), 3.0);
  EXPECT_EQ(wb::GetHostValue(HOST_TIME_SIG_DENOMINATOR), 8.0);
  EXPECT_FALSE(wb::IsHostValueDirty(HOST_TEMPO));  // told to the listeners in the same call
  wb::ResetHostTransport();
}

// Through the engine: the host's audio runs through the schematic in pieces split at the events,
// its note events reach the schematic as MIDI, and the MIDI the schematic sends comes back as the
// host's output events (a module whose Stream and Midi inputs are wired to its outputs).
TEST(Vst3Plugin, AudioAndNotesRunThroughTheSchematicAndBack) {
  PluginOn on(Vst3PluginPluginStream("../../tools/fixtures/midi_through.bin"));
  ASSERT_EQ(on.plugin->GetLoadError(), "");
  wb::test::HostApplication host;
  ASSERT_EQ(on.plugin->initialize(&host), vst3::kResultOk);
  ASSERT_EQ(on.plugin->getBusCount(vst3::kEvent, vst3::kOutput), 1);
  vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, 128, 48000.0};
  ASSERT_EQ(on.plugin->setupProcessing(setup), vst3::kResultOk);
  on.plugin->setActive(1);

  BlockBuffers in(1, 1, 128), out(1, 1, 128);
  for (int i = 0; i < 128; ++i) in.samples[0][static_cast<size_t>(i)] = 0.001f * static_cast<float>(i) - 0.05f;
  EventList events;
  events.events = {EventList::NoteOn(0, 60, 0.8f, 2), EventList::NoteOff(64, 60, 0.5f, 2),
                   EventList::NoteOn(100, 61, 0.002f)};
  EventList output;
  vst3::ProcessData data = Block(128, &events, nullptr, nullptr, &output);
  data.numInputs = data.numOutputs = 1;
  data.inputs = in.busBuffers.data();
  data.outputs = out.busBuffers.data();
  ASSERT_EQ(on.plugin->process(data), vst3::kResultOk);
  EXPECT_EQ(on.plugin->log, (std::vector<std::string>{"midi 92 3C 66", "render 0 64", "midi 82 3C 3F", "render 64 36",
                                                      "midi 80 3D 00", "render 100 28"}));
  EXPECT_EQ(out.samples[0], in.samples[0]);

  ASSERT_EQ(output.events.size(), 3u);
  EXPECT_EQ(output.events[0].type, vst3::kNoteOnEvent);
  EXPECT_EQ(output.events[0].noteOn.channel, 2);
  EXPECT_EQ(output.events[0].noteOn.pitch, 60);
  EXPECT_EQ(std::lround(output.events[0].noteOn.velocity * 127.0f + 0.4999999f), 102);
  EXPECT_EQ(output.events[1].type, vst3::kNoteOffEvent);
  EXPECT_EQ(output.events[1].noteOff.pitch, 60);
  EXPECT_EQ(output.events[2].type, vst3::kNoteOffEvent);  // the note-on whose velocity rounds to 0
  EXPECT_EQ(output.events[2].noteOff.pitch, 61);
  on.plugin->setActive(0);
  on.plugin->terminate();
}

TEST(Vst3Plugin, StateIsThePresetManagersChunkWithItsLengthChecked) {
  PluginOn on(Vst3PluginPluginStream("vst3_pass_through.bin"));
  MemoryStream none;
  EXPECT_EQ(Component(on).getState(&none), vst3::kResultFalse);  // no preset manager
  EXPECT_TRUE(none.Bytes().empty());

  FakePresets presets(3, 5);
  on.plugin->SetPresetManager(&presets);
  EXPECT_EQ(presets.indexBuilt, 1);
  MemoryStream saved;
  ASSERT_EQ(Component(on).getState(&saved), vst3::kResultOk);
  const std::vector<unsigned char> bytes = saved.Bytes();
  ASSERT_GT(bytes.size(), 4u);
  EXPECT_EQ(static_cast<size_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24), bytes.size() - 4);

  presets.SetCurrentProgram(2, false, false);
  presets.SetParameterValue(4, 0.75f);
  MemoryStream back(bytes);
  back.shortReads = 3;  // a stream that hands out a few bytes per read is read to the end
  ASSERT_EQ(Component(on).setState(&back), vst3::kResultOk);
  EXPECT_EQ(presets.GetCurrentProgram(), 0);
  EXPECT_EQ(presets.GetParameterValue(4), 0.25f);

  auto withLength = [](vst3::int32 length, size_t have) {
    std::vector<unsigned char> data(4 + have, '1');
    for (int k = 0; k < 4; ++k) data[static_cast<size_t>(k)] = static_cast<unsigned char>(static_cast<vst3::uint32>(length) >> (8 * k));
    return data;
  };
  struct Case {
    const char* name;
    std::vector<unsigned char> data;
  };
  const Case bad[] = {
      {"negative", withLength(-1, 8)},
      {"most negative", withLength(INT32_MIN, 8)},
      {"zero", withLength(0, 8)},
      {"oversized", withLength(CVst3Plugin::kMaxStateBytes + 1, 8)},
      {"longer than the data", withLength(100, 10)},
      {"huge and short", withLength(CVst3Plugin::kMaxStateBytes, 10)},
      {"length cut short", {0x10, 0x00}},
      {"empty", {}},
      {"rejected by the manager", withLength(3, 3)},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(c.data);
    EXPECT_EQ(Component(on).setState(&stream), vst3::kResultFalse);
    EXPECT_EQ(presets.GetCurrentProgram(), 0);
  }
  EXPECT_EQ(Component(on).setState(nullptr), vst3::kResultFalse);
}

TEST(Vst3Plugin, ControllerShowsTheProgramsAndParametersOfThePresetManager) {
  InitialisedPlugin with(3, 5);
  ASSERT_EQ(with.initialised, vst3::kResultOk);
  PluginOn& on = with.on;
  FakePresets& presets = with.presets;
  ASSERT_EQ(on.plugin->getParameterCount(), 1 + 5 + 2080);

  struct Row {
    int index;
    vst3::ParamID id;
    const char* title;
    int steps;
    int flags;
    double defaultValue;
  };
  const Row rows[] = {
      {0, 0, "Programs", 2, vst3::kCanAutomate | vst3::kIsList | vst3::kIsProgramChange, 0.0},
      {1, 0x100000, "P0", 0, vst3::kCanAutomate, 0.25},
      {2, 0x100001, "P1", 1, vst3::kCanAutomate, 0.25},                    // boolean
      {3, 0x100002, "P2", 1, vst3::kCanAutomate | vst3::kIsBypass, 0.25},  // bypass
      {6, 0x200000, "MIDI CH0 CC#0", 0, vst3::kIsHidden, 0.0},
      {6 + 389, 0x200000 + 389, "MIDI CH2 CC#129", 0, vst3::kIsHidden, 0.0},
      {2085, 0x200000 + 2079, "MIDI CH15 CC#129", 0, vst3::kIsHidden, 0.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    vst3::ParameterInfo info{};
    ASSERT_EQ(on.plugin->getParameterInfo(row.index, info), vst3::kResultOk);
    EXPECT_EQ(info.id, row.id);
    EXPECT_EQ(wb::test::Ascii(info.title), row.title);
    EXPECT_EQ(info.stepCount, row.steps);
    EXPECT_EQ(info.flags, row.flags);
    EXPECT_EQ(info.unitId, 0);
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, row.defaultValue);
    // The processor starts where the controller says it does.
    EXPECT_DOUBLE_EQ(on.plugin->getParamNormalized(row.id), row.defaultValue);
  }
  vst3::ParameterInfo first{};
  on.plugin->getParameterInfo(1, first);
  EXPECT_EQ(wb::test::Ascii(first.units), "dB");

  vst3::ProgramListInfo list{};
  ASSERT_EQ(on.plugin->getProgramListInfo(0, list), vst3::kResultOk);
  EXPECT_EQ(list.programCount, 3);
  vst3::String128 name{};
  ASSERT_EQ(on.plugin->getProgramName(0, 2, name), vst3::kResultOk);
  EXPECT_EQ(wb::test::Ascii(name), "Program 3");
  EXPECT_EQ(on.plugin->getProgramName(0, 3, name), vst3::kInvalidArgument);
  ASSERT_EQ(on.plugin->getParamStringByValue(0, 1.0, name), vst3::kResultOk);
  EXPECT_EQ(wb::test::Ascii(name), "Program 3");
  ASSERT_EQ(on.plugin->getParamStringByValue(0x100001, 1.0, name), vst3::kResultOk);
  EXPECT_EQ(wb::test::Ascii(name), "On");
  EXPECT_DOUBLE_EQ(on.plugin->normalizedParamToPlain(0, 0.5), 1.0);

  // Programs switch from the controller side; the current one changes nothing but the value.
  // The host hears of the switch only once the call has returned (a host may hold its locks
  // around it): on the host thread's message loop here, as no UI thread of the plug-in runs.
  wb::CHeadlessMessageLoop loop;
  wb::test::ComponentHandler handler;
  on.plugin->setComponentHandler(&handler);
  EXPECT_EQ(on.plugin->setParamNormalized(0, 0.0), vst3::kResultOk);
  loop.PumpMessages();
  EXPECT_TRUE(handler.log.empty());
  EXPECT_EQ(on.plugin->setParamNormalized(0, 1.0), vst3::kResultOk);
  EXPECT_EQ(presets.GetCurrentProgram(), 2);
  EXPECT_TRUE(handler.log.empty());
  EXPECT_EQ(on.plugin->setParamNormalized(0, 0.5), vst3::kResultOk);
  EXPECT_EQ(loop.PumpMessages(), 1);  // both switches in one restart
  EXPECT_EQ(handler.log, (std::vector<std::string>{"restart 4"}));
  // A restart asked for and then overtaken by terminate never reaches the host.
  EXPECT_EQ(on.plugin->setParamNormalized(0, 1.0), vst3::kResultOk);
  on.plugin->terminate();
  loop.PumpMessages();
  EXPECT_EQ(handler.log, (std::vector<std::string>{"restart 4"}));
  ASSERT_EQ(on.plugin->initialize(&with.host), vst3::kResultOk);
  // A preset parameter set on the controller reads back at once, while the engine hears of it
  // only through process.
  EXPECT_EQ(on.plugin->setParamNormalized(0x100000, 0.5), vst3::kResultOk);
  EXPECT_DOUBLE_EQ(on.plugin->getParamNormalized(0x100000), 0.5);
  EXPECT_FLOAT_EQ(presets.GetParameterValue(0), 0.25f);
  EXPECT_EQ(on.plugin->setParamNormalized(0x200000, 0.5), vst3::kResultFalse);
  on.plugin->setComponentHandler(nullptr);  // before the handler goes
}

// The pass-through plug-in with a preset manager of three programs and a preset float: the
// schematic's own manager, found through the path the export writes.
std::vector<BYTE> PresetPluginStream() {
  wb::test::EngineModule held(Vst3PluginReadFile(kVst3PluginFixtures + "vst3_pass_through.bin"));
  const float at[2] = {0, 0};
  auto* manager = dynamic_cast<CInstPresetManager*>(CreateComponent(TypeIds::PresetManager, held.module.get(), at));
  CInst* gain = CreateComponent(TypeIds::PresetFloat, held.module.get(), at);
  held.module->GetContents()->AddComponent(manager);
  held.module->GetContents()->AddComponent(gain);
  held.module->CreateLink(manager, 0, gain, 0);
  // Three programs, as a saved manager holds them: no names, unlocked, count 3.
  const std::vector<BYTE> record = wb::test::StoreBytes([](CArchive& ar) { ar << 0 << static_cast<BYTE>(0) << 3; });
  CMemFile file(const_cast<BYTE*>(record.data()), static_cast<UINT>(record.size()), 0);
  CArchive ar(&file, CArchive::load);
  manager->LoadData(ar, 175);
  CMemFile stream(4096);
  {
    CArchive out(&stream, CArchive::store, 4096);
    WriteVst3Schematic(*held.module, out, GetAppSettings().m_vst3[1], true);
    out.Close();
  }
  return std::vector<BYTE>(stream.GetData(), stream.GetData() + stream.GetLength());
}

// A host may call back into the plug-in from restartComponent, and a change it makes there may
// post another restart: the poster is not held across the call, so the post goes through and
// reaches the host with a delivery of its own.
TEST(Vst3Plugin, ARestartPostedFromInsideTheHostsHandlerIsDeliveredNext) {
  struct Reentrant : wb::test::ComponentHandler {
    wb::CRestartPoster* poster = nullptr;
    vst3::tresult restartComponent(vst3::int32 flags) override {
      ComponentHandler::restartComponent(flags);
      if (log.size() == 1) poster->Post(8);
      return vst3::kResultOk;
    }
  };
  wb::CHeadlessMessageLoop loop;
  wb::CRestartPoster poster;
  Reentrant handler;
  handler.poster = &poster;
  poster.SetHandler(&handler);
  poster.Post(4);
  EXPECT_EQ(loop.PumpMessages(), 2);  // the delivery, then the one posted from inside it
  EXPECT_EQ(poster.Pending(), 0);
  EXPECT_EQ(handler.log, (std::vector<std::string>{"restart 4", "restart 8"}));
  poster.Close();
}

TEST(Vst3Plugin, TheSchematicsPresetManagerGivesTheParametersProgramsAndState) {
  PluginOn on(PresetPluginStream());
  ASSERT_NE(on.plugin->GetPresetManager(), nullptr);
  wb::test::HostApplication host;
  ASSERT_EQ(on.plugin->initialize(&host), vst3::kResultOk);
  EXPECT_EQ(on.plugin->getParameterCount(), 1 + 1 + 2080);
  vst3::ParameterInfo info{};
  ASSERT_EQ(on.plugin->getParameterInfo(1, info), vst3::kResultOk);
  EXPECT_EQ(wb::test::Ascii(info.title), "Param0");
  vst3::ProgramListInfo list{};
  ASSERT_EQ(on.plugin->getProgramListInfo(0, list), vst3::kResultOk);
  EXPECT_EQ(list.programCount, 3);
  // A value per program, switched from the controller, saved and restored.
  for (int program = 0; program < 3; ++program) {
    ASSERT_EQ(on.plugin->setParamNormalized(0, program / 2.0), vst3::kResultOk);
    ParamChanges changes;
    changes.Add(0x100000, 0.25 * (program + 1));
    vst3::ProcessData data = Block(0, nullptr, nullptr, &changes);
    on.plugin->process(data);
  }
  MemoryStream saved;
  ASSERT_EQ(Component(on).getState(&saved), vst3::kResultOk);
  on.plugin->setParamNormalized(0, 0.0);
  EXPECT_DOUBLE_EQ(on.plugin->getParamNormalized(0x100000), 0.25);
  saved.Rewind();
  ASSERT_EQ(Component(on).setState(&saved), vst3::kResultOk);
  EXPECT_DOUBLE_EQ(on.plugin->getParamNormalized(0), 1.0);
  EXPECT_DOUBLE_EQ(on.plugin->getParamNormalized(0x100000), 0.75);
  on.plugin->setParamNormalized(0, 0.5);
  EXPECT_DOUBLE_EQ(on.plugin->getParamNormalized(0x100000), 0.5);
  on.plugin->terminate();
}

// The audio thread's parameter changes against the host's other thread saving and restoring
// the state and switching programs, on the schematic's own preset manager: they meet only under
// the engine's lock.
TEST(Vst3PluginThreads, PresetChangesMeetStateAndProgramSwitchesUnderTheLock) {
  PluginOn on(PresetPluginStream());
  wb::test::HostApplication host;
  ASSERT_EQ(on.plugin->initialize(&host), vst3::kResultOk);
  CVst3Plugin* plugin = on.plugin;
  std::atomic<bool> done{false};
  std::thread audio([&] {
    BlockBuffers in(1, 1, 64), out(1, 1, 64);
    for (int block = 0; block < 300; ++block) {
      ParamChanges changes;
      changes.Add(0x100000, (block % 10) / 10.0);
      vst3::ProcessData data = Block(64, nullptr, nullptr, &changes);
      data.numInputs = data.numOutputs = 1;
      data.inputs = in.busBuffers.data();
      data.outputs = out.busBuffers.data();
      plugin->process(data);
    }
    done = true;
  });
  for (int i = 0; !done; ++i) {
    MemoryStream state;
    if (Component(on).getState(&state) == vst3::kResultOk) {
      state.Rewind();
      Component(on).setState(&state);
    }
    plugin->setParamNormalized(0, (i % 3) / 2.0);
    plugin->getParamNormalized(0x100000);
  }
  audio.join();
  MemoryStream last;
  EXPECT_EQ(Component(on).getState(&last), vst3::kResultOk);
  plugin->terminate();
}

TEST(Vst3Plugin, TheInEditFlagStopsTheEchoOfAChange) {
  InitialisedPlugin with(1, 2);
  ASSERT_EQ(with.initialised, vst3::kResultOk);
  PluginOn& on = with.on;
  FakePresets& presets = with.presets;
  wb::test::ComponentHandler handler;
  on.plugin->setComponentHandler(&handler);

  // An edit in the engine reaches the host.
  on.plugin->BeginEndEdit(1, true);
  on.plugin->PerformEdit(1, 0.5f);
  on.plugin->BeginEndEdit(1, false);
  EXPECT_EQ(handler.log, (std::vector<std::string>{"begin 1048577", "perform 1048577 0.500000", "end 1048577"}));

  // A host change reaches the engine, whose component reports it back: that echo stays inside.
  presets.echoTo = on.plugin;
  handler.log.clear();
  ParamChanges changes;
  changes.Add(0x100000, 0.75);
  vst3::ProcessData data = Block(0, nullptr, nullptr, &changes);
  on.plugin->process(data);
  EXPECT_EQ(presets.GetParameterValue(0), 0.75f);
  EXPECT_DOUBLE_EQ(on.plugin->getParamNormalized(0x100000), 0.75);
  EXPECT_TRUE(handler.log.empty());
  EXPECT_FALSE(on.plugin->IsInEdit());
  on.plugin->setComponentHandler(nullptr);  // before the handler goes
}

// One instance used by the host's audio thread and its other thread at once, as hosts do:
// parameter changes, events, transport and the engine's edits in process, against the
// controller's reads and writes, bus activation and the component handler coming and going. What
// both sides touch is atomic; the ThreadSanitizer build runs the Threads suites to show it.
TEST(Vst3PluginThreads, TheAudioThreadAndTheHostsOtherThreadShareOneInstance) {
  InitialisedPlugin with(1, 3);
  ASSERT_EQ(with.initialised, vst3::kResultOk);
  CVst3Plugin* plugin = with.on.plugin;
  wb::test::ComponentHandler handler;  // called from the audio thread only
  std::atomic<bool> done{false};

  std::thread audio([&] {
    BlockBuffers in(1, 1, 64), out(1, 1, 64);
    vst3::ProcessContext context{};
    context.sampleRate = 48000.0;
    for (int block = 0; block < 300; ++block) {
      ParamChanges changes;
      changes.Add(0x100000 | static_cast<vst3::ParamID>(block % 3), (block % 10) / 10.0);
      changes.Add(0x200000 + 7, 0.5);
      EventList events;
      events.events = {EventList::NoteOn(block % 64, 60, 0.8f), EventList::NoteOff(63, 60, 0.0f)};
      context.state = (block / 50) % 2 ? vst3::kPlaying | vst3::kTempoValid : vst3::kTempoValid;
      context.tempo = 100.0 + block % 7;
      context.projectTimeSamples = block * 64;
      vst3::ProcessData data = Block(64, &events, block % 4 ? &context : nullptr, &changes);
      data.numInputs = data.numOutputs = 1;
      data.inputs = in.busBuffers.data();
      data.outputs = out.busBuffers.data();
      plugin->process(data);
      plugin->PerformEdit(block % 3, 0.5);  // an edit inside the engine
      if (block % 100 == 0) plugin->SetLatency(block);
    }
    done = true;
  });
  for (int i = 0; !done; ++i) {
    plugin->setComponentHandler(i % 2 ? &handler : nullptr);
    plugin->getParamNormalized(0x100000 | static_cast<vst3::ParamID>(i % 3));
    plugin->setParamNormalized(0x100000 | static_cast<vst3::ParamID>(i % 3), 0.25);
    plugin->activateBus(vst3::kAudio, vst3::kOutput, 0, static_cast<vst3::TBool>(i % 2));
    plugin->getLatencySamples();
    plugin->IsInEdit();
  }
  audio.join();
  plugin->setComponentHandler(nullptr);
  EXPECT_FALSE(plugin->IsInEdit());
}

// initialize hands the host application's name to the host-information components.
TEST(Vst3Plugin, TheHostsNameReachesTheHostInformationComponents) {
  wb::ClearHostInfo();
  wbtest::Schematic s(false);
  const float at[2] = {0, 0};
  auto* info = s.Add(static_cast<CInstVstHostInfo*>(CreateComponent(TypeIds::VstHostInfo, s.root(), at)));
  ASSERT_NE(info, nullptr);
  PluginOn on(Vst3PluginPluginStream("vst3_pass_through.bin"));
  wb::test::HostApplication host;
  ASSERT_EQ(on.plugin->initialize(&host), vst3::kResultOk);
  EXPECT_EQ(info->R2L_GetString(1, 1), "Wirebench test host");
  on.plugin->terminate();
  wb::ClearHostInfo();
}

TEST(Vst3Plugin, MidiMappingStaysWithinBusChannelAndControllerRanges) {
  InitialisedPlugin with(1, 1);
  ASSERT_EQ(with.initialised, vst3::kResultOk);
  PluginOn& on = with.on;
  struct Case {
    int bus, channel, controller;
    bool mapped;
    vst3::ParamID id;
  };
  const Case cases[] = {
      {0, 2, 129, true, 0x200000 + 389}, {0, 0, 0, true, 0x200000},     {0, 15, 128, true, 0x200000 + 2078},
      {0, 0, 130, false, 0},             {0, 16, 7, false, 0},          {0, -1, 7, false, 0},
      {1, 0, 7, false, 0},               {0, 0, -3, false, 0},          {-1, 0, 7, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bus << " " << c.channel << " " << c.controller);
    vst3::ParamID id = 77;
    const vst3::tresult result = on.plugin->getMidiControllerAssignment(c.bus, static_cast<vst3::int16>(c.channel),
                                                                        static_cast<vst3::int16>(c.controller), id);
    EXPECT_EQ(result, c.mapped ? vst3::kResultTrue : vst3::kResultFalse);
    if (c.mapped) {
      EXPECT_EQ(id, c.id);
    }
  }
}

// The values of the header read at start-up reach the process: the code buffer size, the script
// time-out, and wave tables computed in memory only when the header has no wave-table files.
TEST(Vst3Plugin, TheHeaderSetsTheCodeBufferSizeTheScriptTimeOutTheWaveTableFilesAndTheZoom) {
  CPluginHeader& header = GetVst3App().m_header;
  const CPluginHeader former = header;
  wb::test::ScopedSetting buffer(GetCodeBufferSize, SetCodeBufferSize, GetCodeBufferSize());
  wb::test::ScopedSetting files(wb::WaveTableFileCache, wb::SetWaveTableFileCache, true);
  const int timeout = GetAppSettings().m_rubyTimeout;
  header.m_codeBufferSize = 123456;
  header.m_scriptTimeout = 4321;
  header.m_waveTableFiles = false;
  header.m_zoom = 1.5f;
  {
    PluginOn on(Vst3PluginPluginStream("vst3_pass_through.bin"));
    ASSERT_NE(on.plugin->GetEngine(), nullptr);
    EXPECT_EQ(on.plugin->GetEngine()->GetRootModule()->GetViewZoom(), 1.5f);
  }
  EXPECT_EQ(GetCodeBufferSize(), 123456);
  EXPECT_EQ(GetAppSettings().m_rubyTimeout, 4321);
  EXPECT_FALSE(wb::WaveTableFileCache());
  header = former;
  GetAppSettings().m_rubyTimeout = timeout;
}

TEST(Vst3Plugin, ASchematicThatCannotBeLoadedLeavesASilentPlugIn) {
  std::vector<BYTE> good = Vst3PluginPluginStream("vst3_pass_through.bin");
  std::vector<BYTE> badMagic = good;
  badMagic[0] = 'X';
  struct Case {
    const char* name;
    std::vector<BYTE> stream;
    const char* reason;
  };
  const Case cases[] = {
      {"unknown component type", HandMadeStream({}, ModuleRecord("vst3_unknown_type.bin")), "Type (31999) not found"},
      // Tables whose lengths run past the end: refused before anything is allocated for them.
      {"font file of 2 GB", HandMadeStream(wb::test::Bytes().i32(1).i32(0x7FFFFFFF).i32(0).data, {}), "end of archive"},
      {"picture of 4 GB", HandMadeStream(wb::test::Bytes().i32(0).i32(1).i32(-16).data, {}), "end of archive"},
      {"cut short", std::vector<BYTE>(good.begin(), good.begin() + 60), ""},
      {"bad magic", badMagic, "(42)"},
      {"empty", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PluginOn on(c.stream);
    EXPECT_EQ(on.plugin->GetEngine(), nullptr);
    EXPECT_NE(on.plugin->GetLoadError(), "");
    EXPECT_NE(on.plugin->GetLoadError().Find(c.reason), -1) << on.plugin->GetLoadError().GetString();
    wb::test::HostApplication host;
    ASSERT_EQ(on.plugin->initialize(&host), vst3::kResultOk);
    EXPECT_EQ(on.plugin->getBusCount(vst3::kAudio, vst3::kOutput), 0);
    EXPECT_EQ(on.plugin->getParameterCount(), 0);
    EventList events;
    events.events.push_back(EventList::NoteOn(0, 60, 0.5f));
    vst3::ProcessContext context{};
    context.sampleRate = 44100.0;
    vst3::ProcessData data = Block(32, &events, &context);
    EXPECT_EQ(on.plugin->process(data), vst3::kResultOk);
    EXPECT_EQ(on.plugin->terminate(), vst3::kResultOk);
  }
}

TEST(Vst3Plugin, AudioBusesPairTheChannelsMainFirst) {
  struct Case {
    int channels, aux;
    std::vector<std::string> buses;  // name, channels, main/aux
  };
  const Case cases[] = {
      {5, 2, {"1+2 2 main", "3 1 main", "4+5 2 aux"}},
      {0, 0, {}},
      {1, 0, {"1 1 main"}},
      {4, 0, {"1+2 2 main", "3+4 2 main"}},
      {3, 5, {"1+2 2 aux", "3 1 aux"}},
      {3, -1, {"1+2 2 main", "3 1 main"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " aux " << c.aux);
    std::vector<CString> names;
    for (int i = 0; i < c.channels; ++i) names.push_back(FormatString("%d", i + 1));
    std::vector<std::string> got;
    for (const auto& bus : wb::MakeAudioBuses(names, c.aux)) {
      got.push_back(bus->name.str() + " " + std::to_string(bus->channelCount) + (bus->busType == vst3::kMain ? " main" : " aux"));
      EXPECT_EQ(bus->flags, bus->busType == vst3::kMain ? vst3::kDefaultActive : 0u);
      EXPECT_EQ(bus->arrangement, bus->channelCount == 2 ? vst3::kArrStereo : vst3::kArrMono);
    }
    EXPECT_EQ(got, c.buses);
  }
  std::vector<CString> many(70, "c");
  EXPECT_EQ(wb::MakeAudioBuses(many, 0).size(), 32u);  // 64 channels served
}

TEST(Vst3Factory, TextsOfTheClassInfo) {
  const std::pair<int, const char*> categories[] = {
      {0, "Fx"},  {1, "Fx|Analyzer"}, {2, "Fx|Delay"}, {3, "Fx|Distortion"}, {4, "Fx|Dynamics"}, {5, "Fx|EQ"},
      {6, "Fx|Filter"}, {7, "Fx|Generator"}, {8, "Fx|Instrument"}, {9, "Fx|Instrument|External"},
      {10, "Fx|Mastering"}, {11, "Fx|Modulation"}, {12, "Fx|Network"}, {13, "Fx|Pitch Shift"},
      {14, "Fx|Restoration"}, {15, "Fx|Reverb"}, {16, "Fx|Spatial"}, {17, "Fx|Surround"}, {18, "Fx|Tools"},
      {19, "Instrument"}, {20, "Instrument|Drum"}, {21, "Instrument|External"}, {22, "Instrument|Piano"},
      {23, "Instrument|Sampler"}, {24, "Instrument|Synth"}, {25, "Instrument|Synth|Sampler"}, {26, "Fx"},
      {255, "Fx"},
  };
  for (const auto& [index, text] : categories) EXPECT_EQ(wb::GetSubCategoryText(static_cast<BYTE>(index)), text) << index;

  CPluginHeader header;
  header.m_pluginName = CString('N', 70);
  header.m_versionNumber = 7;
  header.m_category = 24;
  header.m_vendor = "Halver";
  vst3::PClassInfo2 info;
  std::memset(&info, 0x55, sizeof info);
  wb::MakeClassInfo2(header, info);
  // The name is cut to fit its 64-byte field with the terminator a host reads up to.
  EXPECT_EQ(std::string(info.name), std::string(63, 'N'));
  EXPECT_EQ(info.name[63], 0);
  EXPECT_STREQ(info.version, "1.7.0.0");
  EXPECT_STREQ(info.subCategories, "Instrument|Synth");
  EXPECT_STREQ(info.vendor, "");
  EXPECT_EQ(info.vendor[63], 0);  // zeros to the end of the field
  vst3::PClassInfoW wide{};
  wb::MakeClassInfoW(header, wide);
  EXPECT_EQ(wb::test::Ascii(wide.name, 64), std::string(63, 'N'));
  vst3::PFactoryInfo factory{};
  wb::MakeFactoryInfo(header, factory);
  EXPECT_STREQ(factory.vendor, "Halver");
  EXPECT_EQ(factory.flags, 16);
}

}  // namespace
