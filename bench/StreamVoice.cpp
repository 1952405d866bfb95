// A synth voice made of built-in stream components, rendered by the engine: a saw oscillator at
// 440 Hz, a biquad low-pass fed by its coefficient stream (2000 Hz, Q 0.707), a glide towards a
// gain of 0.5 and the gain itself (a multiply stream), one second at 48 kHz in host blocks of 64
// through ProcessBlock. Beside it:
//  - the same voice in C++ with SSE intrinsics, four lanes, the same operations in the same order
//    (the same wave and sine tables, the approximate reciprocals, the coefficients every fourth
//    sample, the glide's 128-sample calculation points);
//  - the voice in Faust (bench/faust/Voice.dsp, C++ generated at build time), per sample and in
//    64-sample blocks, with Faust's own sawtooth.
// Each reports ns per sample ("per_sample"). Before timing, the engine's first second is compared
// with the intrinsics' ("max_diff", which must be 0) and Faust's with it ("max_diff": the
// oscillators differ, so this is the distance between two band-limited saws, not an error).
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "code/WaveTables.h"
#include "engine/AudioRoad.h"
#include "engine/Synth.h"
#include "model/TimedEventQueue.h"
#include "platform/RunMode.h"
#include "tests/support/TestStreams.h"

#ifdef WB_HAVE_FAUST
#include "FaustVoice.h"
#endif

