// A component that Ruby thread events work for, for the tests of the host: it belongs to the
// engine it is given (or none), counts the times it is switched off after a time-out, and
// answers everything else with nothing.
#pragma once

#include <atomic>

#include "ruby/RubyScriptOwner.h"

namespace wb::test {

class FakeScriptOwner : public IRubyScriptOwner {
 public:
  explicit FakeScriptOwner(CSynth* engine = nullptr) : m_engine(engine) {}
  CInst* GetComponent() override { return nullptr; }
  CSynth* GetScriptEngine() const override { return m_engine; }
  void SwitchOffTimedOut() override { ++switchedOff; }
  wb::CRubyConsole* GetConsole() override { return nullptr; }
  int GetScriptTimeout() const override { return -1; }
  void IncrementOutputStamp() override {}
  RubyValue GetPendingOutput(int) override { return 0; }
  void SetOutputValue(int, RubyValue) override {}
  void ClearPendingOutput(int) override {}
  void Draw(int, const CString&) override {}
  void RunScheduledMethod(const CString&, RubyValue) override {}

  std::atomic<int> switchedOff{0};

 private:
  CSynth* m_engine;
};

}  // namespace wb::test
