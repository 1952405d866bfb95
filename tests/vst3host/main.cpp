// wbvst3host: a small VST 3 host of our own for the command line. It loads a bundle, creates its
// first class, runs it through a host's life cycle and feeds every input channel with a sine of
// -18 dBFS, then prints the bus layout, the peak levels in and out, the number of parameters and
// whether the state saved after the run comes back.
//
//   wbvst3host BUNDLE.vst3|LIBRARY.so [--seconds S] [--rate R] [--block N]
//              [--editor SECONDS [--screenshot OUT.png]]
//
// With --editor it then opens the product's editor view in an X11 window of its own for that
// long, saves what the window shows (--screenshot), resizes it and closes it (EditorHost.cpp).
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/Vst3Host.h"
#include "tests/vst3host/EditorHost.h"

namespace {

using namespace wb::test;

std::string LibraryOf(const std::string& path) {
  if (path.size() > 3 && path.compare(path.size() - 3, 3, ".so") == 0) return path;
  std::string bundle = path;
  while (!bundle.empty() && bundle.back() == '/') bundle.pop_back();
  const size_t slash = bundle.find_last_of('/');
  std::string name = bundle.substr(slash == std::string::npos ? 0 : slash + 1);
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".vst3") == 0) name.resize(name.size() - 5);
  return bundle + "/Contents/x86_64-linux/" + name + ".so";
}

double Db(float peak) { return peak > 0.0f ? 20.0 * std::log10(peak) : -INFINITY; }

