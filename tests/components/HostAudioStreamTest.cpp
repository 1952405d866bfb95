// The host audio input and output as the engine links and renders them: samples read from the
// host's buffers in place and written or added into the host's outputs, the channel caps, a block
// without an input array, channels without a source, the reader's stop at the block's end, and
// the channel names the plug-in shows its host.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "code/CompiledCode.h"
#include "components/stream/InstStreamVstInput.h"
#include "components/stream/InstStreamVstOutput.h"
#include "engine/AudioRoad.h"
#include "engine/Synth.h"
#include "engine/VstPlugin.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/ModuleBlob.h"
#include "model/ModuleContents.h"
#include "model/TimedEventQueue.h"
#include "model/values/MidiMessage.h"
#include "platform/Debug.h"
#include "platform/RunMode.h"

namespace {

// An engine in run mode 3 with a host input of `inputs` channels and a host output of `outputs`
// channels made through the engine's linking; input channel c feeds output channel c where both
// exist.
struct Host {
  wb::ScopedRunMode mode{3};
  CSynth synth;
  CInstStreamVstInput* in = nullptr;
  CInstStreamVstOutput* out = nullptr;

  Host(int inputs, int outputs) {
    synth.Phases().GetEventQueue()->StopTimer();
    CInstCustom* root = synth.GetRootModule();
    const float at[2] = {0, 0};
    in = static_cast<CInstStreamVstInput*>(CreateComponent(TypeIds::StreamVstInput, root, at));
    root->GetContents()->AddComponent(in);
    out = static_cast<CInstStreamVstOutput*>(CreateComponent(TypeIds::StreamVstOutput, root, at));
    root->GetContents()->AddComponent(out);
    for (int c = 0; c < inputs; ++c) in->AddChannelOutput();
    for (int c = 0; c < outputs; ++c) out->AddChannelInput();
    for (int c = 0; c < inputs && c < outputs; ++c) root->CreateLink(in, c, out, c);
    AudioRoadOf(synth).RebuildAudio();
  }
};

// Host buffers of `channels` channels of `frames` samples; channel c, sample i holds c * 100 + i + 1.
struct Buffers {
  std::vector<std::vector<float>> data;
  std::vector<void*> pointers;
  Buffers(int channels, int frames, bool ramp) {
    for (int c = 0; c < channels; ++c) {
      std::vector<float> v(static_cast<size_t>(frames), 9.0f);
      if (ramp)
        for (int i = 0; i < frames; ++i) v[static_cast<size_t>(i)] = static_cast<float>(c * 100 + i + 1);
      data.push_back(v);
    }
    for (auto& v : data) pointers.push_back(v.data());
  }
  const void* const* In() const { return const_cast<const void* const*>(pointers.data()); }
  void* const* Out() { return pointers.data(); }
};

// A host that records the MIDI the engine sends it.
struct RecordingHost : IVstPlugin {
  std::vector<CMidiMessage> sent;
  void SendMidiOut(const CMidiMessage& message) override { sent.push_back(message); }
};

CInstCustom* LoadTopModule(CSynth& synth, const char* fixture) {
  std::ifstream file(std::string(WB_TEST_DATA_DIR) + "/../tools/fixtures/" + fixture, std::ios::binary);
  const std::vector<BYTE> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  CInstCustom* root = synth.GetRootModule();
  CInstCustom* top = wb::ReadModuleBlob(bytes, &synth, nullptr, root).release();
  root->GetContents()->AddComponent(top);
  return top;
}

TEST(HostAudioStream, SamplesPassThroughReplacedOrAdded) {
  Host h(2, 2);
  ASSERT_TRUE(h.in->GetCode() && !h.in->GetCode()->IsEmpty());
  ASSERT_TRUE(h.out->IsCodeReady());
  EXPECT_EQ(AudioRoadOf(h.synth).GetHostAudioInput(), h.in);
  EXPECT_EQ(AudioRoadOf(h.synth).GetHostAudioOutputComponent(), h.out);
  Buffers in(2, 8, true), out(2, 8, false);
  h.synth.ProcessBlock(in.In(), out.Out(), 0, 8);
  EXPECT_EQ(out.data, in.data);
  // Adding: the rendered values join what the buffers hold; a second render sums again.
  h.synth.ProcessBlock(in.In(), out.Out(), 0, 8, false);
  h.synth.ProcessBlock(in.In(), out.Out(), 0, 8, false);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out.data[c][i], 3 * in.data[c][i]) << c << "," << i;
  // A block from an offset reads and writes the same range of both sides; the rest is untouched.
  Buffers fresh(2, 8, false);
  h.synth.ProcessBlock(in.In(), fresh.Out(), 3, 4);
  EXPECT_EQ(fresh.data[1], (std::vector<float>{9, 9, 9, 104, 105, 106, 107, 9}));
  EXPECT_EQ(h.in->GetCurrentIndex(), 7);
  EXPECT_EQ(h.in->GetEndIndex(), 7);
}

