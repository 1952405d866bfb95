// The test instrument with 16 voices held: voices to poly, a sine oscillator at each note's
// frequency, an attack/release envelope (assembler code on the gate), a gain (out = osc * env *
// 0.25) and the poly-to-mono sum into the host output, rendered by the engine in host blocks of
// 64 through ProcessBlock (one second at 48 kHz). Beside it, the same 16 voices computed by a
// plain C++ loop with SSE intrinsics: four vectors of four lanes, a phase ramp, the sine from a
// 2048-entry table with linear interpolation, the envelope's attack step, the gain and the masked
// sum reduced to one sample.
//
// Each reports ns per sample ("per_sample"); BM_PolyRatio times both in turn and reports both
// figures ("ns_per_sample" and "hand_SSE_ns_per_sample") and their ratio (engine / intrinsics).
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/stream/InstVoicesToPoly.h"
#include "engine/AudioRoad.h"
#include "model/TimedEventQueue.h"
#include "model/values/VoiceEvent.h"
#include "platform/RunMode.h"
#include "tests/support/TestStreams.h"

namespace {

constexpr int kRate = 48000;
constexpr int kSamples = kRate;
constexpr int kBlock = 64;
constexpr int kVoices = 16;
constexpr int kFirstNote = 48;

const char* const kEnvelope =
    "streamboolin in0; streamout out0; float level=0; float one=1; float attack=0.002; float decay=0.9995;"
    "movaps xmm0,level; movaps xmm1,one; subps xmm1,xmm0; mulps xmm1,attack; addps xmm1,xmm0;"
    "movaps xmm2,xmm0; mulps xmm2,decay; movaps xmm3,in0; andps xmm1,xmm3; andnps xmm3,xmm2; orps xmm1,xmm3;"
    "movaps level,xmm1; movaps out0,xmm1;";
const char* const kGain =
    "streamin in0; streamin in1; streamout out0; float g=0.25; movaps xmm0,in0; mulps xmm0,in1; mulps xmm0,g;"
    "movaps out0,xmm0;";

benchmark::Counter PerSample() {
  return benchmark::Counter(static_cast<double>(kSamples),
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct EngineInstrument {
  wb::ScopedRunMode mode{3};
  wbtest::Schematic s{false};
  EngineInstrument() {
    s.synth.Phases().GetEventQueue()->StopTimer();
    s.synth.SetSampleRate(static_cast<float>(kRate), true);
    const float at[2] = {0, 0};
    auto make = [&](int typeId) { return s.Add(CreateComponent(typeId, s.root(), at)); };
    auto* v2p = static_cast<CInstVoicesToPoly*>(make(TypeIds::VoicesToPoly));
    CInst* sine = make(TypeIds::StreamOscSine);
    auto* env = s.Add(new wbtest::CTestStream(s.root(), kEnvelope, {ConnectorTypes::PolyBoolean},
                                              {ConnectorTypes::Poly}));
    auto* gain = s.Add(new wbtest::CTestStream(s.root(), kGain, {ConnectorTypes::Poly, ConnectorTypes::Poly},
                                               {ConnectorTypes::Poly}));
    CInst* mix = make(TypeIds::StreamPolyToMonoSum);
    auto* out = s.Add(new wbtest::CTestOutput(s.root(), 1));
    s.Link(v2p, 0, sine, 0);
    s.Link(v2p, 3, env, 0);
    s.Link(sine, 0, gain, 0);
    s.Link(env, 0, gain, 1);
    s.Link(gain, 0, mix, 0);
    s.Link(mix, 0, out, 0);
    mix->L2R_ReLink2(mix->NewTriggerId(), 0);
    AudioRoadOf(s.synth).RebuildAudio();
    for (int v = 0; v < kVoices; ++v) {
      CVoiceEvent e;
      e.note = static_cast<BYTE>(kFirstNote + v);
      e.velocity = 100;
      e.voiceId = v + 1;
      v2p->L2R_Voices(v2p->NewTriggerId(), &e, wb::voice::kStart, 0);
    }
  }
  void Run(float* samples) {
    for (int done = 0; done < kSamples; done += kBlock) {
      void* outputs[] = {samples + done};
      s.synth.ProcessBlock(nullptr, outputs, 0, kBlock);
    }
  }
};

struct SseInstrument {
  float sine[2049];
  __m128 phase[4], step[4], level[4];
  SseInstrument() {
    for (int i = 0; i <= 2048; ++i) sine[i] = static_cast<float>(std::sin(2.0 * M_PI * i / 2048.0));
    const float* hz = GetNoteFrequencyTable();
    for (int g = 0; g < 4; ++g) {
      alignas(16) float f[4];
      for (int k = 0; k < 4; ++k) f[k] = hz[kFirstNote + 4 * g + k] / kRate;
      step[g] = _mm_load_ps(f);
      phase[g] = _mm_setzero_ps();
      level[g] = _mm_setzero_ps();
    }
  }
  __m128 Sine(__m128 p) const {
    const __m128 pos = _mm_mul_ps(p, _mm_set1_ps(2048.0f));
    const __m128i i = _mm_cvttps_epi32(pos);
    const __m128 frac = _mm_sub_ps(pos, _mm_cvtepi32_ps(i));
    alignas(16) int idx[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(idx), i);
    const __m128 a = _mm_setr_ps(sine[idx[0]], sine[idx[1]], sine[idx[2]], sine[idx[3]]);
    const __m128 b = _mm_setr_ps(sine[idx[0] + 1], sine[idx[1] + 1], sine[idx[2] + 1], sine[idx[3] + 1]);
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), frac));
  }
  __attribute__((noinline)) void Run(float* samples) {
    const __m128 one = _mm_set1_ps(1.0f), attack = _mm_set1_ps(0.002f), gain = _mm_set1_ps(0.25f);
    const __m128 mask = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (int n = 0; n < kSamples; ++n) {
      __m128 sum = _mm_setzero_ps();
      for (int g = 0; g < 4; ++g) {
        const __m128 osc = Sine(phase[g]);
        const __m128 q = _mm_add_ps(phase[g], step[g]);
        phase[g] = _mm_sub_ps(q, _mm_cvtepi32_ps(_mm_cvttps_epi32(q)));
        level[g] = _mm_add_ps(level[g], _mm_mul_ps(_mm_sub_ps(one, level[g]), attack));
        sum = _mm_add_ps(sum, _mm_and_ps(mask, _mm_mul_ps(_mm_mul_ps(osc, level[g]), gain)));
      }
      __m128 t = _mm_add_ps(sum, _mm_movehl_ps(sum, sum));
      t = _mm_add_ss(t, _mm_shuffle_ps(t, t, 1));
      samples[n] = _mm_cvtss_f32(t);
    }
  }
};

