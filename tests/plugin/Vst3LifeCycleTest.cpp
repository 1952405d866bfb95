// Products made by `wirebench bundle`, loaded with dlopen and driven by our own small host
// (tests/support/Vst3Host.h) through the whole life of a plug-in: module entry, factory and class
// info, instances created, initialised, connected, set up, activated, processing blocks with
// audio, parameter changes, note events and a transport context, state calls, terminated and
// released; several instances in one process and one instance per thread at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include <cmath>
#include <regex>
#include <thread>

#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Vst3Host.h"

namespace {

using wb::test::Ascii;
using wb::test::BlockBuffers;
using wb::test::EventList;
using wb::test::MemoryStream;
using wb::test::ParamChanges;
using wb::test::Query;
using wb::test::RunShell;
using wb::test::TempFolder;
using wb::test::Vst3Module;

const std::string kVst3LifeCycleTool = std::string(WB_BINARY_DIR) + "/bin/wirebench";
const std::string kVst3LifeCycleFixtures = std::string(WB_TEST_DATA_DIR) + "/fixtures/";

class Vst3LifeCycle : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_out = new TempFolder;
    const auto pass = RunShell(kVst3LifeCycleTool + " bundle " + kVst3LifeCycleFixtures + "vst3_pass_through.bin " + s_out->Path() +
                               " --name PassThru --vendor Halver --category 5 --class-id 00112233445566778899AABBCCDDEEFF");
    const auto stereo = RunShell(kVst3LifeCycleTool + " bundle " + kVst3LifeCycleFixtures + "vst3_stereo_midi.bin " + s_out->Path() +
                                 " --name Stereo --category 0 --class-id 0F0E0D0C0B0A09080706050403020100");
    s_bundleOutput = pass.out + stereo.out;
    s_bundleStatus = pass.status | stereo.status;
    s_passThrough = *s_out / "PassThru.vst3/Contents/" WB_BUNDLE_ARCH "/PassThru.so";
    s_stereo = *s_out / "Stereo.vst3/Contents/" WB_BUNDLE_ARCH "/Stereo.so";
  }
  static void TearDownTestSuite() {
    delete s_out;
    s_out = nullptr;
  }
  void SetUp() override { ASSERT_EQ(s_bundleStatus, 0) << s_bundleOutput; }

  static TempFolder* s_out;
  static std::string s_passThrough, s_stereo, s_bundleOutput;
  static int s_bundleStatus;
};
TempFolder* Vst3LifeCycle::s_out = nullptr;
std::string Vst3LifeCycle::s_passThrough, Vst3LifeCycle::s_stereo, Vst3LifeCycle::s_bundleOutput;
int Vst3LifeCycle::s_bundleStatus = -1;

// A host context that offers nothing but a run loop, as some hosts pass to setHostContext.
class RunLoopOnly : public wb::test::HostObject<vst3::Linux::IRunLoop> {
 public:
  vst3::tresult registerEventHandler(vst3::Linux::IEventHandler*, int) override { return vst3::kResultOk; }
  vst3::tresult unregisterEventHandler(vst3::Linux::IEventHandler*) override { return vst3::kResultOk; }
  vst3::tresult registerTimer(vst3::Linux::ITimerHandler*, vst3::uint64) override { return vst3::kResultOk; }
  vst3::tresult unregisterTimer(vst3::Linux::ITimerHandler*) override { return vst3::kResultOk; }
};

// The other side of a connection, as a host's proxy would be.
class ConnectionPeer : public wb::test::HostObject<vst3::IConnectionPoint> {
 public:
  vst3::tresult connect(vst3::IConnectionPoint*) override { return vst3::kResultOk; }
  vst3::tresult disconnect(vst3::IConnectionPoint*) override { return vst3::kResultOk; }
  vst3::tresult notify(vst3::IMessage*) override { return vst3::kResultOk; }
};