// The reader stops at the block's end: code run once more than the block has samples keeps the
// last value instead of reading the sample after the block.
TEST(HostAudioStream, TheReaderNeverReadsPastTheBlock) {
  Host h(1, 1);
  std::vector<float> input = {1, 2, 99};
  std::vector<float> output(3, 0.0f);
  const void* ins[] = {input.data()};
  void* outs[] = {output.data()};
  h.synth.ProcessBlock(ins, outs, 0, 2);
  AudioRoadOf(h.synth).RenderHostOutput(outs, 2, 1, true, false);
  EXPECT_EQ(output, (std::vector<float>{1, 2, 2}));
  EXPECT_EQ(h.in->GetCurrentIndex(), 2);
}

// A block without an input array: nothing is read, the index stays, the data block keeps the
// last block's values.
TEST(HostAudioStream, ANullInputArrayLeavesTheLastValues) {
  Host h(2, 2);
  Buffers in(2, 4, true), out(2, 4, false);
  h.synth.ProcessBlock(in.In(), out.Out(), 0, 4);
  Buffers later(2, 4, false);
  h.synth.ProcessBlock(nullptr, later.Out(), 0, 4);
  EXPECT_EQ(later.data[0], std::vector<float>(4, 4.0f));
  EXPECT_EQ(later.data[1], std::vector<float>(4, 104.0f));
  EXPECT_EQ(h.in->GetCurrentIndex(), 0);
  // A double-precision block hands the input no array either.
  std::vector<double> wide(4, 5.0);
  void* wides[] = {wide.data(), wide.data()};
  h.synth.ProcessBlock(in.In(), wides, 0, 4, true, true);
  EXPECT_EQ(wide, std::vector<double>(4, 104.0));
}

// 70 channels each way: one log line per side, 64 channels offered to the host, and with arrays
// of 64 channels, as the plug-in hands them over, nothing past them is read or written.
TEST(HostAudioStream, ChannelsAreCappedAt64WithALogLine) {
  std::vector<std::string> logged;
  wb::DebugOutputHook former = wb::SetDebugOutputHook([&](const char* text) { logged.push_back(text); });
  Host h(70, 70);
  wb::SetDebugOutputHook(former);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_NE(logged[0].find("input"), std::string::npos) << logged[0];
  EXPECT_NE(logged[1].find("output"), std::string::npos) << logged[1];
  for (const std::string& line : logged) EXPECT_NE(line.find("64"), std::string::npos) << line;
  EXPECT_EQ(h.synth.Host().GetHostInputChannelCount(), 64);
  EXPECT_EQ(h.synth.Host().GetHostOutputChannelCount(), 64);
  Buffers in(64, 2, true), out(64, 2, false);
  h.synth.ProcessBlock(in.In(), out.Out(), 0, 2);
  EXPECT_EQ(h.in->GetChannelCount(), 64);
  EXPECT_EQ(out.data, in.data);
  // Suspended, the outputs are zeroed: the same 64 channels only.
  AudioRoadOf(h.synth).SuspendEngine(true, true, false);
  h.synth.ProcessBlock(in.In(), out.Out(), 0, 2);
  AudioRoadOf(h.synth).ResumeEngine(true, true, false, false);
  EXPECT_EQ(out.data[63], std::vector<float>(2, 0.0f));
}

// A channel added after the last offset allocation is not read until the next rebuild.
TEST(HostAudioStream, OnlyChannelsWithAllocatedOffsetsAreRead) {
  Host h(3, 3);
  h.in->AddChannelOutput();
  Buffers in(4, 2, true), out(3, 2, false);
  h.synth.ProcessBlock(in.In(), out.Out(), 0, 2);
  EXPECT_EQ(h.in->GetChannelCount(), 3);
  EXPECT_EQ(out.data[2], in.data[2]);
}

