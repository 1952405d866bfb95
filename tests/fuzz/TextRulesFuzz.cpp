// The text grammars on outside text: a grammar of rule slots drawn from the input (any rule kind,
// references in any direction, so cycles, left recursion and repetitions of empty matches are
// common) parses the rest of the input, with actions that rebuild or drop slots in the middle of
// the parse; the state-machine definition reader and the format-string component's formatting
// read the same text. Each must end, give the same answer twice and never fault.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/text/InstFormatString.h"
#include "components/text/InstStateMachine.h"
#include "components/text/RuleParser.h"
#include "tests/fuzz/FuzzSupport.h"

namespace R = wb::rules;

namespace {

constexpr int kSlots = 6;

struct Grammar {
  std::vector<std::shared_ptr<CRuleSlot>> slots;
  std::vector<std::shared_ptr<R::ActionFn>> actions;
  int fired = 0;
};

R::ParserPtr Build(FuzzedDataProvider& in, Grammar& g, int depth) {
  const auto slot = [&] { return g.slots[in.ConsumeIntegralInRange<size_t>(0, kSlots - 1)]; };
  const auto sub = [&]() -> R::ParserPtr {
    if (depth < 3 && in.ConsumeBool()) return Build(in, g, depth + 1);
    return R::Ref(slot());
  };
  switch (in.ConsumeIntegralInRange(0, 13)) {
    case 0: return R::Alnum();
    case 1: return R::Alpha();
    case 2: return R::Literal(CString(in.ConsumeRandomLengthString(6)));
    case 3: return R::Range(static_cast<char>(in.ConsumeIntegral<uint8_t>()), static_cast<char>(in.ConsumeIntegral<uint8_t>()));
    case 4: return R::Integer();
    case 5: return R::Real();
    case 6: return R::Sequence(sub(), sub());
    case 7: return R::Alternative(sub(), sub());
    case 8: return R::Optional(sub());
    case 9: return R::Plus(sub());
    case 10: return R::Star(sub());
    case 11: return R::Action(sub(), g.actions[in.ConsumeIntegralInRange<size_t>(0, g.actions.size() - 1)]);
    case 12: return R::Empty();
    default: {
      R::ParserPtr copy = slot()->Get();  // a copy of what a slot holds now
      return copy ? copy : R::Empty();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  Grammar g;
  for (int i = 0; i < kSlots; ++i) g.slots.push_back(std::make_shared<CRuleSlot>());
  // Actions count their calls; some rebuild a slot or let one go while the parse runs.
  const int mischief = in.ConsumeIntegralInRange(0, 3);
  for (int a = 0; a < 3; ++a) {
    g.actions.push_back(std::make_shared<R::ActionFn>([&g, a, mischief](const CString& span) {
      if (span.GetLength() > 0 && (span[0] == ' ' || span[span.GetLength() - 1] == ' '))
        wb::fuzz::Broken("an action's span is not trimmed");
      ++g.fired;
      std::shared_ptr<CRuleSlot>& slot = g.slots[static_cast<size_t>(g.fired % kSlots)];
      if (a == mischief && slot) slot->Set(R::Alpha());
      if (a + 1 == mischief && g.fired % 3 == 0) slot.reset();  // its component deleted
    }));
  }
  for (int i = 0; i < kSlots; ++i) g.slots[static_cast<size_t>(i)]->Set(in.ConsumeBool() ? Build(in, g, 0) : nullptr);
  const std::string text = in.ConsumeRemainingBytesAsString();

  // The parse holds its top parser, as the custom parser does; slots dropped meanwhile only fail.
  if (const std::shared_ptr<CRuleSlot> top = g.slots[0]) {
    const R::ParserPtr parser = top->Get();
    // A smaller step budget than the component's: the same limit at work, more inputs a second.
    R::ParseWhole(parser.get(), text, 100000);
  }

  const CString ctext(text);
  const wb::StateMachineDefinition first = wb::ParseStateMachine(ctext);
  const wb::StateMachineDefinition second = wb::ParseStateMachine(ctext);
  if (first.valid != second.valid || first.states.size() != second.states.size())
    wb::fuzz::Broken("the same definition read twice differs");

  struct Value : wb::FormatValueSource {
    double Float() override { return -1.25e3; }
    int Int() override { return -7; }
    CString Text() override { return CString("text"); }
  } value;
  const CString once = wb::FormatOneValue(ctext, value);
  if (!(once == wb::FormatOneValue(ctext, value))) wb::fuzz::Broken("the same format gives two texts");
  return 0;
}
