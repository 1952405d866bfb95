// The Ruby component made by type id in an engine: a script that stops compiling keeps its error
// while the last script that compiled goes on serving inputs; a save that cannot ask the script
// writes the state it last knew; "ADV Force Off All Ruby Components" switches loaded components
// off; its record round trip; a guarded call that a script makes up; pulls of its outputs while
// the Ruby thread keeps changing them, and a script that feeds a render thread while its text
// changes.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "components/ruby/InstRubyEdit.h"
#include "engine/AudioRoad.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "model/TimedEvent.h"
#include "model/TimedEventQueue.h"
#include "platform/MessageBox.h"
#include "platform/RunMode.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubySettings.h"
#include "tests/support/ArchiveInMemory.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/TestKinds.h"
#include "tests/support/TestStreams.h"

namespace {

using namespace ConnectorTypes;

// A Ruby component with a Float input x fed by a probe and outputs as given.
struct Script {
  explicit Script(wbtest::Schematic& s, std::vector<CInstRubyEdit::Pin> outputs = {{Float, "y"}}) {
    const float at[2] = {0, 0};
    ruby = dynamic_cast<CInstRubyEdit*>(s.Add(CreateComponent(TypeIds::RubyEdit, s.root(), at)));
    source = s.Probe({}, {Float});
    if (!ruby) return;
    ruby->SetConnectors({{Float, "x"}}, outputs);
    s.Link(source, 0, ruby, 0);
  }
  // The value into x, as a trigger from its source brings it.
  void Send(float x) {
    source->number = x;
    source->GetOutput(0)->SendTrigger(source->NewTriggerId());
  }
  float Y() { return ruby->R2L_GetFloat(0, 0); }

  CInstRubyEdit* ruby = nullptr;
  wbtest::CProbe* source = nullptr;
};

std::vector<BYTE> Record(CInst* component) {
  return wb::test::StoreBytes([component](CArchive& ar) { component->SaveData(ar); });
}

void RubyEditLoad(CInst* component, const std::vector<BYTE>& record) {
  wb::test::ArchiveOver over(record);
  component->LoadData(over.ar, 175);
}

const char kCounter[] =
    "def init\n  @count = 0\nend\n"
    "def event(i, v)\n  @count += v\n  output 0, @count\nend\n"
    "def saveState\n  @count\nend\n"
    "def loadState(v)\n  @count = v\nend";

}  // namespace

TEST(InstRubyEdit, ASyntaxErrorStaysUntilTheTextCompiles) {
  wbtest::Schematic s;
  Script script(s);
  ASSERT_TRUE(script.ruby);
  script.ruby->SetScript("output 0, @x * 2");
  script.Send(1.5f);
  EXPECT_EQ(script.Y(), 3.0f);
  EXPECT_EQ(script.ruby->GetErrorText(), "");

  script.ruby->SetScript("output 0, @x * 3\ny = ) 2");
  EXPECT_EQ(script.ruby->GetErrorText().Left(21), "Line 2: syntax error,");
  EXPECT_EQ(script.ruby->GetErrorLine(), 1);
  // The last script that compiled serves the inputs; the error stays.
  script.Send(4.0f);
  EXPECT_EQ(script.Y(), 8.0f);
  EXPECT_EQ(script.ruby->GetErrorText().Left(21), "Line 2: syntax error,");
  EXPECT_TRUE(script.ruby->HasError());

  script.ruby->SetScript("output 0, @x * 3");
  EXPECT_EQ(script.ruby->GetErrorText(), "");
  script.Send(4.0f);
  EXPECT_EQ(script.Y(), 12.0f);
}

namespace {

// A Ruby host whose interpreter cannot start.
class HostThatCannotStart : public CRubyInterpreter {
 public:
  ~HostThatCannotStart() override { Stop(false); }

 protected:
  bool StartInterpreter(void*) override { return false; }
};

}  // namespace