TEST_F(Vst3LifeCycle, FactoryAndClassInfoComeFromTheHeader) {
  Vst3Module module(s_passThrough);
  ASSERT_TRUE(module.Ok()) << module.error;

  auto* factory3 = Query<vst3::IPluginFactory3>(module.factory);
  ASSERT_NE(factory3, nullptr);
  vst3::PFactoryInfo factoryInfo{};
  ASSERT_EQ(factory3->getFactoryInfo(&factoryInfo), vst3::kResultOk);
  EXPECT_STREQ(factoryInfo.vendor, "Halver");
  EXPECT_EQ(factoryInfo.flags, 16);
  EXPECT_EQ(factory3->countClasses(), 1);

  vst3::PClassInfo2 info{};
  ASSERT_EQ(factory3->getClassInfo2(0, &info), vst3::kResultOk);
  const unsigned char expectedId[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                        0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  EXPECT_EQ(std::memcmp(info.cid, expectedId, 16), 0);
  EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_STREQ(info.name, "PassThru");
  EXPECT_STREQ(info.subCategories, "Fx|EQ");
  EXPECT_STREQ(info.vendor, "");
  EXPECT_TRUE(std::regex_match(info.version, std::regex(R"(1\.\d+\.0\.0)"))) << info.version;
  EXPECT_STREQ(info.sdkVersion, "VST 3.6.13");
  EXPECT_EQ(info.classFlags, 0u);
  vst3::PClassInfoW wide{};
  ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), vst3::kResultOk);
  EXPECT_EQ(Ascii(wide.name, 64), "PassThru");
  EXPECT_EQ(Ascii(wide.version, 64), info.version);
  EXPECT_EQ(factory3->getClassInfo2(1, &info), vst3::kInvalidArgument);

  RunLoopOnly runLoop;
  EXPECT_EQ(factory3->setHostContext(&runLoop), vst3::kResultOk);
  factory3->release();

  // A second call gives the same factory with one more reference.
  const vst3::uint32 before = module.factory->addRef() - 1;
  module.factory->release();
  vst3::IPluginFactory* again = module.GetFactoryAgain();
  EXPECT_EQ(again, module.factory);
  EXPECT_EQ(again->addRef(), before + 2);
  again->release();
  again->release();

  // An unknown class id makes nothing.
  void* obj = reinterpret_cast<void*>(1);
  const unsigned char otherId[16] = {1};
  EXPECT_EQ(module.factory->createInstance(reinterpret_cast<const char*>(otherId), reinterpret_cast<const char*>(vst3::IComponent::iid.bytes), &obj),
            vst3::kNoInterface);
  EXPECT_EQ(obj, nullptr);
}