// An output channel with nothing linked: 0.0 when replacing, nothing when adding.
TEST(HostAudioStream, AnUnlinkedOutputChannelIsSilenceOrNothing) {
  Host h(1, 2);
  EXPECT_EQ(h.out->GetChannelPointers().size(), 2u);
  Buffers in(1, 3, true), out(2, 3, false);
  h.synth.ProcessBlock(in.In(), out.Out(), 0, 3);
  EXPECT_EQ(out.data[1], std::vector<float>(3, 0.0f));
  Buffers add(2, 3, false);
  h.synth.ProcessBlock(in.In(), add.Out(), 0, 3, false);
  EXPECT_EQ(add.data[1], std::vector<float>(3, 9.0f));
  EXPECT_EQ(add.data[0], (std::vector<float>{10, 11, 12}));
}

// The fixture module of the render tests: inputs "" and "Side", outputs "A" to "D".
TEST(HostAudioStream, LinkingTheTopModuleNamesTheChannels) {
  wb::ScopedRunMode mode(3);
  CSynth synth;
  synth.Phases().GetEventQueue()->StopTimer();
  EXPECT_EQ(synth.Host().GetHostInputChannelCount(), 0);
  EXPECT_EQ(synth.Host().GetHostInputChannelName(0), "In1");
  CInstCustom* top = LoadTopModule(synth, "two_in_four_out.bin");
  CInstCustom* root = synth.GetRootModule();
  synth.Host().LinkTopModuleToHost(top);
  ASSERT_EQ(synth.Host().GetHostInputChannelCount(), 2);
  ASSERT_EQ(synth.Host().GetHostOutputChannelCount(), 4);
  EXPECT_EQ(synth.Host().GetHostInputChannelName(0), "In1");
  EXPECT_EQ(synth.Host().GetHostInputChannelName(1), "Side");
  EXPECT_EQ(synth.Host().GetHostOutputChannelName(2), "C");
  EXPECT_EQ(synth.Host().GetHostOutputChannelName(4), "Out5");
  // The host components sit in the root module beside the top module, linked to its pins.
  EXPECT_EQ(root->GetContents()->GetComponents().size(), 3u);
  EXPECT_EQ(AudioRoadOf(synth).GetHostAudioInput()->GetComponent()->GetOutput(1)->GetLinks().size(), 1u);
  EXPECT_EQ(top->GetInput(1)->GetLinks().size(), 1u);
}

// Stream pins are retyped to Mono and become host audio channels; Midi pins go to the host MIDI
// components, so host MIDI passes through the schematic and back to the host.
TEST(HostAudioStream, LinkingTheTopModuleLinksMidiAndRetypesStreams) {
  wb::ScopedRunMode mode(3);
  RecordingHost host;
  CSynth synth;
  synth.Phases().GetEventQueue()->StopTimer();
  synth.Host().SetHostInterface(&host);
  CInstCustom* top = LoadTopModule(synth, "midi_through.bin");
  ASSERT_EQ(top->GetInput(0)->GetType(), ConnectorTypes::Stream);
  synth.Host().LinkTopModuleToHost(top);
  EXPECT_EQ(top->GetInput(0)->GetType(), ConnectorTypes::Mono);
  EXPECT_EQ(top->GetOutput(0)->GetType(), ConnectorTypes::Mono);
  ASSERT_EQ(synth.Host().GetHostInputChannelCount(), 1);
  ASSERT_EQ(synth.Host().GetHostOutputChannelCount(), 1);
  EXPECT_EQ(synth.Host().GetHostInputChannelName(0), "Audio");
  EXPECT_EQ(synth.Host().GetHostOutputChannelName(0), "Out1");
  ASSERT_TRUE(synth.Host().HasHostMidiInput());
  ASSERT_TRUE(synth.Host().HasHostMidiOutput());
  EXPECT_EQ(synth.Host().GetHostMidiInName(), "Notes");
  EXPECT_EQ(synth.Host().GetHostMidiOutName(), "MidiOut");
  EXPECT_EQ(top->GetInput(1)->GetLinks().size(), 1u);
  EXPECT_EQ(top->GetOutput(1)->GetLinks().size(), 1u);
  // Host audio in, host MIDI input, host audio out and host MIDI output beside the top module.
  EXPECT_EQ(synth.GetRootModule()->GetContents()->GetComponents().size(), 5u);

  AudioRoadOf(synth).RebuildAudio();
  const CMidiMessage note(0x91, 60, 100);
  synth.Host().OnHostMidiIn(note);
  std::vector<float> input = {0.25f, -0.5f}, output(2, 9.0f);
  const void* ins[] = {input.data()};
  void* outs[] = {output.data()};
  synth.ProcessBlock(ins, outs, 0, 2);
  EXPECT_EQ(output, input);
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent[0], note);
  synth.Host().SetHostInterface(nullptr);
}

}  // namespace
