// The engine's render cost: 1,000,000 samples in blocks of 64 through ProcessBlock, with a linked
// per-sample buffer that passes one stream through (a test stream component into a test audio
// output), side by side with the floor (a plain memcpy of the same samples) and with the same
// block loop calling an empty C++ per-sample function. Each reports ns per sample.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/AudioRoad.h"
#include "engine/Synth.h"
#include "model/TimedEventQueue.h"
#include "platform/RunMode.h"
#include "tests/support/TestStreams.h"

namespace {

constexpr int kSamples = 1000000;
constexpr int kBlock = 64;

// Seconds per sample, which the report prints in ns.
benchmark::Counter PerSample() {
  return benchmark::Counter(static_cast<double>(kSamples),
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_EngineRender(benchmark::State& state) {
  wb::ScopedRunMode mode(3);
  wbtest::Schematic s;
  s.synth.Phases().GetEventQueue()->StopTimer();
  auto* out = s.Add(new wbtest::CTestOutput(s.root(), 1));
  auto* pass = s.Add(new wbtest::CTestStream(s.root(), "streamin in0; streamout out0; movaps xmm0,in0; movaps out0,xmm0;",
                                              {ConnectorTypes::Stream}));
  s.Link(pass, 0, out, 0);
  AudioRoadOf(s.synth).RebuildAudio();
  std::vector<float> samples(kBlock);
  void* outputs[] = {samples.data()};
  for (auto _ : state) {
    for (int done = 0; done < kSamples; done += kBlock) s.synth.ProcessBlock(nullptr, outputs, 0, kBlock);
    benchmark::DoNotOptimize(samples.data());
  }
  state.counters["per_sample"] = PerSample();
}

void BM_MemcpyFloor(benchmark::State& state) {
  state.SetLabel("anchor: memcpy");
  std::vector<float> source(kBlock, 0.5f), samples(kBlock);
  for (auto _ : state) {
    for (int done = 0; done < kSamples; done += kBlock) {
      std::memcpy(samples.data(), source.data(), kBlock * sizeof(float));
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(samples.data());
  }
  state.counters["per_sample"] = PerSample();
}

__attribute__((noinline)) void EmptyPerSample(int, void*) { benchmark::ClobberMemory(); }

void BM_EmptyFunctionLoop(benchmark::State& state) {
  state.SetLabel("anchor: empty C++ function");
  void (*volatile perSample)(int, void*) = EmptyPerSample;
  std::vector<float> samples(kBlock);
  for (auto _ : state) {
    int counter = 0;
    for (int done = 0; done < kSamples; done += kBlock)
      for (int i = 0; i < kBlock; ++i) perSample(counter++, samples.data());
    benchmark::DoNotOptimize(counter);
  }
  state.counters["per_sample"] = PerSample();
}

}  // namespace

BENCHMARK(BM_MemcpyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyFunctionLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineRender)->Unit(benchmark::kMillisecond);
