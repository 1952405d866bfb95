// wbvst3host: a small VST 3 host of our own for the command line. It loads a bundle, creates its
// first class, runs it through a host's life cycle and feeds every input channel with a sine of
// -18 dBFS, then prints the bus layout, the peak levels in and out, and what a validating host
// checks of the controller and the state:
//   - the parameter scan: every index answers, ids unique and below 0x80000000, titles not empty,
//     step counts not negative, defaults within 0 .. 1, the units declared, flags that go together,
//     at most one bypass; each parameter that is not hidden is listed;
//   - the units and the program list, and each program chosen through the program-change
//     parameter, with the first preset parameter's value and the level it gives;
//   - a parameter flush (a process call of 0 samples without buffers that carries a change);
//   - the restart flags the plug-in sends the host after a program switch (asynchronously);
//   - the state: saved, changed, restored (values, program and level back, saved again to the same
//     bytes) and set into a second instance, which then gives the same level;
//   - the bypass parameter, when there is one, kept across a save and a restore.
// A broken rule or a refused state ends with exit status 1.
//
//   wbvst3host BUNDLE.vst3|LIBRARY.so [--seconds S] [--rate R] [--block N]
//              [--editor SECONDS [--screenshot OUT.png] [--inset N] [--offer-width W]] [--set ID=VALUE]...
//              [--also BUNDLE2.vst3|LIBRARY2.so] [--realtime SECONDS]
//
// --set gives parameter ID the normalised VALUE after the checks (before the editor opens) in a
// process call, as a host's automation does, and prints "set: level out: X dBFS".
// With --editor it then opens the product's editor view in an X11 window of its own for that
// long (the sine going through in real time meanwhile, "editor level out: X dBFS" printed for each
// half second), saves what the window shows (--screenshot), resizes it, saves it again (OUT-resized.png) and
// closes it (EditorHost.cpp); a parameter the plug-in reports edited there (a control moved on its
// panel) prints "host edit ID VALUE". The window has the view's size (fixed unless the view says the host
// may resize it, when the view follows the window); when the user closes it, the host ends there.
// With --inset N the view goes into a window N pixels inside the host's window from each edge,
// as hosts hold it below their own bars. With --offer-width W the host lays the shown view out W
// pixels wide through onSize, as a host lays it out at the width of its own bar, its windows
// filled with #FF00FF beforehand (OUT-offered.png shows what the product did not paint).
// With --also a second product is loaded into the same process right after the first (before
// either makes an instance): after the first one's checks an instance of it runs the sine
// ("also level out: X dBFS") in real time while the first one's instance does the same on a
// thread of its own, as two tracks of a host play ("side by side: ..." with the first one's level
// and the longest process call of each), and with --editor its editor opens after the first
// one's, in the same way (its screenshots OUT-also.png and the like). The last line is the first
// instance's longest process call of all ("longest process call: X ms"). Relative paths are
// taken from the working folder of the start.
// With --realtime the sine then goes through the first instance in real time for that long with
// no editor open, whole blocks as the time comes due, as a host plays: what the product's tickers
// and timers drive reaches its output. Each output channel's peak is printed for each half second,
// "realtime level out: X dBFS" (for several channels "X, Y, ... dBFS", in channel order).
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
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
  // The library of this host's own processor: a 32-bit host loads the i386 one.
  return bundle + (sizeof(void*) == 8 ? "/Contents/x86_64-linux/" : "/Contents/i386-linux/") + name + ".so";
}

// The path from the working folder of the start (an empty one stays empty).
std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char here[4096];
  return getcwd(here, sizeof here) ? std::string(here) + "/" + path : path;
}

double Db(float peak) { return peak > 0.0f ? 20.0 * std::log10(peak) : -INFINITY; }

// "X dBFS", or "X, Y, ... dBFS" for several channels.
std::string Levels(const std::vector<float>& peaks) {
  std::string text;
  char number[32];
  for (float peak : peaks) {
    std::snprintf(number, sizeof number, "%.2f", Db(peak));
    text += (text.empty() ? "" : ", ") + std::string(number);
  }
  return (text.empty() ? "none" : text) + " dBFS";
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "wbvst3host: %s\n", text.c_str());
  return 1;
}

