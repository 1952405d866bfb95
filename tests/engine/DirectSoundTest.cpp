// The DirectSound layer on ALSA PCM, against a private ALSA configuration this test writes: its
// "default" is a file PCM over the null PCM (the frames played land in a raw file), "silence" a
// null PCM in both directions, "broken" a hardware PCM of a card that does not exist, "recorded"
// a file PCM whose capture side reads a raw file the test writes.
#include "engine/DirectSound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/devices/InstAudioDevices.h"
#include "components/stream/InstStreamAsio.h"
#include "components/stream/InstStreamDirectSound.h"
#include "components/stream/InstVoicesToPoly.h"
#include "engine/AudioRoad.h"
#include "engine/DeviceStreams.h"
#include "engine/Listener.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/TimedEventQueue.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/JackLibrary.h"
#include "platform/MessageBox.h"
#include "platform/RunMode.h"
#include "tests/support/PlaceComponent.h"

namespace wb {
namespace {

using test::Place;

namespace fs = std::filesystem;

class DirectSoundAlsa : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("wb-directsound-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    std::ofstream config(dir_ / "asound.conf");
    config << "pcm.default { type file slave.pcm \"nullsink\" file \"" << (dir_ / "out.raw").string()
           << "\" format \"raw\" hint { show on description \"Test output\" } }\n"
              "pcm.nullsink { type null }\n"
              "pcm.silence { type null hint { show on description \"Silence\" } }\n"
              "pcm.broken { type hw card 99 hint { show on description \"Missing card\" } }\n"
              "pcm.recorded { type file slave.pcm \"nullsink\" file \""
           << (dir_ / "recorded-out.raw").string() << "\" infile \"" << (dir_ / "in.raw").string()
           << "\" format \"raw\" hint { show on description \"Recorded input\" } }\n";
    // The recorded input: frame i holds (i, -i).
    std::ofstream input(dir_ / "in.raw", std::ios::binary);
    for (int i = 0; i < 48000; ++i) {
      const short frame[2] = {static_cast<short>(i % 30000), static_cast<short>(-(i % 30000))};
      input.write(reinterpret_cast<const char*>(frame), sizeof frame);
    }
    config.close();
    const char* old = std::getenv("ALSA_CONFIG_PATH");
    oldConfig_ = old ? old : "";
    hadConfig_ = old != nullptr;
    setenv("ALSA_CONFIG_PATH", (dir_ / "asound.conf").c_str(), 1);
    ForgetDirectSoundDevices();
  }
  static void TearDownTestSuite() {
    CloseDirectSoundStream();
    if (hadConfig_)
      setenv("ALSA_CONFIG_PATH", oldConfig_.c_str(), 1);
    else
      unsetenv("ALSA_CONFIG_PATH");
    ForgetDirectSoundDevices();
    fs::remove_all(dir_);
  }
  void SetUp() override { TakeLoggedMessages(); }
  void TearDown() override {
    CloseDirectSoundStream();
    SetDirectSoundRenderer(nullptr);
  }

