// The editor's start with a settings file grown over a day's use beside its start with none:
// `wirebench edit FILE --headless` on the gain module of tests/tools/fixtures/gain.json, its
// HOME and XDG_CONFIG_HOME a folder of the benchmark's own. The grown file holds the
// application's values, the class ids of 300 exported plug-ins and 24 keys of 50 values each
// that scripts and devices keep there, about 1,600 values in all. The settings store reads the
// file once, so the start with it should stay within 10 % of the start without it (the anchor).
// The time of an iteration is the processor time of the editor's process (user and system, of
// it and its children): a start is work for the processor, and on a shared machine the wall
// time of one depends on the others' load (the counter "wall_ms" gives it too).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

namespace {

struct Homes {
  std::string work, module, empty, grown;
  bool ready = false;
  Homes() {
    char pattern[] = "/tmp/wb-bench-editor-start-XXXXXX";
    if (!mkdtemp(pattern)) return;
    work = pattern;
    module = work + "/gain.hom";
    empty = work + "/empty";
    grown = work + "/grown";
    const std::string build = WB_BINARY_DIR "/bin/wirebench module build " WB_SOURCE_DIR
                              "/tests/tools/fixtures/gain.json " + module + " > /dev/null";
    if (std::system(build.c_str()) != 0) return;
    for (const std::string& home : {empty, grown})
      if (mkdir(home.c_str(), 0700) != 0 || mkdir((home + "/.config").c_str(), 0700) != 0) return;
    if (mkdir((grown + "/.config/wirebench").c_str(), 0700) != 0) return;
    std::ofstream out(grown + "/.config/wirebench/HKEY_CURRENT_USER.reg");
    out << "; Wirebench settings: HKEY_CURRENT_USER\n\n[Software\\Halvercraft\\Wirebench]\n";
    out << "\"Last VST3 Plugin Name\"=\"My Gain\"\n\"Last VST3 GUID\"=\"{DD1969B4-0A1B-4C2D-8E3F-112233445566}\"\n";
    for (int i = 0; i < 120; ++i) out << "\"Value " << i << "\"=hex:01,00,00,00\n";
    out << "\n[Software\\Halvercraft\\Wirebench\\VST3 Class Ids]\n";
    for (int i = 0; i < 300; ++i) {
      char line[96];
      std::snprintf(line, sizeof line, "\"{%08X-0A1B-4C2D-8E3F-112233445566}\"=\"Plug-in %d\"\n", 0x10000000 + i, i);
      out << line;
    }
    for (int k = 0; k < 24; ++k) {
      out << "\n[Software\\Halvercraft\\Wirebench\\Scripts\\Script " << k << "]\n";
      for (int i = 0; i < 50; ++i) out << "\"Entry " << i << "\"=\"a value that a script saved, number " << i << "\"\n";
    }
    ready = static_cast<bool>(out.flush());
  }
  ~Homes() {
    if (!work.empty()) std::system(("rm -rf '" + work + "'").c_str());
  }
  // One start of the editor with that HOME: its processor seconds, its wall seconds; -1 when it
  // failed.
  std::pair<double, double> Start(const std::string& home) const {
    const std::string command = "HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' " WB_BINARY_DIR
                                "/bin/wirebench edit '" + module + "' --headless > /dev/null 2>&1";
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const auto end = std::chrono::steady_clock::now();
    getrusage(RUSAGE_CHILDREN, &after);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    const double cpu = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
    if (status != 0) return {-1.0, -1.0};
    return {cpu, std::chrono::duration<double>(end - start).count()};
  }
};

const Homes& TheHomes() {
  static const Homes homes;
  return homes;
}

void Run(benchmark::State& state, bool grown) {
  const Homes& homes = TheHomes();
  if (!homes.ready) return state.SkipWithError("the module file or the settings could not be made");
  double wall = 0;
  for (auto _ : state) {
    const auto [cpu, elapsed] = homes.Start(grown ? homes.grown : homes.empty);
    if (cpu < 0) return state.SkipWithError("wirebench edit failed");
    state.SetIterationTime(cpu);
    wall += elapsed;
  }
  state.counters["wall_ms"] = wall * 1000 / static_cast<double>(state.iterations());
}

void BM_EditorStartGrownSettings(benchmark::State& state) { Run(state, true); }
void BM_EditorStartNoSettings(benchmark::State& state) {
  state.SetLabel("anchor: no settings file");
  Run(state, false);
}

}  // namespace

BENCHMARK(BM_EditorStartGrownSettings)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_EditorStartNoSettings)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