int g_problems = 0;
void Problem(const std::string& text) {
  std::printf("PROBLEM: %s\n", text.c_str());
  ++g_problems;
}

// The host's handler: the plug-in may call it from a thread of its own.
class Handler : public HostObject<vst3::IComponentHandler> {
 public:
  vst3::tresult beginEdit(vst3::ParamID) override { return vst3::kResultOk; }
  // An edit that the plug-in reports (a control moved on its panel): "host edit ID VALUE".
  vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue value) override {
    std::printf("host edit %u %g\n", id, value);
    std::fflush(stdout);
    return vst3::kResultOk;
  }
  vst3::tresult endEdit(vst3::ParamID) override { return vst3::kResultOk; }
  vst3::tresult restartComponent(vst3::int32 flags) override {
    restarts.fetch_or(flags);
    return vst3::kResultOk;
  }
  std::atomic<int> restarts{0};
};

// One plug-in instance with its buses active and processing started.
class Instance {
 public:
  Instance(Vst3Module& module, HostApplication& host, double rate, int block) : m_rate(rate), m_block(block) {
    component = module.Create<vst3::IComponent>();
    if (!component) return;
    processor = Query<vst3::IAudioProcessor>(component);
    if (!processor || component->initialize(&host) != vst3::kResultOk) return;
    controller = Query<vst3::IEditController>(component);
    if (controller) controller->setComponentHandler(&handler);
    for (vst3::BusDirection dir : {vst3::kInput, vst3::kOutput}) {
      for (vst3::int32 b = 0; b < component->getBusCount(vst3::kAudio, dir); ++b) {
        vst3::BusInfo bus{};
        component->getBusInfo(vst3::kAudio, dir, b, bus);
        component->activateBus(vst3::kAudio, dir, b, 1);
        channels[dir].push_back(bus.channelCount);
        names[dir].push_back(Ascii(bus.name));
      }
    }
    // The note inputs too, as a host does for an instrument.
    for (vst3::int32 b = 0; b < component->getBusCount(vst3::kEvent, vst3::kInput); ++b)
      component->activateBus(vst3::kEvent, vst3::kInput, b, 1);
    vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, block, rate};
    processor->setupProcessing(setup);
    component->setActive(1);
    processor->setProcessing(1);
    MakeBuffers(channels[vst3::kInput], m_inSamples, m_inPointers, m_inBuses);
    MakeBuffers(channels[vst3::kOutput], m_outSamples, m_outPointers, m_outBuses);
    ok = true;
  }
  ~Instance() {
    if (ok) {
      processor->setProcessing(0);
      component->setActive(0);
    }
    if (controller) {
      controller->setComponentHandler(nullptr);
      controller->release();
    }
    if (component) component->terminate();
    if (processor) processor->release();
    if (component) component->release();
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Runs the sine through for `seconds`, the changes in the first block; the peaks in and out.
  void Run(double seconds, ParamChanges* changes, float& peakIn, float& peakOut) {
    const double amplitude = std::pow(10.0, -18.0 / 20.0);
    const double step = 2.0 * M_PI * 1000.0 / m_rate;
    peakIn = peakOut = 0.0f;
    channelPeaks.assign(m_outSamples.size(), 0.0f);
    const long frames = static_cast<long>(seconds * m_rate);
    vst3::ProcessContext context{};
    context.sampleRate = m_rate;
    context.state = vst3::kTempoValid;
    context.tempo = 120.0;
    for (long done = 0; done < frames; done += m_block) {
      for (auto& channel : m_inSamples)
        for (int i = 0; i < m_block; ++i)
          channel[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(step * static_cast<double>(m_frame + i)));
      for (auto& channel : m_outSamples) std::fill(channel.begin(), channel.end(), 0.0f);
      context.projectTimeSamples = m_frame;
      vst3::ProcessData data{};
      data.processMode = vst3::kRealtime;
      data.symbolicSampleSize = vst3::kSample32;
      data.numSamples = m_block;
      data.numInputs = static_cast<vst3::int32>(m_inBuses.size());
      data.numOutputs = static_cast<vst3::int32>(m_outBuses.size());
      data.inputs = m_inBuses.empty() ? nullptr : m_inBuses.data();
      data.outputs = m_outBuses.empty() ? nullptr : m_outBuses.data();
      data.inputParameterChanges = done == 0 ? changes : nullptr;
      data.inputEvents = done == 0 && !notes.events.empty() ? &notes : nullptr;
      data.processContext = &context;
      if (paced) std::this_thread::sleep_until(m_pace + std::chrono::microseconds(static_cast<long>(1e6 * (m_frame - m_paceFrame) / m_rate)));
      Timed([&] { processor->process(data); });
      for (const auto& channel : m_inSamples)
        for (float s : channel) peakIn = std::max(peakIn, std::fabs(s));
      for (size_t c = 0; c < m_outSamples.size(); ++c)
        for (float s : m_outSamples[c]) {
          peakOut = std::max(peakOut, std::fabs(s));
          channelPeaks[c] = std::max(channelPeaks[c], std::fabs(s));
        }
      if (record && !m_outSamples.empty()) record->insert(record->end(), m_outSamples[0].begin(), m_outSamples[0].end());
      m_frame += m_block;
    }
    notes.events.clear();
  }
  double Level(double seconds, ParamChanges* changes = nullptr) {
    float in = 0.0f, out = 0.0f;
    Run(seconds, changes, in, out);
    return Db(out);
  }
  // A flush: no samples, no buffers, only parameter changes.
  vst3::tresult Flush(ParamChanges& changes) {
    vst3::ProcessData data{};
    data.processMode = vst3::kRealtime;
    data.symbolicSampleSize = vst3::kSample32;
    data.inputParameterChanges = &changes;
    vst3::tresult result = vst3::kResultOk;
    Timed([&] { result = processor->process(data); });
    return result;
  }
  // From now on each block is processed when its time has come, as a host's audio thread does.
  void Pace() {
    paced = true;
    m_pace = std::chrono::steady_clock::now();
    m_paceFrame = m_frame;
  }
  bool GetState(std::vector<unsigned char>& bytes) {
    MemoryStream stream;
    if (component->getState(&stream) != vst3::kResultOk) return false;
    bytes = stream.Bytes();
    return true;
  }
  vst3::tresult SetState(const std::vector<unsigned char>& bytes) {
    MemoryStream stream(bytes);
    return component->setState(&stream);
  }
  double Value(vst3::ParamID id) { return controller ? controller->getParamNormalized(id) : 0.0; }

  bool ok = false;
  vst3::IComponent* component = nullptr;
  vst3::IAudioProcessor* processor = nullptr;
  vst3::IEditController* controller = nullptr;
  Handler handler;
  std::vector<int> channels[2];
  std::vector<std::string> names[2];
  EventList notes;                       // sent in the first block of the next Run, then dropped
  std::vector<float>* record = nullptr;  // the first output channel, appended block by block
  std::vector<float> channelPeaks;       // each output channel's peak in the last Run
  bool paced = false;
  double longestMs = 0.0;                // the longest process call so far

 private:
  template <typename Call>
  void Timed(Call call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }

  void MakeBuffers(const std::vector<int>& counts, std::vector<std::vector<float>>& samples,
                   std::vector<float*>& pointers, std::vector<vst3::AudioBusBuffers>& buses) const {
    int total = 0;
    for (int n : counts) total += n;
    samples.assign(static_cast<size_t>(total), std::vector<float>(static_cast<size_t>(m_block)));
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
  }

  double m_rate;
  int m_block;
  long m_frame = 0;
  std::chrono::steady_clock::time_point m_pace;
  long m_paceFrame = 0;
  std::vector<std::vector<float>> m_inSamples, m_outSamples;
  std::vector<float*> m_inPointers, m_outPointers;
  std::vector<vst3::AudioBusBuffers> m_inBuses, m_outBuses;
};

