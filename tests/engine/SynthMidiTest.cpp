// The engine's MIDI: slots by run mode, routing device messages to slot holders, claiming and
// releasing, the PC keyboard, All Sound Off once per arming, the host MIDI components, sends to
// devices and to the host, and send failures reported on the UI thread.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "catalogue/TypeIdNames.h"
#include "components/media/InstMidiVstInput.h"
#include "components/media/InstMidiVstOutput.h"
#include "engine/AudioRoad.h"
#include "engine/Listener.h"
#include "engine/Synth.h"
#include "engine/VstPlugin.h"
#include "model/TimedEventQueue.h"
#include "platform/MessageBox.h"
#include "platform/RunMode.h"
#include "tests/support/FakeMidiPorts.h"
#include "tests/support/TestStreams.h"

namespace {

using Bytes = std::vector<BYTE>;
using namespace ConnectorTypes;
using wbtest::CProbe;

Bytes BytesOf(const CMidiMessage& m) { return Bytes(m.GetData(), m.GetData() + m.GetLength()); }

struct InListener : IMidiInputListener {
  explicit InListener(CSynth* engine) : IMidiInputListener(engine) { Subscribe(); }
  std::vector<Bytes> received;
  std::vector<bool> dispatching;
  int changes = 0;
  std::vector<int> deselected;
  void OnMidiIn(const CMidiMessage& m) override {
    received.push_back(BytesOf(m));
    dispatching.push_back(MidiDispatchActive());
  }
  void OnDeviceListChanged() override { ++changes; }
  void DeselectDevice(int slot) override { deselected.push_back(slot); }
};

struct OutListener : IMidiOutputListener {
  explicit OutListener(CSynth* engine) : IMidiOutputListener(engine) { Subscribe(); }
  int changes = 0;
  std::vector<int> deselected;
  void OnDeviceListChanged() override { ++changes; }
  void DeselectDevice(int slot) override { deselected.push_back(slot); }
};

// An engine made in a run mode, over fake devices.
struct Rig {
  wb::ScopedRunMode mode;
  wbtest::ScopedFakeMidiPorts ports;
  wbtest::Schematic s;
  Rig(int runMode, std::vector<CString> inputs, std::vector<CString> outputs = {})
      : mode(runMode), ports(std::move(inputs), std::move(outputs)), s(/*eventTimer=*/false) {}
  std::vector<CString> InNames() {
    std::vector<CString> names;
    s.synth.Midi().GetMidiInDeviceNames(names);
    return names;
  }
};

std::vector<CString> Numbered(int n) {
  std::vector<CString> names;
  for (int i = 0; i < n; ++i) names.push_back(FormatString("in %d", i));
  return names;
}

TEST(SynthMidi, SlotsByRunMode) {
  struct Case {
    int runMode;
    std::vector<CString> devices;
    std::vector<CString> slots;
  };
  const Case cases[] = {
      {0, {"Keys", "Pads"}, {"PC Keyboard", "Keys", "Pads"}},
      {0, {}, {"PC Keyboard"}},
      {3, {}, {}},
      {2, {"Keys", "Pads"}, {"Keys", "Pads"}},
      {1, {"Keys", ""}, {"PC Keyboard", "Keys", "<not available>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.runMode);
    Rig r(c.runMode, c.devices);
    EXPECT_EQ(r.InNames(), c.slots);
  }
  // 120 devices in the editing environment: the PC keyboard and the first 100.
  Rig many(0, Numbered(120), Numbered(120));
  const std::vector<CString> names = many.InNames();
  ASSERT_EQ(names.size(), 101u);
  EXPECT_EQ(names[100], "in 99");
  std::vector<CString> outs;
  many.s.synth.Midi().GetMidiOutDeviceNames(outs);
  EXPECT_EQ(outs.size(), 101u);
  EXPECT_FALSE(many.s.synth.Midi().OpenMidiInDevice(101, nullptr));
}

TEST(SynthMidi, ADeviceMessageReachesTheHolderOfItsSlot) {
  Rig r(0, {"Keys", "Pads"});
  CSynth& synth = r.s.synth;
  InListener a(&synth), b(&synth);
  EXPECT_TRUE(synth.Midi().IsMidiInDeviceAvailable(2));
  ASSERT_TRUE(synth.Midi().OpenMidiInDevice(2, &a));
  EXPECT_TRUE(r.ports->IsInputOpen(1));
  EXPECT_EQ(a.changes, 1);
  EXPECT_EQ(b.changes, 1);
  EXPECT_FALSE(synth.Midi().IsMidiInDeviceAvailable(2));
  // The holder itself: true without reopening; another listener: false.
  EXPECT_TRUE(synth.Midi().OpenMidiInDevice(2, &a));
  EXPECT_EQ(r.ports->m_inputOpenCount, 1);
  EXPECT_FALSE(synth.Midi().OpenMidiInDevice(2, &b));
  r.ports->Deliver(1, {0x90, 0x3C, 0x64});
  r.ports->Deliver(0, {0x90, 0x3D, 0x64});  // device 0 is slot 1: nobody holds it
  ASSERT_EQ(a.received, (std::vector<Bytes>{{0x90, 0x3C, 0x64}}));
  EXPECT_EQ(a.dispatching, std::vector<bool>{true});
  EXPECT_FALSE(MidiDispatchActive());
  EXPECT_TRUE(b.received.empty());
  // A device index beyond the slots is dropped.
  synth.Midi().OnMidiData(7, CMidiMessage(0x90, 1, 1));
  synth.Midi().OnMidiData(0xFFFFFFFFu, CMidiMessage(0x90, 1, 1));
  // Closing leaves the device open but delivers nothing more.
  EXPECT_FALSE(synth.Midi().CloseMidiInDevice(2, &b));
  EXPECT_TRUE(synth.Midi().CloseMidiInDevice(2, &a));
  EXPECT_TRUE(r.ports->IsInputOpen(1));
  r.ports->Deliver(1, {0x80, 0x3C, 0x00});
  EXPECT_EQ(a.received.size(), 1u);
  // Releasing tells the listeners once, and only when something was held.
  ASSERT_TRUE(synth.Midi().OpenMidiInDevice(1, &b));
  ASSERT_TRUE(synth.Midi().OpenMidiInDevice(2, &b));
  const int before = a.changes;
  EXPECT_TRUE(synth.Midi().ReleaseMidiInDevices(&b));
  EXPECT_EQ(a.changes, before + 1);
  EXPECT_FALSE(synth.Midi().ReleaseMidiInDevices(&b));
  EXPECT_EQ(a.changes, before + 1);
}

TEST(SynthMidi, PluginsMapDeviceToSlotAndReopenTheirDevices) {
  Rig r(3, {"Keys", "Pads"}, {"Synth"});
  CSynth& synth = r.s.synth;
  InListener in(&synth);
  OutListener out(&synth);
  ASSERT_TRUE(synth.Midi().OpenMidiInDevice(1, &in));
  ASSERT_TRUE(synth.Midi().OpenMidiOutDevice(0, &out));
  EXPECT_EQ(out.changes, 1);
  r.ports->Deliver(1, {0xC0, 0x05});
  EXPECT_EQ(in.received, (std::vector<Bytes>{{0xC0, 0x05}}));
  // Reopening: a device that fails is given up by its holder, which keeps the slot meanwhile.
  r.ports->m_openInputResult = -19;
  synth.Midi().ReopenMidiDevices();
  EXPECT_EQ(in.deselected, std::vector<int>{1});
  EXPECT_TRUE(out.deselected.empty());
  EXPECT_FALSE(synth.Midi().IsPcKeyboardMidiActive());
  EXPECT_FALSE(synth.Midi().PcKeyboardToMidi('Z', true));
}

TEST(SynthMidi, ThePcKeyboardPlaysNotesOnSlot0) {
  Rig r(0, {});
  CSynth& synth = r.s.synth;
  InListener keys(&synth);
  EXPECT_FALSE(synth.Midi().PcKeyboardToMidi('Z', true));  // nobody holds the keyboard
  ASSERT_TRUE(synth.Midi().OpenMidiInDevice(0, &keys));
  EXPECT_TRUE(synth.Midi().IsPcKeyboardMidiActive());
  EXPECT_TRUE(synth.Midi().PcKeyboardToMidi('Z', true));
  EXPECT_FALSE(synth.Midi().PcKeyboardToMidi('Z', true));  // key repeat
  EXPECT_TRUE(synth.Midi().PcKeyboardToMidi('Z', false));
  EXPECT_FALSE(synth.Midi().PcKeyboardToMidi('Z', false));
  EXPECT_FALSE(synth.Midi().PcKeyboardToMidi('P', true));  // not in the note map
  EXPECT_FALSE(synth.Midi().PcKeyboardToMidi('I', false));  // up without down
  EXPECT_TRUE(synth.Midi().PcKeyboardToMidi('I', true));
  EXPECT_TRUE(synth.Midi().PcKeyboardToMidi('2', true));
  EXPECT_TRUE(synth.Midi().PcKeyboardToMidi('M', true));
  const std::vector<Bytes> expected = {{0x90, 48, 127}, {0x80, 48, 127}, {0x90, 72, 127}, {0x90, 61, 127}, {0x90, 59, 127}};
  EXPECT_EQ(keys.received, expected);
}

// The notes lie on the keys' places: the scan code a key message carries decides, whatever the
// layout made of the key's virtual key; a key without one is placed as on a US keyboard.
TEST(SynthMidi, PcKeyboardNotesFollowTheScanCodeUnderAnyLayout) {
  struct Case {
    const char* layout;
    UINT vk, scanCode;
    int note;  // -1: no note
  } cases[] = {
      {"us Z", 'Z', 0x2C, 48},  {"us Q", 'Q', 0x10, 60},   {"fr W on the Z key", 'W', 0x2C, 48},
      {"fr A on the Q key", 'A', 0x10, 60}, {"fr Z on the W key", 'Z', 0x11, 62}, {"fr Q on the A key", 'Q', 0x1E, -1},
      {"fr 2 on the 2 key", '2', 0x03, 61}, {"de Y on the Z key", 'Y', 0x2C, 48},  {"de Z on the Y key", 'Z', 0x15, 69},
      {"made Z", 'Z', 0, 48},   {"made P", 'P', 0, -1},    {"made Escape", VK_ESCAPE, 0, -1},
  };
  Rig r(0, {});
  CSynth& synth = r.s.synth;
  InListener keys(&synth);
  ASSERT_TRUE(synth.Midi().OpenMidiInDevice(0, &keys));
  for (const Case& c : cases) {
    keys.received.clear();
    const bool down = synth.Midi().PcKeyboardToMidi(c.vk, true, c.scanCode);
    const bool up = synth.Midi().PcKeyboardToMidi(c.vk, false, c.scanCode);
    const std::vector<Bytes> want =
        c.note < 0 ? std::vector<Bytes>{}
                   : std::vector<Bytes>{{0x90, static_cast<BYTE>(c.note), 127}, {0x80, static_cast<BYTE>(c.note), 127}};
    EXPECT_EQ(down && up, c.note >= 0) << c.layout;
    EXPECT_EQ(keys.received, want) << c.layout;
  }
}

// An engine with an output that renders a counter from 0, which All Sound Off starts again.
struct SynthMidiRoad : Rig {
  wbtest::CTestOutput* out;
  SynthMidiRoad() : Rig(3, {"Keys"}) {
    out = s.Add(new wbtest::CTestOutput(s.root(), 1));
    auto* counter = s.Add(new wbtest::CTestStream(
        s.root(), "streamout out0; float n=0; float one=1; movaps xmm0,n; movaps out0,xmm0; addps xmm0,one; movaps n,xmm0;"));
    s.Link(counter, 0, out, 0);
    AudioRoadOf(s.synth).RebuildAudio();
  }
  std::vector<float> Render(int count) {
    std::vector<float> samples(static_cast<size_t>(count));
    void* outputs[] = {samples.data()};
    s.synth.ProcessBlock(nullptr, outputs, 0, count);
    return samples;
  }
};

TEST(SynthMidi, AllSoundOffResetsOncePerArmingAndIsDeliveredAllTheSame) {
  SynthMidiRoad r;
  InListener in(&r.s.synth);
  ASSERT_TRUE(r.s.synth.Midi().OpenMidiInDevice(0, &in));
  EXPECT_EQ(r.Render(3), (std::vector<float>{0, 1, 2}));
  r.ports->Deliver(0, {0xB5, 120, 0});
  EXPECT_EQ(r.Render(2), (std::vector<float>{0, 1}));
  r.ports->Deliver(0, {0xB0, 120, 0});  // not re-armed: nothing is reset
  r.s.synth.Host().OnHostMidiIn(CMidiMessage(0xBF, 120, 0));
  EXPECT_EQ(r.Render(1), (std::vector<float>{2}));
  AudioRoadOf(r.s.synth).AllowSoundReset();
  r.s.synth.Host().OnHostMidiIn(CMidiMessage(0xBF, 120, 0));
  EXPECT_EQ(r.Render(1), (std::vector<float>{0}));
  // Other controllers and other kinds with 120 reset nothing.
  AudioRoadOf(r.s.synth).AllowSoundReset();
  r.ports->Deliver(0, {0xB0, 121, 0});
  r.ports->Deliver(0, {0x90, 120, 1});
  r.ports->Deliver(0, {0xC0, 120});
  EXPECT_EQ(r.Render(1), (std::vector<float>{1}));
  EXPECT_EQ(in.received.size(), 5u);
}

TEST(SynthMidi, HostMidiInputDeliversTimedEventsInOrder) {
  SynthMidiRoad r;
  CSynth& synth = r.s.synth;
  synth.Host().OnHostMidiIn(CMidiMessage(0x90, 1, 1));  // no host MIDI input yet: dropped
  EXPECT_FALSE(synth.Host().HasHostMidiInput());
  EXPECT_EQ(synth.Host().GetHostMidiInName(), "MidiIn");
  CProbe* a = r.s.Probe({Midi}, {});
  CProbe* b = r.s.Probe({Int, Midi}, {});
  synth.Host().LinkHostMidiInput(a->GetInput(0), " Keys ");
  synth.Host().LinkHostMidiInput(b->GetInput(1), "ignored");
  ASSERT_TRUE(synth.Host().HasHostMidiInput());
  EXPECT_EQ(synth.Host().GetHostMidiInName(), "Keys");
  CInst* host = synth.Host().GetHostMidiInput()->GetComponent();
  EXPECT_EQ(host->GetParent(), synth.GetRootModule());
  EXPECT_EQ(host->GetTypeId(), TypeIds::MidiVstInput);
  EXPECT_EQ(host->GetOutput(0)->GetType(), Midi);
  synth.Host().OnHostMidiIn(CMidiMessage(0x90, 60, 100));
  synth.Host().OnHostMidiIn(CMidiMessage(0x80, 60, 0));
  EXPECT_TRUE(a->midi.empty());  // not before the render
  r.Render(4);
  ASSERT_EQ(a->midi.size(), 2u);
  EXPECT_EQ(BytesOf(a->midi[0]), (Bytes{0x90, 60, 100}));
  EXPECT_EQ(BytesOf(a->midi[1]), (Bytes{0x80, 60, 0}));
  ASSERT_EQ(b->midi.size(), 2u);
  EXPECT_EQ(b->midiIndexes[0], 1);
}

struct HostPlugin : IVstPlugin {
  std::vector<Bytes> sent;
  void SendMidiOut(const CMidiMessage& m) override { sent.push_back(BytesOf(m)); }
};

TEST(SynthMidi, HostMidiOutputSendsThroughTheHostInterface) {
  Rig r(3, {});
  CSynth& synth = r.s.synth;
  EXPECT_EQ(synth.Host().GetHostMidiOutName(), "MidiOut");
  CProbe* source = r.s.Probe({}, {Midi});
  synth.Host().LinkHostMidiOutput(source->GetOutput(0), "  ");
  ASSERT_TRUE(synth.Host().HasHostMidiOutput());
  EXPECT_EQ(synth.Host().GetHostMidiOutName(), "MidiOut");
  EXPECT_EQ(synth.Host().GetHostMidiOutput()->GetTypeId(), TypeIds::MidiVstOutput);
  source->GetOutput(0)->SendMidi(1, CMidiMessage(0x90, 1, 2));  // no host interface: nothing
  HostPlugin plugin;
  synth.Host().SetHostInterface(&plugin);
  source->GetOutput(0)->SendMidi(2, CMidiMessage(0xB0, 7, 100));
  EXPECT_EQ(plugin.sent, (std::vector<Bytes>{{0xB0, 7, 100}}));
  // Another component's leaving does not clear the pointer; its own does.
  synth.Host().ForgetHostMidiOutput(source);
  EXPECT_TRUE(synth.Host().HasHostMidiOutput());
  synth.Host().ForgetHostMidiOutput(synth.Host().GetHostMidiOutput());
  EXPECT_FALSE(synth.Host().HasHostMidiOutput());
  synth.Host().SetHostInterface(nullptr);
}

TEST(SynthMidi, SendFailuresOnTheAudioThreadAreShownOnTheUiThreadOnce) {
  // In a plug-in a message box is logged; what matters is on which thread and how often.
  Rig r(3, {}, {"Synth"});
  CSynth& synth = r.s.synth;
  OutListener out(&synth);
  EXPECT_FALSE(synth.Midi().SendMidiOut(1, CMidiMessage(0x90, 1, 1)));
  ASSERT_TRUE(synth.Midi().OpenMidiOutDevice(0, &out));
  wb::TakeLoggedMessages();
  r.ports->m_sendResult = -5;
  std::thread audio([&] {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(synth.Midi().SendMidiOut(0, CMidiMessage(0x90, 1, 1)));
    EXPECT_TRUE(wb::TakeLoggedMessages().empty());
  });
  audio.join();
  synth.OnUiTimer();
  synth.OnUiTimer();
  EXPECT_EQ(wb::TakeLoggedMessages(), std::vector<CString>{wb::MidiPortErrorText(-5)});
  // It fails on: no further box until a send has succeeded again.
  synth.Midi().SendMidiOut(0, CMidiMessage(0x90, 1, 1));
  synth.OnUiTimer();
  EXPECT_TRUE(wb::TakeLoggedMessages().empty());
  r.ports->m_sendResult = 0;
  synth.Midi().SendMidiOut(0, CMidiMessage(0x90, 1, 1));
  r.ports->m_sendResult = -5;
  synth.Midi().SendMidiOut(0, CMidiMessage(0x90, 1, 1));
  synth.OnUiTimer();
  EXPECT_EQ(wb::TakeLoggedMessages().size(), 1u);
}

TEST(SynthMidi, ListenersJoinOnce) {
  Rig r(0, {});
  InListener a(&r.s.synth);
  a.Subscribe();
  EXPECT_EQ(r.s.synth.Listeners<IMidiInputListener>().Count(), 1u);
  a.Unsubscribe();
  a.Unsubscribe();
  EXPECT_EQ(r.s.synth.Listeners<IMidiInputListener>().Count(), 0u);
}

}  // namespace