TEST(InstRubyEdit, WithoutAnInterpreterTheComponentShowsWhyItsScriptDoesNotRun) {
  HostThatCannotStart failed;
  testing::internal::CaptureStderr();
  failed.Start();
  testing::internal::GetCapturedStderr();
  wb::TakeLoggedMessages();
  ASSERT_TRUE(failed.StartFailed());
  CRubyInterpreter* process = GetRubyInterpreterPointer();
  SetRubyInterpreterPointer(&failed);
  {
    wbtest::Schematic s;
    Script script(s);
    ASSERT_TRUE(script.ruby);
    // The component's state as a script that failed shows it: the message, and its module marked.
    EXPECT_EQ(script.ruby->GetErrorText(), CRubyInterpreter::kStartFailedMessage);
    EXPECT_TRUE(s.root()->HasError());
    script.ruby->SetScript("output 0, 1.0");
    script.Send(1.0f);
    EXPECT_EQ(script.ruby->GetErrorText(), CRubyInterpreter::kStartFailedMessage);
    EXPECT_TRUE(s.root()->HasError());
  }
  SetRubyInterpreterPointer(process);
}

TEST(InstRubyEdit, ARecordKeepsTheStateItLastKnewWhenTheScriptCannotBeAsked) {
  wbtest::Schematic s;
  Script first(s);
  ASSERT_TRUE(first.ruby);
  first.ruby->SetScript(kCounter);
  first.Send(5.0f);
  first.Send(2.0f);
  EXPECT_EQ(first.Y(), 7.0f);
  const std::vector<BYTE> saved = Record(first.ruby);

  // Loaded elsewhere, switched off where saving while off is not allowed: the save cannot ask
  // the script, and the record still carries the state it was loaded with.
  Script second(s);
  ASSERT_TRUE(second.ruby);
  RubyEditLoad(second.ruby, saved);
  wb::test::ScopedSetting noIo(wb::AllowSaveIoWhenRubyOff, wb::SetAllowSaveIoWhenRubyOff, false);
  second.ruby->SetOff(true, false);
  const std::vector<BYTE> again = Record(second.ruby);
  EXPECT_EQ(again.size(), saved.size()) << "the state went missing";

  // Loaded on (the record says off), the script goes on counting from the state it kept.
  Script third(s);
  ASSERT_TRUE(third.ruby);
  {
    wb::test::ScopedSetting on(wb::ForceOnAllRubyComponents, wb::SetForceOnAllRubyComponents, true);
    RubyEditLoad(third.ruby, again);
  }
  EXPECT_FALSE(third.ruby->IsOff());
  third.Send(1.0f);
  EXPECT_EQ(third.Y(), 8.0f);
}

TEST(InstRubyEdit, AScriptCannotHandTheGuardedCallAnAddress) {
  wbtest::Schematic s;
  Script script(s, {{String, "t"}});
  ASSERT_TRUE(script.ruby);
  // Any Integer, an address of the process or the token of a call that runs now (small numbers),
  // names no call it may run: nothing runs, nil comes back.
  std::string calls;
  for (int token = 0; token < 64; ++token) calls += "send(:hlvcRunMethod, " + std::to_string(token) + "), ";
  script.ruby->SetScript(CString("output 0, [" + calls + "send(:hlvcRunMethod, 0x7fffdeadbeef)].uniq.inspect"));
  script.Send(1.0f);
  EXPECT_EQ(script.ruby->R2L_GetString(0, 0), "[nil]");
  EXPECT_EQ(script.ruby->GetErrorText(), "");
}

TEST(InstRubyEdit, ForceOffSwitchesLoadedComponentsOffAndWinsOverForceOn) {
  wbtest::Schematic s;
  Script first(s);
  ASSERT_TRUE(first.ruby);
  first.ruby->SetScript(kCounter);
  first.Send(3.0f);
  const std::vector<BYTE> saved = Record(first.ruby);

  wb::test::ScopedSetting forceOn(wb::ForceOnAllRubyComponents, wb::SetForceOnAllRubyComponents, true);
  wb::test::ScopedSetting forceOff(wb::ForceOffAllRubyComponents, wb::SetForceOffAllRubyComponents, true);
  Script second(s);
  ASSERT_TRUE(second.ruby);
  RubyEditLoad(second.ruby, saved);
  EXPECT_TRUE(second.ruby->IsOff());
  second.Send(10.0f);
  // Off by the setting, nothing of the script ran, not even the reading of its state: the output
  // has no value, and the record saved again carries the state unchanged (only the off byte
  // differs).
  EXPECT_EQ(second.Y(), 0.0f);
  const std::vector<BYTE> again = Record(second.ruby);
  ASSERT_EQ(again.size(), saved.size());
  int differing = 0;
  for (size_t i = 0; i < saved.size(); ++i) differing += saved[i] != again[i];
  EXPECT_EQ(differing, 1);
}