std::string FlagText(vst3::int32 flags) {
  std::string text;
  const std::pair<vst3::int32, const char*> names[] = {{vst3::kCanAutomate, "automate"}, {vst3::kIsReadOnly, "read-only"},
                                                       {vst3::kIsList, "list"}, {vst3::kIsHidden, "hidden"},
                                                       {vst3::kIsProgramChange, "program-change"}, {vst3::kIsBypass, "bypass"}};
  for (const auto& [bit, name] : names)
    if (flags & bit) text += (text.empty() ? "" : ",") + std::string(name);
  return text.empty() ? "none" : text;
}

// The parameter scan; answers the program-change, first preset and bypass parameter ids found.
struct Found {
  bool programChange = false;
  int programSteps = 0;
  bool preset = false;
  vst3::ParamID presetId = 0;
  bool bypass = false;
  vst3::ParamID bypassId = 0;
};

Found ScanParameters(vst3::IEditController& controller, const std::set<vst3::UnitID>& units) {
  Found found;
  const vst3::int32 count = controller.getParameterCount();
  int hidden = 0, bypasses = 0;
  std::set<vst3::ParamID> ids;
  for (vst3::int32 i = 0; i < count; ++i) {
    vst3::ParameterInfo info{};
    if (controller.getParameterInfo(i, info) != vst3::kResultOk) {
      Problem("getParameterInfo(" + std::to_string(i) + ") fails");
      continue;
    }
    const std::string title = Ascii(info.title);
    const std::string where = "parameter " + std::to_string(info.id);
    if (!ids.insert(info.id).second) Problem(where + ": its id is used twice");
    if (info.id & 0x80000000u) Problem(where + ": its id has the top bit set");
    if (title.empty()) Problem(where + ": no title");
    if (info.stepCount < 0) Problem(where + ": a negative step count");
    if (!(info.defaultNormalizedValue >= 0.0 && info.defaultNormalizedValue <= 1.0)) Problem(where + ": a default outside 0 .. 1");
    if (!units.count(info.unitId)) Problem(where + ": an undeclared unit");
    if ((info.flags & vst3::kCanAutomate) && (info.flags & vst3::kIsReadOnly)) Problem(where + ": automatable and read-only");
    if ((info.flags & vst3::kIsProgramChange) && (info.flags & vst3::kIsReadOnly)) Problem(where + ": program change and read-only");
    if ((info.flags & vst3::kIsBypass) && (info.flags & ~(vst3::kIsBypass | vst3::kCanAutomate)))
      Problem(where + ": bypass with other flags than automate");
    if (info.flags & vst3::kIsHidden) {
      ++hidden;
      continue;
    }
    std::printf("parameter %u \"%s\" units \"%s\" steps %d default %g flags %s\n", info.id, title.c_str(),
                Ascii(info.units).c_str(), info.stepCount, info.defaultNormalizedValue, FlagText(info.flags).c_str());
    if (info.flags & vst3::kIsProgramChange) {
      found.programChange = true;
      found.programSteps = info.stepCount;
    } else if (info.flags & vst3::kIsBypass) {
      found.bypass = true;
      found.bypassId = info.id;
      ++bypasses;
    } else if (!found.preset) {
      found.preset = true;
      found.presetId = info.id;
    }
  }
  if (bypasses > 1) Problem("more than one bypass parameter");
  std::printf("parameters: %d (%d hidden)\n", count, hidden);
  return found;
}