// One plug-in through everything a host does with it, in the host's order.
void DriveLifeCycle(Vst3Module& module, bool checkAll) {
  wb::test::HostApplication host;
  auto* component = module.Create<vst3::IComponent>();
  ASSERT_NE(component, nullptr);
  auto* controller = Query<vst3::IEditController>(component);  // one object is both
  auto* processor = Query<vst3::IAudioProcessor>(component);
  auto* connection = Query<vst3::IConnectionPoint>(component);
  auto* mapping = Query<vst3::IMidiMapping>(component);
  auto* units = Query<vst3::IUnitInfo>(component);
  ASSERT_TRUE(controller && processor && connection && mapping && units);

  ASSERT_EQ(component->initialize(&host), vst3::kResultOk);
  wb::test::ComponentHandler handler;
  EXPECT_EQ(controller->setComponentHandler(&handler), vst3::kResultOk);
  ConnectionPeer peer;
  EXPECT_EQ(connection->connect(&peer), vst3::kResultOk);
  EXPECT_EQ(connection->connect(&peer), vst3::kResultFalse);  // one peer at a time

  ASSERT_EQ(component->getBusCount(vst3::kAudio, vst3::kInput), 1);
  ASSERT_EQ(component->getBusCount(vst3::kAudio, vst3::kOutput), 1);
  EXPECT_EQ(component->getBusCount(vst3::kEvent, vst3::kInput), 0);
  vst3::BusInfo bus{};
  ASSERT_EQ(component->getBusInfo(vst3::kAudio, vst3::kInput, 0, bus), vst3::kResultOk);
  EXPECT_EQ(bus.channelCount, 1);
  EXPECT_EQ(Ascii(bus.name), "Left");
  EXPECT_EQ(bus.busType, vst3::kMain);
  EXPECT_EQ(bus.flags, vst3::kDefaultActive);
  ASSERT_EQ(component->getBusInfo(vst3::kAudio, vst3::kOutput, 0, bus), vst3::kResultOk);
  EXPECT_EQ(Ascii(bus.name), "Out1");
  EXPECT_EQ(component->getBusInfo(vst3::kAudio, vst3::kOutput, 1, bus), vst3::kInvalidArgument);

  vst3::SpeakerArrangement mono = vst3::kArrMono, stereo = vst3::kArrStereo;
  EXPECT_EQ(processor->setBusArrangements(&stereo, 1, &stereo, 1), vst3::kResultFalse);
  EXPECT_EQ(processor->setBusArrangements(&mono, 1, &mono, 1), vst3::kResultTrue);
  vst3::SpeakerArrangement kept = 0;
  EXPECT_EQ(processor->getBusArrangement(vst3::kOutput, 0, kept), vst3::kResultOk);
  EXPECT_EQ(kept, vst3::kArrMono);
  EXPECT_EQ(processor->canProcessSampleSize(vst3::kSample32), vst3::kResultTrue);
  EXPECT_EQ(processor->canProcessSampleSize(vst3::kSample64), vst3::kResultFalse);
  vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, 256, 48000.0};
  EXPECT_EQ(processor->setupProcessing(setup), vst3::kResultOk);
  EXPECT_EQ(component->activateBus(vst3::kAudio, vst3::kInput, 0, 1), vst3::kResultOk);
  EXPECT_EQ(component->activateBus(vst3::kAudio, vst3::kOutput, 0, 1), vst3::kResultOk);
  EXPECT_EQ(component->setActive(1), vst3::kResultOk);
  processor->setProcessing(1);

  BlockBuffers in(1, 1, 256), out(1, 1, 256);
  vst3::ProcessContext context{};
  context.sampleRate = 48000.0;
  context.state = vst3::kTempoValid | vst3::kTimeSigValid | vst3::kProjectTimeMusicValid;
  context.tempo = 120.0;
  context.timeSigNumerator = 3;
  context.timeSigDenominator = 4;
  for (int block = 0; block < 40; ++block) {
    for (int i = 0; i < 256; ++i) {
      in.samples[0][static_cast<size_t>(i)] = 0.5f * std::sin(0.05f * static_cast<float>(block * 256 + i));
      out.samples[0][static_cast<size_t>(i)] = 7.0f;  // must not stay
    }
    ParamChanges changes;
    changes.Add(0x200000 + 7, 0.5, 10);    // MIDI emulation: controller 7 on the first channel
    changes.Add(0x100000 | 3, 0.25, 0);    // a preset parameter the schematic does not have
    changes.Add(12345, 0.5, 0);            // an id of no kind
    EventList events;
    events.events = {EventList::NoteOn(0, 60, 0.8f), EventList::NoteOn(0, 64, 0.002f),
                     EventList::NoteOff(128, 60, 0.5f), EventList::NoteOff(1000, 64, 0.0f)};
    EventList outputEvents;
    context.state = (block >= 10 ? vst3::kPlaying : 0u) | vst3::kTempoValid;
    context.projectTimeSamples = block * 256;
    vst3::ProcessData data{};
    data.processMode = vst3::kRealtime;
    data.symbolicSampleSize = vst3::kSample32;
    data.numSamples = 256;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = in.busBuffers.data();
    data.outputs = out.busBuffers.data();
    data.inputParameterChanges = &changes;
    data.inputEvents = &events;
    data.outputEvents = &outputEvents;
    data.processContext = block % 3 == 2 ? nullptr : &context;
    ASSERT_EQ(processor->process(data), vst3::kResultOk);
    // The schematic wires its input to its output: the host gets its audio back, sample for
    // sample, whatever the events split.
    ASSERT_EQ(out.samples[0], in.samples[0]) << "block " << block;
    EXPECT_TRUE(outputEvents.events.empty());  // no host MIDI output in the schematic
  }
  // A flush call: no samples, no buffers.
  vst3::ProcessData flush{};
  flush.symbolicSampleSize = vst3::kSample32;
  EXPECT_EQ(processor->process(flush), vst3::kResultOk);

  if (checkAll) {
    // No preset manager: no parameters, no programs, no state, no MIDI mapping.
    EXPECT_EQ(controller->getParameterCount(), 0);
    vst3::ParameterInfo info{};
    EXPECT_EQ(controller->getParameterInfo(0, info), vst3::kInvalidArgument);
    vst3::ParamID id = 99;
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, 7, id), vst3::kResultFalse);
    EXPECT_EQ(units->getUnitCount(), 1);
    vst3::UnitInfo unit{};
    ASSERT_EQ(units->getUnitInfo(0, unit), vst3::kResultOk);
    EXPECT_EQ(Ascii(unit.name), "Root");
    EXPECT_EQ(unit.parentUnitId, -1);
    vst3::ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), vst3::kResultOk);
    EXPECT_EQ(Ascii(list.name), "Programs");
    EXPECT_EQ(list.programCount, 0);
    MemoryStream saved;
    EXPECT_EQ(component->getState(&saved), vst3::kResultFalse);
    EXPECT_TRUE(saved.Bytes().empty());
    MemoryStream junk({0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3});
    EXPECT_EQ(component->setState(&junk), vst3::kResultFalse);
    EXPECT_EQ(component->setState(nullptr), vst3::kResultFalse);
    EXPECT_EQ(controller->setComponentState(&junk), vst3::kNotImplemented);
    // The editor view: only for "editor"; it takes an X window id, knows its size before it is
    // attached, and attaches to a parent and comes back (the window layer is headless here).
    EXPECT_EQ(controller->createView("editors"), nullptr);
    EXPECT_EQ(controller->createView(nullptr), nullptr);
    if (vst3::IPlugView* view = controller->createView("editor")) {
      EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), vst3::kResultTrue);
      EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowIDs"), vst3::kInvalidArgument);
      EXPECT_EQ(view->isPlatformTypeSupported("HWND"), vst3::kInvalidArgument);
      EXPECT_EQ(view->isPlatformTypeSupported(nullptr), vst3::kInvalidArgument);
      vst3::ViewRect size{};
      EXPECT_EQ(view->getSize(&size), vst3::kResultOk);
      EXPECT_EQ(view->getSize(nullptr), vst3::kInvalidArgument);
      EXPECT_EQ(view->onWheel(1.0f), vst3::kResultFalse);
      EXPECT_EQ(view->onFocus(1), vst3::kResultFalse);
      EXPECT_EQ(view->onSize(nullptr), vst3::kResultOk);
      EXPECT_EQ(view->canResize(), vst3::kResultFalse);
      EXPECT_EQ(view->attached(reinterpret_cast<void*>(std::uintptr_t{0x1234}), "X11EmbedWindowID"), vst3::kResultOk);
      EXPECT_EQ(view->removed(), vst3::kResultOk);
      EXPECT_EQ(view->release(), 0u);
    } else {
      ADD_FAILURE() << "no editor view";
    }
    EXPECT_EQ(connection->connect(nullptr), vst3::kInvalidArgument);
    EXPECT_EQ(processor->getLatencySamples(), 0u);
    EXPECT_EQ(processor->getTailSamples(), 0u);
  }

  EXPECT_EQ(component->setActive(0), vst3::kResultOk);
  EXPECT_EQ(connection->disconnect(&peer), vst3::kResultOk);
  EXPECT_EQ(peer.Refs(), 1);
  EXPECT_EQ(controller->setComponentHandler(nullptr), vst3::kResultOk);
  EXPECT_EQ(handler.Refs(), 1);
  EXPECT_EQ(component->terminate(), vst3::kResultOk);
  EXPECT_EQ(component->getBusCount(vst3::kAudio, vst3::kInput), 0);
  for (vst3::FUnknown* i : std::initializer_list<vst3::FUnknown*>{controller, processor, connection, mapping, units})
    i->release();
  EXPECT_EQ(component->release(), 0u);
  EXPECT_EQ(host.Refs(), 1);  // the plug-in let go of the host's context
}