namespace {

constexpr int kRate = 48000;
constexpr int kSamples = kRate;  // one second
constexpr int kBlock = 64;
constexpr float kFrequency = 2.0f * 440.0f / kRate;  // 1.0 is half the sample rate
constexpr float kCutoff = 2.0f * 2000.0f / kRate;
constexpr float kQ = 0.707f;
constexpr float kGain = 0.5f;
constexpr float kGlideSamples = 480.0f;

benchmark::Counter PerSample() {
  return benchmark::Counter(static_cast<double>(kSamples),
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ----- the engine -----------------------------------------------------------------------------

// A constant stream.
CInst* Constant(wbtest::Schematic& s, float value) {
  static std::vector<std::string> texts;
  char number[32];
  std::snprintf(number, sizeof number, "%.9g", value);
  texts.push_back(std::string("float c=") + number + ";movaps xmm0,c;movaps out0,xmm0;");
  return s.Add(new wbtest::CTestStream(s.root(), texts.back().c_str()));
}

struct EngineVoice {
  wb::ScopedRunMode mode{3};
  wbtest::Schematic s;
  EngineVoice() {
    s.synth.Phases().GetEventQueue()->StopTimer();
    s.synth.SetSampleRate(static_cast<float>(kRate), true);
    const float at[2] = {0, 0};
    auto make = [&](int typeId) { return s.Add(CreateComponent(typeId, s.root(), at)); };
    CInst* saw = make(TypeIds::StreamOscSaw);
    CInst* coefs = make(TypeIds::StreamBiquadCoefs);
    CInst* biquad = make(TypeIds::StreamBiquad);
    CInst* glide = make(TypeIds::StreamGlide);
    CInst* gain = make(TypeIds::StreamMathMul);
    auto* out = s.Add(new wbtest::CTestOutput(s.root(), 1));
    s.Link(Constant(s, kFrequency), 0, saw, 0);
    s.Link(Constant(s, kCutoff), 0, coefs, 0);
    s.Link(Constant(s, kQ), 0, coefs, 1);
    s.Link(saw, 0, biquad, 0);
    for (int k = 0; k < 5; ++k) s.Link(coefs, k, biquad, k + 1);
    s.Link(Constant(s, kGain), 0, glide, 0);
    s.Link(Constant(s, kGlideSamples), 0, glide, 1);
    s.Link(biquad, 0, gain, 0);
    s.Link(glide, 0, gain, 1);
    s.Link(gain, 0, out, 0);
    AudioRoadOf(s.synth).RebuildAudio();
  }
  void Run(float* samples) {
    for (int done = 0; done < kSamples; done += kBlock) {
      void* outputs[] = {samples + done};
      s.synth.ProcessBlock(nullptr, outputs, 0, kBlock);
    }
  }
};

// ----- SSE intrinsics -------------------------------------------------------------------------

struct SseVoice {
  const float* saw = static_cast<const float*>(GetWaveTable("sawtooth"));
  const float* sine = static_cast<const float*>(GetWaveTable("sine"));
  const float* cosine = static_cast<const float*>(GetWaveTable("cosine"));
  __m128 ramp = _mm_setzero_ps();
  __m128 b0 = _mm_setzero_ps(), b1 = _mm_setzero_ps(), b2 = _mm_setzero_ps(), a1 = _mm_setzero_ps(),
         a2 = _mm_setzero_ps();
  __m128 d1 = _mm_setzero_ps(), d2 = _mm_setzero_ps();
  __m128 cnt = _mm_set1_ps(-1.0f), prevIn = _mm_setzero_ps(), step = _mm_setzero_ps(), glide = _mm_setzero_ps();
  int counter = 0;

  // The band-limited table may be filled on a worker thread: wait for it.
  SseVoice() { wb::WaitForWaveTables(); }

  static __m128 Gather(const float* table, __m128i index) {
    alignas(16) int i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    return _mm_setr_ps(table[i[0]], table[i[1]], table[i[2]], table[i[3]]);
  }

  __attribute__((noinline)) void Run(float* samples) {
    const __m128 f = _mm_set1_ps(kFrequency), half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f);
    const __m128 denorm = _mm_set1_ps(1e-18f), hop = _mm_set1_ps(128.0f);
    const __m128i sampleMask = _mm_set1_epi32(2047);
    for (int n = 0; n < kSamples; ++n, ++counter) {
      // The saw: the phase before its advance, the band-limited row, interpolated.
      const __m128 p = ramp;
      const __m128 q = _mm_add_ps(p, _mm_mul_ps(f, half));
      ramp = _mm_sub_ps(q, _mm_cvtepi32_ps(_mm_cvttps_epi32(q)));
      __m128i w = _mm_cvttps_epi32(_mm_min_ps(_mm_rcp_ps(f), _mm_set1_ps(1023.0f)));
      w = _mm_slli_epi32(_mm_and_si128(w, _mm_set1_epi32(1023)), 11);
      const __m128 pos = _mm_mul_ps(p, _mm_set1_ps(2048.0f));
      const __m128i nearest = _mm_cvtps_epi32(pos);
      const __m128 weight = _mm_sub_ps(_mm_cvtepi32_ps(nearest), pos);
      const __m128 s1 = Gather(saw, _mm_add_epi32(_mm_and_si128(nearest, sampleMask), w));
      const __m128 s2 =
          Gather(saw, _mm_add_epi32(_mm_and_si128(_mm_add_epi32(nearest, _mm_set1_epi32(1)), sampleMask), w));
      const __m128 osc = _mm_add_ps(s1, _mm_mul_ps(_mm_sub_ps(s1, s2), weight));
      // The coefficients, every fourth sample.
      if ((counter & 3) == 0) {
        const __m128 c = _mm_max_ps(_mm_min_ps(_mm_set1_ps(kCutoff), _mm_set1_ps(0.997f)), _mm_set1_ps(0.01f));
        const __m128i i = _mm_cvtps_epi32(_mm_mul_ps(c, _mm_set1_ps(16384.0f)));
        const __m128 k = _mm_div_ps(Gather(sine, i), Gather(cosine, i));
        const __m128 k2 = _mm_mul_ps(k, k);
        const __m128 kq = _mm_div_ps(k, _mm_set1_ps(kQ));
        const __m128 k2one = _mm_add_ps(k2, one);
        const __m128 norm = _mm_rcp_ps(_mm_add_ps(k2one, kq));
        a2 = _mm_mul_ps(_mm_sub_ps(k2one, kq), norm);
        b0 = b2 = _mm_mul_ps(k2, norm);
        b1 = _mm_add_ps(b0, b0);
        a1 = _mm_sub_ps(_mm_sub_ps(b1, norm), norm);
      }
      // The biquad.
      const __m128 wv = _mm_sub_ps(_mm_sub_ps(osc, _mm_mul_ps(a1, d1)), _mm_mul_ps(a2, d2));
      const __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, wv), _mm_mul_ps(b1, d1)), _mm_mul_ps(b2, d2));
      d2 = _mm_sub_ps(_mm_add_ps(d1, denorm), denorm);
      d1 = wv;
      // The glide, with its calculation point every 128 samples.
      if ((counter & 127) == 0) {
        const __m128 x = _mm_set1_ps(kGain);
        const __m128 changed = _mm_cmpneq_ps(x, prevIn);
        prevIn = x;
        const __m128 diff = _mm_sub_ps(x, glide);
        const __m128 t = _mm_and_ps(_mm_set1_ps(kGlideSamples), _mm_cmple_ps(_mm_setzero_ps(), cnt));
        const __m128 r = _mm_max_ps(_mm_sub_ps(cnt, hop), _mm_setzero_ps());
        cnt = _mm_or_ps(_mm_and_ps(changed, t), _mm_andnot_ps(changed, r));
        __m128 s = _mm_div_ps(diff, _mm_max_ps(hop, cnt));
        s = _mm_and_ps(s, _mm_cmplt_ps(_mm_setzero_ps(), cnt));
        s = _mm_sub_ps(_mm_add_ps(s, denorm), denorm);
        step = s;
        glide = _mm_add_ps(glide, _mm_and_ps(diff, _mm_cmpeq_ps(_mm_setzero_ps(), s)));
      }
      glide = _mm_add_ps(glide, step);
      samples[n] = _mm_cvtss_f32(_mm_mul_ps(y, glide));
    }
  }
};

