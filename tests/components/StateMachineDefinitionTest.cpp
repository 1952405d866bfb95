// The state machine's definition grammar on its own: validity, and the states and transitions it
// reads in text order (those before the first error when the text is not valid).
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "components/text/InstStateMachine.h"

namespace {

// A definition as "number:event>target,event>target;" per state.
std::string Shape(const wb::StateMachineDefinition& d) {
  std::string out;
  for (const CSMachState& s : d.states) {
    out += std::to_string(s.m_number) + ":";
    for (const CSMachTransition& t : s.m_transitions) out += std::to_string(t.m_event) + ">" + std::to_string(t.m_target) + ",";
    out += ";";
  }
  return out;
}

TEST(StateMachineDefinition, ReadsItemsUpToTheFirstError) {
  const std::vector<std::tuple<std::string, bool, std::string>> cases = {
      {"s0;1->1;s1;1->0;", true, "0:1>1,;1:1>0,;"},
      {"  s0; 1 -> 1 ;", true, "0:1>1,;"},
      {"s 0 ;", true, "0:;"},
      {"s0;1- >1;", false, "0:;"},
      {"S0;", false, ""},
      {"s0;1->1;\n", false, "0:1>1,;"},  // white space after the last item is not read
      {"1->2;s1;1->1;", true, "1:1>1,;"},
      {"s-1;-2->-1;", true, "-1:-2>-1,;"},
      {"s1;;", false, "1:;"},
      {"s2147483648;", false, ""},
      {"s0;1->2147483647;", true, "0:1>2147483647,;"},
      {"", true, ""},
      {std::string("s0;\0s1;", 7), true, "0:;"},  // the text ends at its first NUL
  };
  for (const auto& [text, valid, shape] : cases) {
    const wb::StateMachineDefinition d = wb::ParseStateMachine(CString(text));
    EXPECT_EQ(d.valid, valid) << "'" << text << "'";
    EXPECT_EQ(Shape(d), shape) << "'" << text << "'";
  }
}

}  // namespace
