// A 4-voice biquad low-pass (direct form II, one voice per lane, each with its own
// coefficients) three ways on the same white noise:
//  - written in the DSP language, translated and assembled by our translator and assembler,
//    and called once per sample on a data block as the engine calls its per-sample buffer
//    (the prologue snippet, stage slots 2, 1 and 3, the epilogue snippet), with the input lanes
//    written into the data block before and the output lanes read after each call; and in one
//    call of a run buffer linked as the engine links one (engine/AudioOutputProcessing.h), a
//    source reading frame n of the noise ahead of the filter and the loop storing the lanes;
//  - the same filter from Faust (bench/faust/Biquad.dsp, C++ generated at build time), called
//    once per sample and in 64-sample blocks;
//  - hand-written SSE intrinsics, one voice per lane.
// Each reports ns per 4-voice frame ("per_frame"). Before timing, each runs the same noise from
// a cleared state and its output is compared with the intrinsics' ("max_diff"): ours must match
// to the bit (the same operations in the same order), Faust within float rounding.
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "code/CodeVar.h"
#include "compiler/asm/Assembler.h"
#include "compiler/dsp/DspTranslator.h"
#include "engine/AudioOutputProcessing.h"
#include "engine/CodeCache.h"
#include "engine/MonoSoundProcess.h"
#include "platform/ExecMemory.h"

#ifdef WB_HAVE_FAUST
#include "FaustBiquad.h"
#endif

namespace {

constexpr int kFrames = 1 << 16;
constexpr int kBlock = 64;

// b0, b1, b2, a1, a2 of each voice: low-pass at 500, 1500, 4000 and 9000 Hz (48 kHz, Q 0.707),
// written as bench/faust/Biquad.dsp writes them.
const char* const kVoices[4][5] = {
    {"0.00102322", "0.00204644", "0.00102322", "-1.9075", "0.911594"},
    {"0.00844269", "0.0168854", "0.00844269", "-1.72378", "0.757547"},
    {"0.04949", "0.0989799", "0.04949", "-1.27963", "0.477592"},
    {"0.186694", "0.373389", "0.186694", "-0.462938", "0.209715"},
};

float Coefficient(int voice, int k) { return std::strtof(kVoices[voice][k], nullptr); }

// Interleaved white noise in [-1, 1): frame n holds the four voices' samples at 4n .. 4n + 3.
const std::vector<float>& Noise() {
  static const std::vector<float> noise = [] {
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> v(4 * kFrames);
    for (float& s : v) s = uniform(random);
    return v;
  }();
  return noise;
}

benchmark::Counter PerFrame() {
  return benchmark::Counter(static_cast<double>(kFrames),
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ----- hand-written SSE ---------------------------------------------------------------------

struct SseBiquad {
  __m128 b0, b1, b2, a1, a2;
  __m128 w1 = _mm_setzero_ps(), w2 = _mm_setzero_ps();
  SseBiquad() {
    float c[5][4];
    for (int v = 0; v < 4; ++v)
      for (int k = 0; k < 5; ++k) c[k][v] = Coefficient(v, k);
    b0 = _mm_loadu_ps(c[0]);
    b1 = _mm_loadu_ps(c[1]);
    b2 = _mm_loadu_ps(c[2]);
    a1 = _mm_loadu_ps(c[3]);
    a2 = _mm_loadu_ps(c[4]);
  }
  __attribute__((noinline)) void Run(const float* in, float* out, int frames) {
    __m128 s1 = w1, s2 = w2;
    for (int n = 0; n < frames; ++n) {
      const __m128 x = _mm_load_ps(in + 4 * n);
      const __m128 w = _mm_sub_ps(_mm_sub_ps(x, _mm_mul_ps(a1, s1)), _mm_mul_ps(a2, s2));
      const __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, w), _mm_mul_ps(b1, s1)), _mm_mul_ps(b2, s2));
      _mm_store_ps(out + 4 * n, y);
      s2 = s1;
      s1 = w;
    }
    w1 = s1;
    w2 = s2;
  }
};

// ----- our translator and assembler ---------------------------------------------------------

std::string BiquadText() {
  std::string text = "streamin in; streamout out;\n";
  const char* names[5] = {"b0", "b1", "b2", "a1", "a2"};
  for (int k = 0; k < 5; ++k) {
    text += std::string("float ") + names[k] + " = {";
    for (int v = 0; v < 4; ++v) text += std::string(v ? ", " : "") + kVoices[v][k];
    text += "};\n";
  }
  text +=
      "float w, w1, w2;\n"
      "w = in - a1 * w1 - a2 * w2;\n"
      "out = b0 * w + b1 * w1 + b2 * w2;\n"
      "w2 = w1;\n"
      "w1 = w;\n";
  return text;
}