// --realtime: whole blocks as the time comes due (the clock read every few milliseconds), each
// output channel's peak printed for each half second.
void PlayInRealTime(Instance& instance, double seconds, double blockSeconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  double owed = 0.0, windowTime = 0.0;
  std::vector<float> window;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const Clock::time_point now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - last).count();
    last = now;
    owed += elapsed;
    windowTime += elapsed;
    for (; owed >= blockSeconds; owed -= blockSeconds) {
      float in = 0.0f, out = 0.0f;
      instance.Run(blockSeconds, nullptr, in, out);
      window.resize(instance.channelPeaks.size());
      for (size_t c = 0; c < window.size(); ++c) window[c] = std::max(window[c], instance.channelPeaks[c]);
    }
    const bool over = std::chrono::duration<double>(now - start).count() >= seconds;
    if (windowTime >= 0.5 || over) {
      std::printf("realtime level out: %s\n", Levels(window).c_str());
      std::fflush(stdout);
      window.assign(window.size(), 0.0f);
      windowTime = 0.0;
    }
    if (over) return;
  }
}

}  // namespace

constexpr const char* kUsage =
    "usage: wbvst3host BUNDLE.vst3|LIBRARY.so [--seconds S] [--rate R] [--block N] [--editor SECONDS "
    "[--screenshot OUT.png] [--inset N] [--offer-width W]] [--notes P,P...] [--record OUT.f32] [--set ID=VALUE]... "
    "[--also BUNDLE2.vst3|LIBRARY2.so] [--realtime SECONDS]\n";