// ----- Faust ----------------------------------------------------------------------------------

#ifdef WB_HAVE_FAUST
struct FaustRunner {
  FaustVoice dsp;
  FaustRunner() { dsp.init(kRate); }
  __attribute__((noinline)) void Run(float* samples, int blockSize) {
    for (int n = 0; n < kSamples; n += blockSize) {
      float* outs[1] = {samples + n};
      dsp.compute(blockSize, nullptr, outs);
    }
  }
};
#endif

// ----- the comparison -------------------------------------------------------------------------

const std::vector<float>& Reference() {
  static const std::vector<float> reference = [] {
    std::vector<float> out(kSamples);
    SseVoice().Run(out.data());
    return out;
  }();
  return reference;
}

double MaxDifference(const std::vector<float>& out) {
  double worst = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double d = std::fabs(static_cast<double>(out[i]) - Reference()[i]);
    if (!(d <= worst)) worst = d;
  }
  return worst;
}

void BM_EngineStreamVoice(benchmark::State& state) {
  EngineVoice voice;
  std::vector<float> out(kSamples);
  voice.Run(out.data());
  const double difference = MaxDifference(out);
  if (difference != 0) return state.SkipWithError("the engine's voice differs from the intrinsics");
  for (auto _ : state) {
    voice.Run(out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["per_sample"] = PerSample();
  state.counters["max_diff"] = difference;
}

void BM_SseIntrinsicsVoice(benchmark::State& state) {
  state.SetLabel("anchor: hand SSE");
  SseVoice voice;
  std::vector<float> out(kSamples);
  for (auto _ : state) {
    voice.Run(out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["per_sample"] = PerSample();
  state.counters["max_diff"] = 0;
}

#ifdef WB_HAVE_FAUST
void BM_FaustVoice(benchmark::State& state) {
  state.SetLabel("anchor: Faust");
  const int blockSize = static_cast<int>(state.range(0));
  FaustRunner faust;
  std::vector<float> out(kSamples);
  faust.Run(out.data(), blockSize);
  const double difference = MaxDifference(out);
  for (auto _ : state) {
    faust.Run(out.data(), blockSize);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["per_sample"] = PerSample();
  state.counters["max_diff"] = difference;
}
BENCHMARK(BM_FaustVoice)->Arg(1)->Arg(kBlock)->ArgName("block")->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK(BM_EngineStreamVoice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SseIntrinsicsVoice)->Unit(benchmark::kMillisecond);