// The translated filter in its own data block, with a per-sample buffer linked as the engine
// links one: prologue snippet, stage slots 2, 1, 3, epilogue snippet.
class TranslatedBiquad {
 public:
  TranslatedBiquad() {
    const CString assembler = TranslateDspCode(CString(BiquadText().c_str()));
    m_code.reset(AssembleCode(assembler, wb::kBuildCodeTarget));
    if (!m_code || !m_code->FindVar("out")) return;
    int offset = CMonoSoundProcess::kStreamDataOffset;
    for (CVar* var : m_code->GetVars()) {
      m_code->SetVarOffset(var->GetName(), offset);
      offset += (var->GetTotalSize() + 15) / 16 * 16;
    }
    m_size = static_cast<size_t>(offset + 63) / 64 * 64;
    m_block.reset(static_cast<BYTE*>(std::aligned_alloc(64, m_size)));
    Clear();

    std::vector<BYTE> bytes;
    auto append = [&bytes](const CCompiledCode& code, int slot) {
      bytes.insert(bytes.end(), code.GetStageCode(slot), code.GetStageCode(slot) + code.GetStageSize(slot));
    };
    append(*FindCachedCodeOf(wb::kSnippetPrologue), 1);
    for (int slot : {2, 1, 3}) append(*m_code, slot);
    append(*FindCachedCodeOf(wb::kSnippetEpilogue), 1);
    if (m_buffer.Allocate(bytes.size()) && m_buffer.Assign(bytes.data(), bytes.size())) m_entry = m_buffer.Entry<wb::CodeEntry>();

    // The run buffer as the engine links one: the source's stages and the filter's in the loop,
    // which stores the four lanes of "out" into four planar buffers.
    m_source.reset(AssembleCode(kSourceText, wb::kBuildCodeTarget));
    if (!m_source) return;
    m_source->SetVarOffset("out0", m_code->FindVar("in")->GetOffset());
    m_source->BindPointer("p_noise", Noise().data());
    std::vector<BYTE> stages;
    for (const CCompiledCode* code : {m_source.get(), m_code.get()})
      for (int slot : {2, 1, 3})
        stages.insert(stages.end(), code->GetStageCode(slot), code->GetStageCode(slot) + code->GetStageSize(slot));
    const CCompiledCode& prologue = *FindCachedCodeOf(wb::kSnippetPrologue);
    const CCompiledCode& epilogue = *FindCachedCodeOf(wb::kSnippetEpilogue);
    // The channels read the four lanes of "out" after every sample; nothing here faults.
    const std::vector<int> visible = {m_code->FindVar("out")->GetOffset()};
    wb::LateSlots late;
    const std::vector<BYTE> run = wb::LinkRunLoop(prologue.GetStageCode(1), prologue.GetStageSize(1), stages.data(),
                                                  static_cast<int>(stages.size()), epilogue.GetStageCode(1),
                                                  epilogue.GetStageSize(1), 4, nullptr, nullptr, nullptr, &visible,
                                                  &late);
    if (m_runBuffer.Allocate(run.size()) && m_runBuffer.Assign(run.data(), run.size()))
      m_runEntry = m_runBuffer.Entry<wb::RunEntry>();
  }

  bool Ready() const { return m_entry != nullptr; }
  bool RunReady() const { return m_runEntry != nullptr; }

  void Clear() {
    std::memset(m_block.get(), 0, m_size);
    for (CVar* var : m_code->GetVars()) var->WriteValue(0, m_block.get());
  }

  __attribute__((noinline)) void Run(const float* in, float* out, int frames) {
    BYTE* data = m_block.get();
    BYTE* input = data + m_code->FindVar("in")->GetOffset();
    const BYTE* output = data + m_code->FindVar("out")->GetOffset();
    for (int n = 0; n < frames; ++n) {
      std::memcpy(input, in + 4 * n, 16);
      m_entry(n, data);
      std::memcpy(out + 4 * n, output, 16);
    }
  }

  // The noise's frames in one call of the run buffer, the lanes into planar[0..3].
  __attribute__((noinline)) void RunAll(float* const* planar) {
    wb::RunFrame frame;
    frame.counter = 0;
    frame.index = 0;
    frame.end = kFrames;
    const BYTE* output = m_block.get() + m_code->FindVar("out")->GetOffset();
    for (int v = 0; v < 4; ++v) {
      frame.sources[v] = reinterpret_cast<const float*>(output) + v;
      frame.destinations[v] = planar[v];
    }
    m_runEntry(0, m_block.get(), &frame);
  }

 private:
  static const CCompiledCode* FindCachedCodeOf(int snippet) {
    const CString text = wb::GetBuiltinSnippetText(snippet);
    const CCompiledCode* code = FindCachedCode(text);
    return code ? code : CompileAndCacheCode(text, text);
  }

  std::unique_ptr<CCompiledCode> m_code;
  std::unique_ptr<BYTE, decltype(&std::free)> m_block{nullptr, &std::free};
  size_t m_size = 0;
  wb::ExecBuffer m_buffer;
  wb::CodeEntry m_entry = nullptr;
  // The source of the run: frame n of the noise (the counter) into the filter's input.
  static constexpr const char* kSourceText =
      "streamout out0; __const p_noise; push rdx; mov eax,ecx; shl eax,4; mov rdx,p_noise; movaps xmm0,[rdx+rax];"
      "pop rdx; movaps out0,xmm0;";
  std::unique_ptr<CCompiledCode> m_source;
  wb::ExecBuffer m_runBuffer;
  wb::RunEntry m_runEntry = nullptr;
};