int Fail(const std::string& text) {
  std::fprintf(stderr, "wbvst3host: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: wbvst3host BUNDLE.vst3|LIBRARY.so [--seconds S] [--rate R] [--block N] [--editor SECONDS "
                 "[--screenshot OUT.png]]\n");
    return 2;
  }
  double seconds = 1.0, rate = 48000.0;
  int block = 256;
  double editorSeconds = -1;
  std::string screenshotPath;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--seconds") seconds = std::atof(argv[i + 1]);
    else if (option == "--rate") rate = std::atof(argv[i + 1]);
    else if (option == "--block") block = std::atoi(argv[i + 1]);
    else if (option == "--editor") editorSeconds = std::atof(argv[i + 1]);
    else if (option == "--screenshot") screenshotPath = argv[i + 1];
    else return Fail("unknown option " + option);
  }
  if (seconds <= 0 || rate < 8000 || block < 1 || block > 8192) return Fail("bad --seconds, --rate or --block");
  // Named now: a product may change the process's working folder (its Ruby host does).
  if (!screenshotPath.empty() && screenshotPath[0] != '/') {
    char here[4096];
    if (getcwd(here, sizeof here)) screenshotPath = std::string(here) + "/" + screenshotPath;
  }
  const char* screenshot = screenshotPath.empty() ? nullptr : screenshotPath.c_str();

  Vst3Module module(LibraryOf(argv[1]));
  if (!module.Ok()) return Fail(LibraryOf(argv[1]) + ": " + module.error);
  vst3::PClassInfo info{};
  module.factory->getClassInfo(0, &info);
  std::printf("class: %s (%s)\n", info.name, info.category);

  HostApplication host;
  vst3::IComponent* component = module.Create<vst3::IComponent>();
  if (!component) return Fail("the factory made no instance");
  vst3::IAudioProcessor* processor = Query<vst3::IAudioProcessor>(component);
  if (!processor || component->initialize(&host) != vst3::kResultOk) return Fail("the instance did not initialise");

  std::vector<int> channels[2];
  for (vst3::BusDirection dir : {vst3::kInput, vst3::kOutput}) {
    for (vst3::int32 b = 0; b < component->getBusCount(vst3::kAudio, dir); ++b) {
      vst3::BusInfo bus{};
      component->getBusInfo(vst3::kAudio, dir, b, bus);
      component->activateBus(vst3::kAudio, dir, b, 1);
      channels[dir].push_back(bus.channelCount);
      std::printf("%s bus %d: %s, %d channel%s\n", dir == vst3::kInput ? "input" : "output", b, Ascii(bus.name).c_str(),
                  bus.channelCount, bus.channelCount == 1 ? "" : "s");
    }
  }
  vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, block, rate};
  processor->setupProcessing(setup);
  component->setActive(1);
  processor->setProcessing(1);

  auto makeBuffers = [block](const std::vector<int>& counts, std::vector<std::vector<float>>& samples,
                             std::vector<float*>& pointers, std::vector<vst3::AudioBusBuffers>& buses) {
    int total = 0;
    for (int n : counts) total += n;
    samples.assign(static_cast<size_t>(total), std::vector<float>(static_cast<size_t>(block)));
    pointers.resize(static_cast<size_t>(total));
    for (size_t i = 0; i < samples.size(); ++i) pointers[i] = samples[i].data();
    buses.resize(counts.size());
    int at = 0;
    for (size_t b = 0; b < counts.size(); ++b) {
      buses[b] = vst3::AudioBusBuffers{};
      buses[b].numChannels = counts[b];
      buses[b].channelBuffers32 = pointers.data() + at;
      at += counts[b];
    }
  };
  std::vector<std::vector<float>> inSamples, outSamples;
  std::vector<float*> inPointers, outPointers;
  std::vector<vst3::AudioBusBuffers> inBuses, outBuses;
  makeBuffers(channels[vst3::kInput], inSamples, inPointers, inBuses);
  makeBuffers(channels[vst3::kOutput], outSamples, outPointers, outBuses);

  const double amplitude = std::pow(10.0, -18.0 / 20.0);
  const double step = 2.0 * M_PI * 1000.0 / rate;
  float peakIn = 0.0f, peakOut = 0.0f;
  long frame = 0;
  const long frames = static_cast<long>(seconds * rate);
  vst3::ProcessContext context{};
  context.sampleRate = rate;
  context.state = vst3::kTempoValid;
  context.tempo = 120.0;
  while (frame < frames) {
    for (auto& channel : inSamples)
      for (int i = 0; i < block; ++i) channel[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(step * static_cast<double>(frame + i)));
    for (auto& channel : outSamples) std::fill(channel.begin(), channel.end(), 0.0f);
    context.projectTimeSamples = frame;
    vst3::ProcessData data{};
    data.processMode = vst3::kRealtime;
    data.symbolicSampleSize = vst3::kSample32;
    data.numSamples = block;
    data.numInputs = static_cast<vst3::int32>(inBuses.size());
    data.numOutputs = static_cast<vst3::int32>(outBuses.size());
    data.inputs = inBuses.empty() ? nullptr : inBuses.data();
    data.outputs = outBuses.empty() ? nullptr : outBuses.data();
    data.processContext = &context;
    processor->process(data);
    for (const auto& channel : inSamples)
      for (float s : channel) peakIn = std::max(peakIn, std::fabs(s));
    for (const auto& channel : outSamples)
      for (float s : channel) peakOut = std::max(peakOut, std::fabs(s));
    frame += block;
  }
  std::printf("level in: %.2f dBFS, level out: %.2f dBFS\n", Db(peakIn), Db(peakOut));

  int editorStatus = 0;
  if (vst3::IEditController* controller = Query<vst3::IEditController>(component)) {
    std::printf("parameters: %d\n", controller->getParameterCount());
    if (editorSeconds >= 0) editorStatus = RunEditor(controller, editorSeconds, screenshot);
    controller->release();
  } else if (editorSeconds >= 0) {
    editorStatus = RunEditor(nullptr, 0, nullptr);
  }
  MemoryStream state;
  if (component->getState(&state) == vst3::kResultOk) {
    state.Rewind();
    const bool restored = component->setState(&state) == vst3::kResultOk;
    std::printf("state: %zu bytes, %s\n", state.Bytes().size(), restored ? "restored" : "refused");
    if (!restored) return Fail("the saved state was refused");
  } else {
    std::printf("state: none (the schematic has no preset manager)\n");
  }

  processor->setProcessing(0);
  component->setActive(0);
  component->terminate();
  processor->release();
  component->release();
  return editorStatus;
}
