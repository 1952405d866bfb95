// Ruby thread events: the units of work that other threads hand to the Ruby thread. A poster
// constructs an event, fills it in and posts it through CRubyInterpreter::PostEvent, which runs
// it on the Ruby thread and waits for it. Events run one at a time in the order of their
// sequence numbers (taken from a process-wide counter at construction).
//
// The event does not own the Ruby values it carries (the owner's pending-value hash or the
// poster keeps them alive) nor the value slots; it owns its function object and its texts.
#pragma once

#include <functional>

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "ruby/RubyValue.h"

class IRubyScriptOwner;

class CRubyThreadEvent {
 public:
  explicit CRubyThreadEvent(IRubyScriptOwner* owner);
  virtual ~CRubyThreadEvent() = default;
  CRubyThreadEvent(const CRubyThreadEvent&) = delete;
  CRubyThreadEvent& operator=(const CRubyThreadEvent&) = delete;

  // Labels the event in diagnostics: an error text belongs to the name of its event.
  virtual CString GetName() const { return "None"; }
  // Whether the Ruby component still posts the event while it is switched off.
  virtual bool RunsWhileOff() const { return false; }
  // The work, on the Ruby thread.
  virtual void Execute() {}

  int m_sequence;
  IRubyScriptOwner* m_owner;

 private:
  friend class CRubyInterpreter;
  // The host's bookkeeping, under its queue lock: the Ruby thread has finished the event; its
  // poster stopped waiting for it (the Ruby thread frees it when it is done).
  bool m_done = false;
  bool m_abandoned = false;
  // The Ruby thread did not run it: another copy's script kept the interpreter (RubyInterpreter.h).
  bool m_refused = false;
};

// Runs any function object.
class CRubyThreadEventCustom : public CRubyThreadEvent {
 public:
  CRubyThreadEventCustom(IRubyScriptOwner* owner, const CString& name, std::function<void()> work,
                         bool runsWhileOff)
      : CRubyThreadEvent(owner), m_work(std::move(work)), m_runsWhileOff(runsWhileOff), m_name(name) {}
  CString GetName() const override { return m_name; }
  bool RunsWhileOff() const override { return m_runsWhileOff; }
  void Execute() override {
    if (m_work) m_work();
  }

 private:
  std::function<void()> m_work;
  bool m_runsWhileOff;
  CString m_name;
};

// Sets an output of the owner to a value (or to the value pending under the key).
class CRubyThreadEventSetOutValue : public CRubyThreadEvent {
 public:
  explicit CRubyThreadEventSetOutValue(IRubyScriptOwner* owner);
  CString GetName() const override { return "SetOutValue"; }
  void Execute() override;

  int m_outIndex = 0;
  int m_key = 0;
  RubyValue m_value;
  bool m_takeFromPending = false;
};

// Fills a value slot that the garbage collector must keep: kind 0 the Float 0.0, kind 1 a new
// empty Array, kind 2 a Frame; the slot is then a root of the collector.
class CRubyThreadEventCreateGlobalValue : public CRubyThreadEvent {
 public:
  explicit CRubyThreadEventCreateGlobalValue(IRubyScriptOwner* owner) : CRubyThreadEvent(owner) {}
  CString GetName() const override { return "CreateGlobalValue"; }
  void Execute() override;

  WORD m_kind = 0;
  RubyValue* m_slot = nullptr;
};

// Releases a slot made by CRubyThreadEventCreateGlobalValue.
class CRubyThreadEventFreeGlobalValue : public CRubyThreadEvent {
 public:
  explicit CRubyThreadEventFreeGlobalValue(IRubyScriptOwner* owner) : CRubyThreadEvent(owner) {}
  CString GetName() const override { return "FreeGlobalValue"; }
  void Execute() override;

  RubyValue* m_slot = nullptr;
};

// Runs the owner's draw method for one of its View inputs.
class CRubyThreadEventRunDraw : public CRubyThreadEvent {
 public:
  explicit CRubyThreadEventRunDraw(IRubyScriptOwner* owner) : CRubyThreadEvent(owner) {}
  CString GetName() const override { return "RunDraw"; }
  void Execute() override;

  int m_viewInput = 0;
  CString m_label;
};

// Runs a method that the script scheduled; a key of 0 or more is then cleared from the owner's
// pending values.
class CRubyThreadEventRunScheduledMethod : public CRubyThreadEvent {
 public:
  explicit CRubyThreadEventRunScheduledMethod(IRubyScriptOwner* owner);
  CString GetName() const override { return "RunScheduledMethod-" + m_method; }
  void Execute() override;

  CString m_method;
  RubyValue m_arguments;
  int m_key = -1;
};