// ----- Faust --------------------------------------------------------------------------------

#ifdef WB_HAVE_FAUST
// Faust's C++ with planar channels: the noise split per voice, the outputs interleaved again.
struct FaustRunner {
  FaustBiquad dsp;
  std::vector<float> planarIn[4], planarOut[4];
  FaustRunner() {
    dsp.init(48000);
    const std::vector<float>& noise = Noise();
    for (int v = 0; v < 4; ++v) {
      planarIn[v].resize(kFrames);
      planarOut[v].resize(kFrames);
      for (int n = 0; n < kFrames; ++n) planarIn[v][n] = noise[4 * n + v];
    }
  }
  __attribute__((noinline)) void Run(int blockSize) {
    for (int n = 0; n < kFrames; n += blockSize) {
      float* ins[4] = {&planarIn[0][n], &planarIn[1][n], &planarIn[2][n], &planarIn[3][n]};
      float* outs[4] = {&planarOut[0][n], &planarOut[1][n], &planarOut[2][n], &planarOut[3][n]};
      dsp.compute(blockSize, ins, outs);
    }
  }
  void Interleaved(std::vector<float>& out) const {
    out.resize(4 * kFrames);
    for (int v = 0; v < 4; ++v)
      for (int n = 0; n < kFrames; ++n) out[4 * n + v] = planarOut[v][n];
  }
};
#endif

// ----- the reference and the comparison -------------------------------------------------------

const std::vector<float>& Reference() {
  static const std::vector<float> reference = [] {
    std::vector<float> out(4 * kFrames);
    SseBiquad().Run(Noise().data(), out.data(), kFrames);
    return out;
  }();
  return reference;
}

double MaxDifference(const std::vector<float>& out) {
  double worst = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double d = std::fabs(static_cast<double>(out[i]) - Reference()[i]);
    if (!(d <= worst)) worst = d;  // NaN counts as the worst
  }
  return worst;
}

void BM_DspTranslatedPerSample(benchmark::State& state) {
  TranslatedBiquad filter;
  if (!filter.Ready()) return state.SkipWithError("the DSP text did not translate, assemble or link");
  std::vector<float> out(4 * kFrames);
  filter.Run(Noise().data(), out.data(), kFrames);
  const double difference = MaxDifference(out);
  if (difference != 0) return state.SkipWithError("output differs from the intrinsics");
  filter.Clear();
  for (auto _ : state) {
    filter.Run(Noise().data(), out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["per_frame"] = PerFrame();
  state.counters["max_diff"] = difference;
}

void BM_DspTranslatedRuns(benchmark::State& state) {
  TranslatedBiquad filter;
  if (!filter.RunReady()) return state.SkipWithError("the DSP text did not translate, assemble or link");
  std::vector<float> planar[4], out(4 * kFrames);
  float* lanes[4];
  for (int v = 0; v < 4; ++v) {
    planar[v].resize(kFrames);
    lanes[v] = planar[v].data();
  }
  filter.RunAll(lanes);
  for (int v = 0; v < 4; ++v)
    for (int n = 0; n < kFrames; ++n) out[4 * n + v] = planar[v][n];
  const double difference = MaxDifference(out);
  if (difference != 0) return state.SkipWithError("output differs from the intrinsics");
  for (auto _ : state) {
    filter.Clear();
    filter.RunAll(lanes);
    benchmark::DoNotOptimize(lanes[0]);
  }
  state.counters["per_frame"] = PerFrame();
  state.counters["max_diff"] = difference;
}

void BM_SseIntrinsics(benchmark::State& state) {
  state.SetLabel("anchor: hand SSE");
  SseBiquad filter;
  std::vector<float> out(4 * kFrames);
  for (auto _ : state) {
    filter.Run(Noise().data(), out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["per_frame"] = PerFrame();
  state.counters["max_diff"] = 0;
}

#ifdef WB_HAVE_FAUST
void BM_Faust(benchmark::State& state) {
  state.SetLabel("anchor: Faust");
  const int blockSize = static_cast<int>(state.range(0));
  FaustRunner faust;
  faust.Run(blockSize);
  std::vector<float> out;
  faust.Interleaved(out);
  const double difference = MaxDifference(out);
  if (!(difference < 1e-4)) return state.SkipWithError("output differs from the intrinsics");
  for (auto _ : state) {
    faust.Run(blockSize);
    benchmark::DoNotOptimize(faust.planarOut[0].data());
  }
  state.counters["per_frame"] = PerFrame();
  state.counters["max_diff"] = difference;
}
BENCHMARK(BM_Faust)->Arg(1)->Arg(kBlock)->ArgName("block")->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK(BM_DspTranslatedPerSample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DspTranslatedRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SseIntrinsics)->Unit(benchmark::kMicrosecond);
