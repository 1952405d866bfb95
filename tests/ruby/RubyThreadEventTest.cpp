// The fixed Ruby thread events: names, defaults and what each asks of its owner.
#include <gtest/gtest.h>

#include "ruby/RubyScriptOwner.h"
#include "ruby/RubyThreadEvent.h"
#include "ruby/RubyValue.h"

namespace {

// Records the owner calls as text.
class RecordingOwner : public IRubyScriptOwner {
 public:
  CInst* GetComponent() override { return nullptr; }
  CSynth* GetScriptEngine() const override { return nullptr; }
  void SwitchOffTimedOut() override { calls += "off;"; }
  wb::CRubyConsole* GetConsole() override { return nullptr; }
  int GetScriptTimeout() const override { return -1; }
  void IncrementOutputStamp() override {}
  RubyValue GetPendingOutput(int key) override {
    calls += "pending " + std::to_string(key) + ";";
    // Differs from the 55 that the test sets itself, so the log shows whether a value came from
    // the pending output.
    return 1000;
  }
  void SetOutputValue(int index, RubyValue value) override {
    calls += "set " + std::to_string(index) + "=" + std::to_string(value) + ";";
  }
  void ClearPendingOutput(int key) override { calls += "clear " + std::to_string(key) + ";"; }
  void Draw(int input, const CString& label) override { calls += "draw " + std::to_string(input) + " " + label.str() + ";"; }
  void RunScheduledMethod(const CString& name, RubyValue arguments) override {
    calls += "run " + name.str() + "(" + std::to_string(arguments) + ");";
  }

  // Entries stand in call order, each closed by a semicolon, so comparing one string checks the
  // calls, their arguments and their order.
  std::string calls;
};

TEST(RubyThreadEvent, NamesAndDefaults) {
  CRubyThreadEvent base(nullptr);
  EXPECT_EQ(base.GetName(), "None");
  EXPECT_FALSE(base.RunsWhileOff());
  CRubyThreadEventCustom custom(nullptr, "Parse", nullptr, true);
  EXPECT_EQ(custom.GetName(), "Parse");
  EXPECT_TRUE(custom.RunsWhileOff());
  custom.Execute();  // an empty function object does nothing
  CRubyThreadEventSetOutValue set(nullptr);
  EXPECT_EQ(set.GetName(), "SetOutValue");
  EXPECT_EQ(set.m_value, wb::RubyFalse());
  EXPECT_EQ(CRubyThreadEventRunDraw(nullptr).GetName(), "RunDraw");
  EXPECT_EQ(CRubyThreadEventCreateGlobalValue(nullptr).GetName(), "CreateGlobalValue");
  EXPECT_EQ(CRubyThreadEventFreeGlobalValue(nullptr).GetName(), "FreeGlobalValue");
  CRubyThreadEventRunScheduledMethod scheduled(nullptr);
  // The name is put together when asked for, from the prefix and m_method: an empty method leaves
  // the bare dash, and "tick" set afterwards shows up in the next call.
  EXPECT_EQ(scheduled.GetName(), "RunScheduledMethod-");
  scheduled.m_method = "tick";
  EXPECT_EQ(scheduled.GetName(), "RunScheduledMethod-tick");
  EXPECT_EQ(scheduled.m_key, -1);
  EXPECT_FALSE(scheduled.RunsWhileOff());
  // Sequence numbers grow as events are constructed, and base was made before scheduled.
  EXPECT_LT(base.m_sequence, scheduled.m_sequence);
}

TEST(RubyThreadEvent, WorkAskedOfTheOwner) {
  // Without an owner nothing happens.
  CRubyThreadEventSetOutValue(nullptr).Execute();
  CRubyThreadEventRunDraw(nullptr).Execute();
  CRubyThreadEventRunScheduledMethod(nullptr).Execute();

  RecordingOwner owner;
  CRubyThreadEventSetOutValue set(&owner);
  // Index and key differ on purpose: the log then shows that SetOutputValue gets the index 2,
  // while the pending calls get the key 7.
  set.m_outIndex = 2;
  set.m_key = 7;
  set.m_value = 55;
  set.Execute();
  // The same event runs again, now ignoring m_value: it fetches the pending value of key 7, sets
  // output 2 to 1000 and only then clears the key.
  set.m_takeFromPending = true;
  set.Execute();
  CRubyThreadEventRunDraw draw(&owner);
  draw.m_viewInput = 1;
  draw.m_label = "View";
  draw.Execute();
  CRubyThreadEventRunScheduledMethod scheduled(&owner);
  scheduled.m_method = "later";
  scheduled.m_arguments = 99;
  scheduled.Execute();  // key -1: the pending values stay
  // Zero is a real key, unlike the default -1, so this run adds "clear 0;" after the method call.
  scheduled.m_key = 0;
  scheduled.Execute();
  EXPECT_EQ(owner.calls,
            "set 2=55;clear 7;"
            "pending 7;set 2=1000;clear 7;"
            "draw 1 View;"
            "run later(99);"
            "run later(99);clear 0;");
}

}  // namespace