TEST(InstRubyEdit, RecordRoundTripKeepsConnectorsScriptAndSizes) {
  wbtest::Schematic s;
  Script first(s, {{Float, "y"}, {String, "t"}, {Trigger, "done"}});
  ASSERT_TRUE(first.ruby);
  first.ruby->SetScript("output 1, 'a' * @x.to_i");
  first.Send(3.0f);
  const std::vector<BYTE> saved = Record(first.ruby);
  Script second(s, {});
  ASSERT_TRUE(second.ruby);
  RubyEditLoad(second.ruby, saved);
  ASSERT_EQ(second.ruby->GetOutputCount(), 3);
  EXPECT_EQ(second.ruby->GetOutput(1)->GetType(), String);
  EXPECT_EQ(second.ruby->GetOutput(2)->GetLabel(), "done");
  EXPECT_EQ(second.ruby->GetScript(), first.ruby->GetScript());
  EXPECT_EQ(second.ruby->R2L_GetString(0, 1), "aaa");
  EXPECT_EQ(Record(second.ruby), saved);
}

TEST(InstRubyEdit, ADamagedRecordFailsAsAnArchiveError) {
  wbtest::Schematic s;
  Script script(s);
  ASSERT_TRUE(script.ruby);
  std::vector<BYTE> record = Record(script.ruby);
  for (size_t cut : {size_t{1}, record.size() / 2, record.size() - 1}) {
    std::vector<BYTE> shortRecord(record.begin(), record.begin() + static_cast<long>(cut));
    EXPECT_THROW(RubyEditLoad(script.ruby, shortRecord), CArchiveException) << cut;
  }
}

TEST(InstRubyEditThreads, PullsOfOutputsWhileTheScriptChangesThem) {
  wbtest::Schematic s;
  Script script(s, {{FloatArray, "a"}, {Float, "y"}});
  ASSERT_TRUE(script.ruby);
  script.ruby->SetScript("output 0, Array.new(100) { |k| @x + k }\noutput 1, @x");
  std::atomic<bool> done{false};
  std::thread puller([&] {
    while (!done) {
      const wb::FloatArray* a = script.ruby->R2L_GetFloatArray(0, 0);
      if (a && !a->empty()) EXPECT_EQ((*a)[99] - (*a)[0], 99.0f);
      script.ruby->R2L_GetFloat(0, 1);
    }
  });
  for (int k = 0; k < 200; ++k) script.Send(static_cast<float>(k));
  done = true;
  puller.join();
  EXPECT_EQ(script.ruby->R2L_GetFloat(0, 1), 199.0f);
}

// A frame clock asks a script for samples at every block that a render thread processes, and the
// script's answer plays back through the Ruby-to-mono bridge, while this thread, as the editor's,
// gives the script new texts and pulls its outputs.
TEST(InstRubyEditThreads, AScriptFeedsTheAudioWhileItsTextChanges) {
  wb::ScopedRunMode mode(3);
  wbtest::Schematic s;
  s.synth.Phases().GetEventQueue()->StopTimer();
  const float at[2] = {0, 0};
  auto* out = s.Add(new wbtest::CTestOutput(s.root(), 1));
  CInst* clock = s.Add(CreateComponent(TypeIds::StreamRubyToMono_1035, s.root(), at));
  CInst* play = s.Add(CreateComponent(TypeIds::StreamRubyToMono_1033, s.root(), at));
  auto* ruby = dynamic_cast<CInstRubyEdit*>(s.Add(CreateComponent(TypeIds::RubyEdit, s.root(), at)));
  ASSERT_TRUE(clock && play && ruby);
  ruby->SetConnectors({{Value, "n"}}, {{Value, "samples"}, {Float, "count"}});
  s.Link(clock, 0, ruby, 0);
  s.Link(ruby, 0, play, 0);
  s.Link(play, 0, out, 0);
  out->AfterLoad();
  ruby->SetScript("def event(i, v)\n  @k = (@k || 0) + 1\n  output 'count', @k\n  output 0, Array.new(v, 0.5)\nend");
  AudioRoadOf(s.synth).RebuildAudio();
  ASSERT_TRUE(out->IsCodeReady());

  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  std::thread render([&] {
    std::vector<float> samples(64);
    void* outputs[] = {samples.data()};
    while (!done) {
      s.synth.ProcessBlock(nullptr, outputs, 0, 64);
      ++blocks;
    }
  });
  for (int k = 0; k < 20; ++k) {
    ruby->SetScript(FormatString("def event(i, v)\n  @k = (@k || 0) + 1\n  output 'count', @k\n  output 0, "
                                 "Array.new(v, %d * 0.01)\nend",
                                 k));
    ruby->R2L_GetFloat(0, 1);
  }
  while (blocks < 40) std::this_thread::yield();
  done = true;
  render.join();
  EXPECT_EQ(ruby->GetErrorText(), "");
  EXPECT_GT(ruby->R2L_GetFloat(0, 1), 0.0f);
}

