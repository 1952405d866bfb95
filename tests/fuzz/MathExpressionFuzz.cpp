// The expression evaluator on any text, in both modes: a compile never faults, a text it takes
// runs, a text it refuses leaves nothing to run and says where it stopped (inside the text), and
// the folded program of the first run gives the same value as a second run and as a fresh
// evaluator of the same text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "components/generic/MathEvaluator.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* zeroTerminated = text.c_str();  // the evaluator reads up to the first zero
  const int length = static_cast<int>(std::strlen(zeroTerminated));
  for (bool create : {true, false}) {
    MathEvaluator::Evaluator evaluator(create);
    double first = 0;
    if (!evaluator.Compile(zeroTerminated)) {
      if (evaluator.Evaluate(first)) wb::fuzz::Broken("a refused text runs");
      const int at = evaluator.GetErrorPosition();
      if (at < 0 || at > length) wb::fuzz::Broken("a refusal's position lies outside the text");
      continue;
    }
    if (evaluator.GetErrorPosition() != -1) wb::fuzz::Broken("a compiled text reports a position");
    for (const std::string& name : evaluator.GetVariableNames()) evaluator.SetVariable(name, 1.5);
    if (!evaluator.Evaluate(first)) wb::fuzz::Broken("a compiled text does not run");
    double second = 0;
    if (!evaluator.Evaluate(second) || !Same(first, second)) wb::fuzz::Broken("the folded program gives another value");
    MathEvaluator::Evaluator fresh(create);
    if (!fresh.Compile(zeroTerminated)) wb::fuzz::Broken("the same text does not compile twice");
    for (const std::string& name : fresh.GetVariableNames()) fresh.SetVariable(name, 1.5);
    double third = 0;
    if (!fresh.Evaluate(third) || !Same(first, third)) wb::fuzz::Broken("a fresh evaluator gives another value");
  }
  return 0;
}