int main(int argc, char** argv) {
  // --help anywhere: the usage on standard output; no bundle, or a wrong option: on standard error.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  if (argc < 2 || argv[1][0] == '-') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  double seconds = 1.0, rate = 48000.0;
  int block = 256;
  double editorSeconds = -1, realtimeSeconds = 0;
  int inset = 0, offeredWidth = 0;
  std::string screenshotPath, recordPath, alsoPath;
  std::vector<int> pitches;
  std::vector<std::pair<vst3::ParamID, double>> sets;
  for (int i = 2; i < argc; i += 2) {
    const std::string option = argv[i];
    const bool known = option == "--seconds" || option == "--rate" || option == "--block" || option == "--editor" ||
                       option == "--screenshot" || option == "--record" || option == "--notes" || option == "--inset" ||
                       option == "--offer-width" || option == "--set" || option == "--also" || option == "--realtime";
    if (!known || i + 1 >= argc) {
      std::fprintf(stderr, "wbvst3host: %s %s\n", known ? "no value for" : "unknown option", option.c_str());
      std::fputs(kUsage, stderr);
      return 2;
    }
    if (option == "--seconds") seconds = std::atof(argv[i + 1]);
    else if (option == "--rate") rate = std::atof(argv[i + 1]);
    else if (option == "--block") block = std::atoi(argv[i + 1]);
    else if (option == "--editor") editorSeconds = std::atof(argv[i + 1]);
    else if (option == "--screenshot") screenshotPath = argv[i + 1];
    else if (option == "--record") recordPath = argv[i + 1];
    else if (option == "--also") alsoPath = argv[i + 1];
    else if (option == "--realtime") realtimeSeconds = std::atof(argv[i + 1]);
    else if (option == "--inset") {
      char* end = nullptr;
      const long n = std::strtol(argv[i + 1], &end, 10);
      if (end == argv[i + 1] || *end || n < 0 || n > 1000) return Fail("--inset takes 0 to 1000 pixels");
      inset = static_cast<int>(n);
    }
    else if (option == "--set") {
      char* end = nullptr;
      const unsigned long id = std::strtoul(argv[i + 1], &end, 0);
      const double value = *end == '=' ? std::strtod(end + 1, &end) : -1.0;
      if (*end || value < 0.0 || value > 1.0) return Fail("--set takes ID=VALUE, the value 0 to 1");
      sets.emplace_back(static_cast<vst3::ParamID>(id), value);
    }
    else if (option == "--offer-width") {
      char* end = nullptr;
      const long n = std::strtol(argv[i + 1], &end, 10);
      if (end == argv[i + 1] || *end || n < 1 || n > 4000) return Fail("--offer-width takes 1 to 4000 pixels");
      offeredWidth = static_cast<int>(n);
    }
    else {
      for (const char* p = argv[i + 1]; *p;) {
        char* end = nullptr;
        const long pitch = std::strtol(p, &end, 10);
        if (end == p || pitch < 0 || pitch > 127 || (*end && *end != ',')) return Fail("--notes takes pitches 0 to 127, comma-separated");
        pitches.push_back(static_cast<int>(pitch));
        p = *end ? end + 1 : end;
      }
    }
  }
  if (seconds <= 0 || rate < 8000 || block < 1 || block > 8192) return Fail("bad --seconds, --rate or --block");
  // Named now: a product may change the process's working folder (its Ruby host does), and the
  // second product is loaded after the first one's start-up.
  const std::string bundlePath = Absolute(argv[1]);
  screenshotPath = Absolute(screenshotPath);
  recordPath = Absolute(recordPath);
  alsoPath = Absolute(alsoPath);
  const char* screenshot = screenshotPath.empty() ? nullptr : screenshotPath.c_str();
  std::string alsoScreenshot;
  if (!screenshotPath.empty()) {
    const size_t dot = screenshotPath.rfind(".png");
    alsoScreenshot = dot == std::string::npos ? screenshotPath + "-also" : screenshotPath.substr(0, dot) + "-also.png";
  }

  Vst3Module module(LibraryOf(bundlePath));
  if (!module.Ok()) return Fail(LibraryOf(bundlePath) + ": " + module.error);
  vst3::PClassInfo info{};
  module.factory->getClassInfo(0, &info);
  std::printf("class: %s (%s)\n", info.name, info.category);
  std::unique_ptr<Vst3Module> also;
  if (!alsoPath.empty()) {
    also = std::make_unique<Vst3Module>(LibraryOf(alsoPath));
    if (!also->Ok()) return Fail(LibraryOf(alsoPath) + ": " + also->error);
    vst3::PClassInfo alsoInfo{};
    also->factory->getClassInfo(0, &alsoInfo);
    std::printf("also class: %s (%s)\n", alsoInfo.name, alsoInfo.category);
  }

  HostApplication host;
  Instance plugin(module, host, rate, block);
  if (!plugin.component) return Fail("the factory made no instance");
  if (!plugin.ok) return Fail("the instance did not initialise");
  for (vst3::BusDirection dir : {vst3::kInput, vst3::kOutput})
    for (size_t b = 0; b < plugin.channels[dir].size(); ++b)
      std::printf("%s bus %zu: %s, %d channel%s\n", dir == vst3::kInput ? "input" : "output", b, plugin.names[dir][b].c_str(),
                  plugin.channels[dir][b], plugin.channels[dir][b] == 1 ? "" : "s");

  // The first run: the sine in, with the notes (held) from its first sample; what comes out of
  // the first output channel goes to the record file as raw 32-bit floats.
  for (int pitch : pitches) plugin.notes.events.push_back(EventList::NoteOn(0, pitch, 0.8f));
  std::vector<float> recorded;
  if (!recordPath.empty()) plugin.record = &recorded;
  float peakIn = 0.0f, peakOut = 0.0f;
  plugin.Run(seconds, nullptr, peakIn, peakOut);
  plugin.record = nullptr;
  std::printf("level in: %.2f dBFS, level out: %.2f dBFS\n", Db(peakIn), Db(peakOut));
  if (!recordPath.empty()) {
    FILE* file = std::fopen(recordPath.c_str(), "wb");
    if (!file || std::fwrite(recorded.data(), sizeof(float), recorded.size(), file) != recorded.size())
      Problem("cannot write " + recordPath);
    if (file) std::fclose(file);
  }

  // The state as the plug-in came, which the editor shows again after the checks below.
  std::vector<unsigned char> initial;
  const bool haveInitial = plugin.GetState(initial);

  // The controller: units, the program list and the parameters.
  Found found;
  std::vector<std::string> programs;
  if (vst3::IEditController* controller = plugin.controller) {
    std::set<vst3::UnitID> units;
    if (auto* unitInfo = Query<vst3::IUnitInfo>(plugin.component)) {
      for (vst3::int32 u = 0; u < unitInfo->getUnitCount(); ++u) {
        vst3::UnitInfo unit{};
        if (unitInfo->getUnitInfo(u, unit) == vst3::kResultOk) units.insert(unit.id);
      }
      for (vst3::int32 l = 0; l < unitInfo->getProgramListCount(); ++l) {
        vst3::ProgramListInfo list{};
        if (unitInfo->getProgramListInfo(l, list) != vst3::kResultOk) continue;
        for (vst3::int32 p = 0; p < list.programCount; ++p) {
          vst3::String128 name{};
          if (unitInfo->getProgramName(list.id, p, name) != vst3::kResultOk) Problem("getProgramName fails");
          programs.push_back(Ascii(name));
        }
      }
      unitInfo->release();
    }
    if (units.empty()) units.insert(vst3::kRootUnitId);
    found = ScanParameters(*controller, units);
  }
  std::string list;
  for (const std::string& name : programs) list += (list.empty() ? "" : ", ") + name;
  std::printf("programs: %s\n", programs.empty() ? "none" : list.c_str());
  if (found.programChange && found.programSteps != static_cast<int>(programs.size()) - 1)
    Problem("the program-change parameter's steps do not match the program list");

  const double piece = std::min(seconds, 0.25);
  if (found.preset) {
    ParamChanges flush;
    flush.Add(found.presetId, 0.125);
    if (plugin.Flush(flush) != vst3::kResultOk) Problem("a flush is refused");
    std::printf("flush: value %g, level out: %.2f dBFS\n", plugin.Value(found.presetId), plugin.Level(piece));
  }
  if (found.programChange) {
    for (size_t p = 0; p < programs.size(); ++p) {
      const double normalised = programs.size() > 1 ? static_cast<double>(p) / static_cast<double>(programs.size() - 1) : 0.0;
      if (plugin.controller->setParamNormalized(0, normalised) != vst3::kResultOk) Problem("a program change is refused");
      std::printf("program %zu %s: value %g, level out: %.2f dBFS\n", p, programs[p].c_str(),
                  found.preset ? plugin.Value(found.presetId) : 0.0, plugin.Level(piece));
    }
    // The plug-in tells the host after the switch has returned, on a thread of its own.
    for (int wait = 0; wait < 200 && !plugin.handler.restarts.load(); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::printf("restart flags: %d\n", plugin.handler.restarts.load());
  }

  std::vector<unsigned char> saved;
  if (plugin.GetState(saved)) {
    std::printf("state: %zu bytes, ", saved.size());
    const double value = found.preset ? plugin.Value(found.presetId) : 0.0;
    const double program = found.programChange ? plugin.Value(0) : 0.0;
    const double level = plugin.Level(piece);
    // Changed, then restored.
    if (found.programChange) plugin.controller->setParamNormalized(0, 0.0);
    if (found.preset) {
      ParamChanges change;
      change.Add(found.presetId, 0.875);
      plugin.Level(piece, &change);
    }
    const bool restored = plugin.SetState(saved) == vst3::kResultOk;
    std::printf("%s\n", restored ? "restored" : "refused");
    if (!restored) return Fail("the saved state was refused");
    const double back = plugin.Level(piece);
    std::printf("restored: value %g, program %g, level out: %.2f dBFS\n", found.preset ? plugin.Value(found.presetId) : 0.0,
                found.programChange ? plugin.controller->normalizedParamToPlain(0, plugin.Value(0)) : 0.0, back);
    if (found.preset && plugin.Value(found.presetId) != value) Problem("the restored state has another value");
    if (found.programChange && plugin.Value(0) != program) Problem("the restored state has another program");
    if (std::fabs(back - level) > 0.01) Problem("the restored state sounds different");
    std::vector<unsigned char> again;
    if (!plugin.GetState(again) || again != saved) Problem("the restored state saves other bytes");
    else std::printf("saved again: the same bytes\n");
    Instance second(module, host, rate, block);
    if (!second.ok || second.SetState(saved) != vst3::kResultOk) {
      Problem("a second instance refuses the state");
    } else {
      const double there = second.Level(piece);
      std::printf("second instance: value %g, level out: %.2f dBFS\n", found.preset ? second.Value(found.presetId) : 0.0, there);
      if (std::fabs(there - level) > 0.01) Problem("a second instance with the state sounds different");
    }
    // Bypass: set, saved, restored into a second instance.
    if (found.bypass) {
      ParamChanges on;
      on.Add(found.bypassId, 1.0);
      plugin.Level(piece, &on);
      std::vector<unsigned char> bypassed;
      plugin.GetState(bypassed);
      Instance third(module, host, rate, block);
      const bool kept = third.ok && third.SetState(bypassed) == vst3::kResultOk && third.Value(found.bypassId) == 1.0;
      std::printf("bypass: %s\n", kept ? "kept across the state" : "lost");
      if (!kept) Problem("the bypass is lost across the state");
    } else {
      std::printf("bypass: none\n");
    }
  } else {
    std::printf("state: none (the schematic has no preset manager)\n");
  }
  int editorStatus = 0;
  // While an editor is open the sine keeps going through its instance, whole blocks as the time
  // comes due.
  const auto realTime = [block, rate](Instance& instance) -> EditorAudio {
    return [&instance, block, rate, owed = 0.0](double elapsed) mutable {
      owed += elapsed;
      const double blockSeconds = block / rate;
      float peak = 0.0f;
      for (; owed >= blockSeconds; owed -= blockSeconds) {
        float in = 0.0f, out = 0.0f;
        instance.Run(blockSeconds, nullptr, in, out);
        peak = std::max(peak, out);
      }
      return peak;
    };
  };
  // The checks leave their values in the plug-in: the editor shows it as it came (a product's
  // ready controls are host parameters that the checks turned).
  if (editorSeconds >= 0 && haveInitial && plugin.SetState(initial) != vst3::kResultOk)
    Problem("the state the plug-in came with is refused");
  // The parameters set as the host's automation sets them: through a process call.
  if (!sets.empty()) {
    ParamChanges changes;
    for (const auto& [id, value] : sets) changes.Add(id, value);
    std::printf("set: level out: %.2f dBFS\n", plugin.Level(piece, &changes));
  }
  if (realtimeSeconds > 0) PlayInRealTime(plugin, realtimeSeconds, block / rate);
  if (editorSeconds >= 0)
    editorStatus = plugin.controller ? RunEditor(plugin.controller, editorSeconds, screenshot, realTime(plugin), inset,
                                                 offeredWidth, info.name)
                                     : RunEditor(nullptr, 0, nullptr);
  if (also) {
    Instance second(*also, host, rate, block);
    if (!second.ok) return Fail("the second product made no instance");
    // Side by side, as two tracks of a host play: each instance on a thread of its own, in real
    // time.
    plugin.Pace();
    second.Pace();
    const double longestBefore = std::exchange(plugin.longestMs, 0.0);
    second.longestMs = 0.0;
    float firstIn = 0.0f, firstOut = 0.0f, alsoIn = 0.0f, alsoOut = 0.0f;
    std::thread first([&] { plugin.Run(seconds, nullptr, firstIn, firstOut); });
    second.Run(seconds, nullptr, alsoIn, alsoOut);
    first.join();
    plugin.paced = second.paced = false;
    std::printf("also level out: %.2f dBFS\n", Db(alsoOut));
    std::printf("side by side: level out: %.2f dBFS; longest process call: %.1f ms, also %.1f ms\n", Db(firstOut),
                plugin.longestMs, second.longestMs);
    plugin.longestMs = std::max(plugin.longestMs, longestBefore);
    if (editorSeconds >= 0 && editorStatus == 0 && second.controller) {
      vst3::PClassInfo alsoInfo{};
      also->factory->getClassInfo(0, &alsoInfo);
      editorStatus = RunEditor(second.controller, editorSeconds, screenshot ? alsoScreenshot.c_str() : nullptr,
                               realTime(second), inset, offeredWidth, alsoInfo.name);
    }
  }
  std::printf("longest process call: %.1f ms\n", plugin.longestMs);
  if (g_problems) return Fail(std::to_string(g_problems) + " problem(s)");
  return editorStatus;
}