// The largest magnitude of a rendered second: the 16 voices must be heard.
float Peak(const std::vector<float>& out) {
  float peak = 0;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  return peak;
}

void BM_EnginePoly16Voices(benchmark::State& state) {
  EngineInstrument engine;
  std::vector<float> out(kSamples);
  engine.Run(out.data());
  if (Peak(out) < 0.5f) return state.SkipWithError("the engine's instrument is silent");
  state.counters["peak"] = Peak(out);
  for (auto _ : state) {
    engine.Run(out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["per_sample"] = PerSample();
}

void BM_SseIntrinsics16Voices(benchmark::State& state) {
  state.SetLabel("anchor: hand SSE");
  SseInstrument sse;
  std::vector<float> out(kSamples);
  for (auto _ : state) {
    sse.Run(out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["per_sample"] = PerSample();
}

// Both in turn: engine and intrinsics ns per sample, and their ratio.
void BM_PolyRatio(benchmark::State& state) {
  EngineInstrument engine;
  SseInstrument sse;
  std::vector<float> out(kSamples);
  double engineNs = 0, sseNs = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto a = Clock::now();
    engine.Run(out.data());
    const auto b = Clock::now();
    sse.Run(out.data());
    const auto c = Clock::now();
    benchmark::DoNotOptimize(out.data());
    engineNs += std::chrono::duration<double, std::nano>(b - a).count();
    sseNs += std::chrono::duration<double, std::nano>(c - b).count();
  }
  const double samples = static_cast<double>(state.iterations()) * kSamples;
  state.counters["ns_per_sample"] = engineNs / samples;
  state.counters["hand_SSE_ns_per_sample"] = sseNs / samples;
  state.counters["ratio"] = sseNs > 0 ? engineNs / sseNs : 0.0;
}

}  // namespace

BENCHMARK(BM_EnginePoly16Voices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SseIntrinsics16Voices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolyRatio)->Unit(benchmark::kMillisecond);