TEST_F(Vst3LifeCycle, OnePlugInThroughItsWholeLife) {
  Vst3Module module(s_passThrough);
  ASSERT_TRUE(module.Ok()) << module.error;
  DriveLifeCycle(module, true);
}

TEST_F(Vst3LifeCycle, SeveralInstancesInOneProcess) {
  Vst3Module module(s_passThrough);
  ASSERT_TRUE(module.Ok()) << module.error;
  wb::test::HostApplication host;
  std::vector<vst3::IComponent*> instances;
  for (int i = 0; i < 3; ++i) {
    instances.push_back(module.Create<vst3::IComponent>());
    ASSERT_NE(instances.back(), nullptr);
    ASSERT_EQ(instances.back()->initialize(&host), vst3::kResultOk);
  }
  // Released in another order than made; then one more through the whole life.
  for (int i : {1, 0, 2}) {
    instances[static_cast<size_t>(i)]->terminate();
    EXPECT_EQ(instances[static_cast<size_t>(i)]->release(), 0u);
  }
  DriveLifeCycle(module, false);
}

// One instance per thread at once, each through its whole life (the ThreadSanitizer build runs
// the Threads suites).
class Vst3LifeCycleThreads : public Vst3LifeCycle {};

TEST_F(Vst3LifeCycleThreads, OneInstancePerThreadAtOnce) {
  Vst3Module module(s_passThrough);
  ASSERT_TRUE(module.Ok()) << module.error;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back([&module] { DriveLifeCycle(module, false); });
  for (std::thread& thread : threads) thread.join();
}