  static std::vector<short> PlayedSamples() {
    std::ifstream file(dir_ / "out.raw", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<short> samples(bytes.size() / 2);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }
  // Waits (at most 10 s) until the renderer has made `blocks` blocks.
  template <class Renderer>
  static bool WaitForBlocks(const Renderer& renderer, int blocks) {
    for (int i = 0; i < 1000 && renderer.blocks < blocks; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return renderer.blocks >= blocks;
  }

  static fs::path dir_;
  static std::string oldConfig_;
  static bool hadConfig_;
};

fs::path DirectSoundAlsa::dir_;
std::string DirectSoundAlsa::oldConfig_;
bool DirectSoundAlsa::hadConfig_ = false;

// Left: a running count of frames from 1; right: its negation; inputs are counted.
struct RampRenderer final : IDirectSoundRenderer {
  // Counts the input frames that do not continue the recorded (i, -i) sequence.
  void ReadDirectSoundInput(const short* input, int frames) override {
    if (inputs == 0) inputFrame = input[0];
    for (int i = 0; i < frames; ++i, ++inputFrame)
      inputMismatches += input[2 * i] != inputFrame % 30000 || input[2 * i + 1] != -(inputFrame % 30000);
    ++inputs;
  }
  void RenderDirectSoundBlock(short* output, int frames) override {
    for (int i = 0; i < frames; ++i) {
      ++next;
      output[2 * i] = static_cast<short>(next % 30000);
      output[2 * i + 1] = static_cast<short>(-(next % 30000));
    }
    ++blocks;
  }
  int next = 0;
  std::atomic<int> blocks{0}, inputs{0};
  int inputFrame = 0, inputMismatches = 0;
};

TEST(DirectSound, BlocksAndTimerPeriod) {
  struct Case {
    double rate;
    int blocks, period;
  } cases[] = {{44100, 21, 29}, {48000, 23, 26}, {8000, 4, 32}, {1000, 2, 100}, {200000, 94, 29}, {96000, 46, 29}};
  for (const Case& c : cases) {
    EXPECT_EQ(DirectSoundBlockCount(c.rate), c.blocks) << c.rate;
    EXPECT_EQ(DirectSoundTimerPeriod(c.rate), c.period) << c.rate;
  }
}

TEST_F(DirectSoundAlsa, DeviceTableFromTheConfiguration) {
  const std::vector<DirectSoundDevice> table = GetDirectSoundDevices();
  std::vector<std::string> pcms;
  for (const DirectSoundDevice& d : table) pcms.push_back(d.pcm.GetString());
  // Outputs first (the default, then the hints in order), then the capture devices.
  EXPECT_EQ(pcms, (std::vector<std::string>{"default", "silence", "broken", "recorded", "default", "silence", "broken", "recorded"}));
  std::vector<CString> names;
  std::vector<int> indexes;
  ListDirectSoundOutDevices(names, indexes);
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 3}));  // the missing card has no channels
  ASSERT_EQ(names.size(), 3u);
  EXPECT_STREQ(names[0], "Test output");
  EXPECT_STREQ(names[1], "Silence");
  names.clear();
  indexes.clear();
  ListDirectSoundInDevices(names, indexes);
  EXPECT_EQ(indexes, (std::vector<int>{4, 5, 7}));
  EXPECT_EQ(table[0].maxOutputChannels, 2);
  EXPECT_EQ(table[0].maxInputChannels, 0);
  EXPECT_GE(table[7].maxInputChannels, 2);
  EXPECT_EQ(table[2].maxOutputChannels, 0);
}

