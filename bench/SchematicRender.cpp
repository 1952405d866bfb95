// The polyphonic test instrument as a schematic (host MIDI in, MIDI to voices, voices to poly, a
// sine at each note's frequency, the envelope in assembler, the gain in DSP code, poly to mono,
// host audio out: tests/tools/check_poly.py builds its module file) with 16 notes held, rendered
// by `wirebench render` at 48 kHz in host blocks of 64, on the core the benchmark runs on.
//
// Each iteration renders a minute and, to take the command's start and the module's load out,
// the same command for one frame; "rtf" is the real-time factor of the render itself (seconds of
// audio per second of rendering), "ns_per_sample" its time per output sample.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kRate = 48000;
constexpr int kSeconds = 60;
constexpr int kNotes = 16;

struct Instrument {
  std::string work, blob, midi;
  bool ready = false;
  Instrument() {
    char pattern[] = "/tmp/wb-bench-schematic-XXXXXX";
    if (!mkdtemp(pattern)) return;
    work = pattern;
    midi = work + "/held.mid";
    // The module file and a MIDI file of 16 notes (C3 up) held past the rendered time.
    const std::string script =
        "import sys; sys.path.insert(0, sys.argv[1]); import check_poly as p; "
        "p.midi_file(sys.argv[4], [(48 + i, 100, 0.0, " + std::to_string(kSeconds + 1) + ") for i in range(" +
        std::to_string(kNotes) + ")], " + std::to_string(kSeconds + 2) + "); print(p.instrument_blob(sys.argv[2], sys.argv[3]))";
    const std::string command = "/usr/bin/python3 -c '" + script + "' " WB_SOURCE_DIR "/tests/tools " WB_BINARY_DIR
                                "/bin/wirebench " + work + " " + midi;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return;
    char line[4096] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    if (pclose(pipe) != 0 || !read) return;
    blob = line;
    while (!blob.empty() && (blob.back() == '\n' || blob.back() == '\r')) blob.pop_back();
    ready = !blob.empty();
  }
  ~Instrument() {
    if (!work.empty()) std::system(("rm -rf '" + work + "'").c_str());
  }
  // Seconds of wall time for one `wirebench render` of `frames` frames.
  double Render(long frames) const {
    const std::string command = std::string(WB_BINARY_DIR "/bin/wirebench render ") + blob + " --midi " + midi +
                                " --rate " + std::to_string(kRate) + " --block 64 --frames " + std::to_string(frames) +
                                " > /dev/null";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const auto end = std::chrono::steady_clock::now();
    return status == 0 ? std::chrono::duration<double>(end - start).count() : -1.0;
  }
};

void BM_SchematicPoly16Render(benchmark::State& state) {
  static const Instrument instrument;
  if (!instrument.ready) return state.SkipWithError("the instrument's module file could not be built");
  const long frames = static_cast<long>(kSeconds) * kRate;
  double rendering = 0;
  for (auto _ : state) {
    const double full = instrument.Render(frames);
    const double empty = instrument.Render(1);
    if (full < 0 || empty < 0) return state.SkipWithError("wirebench render failed");
    rendering += full - empty;
  }
  const double seconds = static_cast<double>(state.iterations()) * kSeconds;
  state.counters["rtf"] = rendering > 0 ? seconds / rendering : 0.0;
  state.counters["ns_per_sample"] = rendering / (seconds * kRate) * 1e9;
}

}  // namespace

BENCHMARK(BM_SchematicPoly16Render)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