// A product whose three central tickers and a custom timer (started by its After Load component)
// each count into an output of their own (tests/plugin/fixtures/ticker_counts.json), in instances
// made, played and released on three threads at once: every count reaches its output while the
// host plays, whichever thread built the instance, and each instance goes while they still run.
TEST_F(Vst3LifeCycleThreads, TickersAndTimersCountWhileInstancesComeAndGo) {
  const std::string blob = s_out->Path() + "/ticker_counts.bin";
  const auto built = RunShell(kVst3LifeCycleTool + " module build " + kVst3LifeCycleFixtures + "ticker_counts.json " + blob +
                              " && " + kVst3LifeCycleTool + " bundle " + blob + " " + s_out->Path() + " --name Tickers");
  ASSERT_EQ(built.status, 0) << built.out;
  Vst3Module module(*s_out / "Tickers.vst3/Contents/" WB_BUNDLE_ARCH "/Tickers.so");
  ASSERT_TRUE(module.Ok()) << module.error;
  static constexpr int kFrames = 64;
  std::vector<std::vector<float>> counted(3);  // each thread's peak per output channel
  std::vector<std::thread> threads;
  for (size_t t = 0; t < counted.size(); ++t)
    threads.emplace_back([&module, &peaks = counted[t]] {
      wb::test::HostApplication host;
      auto* component = module.Create<vst3::IComponent>();
      if (!component) return;
      auto* processor = Query<vst3::IAudioProcessor>(component);
      component->initialize(&host);
      vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, kFrames, 48000.0};
      processor->setupProcessing(setup);
      std::vector<vst3::AudioBusBuffers> buses[2];
      std::vector<std::vector<float>> samples;
      std::vector<float*> pointers;
      for (vst3::BusDirection dir : {vst3::kInput, vst3::kOutput})
        for (vst3::int32 b = 0; b < component->getBusCount(vst3::kAudio, dir); ++b) {
          vst3::BusInfo info{};
          component->getBusInfo(vst3::kAudio, dir, b, info);
          component->activateBus(vst3::kAudio, dir, b, 1);
          buses[dir].push_back(vst3::AudioBusBuffers{info.channelCount, 0, {nullptr}});
          for (int c = 0; c < info.channelCount; ++c) samples.emplace_back(kFrames, 0.0f);
        }
      pointers.reserve(samples.size());
      for (auto& channel : samples) pointers.push_back(channel.data());
      size_t next = 0;
      for (vst3::BusDirection dir : {vst3::kInput, vst3::kOutput})
        for (auto& bus : buses[dir]) {
          bus.channelBuffers32 = pointers.data() + next;
          next += static_cast<size_t>(bus.numChannels);
        }
      size_t firstOut = 0;  // the input channels come first
      for (auto& bus : buses[vst3::kInput]) firstOut += static_cast<size_t>(bus.numChannels);
      peaks.assign(samples.size() - firstOut, 0.0f);
      component->setActive(1);
      processor->setProcessing(1);
      // Played as a host plays, a block every millisecond or two, until every output has counted
      // (bounded, so that counts that never come fail rather than hang).
      for (int block = 0; block < 20000; ++block) {
        vst3::ProcessData data{};
        data.symbolicSampleSize = vst3::kSample32;
        data.numSamples = kFrames;
        data.numInputs = static_cast<vst3::int32>(buses[vst3::kInput].size());
        data.numOutputs = static_cast<vst3::int32>(buses[vst3::kOutput].size());
        data.inputs = buses[vst3::kInput].empty() ? nullptr : buses[vst3::kInput].data();
        data.outputs = buses[vst3::kOutput].data();
        processor->process(data);
        for (size_t c = 0; c < peaks.size(); ++c) peaks[c] = std::max(peaks[c], samples[firstOut + c][kFrames - 1]);
        if (std::all_of(peaks.begin(), peaks.end(), [](float p) { return p > 0.0f; })) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      // Released while the tickers and the timer still run.
      processor->setProcessing(0);
      component->setActive(0);
      component->terminate();
      processor->release();
      component->release();
    });
  for (std::thread& thread : threads) thread.join();
  for (const std::vector<float>& peaks : counted) {
    ASSERT_EQ(peaks.size(), 5u);  // the sum, then the 10, 25 and 40 ms tickers' counts and the timer's
    for (size_t c = 0; c < peaks.size(); ++c) EXPECT_GT(peaks[c], 0.0f) << "output " << c << " never counted";
  }
}

