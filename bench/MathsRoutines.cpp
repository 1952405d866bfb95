// The expression evaluator and the FFT routine:
//  - a 20-operator expression with two variables, run by the evaluator (compiled and folded
//    once, then evaluated with new variable values each time) beside the same expression
//    compiled by the C++ compiler; each row reports evaluations per second ("evals_per_s") and
//    checks that both give the same value;
//  - a 4096-point complex FFT (forward, scaled) beside numpy.fft.fft on the same length, numpy
//    timed by python's own timer (timeit, the call from python excluded) and reported as
//    "numpy_us" per transform next to ours ("us" per transform);
//  - the wave-table builder's default tables of a 2048-sample sawtooth (1024 tables, one
//    inverse FFT each), per build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "components/generic/Fft.h"
#include "components/generic/MathEvaluator.h"
#include "components/signal/BandLimitedTables.h"

namespace {

// Twenty binary and unary operators and calls.
const char* const kExpression = "x*2.5 + y/3 - sin(x)*cos(y) + (x-y)^2 % 7 + sqrt(abs(x*y)) - max(x, y)/4 + ln(1 + x*x)";

double Native(double x, double y) {
  return x * 2.5 + y / 3 - std::sin(x) * std::cos(y) + std::fmod(std::pow(x - y, 2), 7) + std::sqrt(std::fabs(x * y)) -
         (y > x ? y : x) / 4 + std::log(1 + x * x);
}

void BM_EvaluatorExpression(benchmark::State& state) {
  MathEvaluator::Evaluator evaluator(true);
  if (!evaluator.Compile(kExpression)) {
    state.SkipWithError("the expression does not compile");
    return;
  }
  double* x = evaluator.FindVariable("x");
  double* y = evaluator.FindVariable("y");
  double result = 0, sum = 0, worst = 0;
  double vx = 0.25, vy = 1.5;
  for (auto _ : state) {
    *x = vx;
    *y = vy;
    evaluator.Evaluate(result);
    sum += result;
    vx += 1e-6;
    vy -= 1e-6;
  }
  benchmark::DoNotOptimize(sum);
  for (double t = 0.1; t < 3; t += 0.37) {
    *x = t;
    *y = 2 - t;
    evaluator.Evaluate(result);
    worst = std::max(worst, std::fabs(result - Native(t, 2 - t)));
  }
  state.counters["evals_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["max_diff"] = worst;
}
BENCHMARK(BM_EvaluatorExpression);

void BM_NativeExpression(benchmark::State& state) {
  state.SetLabel("anchor: native C++ expression");
  double sum = 0, vx = 0.25, vy = 1.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vx);
    benchmark::DoNotOptimize(vy);
    sum += Native(vx, vy);
    vx += 1e-6;
    vy -= 1e-6;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["evals_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NativeExpression);

// numpy's time per 4096-point FFT in microseconds, by timeit; 0 when python or numpy is missing.
double NumpyMicroseconds() {
  const char* command =
      "/usr/bin/python3 -c \"import numpy as np, timeit; x = np.random.default_rng(1).standard_normal(4096) + 0j; "
      "n = 2000; print(min(timeit.repeat(lambda: np.fft.fft(x) / 4096, number=n, repeat=5)) / n * 1e6)\" 2>/dev/null";
  FILE* pipe = popen(command, "r");
  if (!pipe) return 0;
  double us = 0;
  if (std::fscanf(pipe, "%lf", &us) != 1) us = 0;
  pclose(pipe);
  return us;
}

void BM_Fft4096(benchmark::State& state) {
  constexpr int n = 4096;
  std::mt19937 random(1);
  std::normal_distribution<double> normal;
  std::vector<double> source(n), re(n), im(n);
  for (double& v : source) v = normal(random);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    re = source;
    std::fill(im.begin(), im.end(), 0.0);
    wb::FFT(1, n, re.data(), im.data());
    benchmark::DoNotOptimize(re.data());
  }
  const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
  state.counters["us"] = elapsed.count() / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  static const double numpy = NumpyMicroseconds();
  state.counters["numpy_us"] = numpy;
}
BENCHMARK(BM_Fft4096);

void BM_WaveTables2048(benchmark::State& state) {
  wb::FloatArray saw(2048);
  for (size_t j = 0; j < saw.size(); ++j) saw[j] = static_cast<float>(j) / 1024.0f - 1.0f;
  const wb::WaveTableShape shape = wb::PlanBandLimitedTables(saw.size(), nullptr);
  std::vector<float> tables(shape.Samples());
  for (auto _ : state) {
    wb::FillBandLimitedTables(saw.data(), shape, false, nullptr, tables.data());
    benchmark::DoNotOptimize(tables.data());
  }
}
BENCHMARK(BM_WaveTables2048)->Unit(benchmark::kMillisecond);

}  // namespace
