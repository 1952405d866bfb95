// The ASIO host on JACK: the sample conversions, the driver messages, and a real JACK server
// (jackd with its dummy backend, started here under a name of its own and stopped at the end).
#include "engine/AsioHost.h"
#include "engine/AsioStream.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <limits>
#include <thread>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "components/stream/InstStreamAsio.h"
#include "engine/AudioOutputProcessing.h"
#include "engine/AudioRoad.h"
#include "engine/DeviceStreams.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/Listener.h"
#include "engine/MonoSoundProcess.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"
#include "model/InstCustom.h"
#include "model/TimedEventQueue.h"
#include "platform/JackLibrary.h"
#include "platform/MessageBox.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "tests/support/DummyJackServer.h"
#include "tests/support/PlaceComponent.h"
#include "tests/support/TestKinds.h"

extern char** environ;

namespace wb {
namespace {

using test::Place;

TEST(AsioHost, InputConversions) {
  const std::uint8_t int16[] = {0x00, 0x80, 0xff, 0x7f, 0x00, 0x40};
  const std::uint8_t int24[] = {0x00, 0x00, 0x80, 0xff, 0xff, 0x7f, 0x00, 0x00, 0x40};
  const std::uint8_t int32[] = {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xc0};
  const float float32[] = {0.5f, -2.0f, 3.25f};
  const std::uint8_t be[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  struct Case {
    int type;
    const void* source;
    float expected[3];
  } cases[] = {
      {kAsioInt16LSB, int16, {-1.0f, 32767.0f / 32768.0f, 0.5f}},
      {kAsioInt24LSB, int24, {-1.0f, 8388607.0f / 8388608.0f, 0.5f}},
      {kAsioInt32LSB, int32, {-1.0f, 0.5f, -0.5f}},
      {kAsioFloat32LSB, float32, {0.5f, -2.0f, 3.25f}},
      {kAsioInt16MSB, be, {0.0f, 0.0f, 0.0f}},
      {kAsioFloat64LSB, be, {0.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    float out[3] = {9, 9, 9};
    ConvertAsioInput(c.source, out, 3, c.type);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(out[i], c.expected[i]) << "type " << c.type << " sample " << i;
  }
}

TEST(AsioHost, OutputConversions) {
  const float in[] = {1.0f, -1.0f, 0.5f, 2.0f};
  std::int16_t s16[4];
  ConvertAsioOutput(in, s16, 4, kAsioInt16LSB);
  EXPECT_EQ(s16[0], 32767);
  EXPECT_EQ(s16[1], -32767);
  EXPECT_EQ(s16[2], 16383);  // 16383.749995 truncated
  EXPECT_EQ(s16[3], -2);     // not clipped: 65534 in 16 bits
  std::uint8_t s24[12];
  ConvertAsioOutput(in, s24, 4, kAsioInt24LSB);
  EXPECT_EQ((std::vector<int>(s24, s24 + 6)), (std::vector<int>{0xff, 0xff, 0x7f, 0x01, 0x00, 0x80}));
  EXPECT_EQ((std::vector<int>(s24 + 6, s24 + 9)), (std::vector<int>{0xff, 0xff, 0x3f}));  // 4194303
  std::int32_t s32[4];
  ConvertAsioOutput(in, s32, 4, kAsioInt32LSB);
  EXPECT_EQ(s32[0], 2147483647);
  EXPECT_EQ(s32[1], -2147483647);
  EXPECT_EQ(s32[2], 1073741823);
  EXPECT_EQ(s32[3], 2147483647);  // beyond the 32-bit range: saturated
  // Big-endian and 64-bit types are written as silence of their width; unknown types not at all.
  struct Silent {
    int type, bytes;
  } silent[] = {{kAsioInt16MSB, 2}, {kAsioInt24MSB, 3}, {kAsioInt32MSB, 4}, {kAsioFloat32MSB, 4}, {9, 4},
                {27, 4}, {kAsioFloat64MSB, 8}, {kAsioFloat64LSB, 8}, {21, 0}, {5, 0}};
  for (const Silent& s : silent) {
    std::uint8_t bytes[40];
    std::fill(std::begin(bytes), std::end(bytes), 0xaa);
    ConvertAsioOutput(in, bytes, 4, s.type);
    int zeros = 0;
    while (zeros < 40 && bytes[zeros] == 0) ++zeros;
    EXPECT_EQ(zeros, 4 * s.bytes) << "type " << s.type;
    EXPECT_EQ(bytes[4 * s.bytes], 0xaa) << "type " << s.type;
  }
}

TEST(AsioHost, DriverMessages) {
  struct Case {
    long selector, value, answer;
  } cases[] = {{1, 2, 1}, {1, 3, 1}, {1, 4, 0}, {1, 5, 1}, {1, 6, 1}, {1, 7, 0}, {2, 0, 2},
               {5, 0, 1}, {6, 0, 1}, {4, 0, 0}, {7, 0, 0}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(AsioMessage(c.selector, c.value), c.answer) << c.selector << "/" << c.value;
}

class CountingRenderer : public IAsioRenderer {
 public:
  void RenderAsioBlock(const float* const* inputs, int inputCount, float* const* outputs, int outputCount,
                       int frames) override {
    lastFrames = frames;
    lastInputs = inputCount;
    lastOutputs = outputCount;
    inputsPresent = inputs[0] && inputs[1] && !inputs[2];
    for (int c = 0; c < outputCount; ++c)
      for (int i = 0; i < frames; ++i) outputs[c][i] = 0.25f;
    blocks.fetch_add(1);
  }
  std::atomic<int> blocks{0};
  std::atomic<int> lastFrames{0}, lastInputs{0}, lastOutputs{0};
  std::atomic<bool> inputsPresent{false};
};

bool WaitFor(const std::function<bool()>& done, int tries = 200) {
  for (int i = 0; i < tries && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  return done();
}

std::atomic<int> g_resets{-1};

TEST(AsioHost, PlaysThroughAJackServer) {
  if (!jack::GetApi()) GTEST_SKIP() << "no JACK library";
  CHeadlessMessageLoop loop;
  const std::string name = "wbtest" + std::to_string(getpid());
  setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
  HWND window = reinterpret_cast<HWND>(0x10);

  // No server under that name: a clean failure, nothing open, no server started by us.
  TakeLoggedMessages();
  EXPECT_FALSE(OpenAsioDriver(0, window));
  EXPECT_EQ(GetAsioDriverIndex(), -1);
  EXPECT_EQ(GetAsioOutputCount(), 0);
  EXPECT_EQ(GetAsioBufferSizes().preferred, 0);
  auto logged = TakeLoggedMessages();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_STREQ(logged[0].GetString(), "ASIO Error: Couldn't open driver");
  EXPECT_FALSE(StartAsioDriver());

  wbtest::DummyJackServer server(name);
  if (!server.Running()) GTEST_SKIP() << "no jackd";
  std::vector<CString> drivers;
  ListAsioDrivers(drivers);
  ASSERT_EQ(drivers.size(), 1u);
  EXPECT_STREQ(drivers[0].GetString(), ("JACK (" + name + ")").c_str());
  ASSERT_TRUE(WaitFor([&] { return OpenAsioDriver(0, window); }));
  TakeLoggedMessages();
  EXPECT_EQ(GetAsioDriverIndex(), 0);
  EXPECT_EQ(GetAsioInputCount(), 2);
  EXPECT_EQ(GetAsioOutputCount(), 2);
  EXPECT_STREQ(GetAsioInputName(1).GetString(), "system:capture_2");
  EXPECT_STREQ(GetAsioOutputName(0).GetString(), "system:playback_1");
  EXPECT_STREQ(GetAsioOutputName(2).GetString(), "");
  const AsioBufferSizes sizes = GetAsioBufferSizes();
  EXPECT_EQ(sizes.minimum, 256);
  EXPECT_EQ(sizes.maximum, 256);
  EXPECT_EQ(sizes.preferred, 256);
  EXPECT_EQ(sizes.granularity, 0);
  EXPECT_EQ(GetAsioSampleRate(), 44100.0f);
  EXPECT_FALSE(SetAsioSampleRate(48000));
  EXPECT_EQ(GetAsioSampleRate(), 44100.0f);
  EXPECT_TRUE(SetAsioSampleRate(44100));
  // The open driver again with the same window stays open.
  EXPECT_TRUE(OpenAsioDriver(0, window));

  CountingRenderer renderer;
  SetAsioRenderer(&renderer);
  ASSERT_TRUE(StartAsioDriver());
  EXPECT_TRUE(WaitFor([&] { return renderer.blocks.load() >= 3; }));
  EXPECT_EQ(renderer.lastFrames.load(), 256);
  EXPECT_EQ(renderer.lastInputs.load(), 2);
  EXPECT_EQ(renderer.lastOutputs.load(), 2);
  EXPECT_TRUE(renderer.inputsPresent.load());

  // Suspended, no block is rendered; resumed (once more than suspended), it plays again.
  SuspendAsio();
  SuspendAsio();
  ResumeAsio();
  const int held = renderer.blocks.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(renderer.blocks.load(), held);
  ResumeAsio();
  ResumeAsio();
  EXPECT_TRUE(WaitFor([&] { return renderer.blocks.load() >= held + 3; }));

  SetAsioResetHandler([](bool reopened) { g_resets = reopened ? 1 : 0; });
  // The server's block size changes: the opening thread reopens the driver at the new size and
  // the stream plays on.
  const char* bufsize[] = {"jack_bufsize", "512", nullptr};
  pid_t changer = 0;
  if (access("/usr/bin/jack_bufsize", X_OK) == 0 &&
      posix_spawn(&changer, "/usr/bin/jack_bufsize", nullptr, nullptr, const_cast<char**>(bufsize), environ) == 0) {
    int status = 0;
    waitpid(changer, &status, 0);
    EXPECT_TRUE(WaitFor([&] {
      loop.PumpMessages();
      return g_resets.load() == 1;
    }));
    EXPECT_EQ(GetAsioBufferSizes().preferred, 512);
    EXPECT_EQ(GetAsioOutputCount(), 2);
    EXPECT_TRUE(WaitFor([&] { return renderer.lastFrames.load() == 512; }));
  }

  // The server goes away: the opening thread closes the driver and hears of it.
  server.Stop();
  EXPECT_TRUE(WaitFor([&] {
    loop.PumpMessages();
    return g_resets.load() == 0;
  }));
  EXPECT_EQ(GetAsioDriverIndex(), -1);
  EXPECT_EQ(GetAsioInputCount(), 0);
  SetAsioResetHandler(nullptr);
  SetAsioRenderer(nullptr);
  CloseAsioDriver();
  unsetenv("JACK_DEFAULT_SERVER");
}

// Servers at several rates: the driver opens at the server's rate and plays at once, with no
// message loop running (as a program opens it before its loop starts), so no reset may wait.
TEST(AsioHost, PlaysAtTheServersRateWithoutAMessageLoop) {
  if (!jack::GetApi()) GTEST_SKIP() << "no JACK library";
  if (access("/usr/bin/jackd", X_OK) != 0) GTEST_SKIP() << "no jackd";
  CHeadlessMessageLoop loop;  // never pumped
  HWND window = reinterpret_cast<HWND>(0x10);
  for (const int rate : {48000, 22050, 96000, 44100}) {
    SCOPED_TRACE(rate);
    const std::string name = "wbrate" + std::to_string(rate) + "_" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    wbtest::DummyJackServer server(name, 2, 2, rate);
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(WaitFor([&] {
      TakeLoggedMessages();
      return OpenAsioDriver(0, window);
    }));
    EXPECT_EQ(GetAsioSampleRate(), static_cast<float>(rate));
    CountingRenderer renderer;
    SetAsioRenderer(&renderer);
    ASSERT_TRUE(StartAsioDriver());
    EXPECT_TRUE(WaitFor([&] { return renderer.blocks.load() >= 3; }));
    EXPECT_EQ(renderer.lastFrames.load(), 256);
    CloseAsioDriver();
    SetAsioRenderer(nullptr);
  }
  EXPECT_TRUE(TakeLoggedMessages().empty());
  unsetenv("JACK_DEFAULT_SERVER");
}

// An output whose channels hold 0.5 and -0.25 for every sample it renders.
struct ConstantOutput : IAudioOutputProcessing {
  std::vector<float> buffers[2] = {std::vector<float>(kAsioMaxBlockFrames), std::vector<float>(kAsioMaxBlockFrames)};
  std::atomic<int> samples{0};
  void Process(int first, int count, int) override {
    for (int i = first; i < first + count; ++i) {
      buffers[0][i] = 0.5f;
      buffers[1][i] = -0.25f;
    }
    samples += count;
  }
  CInst* GetComponent() override { return nullptr; }
  bool IsCodeReady() override { return true; }
  void StoreOutputs(int, int) override {}
  int GetChannelCount() const override { return 2; }
  const float* GetRenderBuffer(int c) const override { return c < 2 ? buffers[c].data() : nullptr; }
};

TEST(AsioStream, PlaysAnEngineIntoAJackServer) {
  if (!jack::GetApi()) GTEST_SKIP() << "no JACK library";
  CHeadlessMessageLoop loop;
  const std::string name = "wbstream" + std::to_string(getpid());
  setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
  wbtest::DummyJackServer server(name);
  if (!server.Running()) GTEST_SKIP() << "no jackd";

  ConstantOutput output;  // outlives the engines that render it
  CSynth synth{false};
  ASSERT_TRUE(WaitFor([&] {
    TakeLoggedMessages();
    return StartAsioStream(synth, &output, 0, nullptr);
  }));
  EXPECT_EQ(GetAsioStreamEngine(), &synth);
  EXPECT_EQ(AudioRoadOf(synth).GetAudioOutput(), &output);
  // The server's thread renders the engine's output block after block, and another client of
  // the server (jack_rec, 16-bit) records what our second channel carried: -0.25 throughout.
  EXPECT_TRUE(WaitFor([&] { return output.samples.load() >= 1024; }));
  const std::string wav = "/tmp/wbjackrec" + std::to_string(getpid()) + ".wav";
  const std::string port = std::string(program_invocation_short_name) + ":system_playback_2";
  const char* rec[] = {"jack_rec", "-f", wav.c_str(), "-d", "1", port.c_str(), nullptr};
  pid_t recorder = 0;
  if (access("/usr/bin/jack_rec", X_OK) == 0 &&
      posix_spawn(&recorder, "/usr/bin/jack_rec", nullptr, nullptr, const_cast<char**>(rec), environ) == 0) {
    int status = 0;
    bool ended = false;
    EXPECT_TRUE(WaitFor([&] { return ended = ended || waitpid(recorder, &status, WNOHANG) == recorder; }, 400));
    if (!ended) {
      kill(recorder, SIGKILL);
      waitpid(recorder, &status, 0);
    }
    std::ifstream file(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(wav.c_str());
    ASSERT_GT(bytes.size(), 44u + 2 * 4096);
    std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, 2 * samples.size());
    std::size_t first = 0;
    while (first < samples.size() && samples[first] == 0) ++first;
    ASSERT_LT(first + 4096, samples.size());
    for (std::size_t i = first; i < first + 4096; ++i) ASSERT_EQ(samples[i], -8192) << i;
  }

  // Stopping waits for the buffer switch; the output is forgotten only after it.
  StopAsioStream(&synth);
  EXPECT_EQ(GetAsioStreamEngine(), nullptr);
  EXPECT_EQ(g_runningAsioOutput.load(), nullptr);
  EXPECT_EQ(GetAsioDriverIndex(), -1);
  EXPECT_EQ(AudioRoadOf(synth).GetAudioOutput(), nullptr);
  const int rendered = output.samples.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(output.samples.load(), rendered);

  // An engine deleted while it plays stops the stream first.
  auto* other = new CSynth(false);
  ASSERT_TRUE(StartAsioStream(*other, &output, 0, nullptr));
  EXPECT_TRUE(WaitFor([&] { return output.samples.load() > rendered; }));
  delete other;
  EXPECT_EQ(GetAsioStreamEngine(), nullptr);
  EXPECT_EQ(GetAsioDriverIndex(), -1);
  EXPECT_TRUE(TakeLoggedMessages().empty());
  unsetenv("JACK_DEFAULT_SERVER");
}

// The ASIO components in a schematic of the editing environment: an ASIO input linked to an
// ASIO output, channel for channel, on JACK servers of the dummy backend.
TEST(AsioStream, ComponentsFollowTheDriverAndCarryItsChannels) {
  if (!jack::GetApi()) GTEST_SKIP() << "no JACK library";
  ScopedRunMode mode(0);
  CHeadlessMessageLoop loop;
  const std::string name = "wbcomp" + std::to_string(getpid());
  setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
  TakeLoggedMessages();
  {
    CSynth synth;
    synth.Phases().GetEventQueue()->StopTimer();
    CInstCustom* root = synth.GetRootModule();
    auto* in = static_cast<CInstStreamAsioIn*>(Place(root, TypeIds::StreamAsioIn, 0, 0));
    auto* out = static_cast<CInstStreamAsioOut*>(Place(root, TypeIds::StreamAsioOut, 0, 0));
    ASSERT_EQ(in->GetOptionCount(), 1);
    EXPECT_STREQ(in->GetOptions()[0].GetString(), ("JACK (" + name + ")").c_str());
    EXPECT_STREQ(out->R2L_GetString(1, 0).GetString(), "No audio code compiled");
    EXPECT_GE(in->GetHeight(), 7);
    EXPECT_EQ(in->GetHeight(), in->CInstOptionSelector::GetHeight() + 2);

    // No server: the driver does not open and neither component shows it.
    out->SelectOption(0, true);
    EXPECT_EQ(out->GetFirstSelected(), -1);
    EXPECT_EQ(in->GetFirstSelected(), -1);
    EXPECT_EQ(GetDeviceLayer(), DeviceLayer::None);
    EXPECT_FALSE(TakeLoggedMessages().empty());

    {
      wbtest::DummyJackServer server(name, 8, 2);
      if (!server.Running()) GTEST_SKIP() << "no jackd";
      ASSERT_TRUE(WaitFor([&] {
        in->SelectOption(0, true);
        return in->GetFirstSelected() == 0;
      }));
      // Choosing on the input opened the driver for both.
      EXPECT_EQ(out->GetFirstSelected(), 0);
      EXPECT_EQ(GetDeviceLayer(), DeviceLayer::Asio);
      EXPECT_EQ(GetAsioPreferredBufferSize(), 256);
      ASSERT_EQ(in->GetOutputCount(), 8);
      EXPECT_STREQ(in->GetOutput(7)->GetLabel().GetString(), "system:capture_8");
      ASSERT_EQ(out->GetInputCount(), 2);
      EXPECT_STREQ(out->GetInput(1)->GetLabel().GetString(), "system:playback_2");
      root->CreateLink(in, 0, out, 0);
      root->CreateLink(in, 1, out, 1);
      root->CreateLink(in, 5, out, 0);  // keeps output 5 linked when the driver has fewer
      AudioRoadOf(synth).RebuildAudio();
      EXPECT_TRUE(out->R2L_GetString(1, 0).Find("***** Sample Rate *****") >= 0);
      // An output beyond the 32nd reads a variable nothing writes, not the block's start.
      const int beyond = in->R2L_GetOffset(1, 32);
      EXPECT_GT(beyond, 0);
      ASSERT_NE(AudioRoadOf(synth).GetMainSoundProcess(), nullptr);
      const float* silence = reinterpret_cast<const float*>(AudioRoadOf(synth).GetMainSoundProcess()->GetDataBlock() + beyond);
      EXPECT_EQ(silence[0] + silence[1] + silence[2] + silence[3], 0.0f);

      // One block through the compiled code, with the server's thread held off: the input's
      // channels reach the driver's outputs, limited to [-1, 1].
      {
        CSingleLock lock(&GlobalEngineMutex(), TRUE);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        std::vector<float> a(256), b(256), left(256, 9.0f), right(256, 9.0f);
        for (int i = 0; i < 256; ++i) {
          a[i] = i / 256.0f;
          b[i] = -i / 512.0f;
        }
        a[3] = 1.5f;
        a[4] = -3.0f;
        a[5] = nan;
        const float* channels[] = {a.data(), b.data()};
        in->ReadDriverBuffers(channels, 256, 2);
        float* outputs[] = {left.data(), right.data()};
        synth.RenderAsioBlock(outputs, 256, 2);
        for (int i = 0; i < 256; ++i) {
          const float expected = i == 3 || i == 5 ? 1.0f : i == 4 ? -1.0f : a[i];
          ASSERT_EQ(left[i], expected) << i;
          ASSERT_EQ(right[i], b[i]) << i;
        }
      }
      out->DeselectOption(0);
      EXPECT_EQ(GetDeviceLayer(), DeviceLayer::None);
      EXPECT_EQ(in->GetFirstSelected(), -1);
    }
    // A server with 2 capture ports where there were 8 and output 5 is linked: outputs 0 and 1
    // are the driver's, 2 to 5 stay as "*not applicable" Template pins, 6 and 7 are put aside.
    wbtest::DummyJackServer server(name, 2, 2);
    ASSERT_TRUE(WaitFor([&] {
      out->SelectOption(0, true);
      return out->GetFirstSelected() == 0;
    }));
    EXPECT_EQ(in->GetFirstSelected(), 0);
    ASSERT_EQ(in->GetOutputCount(), 6);
    EXPECT_EQ(in->GetSpareOutputs().size(), 2u);
    EXPECT_EQ(in->GetOutput(1)->GetType(), ConnectorTypes::Mono);
    EXPECT_STREQ(in->GetOutput(1)->GetLabel().GetString(), "system:capture_2");
    for (int i = 2; i < 6; ++i) {
      EXPECT_EQ(in->GetOutput(i)->GetType(), ConnectorTypes::Template) << i;
      EXPECT_STREQ(in->GetOutput(i)->GetLabel().GetString(), "*not applicable") << i;
    }
    in->DeselectOption(0);
    EXPECT_EQ(GetDeviceLayer(), DeviceLayer::None);
    EXPECT_EQ(out->GetFirstSelected(), -1);
  }
  unsetenv("JACK_DEFAULT_SERVER");
}

// A rate the JACK server does not run at is refused: the stream is stopped and started again at
// the engine's old rate, the engine answers false and the Set Sample Rate component fires its
// not-applied output. The driver is asked for the whole hertz below the rate, so 44100.75 is
// the server's 44100 and is taken as asked.
TEST(AsioStream, ARefusedSampleRateRestartsTheStreamAtTheOldRate) {
  if (!jack::GetApi()) GTEST_SKIP() << "no JACK library";
  ScopedRunMode mode(0);
  CHeadlessMessageLoop loop;
  const std::string name = "wbsetrate" + std::to_string(getpid());
  setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
  {
    wbtest::DummyJackServer server(name);  // 44100 Hz
    if (!server.Running()) GTEST_SKIP() << "no jackd";
    wbtest::Schematic s{false};
    auto* out = static_cast<CInstStreamAsioOut*>(Place(s.root(), TypeIds::StreamAsioOut, 0, 0));
    ASSERT_TRUE(WaitFor([&] {
      TakeLoggedMessages();
      out->SelectOption(0, true);
      return out->GetFirstSelected() == 0;
    }));
    ASSERT_EQ(GetDeviceLayer(), DeviceLayer::Asio);
    ASSERT_EQ(s.synth.GetSampleRate(), 44100.0f);
    EXPECT_TRUE(AudioRoadOf(s.synth).IsAudioActive());  // the output plays its device
    CInst* set = Place(s.root(), TypeIds::SetSampleRate, 0, 12);
    wbtest::CProbe* rate = s.Probe({}, {ConnectorTypes::Int});
    wbtest::CProbe* notApplied = s.Probe({ConnectorTypes::Trigger}, {});
    s.Link(rate, 0, set, 0);
    s.Link(set, 0, notApplied, 0);
    struct Told : ISampleRateListener {
      explicit Told(CSynth& engine) : ISampleRateListener(&engine) { Subscribe(); }
      void OnSampleRate() override { ++count; }
      int count = 0;
    } told(s.synth);
    struct Devices : IAudioDeviceListener {
      explicit Devices(CSynth& engine) : IAudioDeviceListener(&engine) { Subscribe(); }
      void OnDeviceChanged() override { ++changes; }
      int changes = 0;
    } devices(s.synth);

    rate->integer = 48000;
    set->L2R_TriggerId(set->NewTriggerId(), 1);
    EXPECT_EQ(notApplied->triggers.size(), 1u);
    EXPECT_EQ(s.synth.GetSampleRate(), 44100.0f);
    EXPECT_EQ(told.count, 1);
    EXPECT_EQ(devices.changes, 2);  // stopped, then started
    // Restarted for the same engine and device, and playing.
    EXPECT_EQ(GetDeviceLayer(), DeviceLayer::Asio);
    EXPECT_EQ(GetAsioStreamEngine(), &s.synth);
    EXPECT_EQ(GetAsioDriverIndex(), 0);
    EXPECT_EQ(out->GetFirstSelected(), 0);

    // Refused rates restart the stream; taken ones do not.
    struct Case {
      float rate;
      bool force, answer;
      float kept;
    } cases[] = {
        {96000.0f, true, false, 44100.0f},
        {44100.75f, false, true, 44100.75f},
        {22050.0f, false, false, 44100.75f},
        {44100.0f, false, true, 44100.0f},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.rate);
      devices.changes = 0;
      EXPECT_EQ(s.synth.SetSampleRate(c.rate, c.force), c.answer);
      EXPECT_EQ(s.synth.GetSampleRate(), c.kept);
      EXPECT_EQ(devices.changes, c.answer ? 0 : 2);
      EXPECT_EQ(GetAsioStreamEngine(), &s.synth);
    }
    rate->integer = 44100;  // the current rate: nothing
    set->L2R_TriggerId(set->NewTriggerId(), 1);
    EXPECT_EQ(notApplied->triggers.size(), 1u);
    out->DeselectOption(0);
    EXPECT_EQ(GetDeviceLayer(), DeviceLayer::None);
    EXPECT_FALSE(AudioRoadOf(s.synth).IsAudioActive());
  }
  TakeLoggedMessages();
  unsetenv("JACK_DEFAULT_SERVER");
}

// The control-panel button answers only while a driver is shown: a click on it opens the panel
// and leaves the choice alone (a click on the option would clear it).
TEST(AsioHost, ControlPanelButtonWhileADriverIsShown) {
  if (!jack::GetApi()) GTEST_SKIP() << "no JACK library";
  ScopedRunMode mode(3);  // nothing starts
  CSynth synth;
  synth.Phases().GetEventQueue()->StopTimer();
  auto* out = static_cast<CInstStreamAsioOut*>(Place(synth.GetRootModule(), TypeIds::StreamAsioOut, 0, 0));
  // The button's square: 2.1 in from the right, 2 above the bottom of max(3, selector + 2).
  const float bottom = static_cast<float>(out->CInstOptionSelector::GetHeight() + 2);
  const Gdiplus::PointF centre(out->GetWidth() - 2.1f + 0.8f, bottom - 2.0f + 0.8f);
  EXPECT_EQ(out->GetItemAt(centre), nullptr);
  out->ShowDeviceSelected(0);
  EXPECT_NE(out->GetItemAt(centre), nullptr);
  CGuiMouseEvent click;
  click.m_kind = CGuiMouseEvent::LeftDown;
  click.m_x = centre.X;
  click.m_y = centre.Y;
  out->OnMouse(&click);
  EXPECT_EQ(out->GetFirstSelected(), 0);
}

}  // namespace
}  // namespace wb