// The gain schematic (host input times 0.5 in DSP code) bundled as the main job does it: the
// product renders half its input.
TEST_F(Vst3LifeCycle, TheGainSchematicHalvesTheHostsAudio) {
  const std::string blob = s_out->Path() + "/gain.bin";
  const auto built = RunShell(kVst3LifeCycleTool + " module build " + kVst3LifeCycleFixtures + "../../tools/fixtures/gain.json " + blob +
                              " && " + kVst3LifeCycleTool + " bundle " + blob + " " + s_out->Path() + " --name Gain");
  ASSERT_EQ(built.status, 0) << built.out;
  const std::string product = *s_out / "Gain.vst3/Contents/" WB_BUNDLE_ARCH "/Gain.so";
  // Exported as the editor exports: the product runs the code compiled at export, and its stream
  // holds no code text.
  const auto text = RunShell("python3 " + kVst3LifeCycleFixtures + "../product_tool.py check '" + product +
                             "' \"s is not None and b'out = in * 0.5' not in s\"");
  EXPECT_EQ(text.out, "True\n");
  Vst3Module module(product);
  ASSERT_TRUE(module.Ok()) << module.error;
  wb::test::HostApplication host;
  auto* component = module.Create<vst3::IComponent>();
  ASSERT_NE(component, nullptr);
  auto* processor = Query<vst3::IAudioProcessor>(component);
  ASSERT_EQ(component->initialize(&host), vst3::kResultOk);
  vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, 512, 44100.0};
  ASSERT_EQ(processor->setupProcessing(setup), vst3::kResultOk);
  ASSERT_EQ(component->setActive(1), vst3::kResultOk);
  BlockBuffers in(1, 1, 512), out(1, 1, 512);
  for (int block = 0; block < 8; ++block) {
    for (int i = 0; i < 512; ++i)
      in.samples[0][static_cast<size_t>(i)] = 0.125f * std::sin(0.03f * static_cast<float>(block * 512 + i));
    vst3::ProcessData data{};
    data.symbolicSampleSize = vst3::kSample32;
    data.numSamples = block == 3 ? 200 : 512;  // a shorter block too
    data.numInputs = data.numOutputs = 1;
    data.inputs = in.busBuffers.data();
    data.outputs = out.busBuffers.data();
    ASSERT_EQ(processor->process(data), vst3::kResultOk);
    for (int i = 0; i < data.numSamples; ++i)
      ASSERT_EQ(out.samples[0][static_cast<size_t>(i)], 0.5f * in.samples[0][static_cast<size_t>(i)])
          << "block " << block << " sample " << i;
  }
  component->setActive(0);
  component->terminate();
  processor->release();
  EXPECT_EQ(component->release(), 0u);
}

