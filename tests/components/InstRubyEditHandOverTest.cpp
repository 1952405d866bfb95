// What the Ruby component hands to others and leaves behind: a script's Midi object sent from a
// Value output reaches a MIDI input as its message, and a script object kept past its component
// (a module deleted with its contents) stands for nothing: scripts that call it reach no freed
// component.
#include <gtest/gtest.h>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "components/ruby/InstRubyEdit.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "model/TimedEventQueue.h"
#include "platform/RunMode.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

CInstRubyEdit* NewScript(CInstCustom* module, std::vector<CInstRubyEdit::Pin> inputs,
                         std::vector<CInstRubyEdit::Pin> outputs, const char* script) {
  const float at[2] = {0, 0};
  auto* ruby = dynamic_cast<CInstRubyEdit*>(CreateComponent(TypeIds::RubyEdit, module, at));
  if (!ruby) return nullptr;
  module->GetContents()->AddComponent(ruby);
  ruby->SetConnectors(std::move(inputs), std::move(outputs));
  ruby->SetScript(script);
  return ruby;
}

void Fire(wbtest::Schematic& s) {
  s.synth.Phases().GetEventQueue()->AdvanceTo(s.synth.Phases().GetEventTime() + 1.0);
}

}  // namespace

TEST(InstRubyEditHandOver, AMidiObjectSentAsAValueReachesAMidiInput) {
  wb::ScopedRunMode mode(3);
  wbtest::Schematic s(false);
  CInstRubyEdit* ruby = NewScript(s.root(), {{Trigger, "t"}}, {{Value, "v"}},
                                  "def event(i, v)\n  output 0, Midi.new(0x91, 60, 100)\n  output 0, 5\nend");
  ASSERT_TRUE(ruby);
  wbtest::CProbe* sink = s.Probe({Midi}, {});
  ASSERT_NE(s.Link(ruby, 0, sink, 0), nullptr);
  ruby->L2R_TriggerId(ruby->NewTriggerId(), 0);
  EXPECT_EQ(ruby->GetErrorText(), "");
  Fire(s);
  ASSERT_EQ(sink->midi.size(), 1u);  // the number 5 is no message
  EXPECT_EQ(sink->midi[0].GetLength(), 3);
  EXPECT_EQ(sink->midi[0].GetByte(0), 0x91);
  EXPECT_EQ(sink->midi[0].GetByte(1), 60);
  EXPECT_EQ(sink->midi[0].GetByte(2), 100);
}

TEST(InstRubyEditHandOver, AScriptObjectKeptPastItsComponentStandsForNothing) {
  wb::ScopedRunMode mode(3);
  wbtest::Schematic s(false);
  const float at[2] = {0, 0};
  auto* module = dynamic_cast<CInstCustom*>(s.Add(CreateComponent(TypeIds::Custom, s.root(), at)));
  ASSERT_TRUE(module);
  CInstRubyEdit* kept = NewScript(module, {{Trigger, "t"}}, {{Float, "y"}}, "def event(i, v)\n  $kept = self\nend");
  CInstRubyEdit* caller = NewScript(s.root(), {{Trigger, "t"}}, {{Float, "y"}},
                                    "def event(i, v)\n  $kept.output 0, 5\n  $kept.input 0, 1\n  output 0, 7\nend");
  ASSERT_TRUE(kept && caller);
  kept->L2R_TriggerId(kept->NewTriggerId(), 0);
  // The module goes with its contents: the Ruby component is deleted, its script object stays.
  s.root()->GetContents()->RemoveComponent(module);
  delete module;
  caller->L2R_TriggerId(caller->NewTriggerId(), 0);
  Fire(s);
  EXPECT_EQ(caller->GetErrorText(), "");
  EXPECT_EQ(caller->R2L_GetFloat(caller->NewTriggerId(), 0), 7.0f);
}