TEST_F(DirectSoundAlsa, RefusedOpens) {
  const int size = static_cast<int>(GetDirectSoundDevices().size());
  struct Case {
    int input, output, rate;
    std::vector<std::string> messages;
  } cases[] = {
      {-1, 0, 999, {"DirectSound Error: The specified sample rate is not supported"}},
      {-1, 0, 200001, {"DirectSound Error: The specified sample rate is not supported"}},
      {-1, size, 44100, {"CDirectSound::OpenStream> invalid device id", "DirectSound Error: Direct Sound could not be started"}},
      {size, -1, 44100, {"CDirectSound::OpenStream> invalid device id", "DirectSound Error: Direct Sound could not be started"}},
      {-1, -1, 44100, {"DirectSound Error: Direct Sound could not be started"}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(OpenDirectSoundStream(c.input, c.output, c.rate)) << c.input << " " << c.output << " " << c.rate;
    EXPECT_FALSE(IsDirectSoundRunning());
    std::vector<std::string> messages;
    for (const CString& m : TakeLoggedMessages()) messages.push_back(m.GetString());
    EXPECT_EQ(messages, c.messages) << c.input << " " << c.output << " " << c.rate;
  }
  // The extreme rates themselves open.
  for (int rate : {1000, 200000}) {
    EXPECT_TRUE(OpenDirectSoundStream(-1, 1, rate)) << rate;
    EXPECT_EQ(GetDirectSoundSampleRate(), rate);
    CloseDirectSoundStream();
    EXPECT_EQ(GetDirectSoundSampleRate(), 0.0);
  }
}

// The frames played reach the file PCM in order: silence before the renderer was first called
// (the stream fills its output ahead before it runs), then every rendered frame once.
TEST_F(DirectSoundAlsa, PlaysTheRenderedFramesInOrder) {
  RampRenderer renderer;
  SetDirectSoundRenderer(&renderer);
  ASSERT_TRUE(OpenDirectSoundStream(-1, 0, 44100));
  EXPECT_TRUE(IsDirectSoundRunning());
  EXPECT_TRUE(OpenDirectSoundStream(-1, 0, 48000));  // already running: true at once
  EXPECT_EQ(GetDirectSoundSampleRate(), 44100.0);
  ASSERT_TRUE(WaitForBlocks(renderer, 40));
  CloseDirectSoundStream();
  const int rendered = renderer.next;
  const std::vector<short> samples = PlayedSamples();
  std::size_t frame = 0;
  while (frame < samples.size() / 2 && samples[2 * frame] == 0) ++frame;
  EXPECT_EQ(frame % 256, 0u);
  EXPECT_GE(frame, 256u * 10);  // one tick's worth: half of the 21 blocks
  int expected = 1;
  for (; frame < samples.size() / 2 && expected <= rendered; ++frame, ++expected) {
    ASSERT_EQ(samples[2 * frame], expected % 30000) << "frame " << frame;
    ASSERT_EQ(samples[2 * frame + 1], -(expected % 30000)) << "frame " << frame;
  }
  EXPECT_EQ(expected, rendered + 1);
  for (; frame < samples.size() / 2; ++frame) ASSERT_EQ(samples[2 * frame], 0) << "after the end, frame " << frame;
  EXPECT_TRUE(TakeLoggedMessages().empty());
}

TEST_F(DirectSoundAlsa, SuspendedPlaysSilenceAndCaptureFeedsTheRenderer) {
  RampRenderer renderer;
  SetDirectSoundRenderer(&renderer);
  SuspendDirectSound();
  ASSERT_TRUE(OpenDirectSoundStream(7, 0, 48000));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(renderer.blocks, 0);
  ResumeDirectSound();
  ASSERT_TRUE(WaitForBlocks(renderer, 10));
  CloseDirectSoundStream();
  EXPECT_EQ(renderer.inputs, renderer.blocks);
  // What the renderer read continues the recorded frames (the blocks of the suspension and of
  // the fill before the start were read and not rendered).
  EXPECT_EQ(renderer.inputMismatches, 0);
  EXPECT_EQ(renderer.inputFrame % 256, 0);
}

// An output that does not open is replaced by the first device with two output channels.
TEST_F(DirectSoundAlsa, BrokenOutputFallsBackToTheFirstStereoDevice) {
  RampRenderer renderer;
  SetDirectSoundRenderer(&renderer);
  std::error_code ignored;
  fs::remove(dir_ / "out.raw", ignored);
  ASSERT_TRUE(OpenDirectSoundStream(-1, 2, 44100));
  ASSERT_TRUE(WaitForBlocks(renderer, 5));
  CloseDirectSoundStream();
  EXPECT_GT(PlayedSamples().size(), 5u * 512);
}

// A schematic in the editing environment: a DirectSound input on the recorded capture linked
// straight to a DirectSound output on the file PCM. The output plays the recorded frames (each
// 16-bit sample through a float and back, truncated toward zero), block for block.
TEST_F(DirectSoundAlsa, SchematicPassesCaptureToOutput) {
  ScopedRunMode mode(0);
  std::error_code ignored;
  fs::remove(dir_ / "out.raw", ignored);
  {
    CSynth synth;
    synth.Phases().GetEventQueue()->StopTimer();
    synth.SetSampleRate(44100.0f, true);
    CInstCustom* root = synth.GetRootModule();
    auto* in = static_cast<CInstStreamDirectSoundIn*>(Place(root, TypeIds::StreamDirectSoundIn, 0, 0));
    auto* out = static_cast<CInstStreamDirectSoundOut*>(Place(root, TypeIds::StreamDirectSoundOut, 0, 0));
    root->CreateLink(in, 0, out, 0);
    root->CreateLink(in, 1, out, 1);
    ASSERT_EQ(in->GetOptionCount(), 3);
    ASSERT_EQ(out->GetOptionCount(), 3);
    EXPECT_STREQ(out->R2L_GetString(1, 0), "No audio code compiled");

    in->SelectOption(2, true);  // "Recorded input": the stream opens for capture alone
    EXPECT_EQ(GetDeviceLayer(), DeviceLayer::DirectSound);
    EXPECT_EQ(GetDirectSoundInIndex(synth), 7);
    EXPECT_EQ(GetDirectSoundOutIndex(synth), -1);
    out->SelectOption(0, true);  // the output joins: the stream opens again for both
    EXPECT_EQ(GetDirectSoundOutIndex(synth), 0);
    EXPECT_TRUE(IsDirectSoundDeviceSelected(synth));
    EXPECT_EQ(GetDeviceLayer(), DeviceLayer::DirectSound);
    EXPECT_TRUE(out->R2L_GetString(1, 0).Find("***** Sample Rate *****") >= 0);
    for (int i = 0; i < 500 && PlayedSamples().size() < 2u * 256 * 40; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Deselecting the input keeps the output's device; deselecting the output stops the stream.
    in->DeselectOption(2);
    EXPECT_EQ(GetDeviceLayer(), DeviceLayer::None);
    EXPECT_EQ(out->GetFirstSelected(), 0);
    out->DeselectOption(0);
    EXPECT_EQ(GetDeviceLayer(), DeviceLayer::None);
  }
  const std::vector<short> samples = PlayedSamples();
  ASSERT_GT(samples.size(), 2u * 256 * 40);
  // The part of the file the output played while the input delivered: the first frame that is
  // not silent starts the recorded run.
  std::size_t frame = 0;
  while (frame < samples.size() / 2 && samples[2 * frame] == 0 && samples[2 * frame + 1] == 0) ++frame;
  ASSERT_LT(frame, samples.size() / 2);
  int recorded = samples[2 * frame] + (samples[2 * frame] < samples[2 * frame + 1] ? 0 : 1);
  int matched = 0;
  for (; frame < samples.size() / 2 && matched < 256 * 20; ++frame, ++recorded, ++matched) {
    const int left = samples[2 * frame], right = samples[2 * frame + 1];
    ASSERT_LE(std::abs(left - recorded % 30000), 1) << "frame " << frame;
    ASSERT_LE(std::abs(right + recorded % 30000), 1) << "frame " << frame;
  }
  EXPECT_EQ(matched, 256 * 20);
}

// Audio counts as active (the poly engines build their voice code) in the editing environment
// only while the DirectSound layer runs for the engine and its DirectSound output is there,
// whether or not the output has chosen a device; an exported product (run modes 1 to 3) always.
TEST_F(DirectSoundAlsa, AudioIsActiveWhileTheLayerRunsWithAnOutput) {
  ScopedRunMode mode(0);
  CSynth other;  // an engine with an output of its own, whose window does not own the layer
  other.Phases().GetEventQueue()->StopTimer();
  Place(other.GetRootModule(), TypeIds::StreamDirectSoundOut, 0, 0);
  CSynth synth;
  synth.Phases().GetEventQueue()->StopTimer();
  CAudioRoad& road = AudioRoadOf(synth);
  CInstCustom* root = synth.GetRootModule();
  const auto activeByMode = [&] {
    std::vector<bool> active;
    for (const int run : {0, 1, 2, 3}) {
      ScopedRunMode inMode(run);
      active.push_back(road.IsAudioActive());
    }
    return active;
  };
  using Modes = std::vector<bool>;
  EXPECT_EQ(activeByMode(), (Modes{false, true, true, true}));
  auto* out = static_cast<CInstStreamDirectSoundOut*>(Place(root, TypeIds::StreamDirectSoundOut, 0, 0));
  EXPECT_NE(road.GetAudioOutput(), nullptr);  // an output is there, but nothing plays it
  EXPECT_EQ(activeByMode(), (Modes{false, true, true, true}));
  auto* in = static_cast<CInstStreamDirectSoundIn*>(Place(root, TypeIds::StreamDirectSoundIn, 0, 10));
  in->SelectOption(1, true);  // the layer runs for the input; the output has no device
  ASSERT_EQ(GetDeviceLayer(), DeviceLayer::DirectSound);
  EXPECT_EQ(GetDirectSoundOutIndex(synth), -1);
  EXPECT_TRUE(road.IsAudioActive());
  in->DeselectOption(1);
  ASSERT_EQ(GetDeviceLayer(), DeviceLayer::None);
  EXPECT_FALSE(road.IsAudioActive());
  out->SelectOption(1, true);
  ASSERT_EQ(GetDeviceLayer(), DeviceLayer::DirectSound);
  EXPECT_TRUE(road.IsAudioActive());
  EXPECT_FALSE(AudioRoadOf(other).IsAudioActive());
  out->DeselectOption(1);
  ASSERT_EQ(GetDeviceLayer(), DeviceLayer::None);
  EXPECT_EQ(activeByMode(), (Modes{false, true, true, true}));

  // A poly engine builds its voice code only while audio plays: not when it joins a schematic
  // whose output plays nothing, but when the engine takes the layer with the output's device
  // chosen (as its window becoming active does) and the stream opens.
  out->SelectOption(1, true);
  ReleaseDirectSoundSynth(&synth);
  ASSERT_EQ(GetDeviceLayer(), DeviceLayer::None);
  auto* voices = static_cast<CInstVoicesToPoly*>(Place(root, TypeIds::VoicesToPoly, 0, 20));
  AudioRoadOf(synth).RecompileAll();
  EXPECT_STREQ(voices->GetCodeInfoText().GetString(), "No compiled yet");
  SelectDirectSoundSynth(&synth);
  ASSERT_EQ(GetDeviceLayer(), DeviceLayer::DirectSound);
  EXPECT_TRUE(voices->GetCodeInfoText().Find("Code Size=") >= 0);
  ReleaseDirectSoundSynth(&synth);
  EXPECT_EQ(GetDeviceLayer(), DeviceLayer::None);
}

// A rate set on the engine that owns the DirectSound stream opens the stream again at that rate,
// also when it is the rate the stream runs at (forced), and also when the stream only records;
// any other engine leaves the stream running, also one with a device chosen.
TEST_F(DirectSoundAlsa, ARateSetOnTheEngineThatOwnsTheStreamReopensIt) {
  ScopedRunMode mode(0);
  struct Restarts : IAudioDeviceListener {
    using IAudioDeviceListener::IAudioDeviceListener;
    void OnDeviceChanged() override { ++changes; }
    int changes = 0;
  };
  CSynth other;  // no device stream component
  other.Phases().GetEventQueue()->StopTimer();
  CSynth synth;
  synth.Phases().GetEventQueue()->StopTimer();
  synth.SetSampleRate(44100.0f, true);
  auto* out = static_cast<CInstStreamDirectSoundOut*>(Place(synth.GetRootModule(), TypeIds::StreamDirectSoundOut, 0, 0));
  out->SelectOption(1, true);  // "Silence"
  ASSERT_EQ(GetDeviceLayer(), DeviceLayer::DirectSound);
  ASSERT_EQ(GetDirectSoundSampleRate(), 44100.0);
  Restarts restarts(&synth);
  restarts.Subscribe();
  struct Case {
    CSynth* engine;
    float rate;
    bool force;
    bool answer;
    bool reopened;
    double streamRate;
  };
  const Case cases[] = {
      {&synth, 44100.0f, true, true, true, 44100.0},    // the rate it runs at, forced
      {&synth, 44100.0f, false, false, false, 44100.0},  // unchanged: nothing
      {&synth, 48000.0f, false, true, true, 48000.0},
      {&other, 96000.0f, true, true, false, 48000.0},   // not the stream's engine
  };
  for (const Case& c : cases) {
    const int before = restarts.changes;
    EXPECT_EQ(c.engine->SetSampleRate(c.rate, c.force), c.answer) << c.rate;
    // Stopped and started again: the engine hears of each.
    EXPECT_EQ(restarts.changes - before, c.reopened ? 2 : 0) << c.rate;
    EXPECT_EQ(GetDeviceLayer(), DeviceLayer::DirectSound) << c.rate;
    EXPECT_EQ(GetDirectSoundSampleRate(), c.streamRate) << c.rate;
  }
  restarts.Unsubscribe();

  // An engine whose device is chosen but whose stream another engine took over.
  CSynth chooser;
  chooser.Phases().GetEventQueue()->StopTimer();
  auto* chosen = static_cast<CInstStreamDirectSoundOut*>(Place(chooser.GetRootModule(), TypeIds::StreamDirectSoundOut, 0, 0));
  chosen->SelectOption(1, true);
  SelectDirectSoundSynth(&synth);  // the first engine's window becomes active
  ASSERT_EQ(GetDirectSoundOutIndex(chooser), 1);
  ASSERT_TRUE(IsDeviceAudioActive(synth));
  EXPECT_TRUE(chooser.SetSampleRate(96000.0f, false));
  EXPECT_EQ(GetDirectSoundSampleRate(), 48000.0);
  EXPECT_TRUE(IsDeviceAudioActive(synth));
  EXPECT_FALSE(IsDeviceAudioActive(chooser));

  // An engine whose output has no device and whose input records: its stream only records.
  CSynth recorder;
  recorder.Phases().GetEventQueue()->StopTimer();
  Place(recorder.GetRootModule(), TypeIds::StreamDirectSoundOut, 0, 0);
  auto* in = static_cast<CInstStreamDirectSoundIn*>(Place(recorder.GetRootModule(), TypeIds::StreamDirectSoundIn, 0, 0));
  in->SelectOption(2, true);  // "Recorded input"
  ASSERT_EQ(GetDeviceLayer(), DeviceLayer::DirectSound);
  ASSERT_EQ(GetDirectSoundOutIndex(recorder), -1);
  ASSERT_EQ(GetDirectSoundSampleRate(), 44100.0);
  EXPECT_TRUE(recorder.SetSampleRate(48000.0f, false));
  EXPECT_EQ(GetDeviceLayer(), DeviceLayer::DirectSound);
  EXPECT_EQ(GetDirectSoundInIndex(recorder), 7);
  EXPECT_EQ(GetDirectSoundSampleRate(), 48000.0);
  in->DeselectOption(2);
  EXPECT_EQ(GetDeviceLayer(), DeviceLayer::None);
  out->DeselectOption(1);
  EXPECT_EQ(GetDeviceLayer(), DeviceLayer::None);
}

// An output saved under the older id reads no record of its own: it selects its first device
// (in a plug-in, where nothing starts) and is saved under the current id.
TEST_F(DirectSoundAlsa, OldOutputIdSelectsTheFirstDevice) {
  ScopedRunMode mode(3);
  CSynth synth;
  synth.Phases().GetEventQueue()->StopTimer();
  CInstCustom* root = synth.GetRootModule();
  auto* out = static_cast<CInstStreamDirectSoundOut*>(Place(root, TypeIds::StreamDirectSoundOut_487, 0, 0));
  EXPECT_EQ(out->GetTypeId(), TypeIds::StreamDirectSoundOut);
  CMemFile file;
  CArchive ar(&file, CArchive::load);
  out->LoadData(ar, 200);
  EXPECT_EQ(out->GetFirstSelected(), 0);
  EXPECT_EQ(GetDeviceLayer(), DeviceLayer::None);
}

// The audio device components over an engine with a DirectSound output, an ASIO output (no
// JACK server runs under the name set here) and a DirectSound input.
TEST_F(DirectSoundAlsa, DeviceComponentsListChooseAndName) {
  // The ASIO driver listed after the devices is JACK's.
  if (!jack::GetApi()) GTEST_SKIP() << "no JACK library";
  ScopedRunMode mode(0);
  setenv("JACK_DEFAULT_SERVER", "wb-no-such-server", 1);
  {
    CSynth synth;
    synth.Phases().GetEventQueue()->StopTimer();
    synth.SetSampleRate(44100.0f, true);
    CInstCustom* root = synth.GetRootModule();
    auto add = [&](int typeId) { return Place(root, typeId, 0, 0); };
    auto* devices = static_cast<CInstAudioDevices*>(add(TypeIds::AudioDevices));
    auto* select = static_cast<CInstAudioSelect*>(add(TypeIds::AudioSelect));
    auto* names = static_cast<CInstAudioInOuts*>(add(TypeIds::AudioInOuts));
    auto* inDevices = static_cast<CInstDirectSoundInDevices*>(add(TypeIds::DirectSoundInDevices));
    auto* inSelect = static_cast<CInstDirectSoundInSelect*>(add(TypeIds::DirectSoundInSelect));
    auto* panel = static_cast<CInstASIOPanel*>(add(TypeIds::ASIOPanel));
    auto* dsOut = static_cast<CInstStreamDirectSoundOut*>(add(TypeIds::StreamDirectSoundOut));
    auto* asioOut = static_cast<CInstStreamAsioOut*>(add(TypeIds::StreamAsioOut));
    auto* dsIn = static_cast<CInstStreamDirectSoundIn*>(add(TypeIds::StreamDirectSoundIn));

    // The DirectSound output devices first, then the ASIO drivers.
    EXPECT_EQ(devices->R2L_GetInt(1, 0), 4);
    std::vector<std::string> list;
    for (const CString& name : *devices->R2L_GetStringArray(1, 1)) list.push_back(name.GetString());
    EXPECT_EQ(list, (std::vector<std::string>{"Test output", "Silence", "Recorded input", "JACK (wb-no-such-server)"}));
    EXPECT_EQ(devices->R2L_GetStringArray(1, 0), nullptr);
    EXPECT_EQ(inDevices->R2L_GetInt(1, 0), 3);
    EXPECT_EQ(select->R2L_GetInt(1, 0), -1);
    select->AfterLoad();  // input 0 has no link: nothing is chosen
    EXPECT_EQ(select->R2L_GetInt(1, 0), -1);

    select->Choose(0);  // the first DirectSound output device
    EXPECT_EQ(dsOut->GetFirstSelected(), 0);
    EXPECT_EQ(GetDeviceLayer(), DeviceLayer::DirectSound);
    EXPECT_EQ(select->R2L_GetInt(1, 0), 0);
    const std::vector<CString>* outputs = names->R2L_GetStringArray(1, 1);
    ASSERT_EQ(outputs->size(), 2u);
    EXPECT_STREQ((*outputs)[0], "Test output - Left");
    EXPECT_STREQ((*outputs)[1], "Test output - Right");
    EXPECT_TRUE(names->R2L_GetStringArray(1, 0)->empty());
    EXPECT_FALSE(panel->R2L_GetBoolean(1, 0));

    inSelect->Choose(2);  // "Recorded input" joins the stream
    EXPECT_EQ(inSelect->R2L_GetInt(1, 0), 2);
    EXPECT_EQ(GetDirectSoundInIndex(synth), 7);
    ASSERT_EQ(names->R2L_GetStringArray(1, 0)->size(), 2u);
    EXPECT_STREQ((*names->R2L_GetStringArray(1, 0))[0], "Recorded input - Left");
    inSelect->Choose(-1);
    EXPECT_EQ(dsIn->GetFirstSelected(), -1);

    select->Choose(0);  // chosen again: cleared, the stream stops
    EXPECT_EQ(dsOut->GetFirstSelected(), -1);
    EXPECT_EQ(GetDeviceLayer(), DeviceLayer::None);

    // Position count + 0: the ASIO driver, on the ASIO output (no input component); its server
    // is not there, so the choice is cleared again with a message.
    TakeLoggedMessages();
    select->Choose(3);
    EXPECT_EQ(asioOut->GetFirstSelected(), -1);
    EXPECT_FALSE(TakeLoggedMessages().empty());

    select->Choose(1);
    EXPECT_EQ(dsOut->GetFirstSelected(), 1);
    select->Choose(-1);  // clears every choice
    EXPECT_EQ(dsOut->GetFirstSelected(), -1);
    EXPECT_EQ(GetDeviceLayer(), DeviceLayer::None);
  }
  unsetenv("JACK_DEFAULT_SERVER");
}

// Stopping while the timer thread is inside a block: the stop waits for the block to end, and no
// block starts once it has returned, so the renderer may go at once.
class DirectSoundThreads : public DirectSoundAlsa {};

struct SlowRenderer final : IDirectSoundRenderer {
  void ReadDirectSoundInput(const short*, int) override {}
  void RenderDirectSoundBlock(short* output, int frames) override {
    inside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::fill_n(output, 2 * frames, short{1});
    ++blocks;
    inside = false;
  }
  std::atomic<bool> inside{false};
  std::atomic<int> blocks{0};
};

TEST_F(DirectSoundThreads, StopDuringABlockWaitsForIt) {
  auto renderer = std::make_unique<SlowRenderer>();
  SetDirectSoundRenderer(renderer.get());
  ASSERT_TRUE(OpenDirectSoundStream(-1, 1, 44100));
  for (int i = 0; i < 1000 && !renderer->inside; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  CloseDirectSoundStream();
  EXPECT_FALSE(renderer->inside);
  const int blocks = renderer->blocks;
  EXPECT_GT(blocks, 0);
  SetDirectSoundRenderer(nullptr);
  renderer.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_FALSE(IsDirectSoundRunning());
}

}  // namespace
}  // namespace wb