TEST_F(Vst3LifeCycle, BusesFollowTheTopModulesConnectors) {
  Vst3Module module(s_stereo);
  ASSERT_TRUE(module.Ok()) << module.error;
  vst3::PClassInfo2 info{};
  auto* factory2 = Query<vst3::IPluginFactory2>(module.factory);
  ASSERT_NE(factory2, nullptr);
  ASSERT_EQ(factory2->getClassInfo2(0, &info), vst3::kResultOk);
  EXPECT_STREQ(info.subCategories, "Fx");  // category 0
  factory2->release();

  wb::test::HostApplication host;
  auto* component = module.Create<vst3::IComponent>();
  ASSERT_NE(component, nullptr);
  ASSERT_EQ(component->initialize(&host), vst3::kResultOk);
  struct Expected {
    vst3::MediaType type;
    vst3::BusDirection dir;
    std::vector<std::pair<std::string, int>> buses;
  };
  // Two Mono inputs (the first unlabelled) make one stereo bus; the Stream output "Main" is a
  // mono channel; the Float input stays unlinked; Midi connectors make the event buses.
  const Expected table[] = {
      {vst3::kAudio, vst3::kInput, {{"In1+Side", 2}}},
      {vst3::kAudio, vst3::kOutput, {{"Main", 1}}},
      {vst3::kEvent, vst3::kInput, {{"MidiIn", 1}}},
      {vst3::kEvent, vst3::kOutput, {{"Notes", 1}}},
  };
  for (const Expected& row : table) {
    SCOPED_TRACE(testing::Message() << "type " << row.type << " dir " << row.dir);
    ASSERT_EQ(component->getBusCount(row.type, row.dir), static_cast<vst3::int32>(row.buses.size()));
    for (size_t i = 0; i < row.buses.size(); ++i) {
      vst3::BusInfo bus{};
      ASSERT_EQ(component->getBusInfo(row.type, row.dir, static_cast<vst3::int32>(i), bus), vst3::kResultOk);
      EXPECT_EQ(Ascii(bus.name), row.buses[i].first);
      EXPECT_EQ(bus.channelCount, row.buses[i].second);
    }
  }
  component->terminate();
  EXPECT_EQ(component->release(), 0u);
}

}  // namespace