TEST(InstRubyEdit, EventsAScriptQueuedGoWithItsComponent) {
  // A module of a running product goes with its contents, which are not unregistered one by one.
  wb::ScopedRunMode mode(3);
  wbtest::Schematic s(false);
  const float at[2] = {0, 0};
  auto* module = dynamic_cast<CInstCustom*>(s.Add(CreateComponent(TypeIds::Custom, s.root(), at)));
  ASSERT_TRUE(module);
  auto* ruby = dynamic_cast<CInstRubyEdit*>(CreateComponent(TypeIds::RubyEdit, module, at));
  ASSERT_TRUE(ruby);
  module->GetContents()->AddComponent(ruby);
  ruby->SetConnectors({{Trigger, "t"}}, {{Float, "y"}, {Value, "v"}});
  ruby->SetScript(
      "def later(x)\n  output 0, x\nend\ndef event(i, v)\n  scheduleMethod('later', 5, time + 1)\n"
      "  input 0, 7, time + 1\n  output 1, [1, 2], time + 1\n  output 0, 3, time + 1\nend");
  ruby->L2R_TriggerId(ruby->NewTriggerId(), 0);
  EXPECT_EQ(ruby->GetErrorText(), "");
  ASSERT_EQ(s.synth.Phases().GetEventQueue()->GetEngineEventCount(), 4u);
  s.root()->GetContents()->RemoveComponent(module);
  delete module;
  // Nothing of it is due any more: the clock moves on without reaching it.
  EXPECT_EQ(s.synth.Phases().GetEventQueue()->GetEngineEventCount(), 0u);
  s.synth.Phases().GetEventQueue()->AdvanceTo(5.0);
}

// A script's message box shows on the UI thread and hands its answer to messageBoxFinished: the
// second button of a yes/no box chosen as its default gives "no".
TEST(InstRubyEdit, AMessageBoxHandsTheScriptItsAnswer) {
  wb::ScopedRunMode mode(3);  // no dialog: the text is logged and the default button answers
  wbtest::Schematic s(false);
  Script script(s, {{String, "answer"}});
  ASSERT_TRUE(script.ruby);
  script.ruby->SetScript("def messageBoxFinished(id, result)\n  output 0, \"#{id} #{result}\"\nend");
  ASSERT_EQ(script.ruby->GetErrorText(), "");
  wb::TakeLoggedMessages();
  auto* box = new CTimedEventMessageBox;
  box->m_requestId = 7;
  box->m_text = "Sure?";
  box->m_caption = "Question";
  box->m_style = MB_YESNO | MB_DEFBUTTON2;
  box->m_owner = script.ruby;
  CTimedEventQueue& queue = *s.synth.Phases().GetEventQueue();
  queue.PushGuiEvent(box);
  queue.RenderPass(1, [](int, int) {});  // the clock passes it
  queue.FlushDue();
  EXPECT_EQ(script.ruby->R2L_GetString(0, 0), "7 no");
  const std::vector<CString> logged = wb::TakeLoggedMessages();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].Find("Sure?"), -1);
}
