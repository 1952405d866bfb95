// IRubyScriptOwner: what the Ruby host and the Ruby thread events need from the component an
// event works for. The Ruby component (CInstRubyEdit) is the one owner there is; the host and
// the events reach it only through this interface, so that they do not depend on the
// component's class.
#pragma once

#include "platform/CString.h"
#include "ruby/RubyValue.h"

class CInst;
class CSynth;

namespace wb {
class CRubyConsole;
}

class IRubyScriptOwner {
 public:
  virtual ~IRubyScriptOwner() = default;

  // The component itself (the target of the events it queues for the UI thread).
  virtual CInst* GetComponent() = 0;
  // The owner's engine, or null: where the timed events that a script collected go.
  virtual CSynth* GetScriptEngine() const = 0;
  // Switches the owner off with its time-out message (off and timed-out both set).
  virtual void SwitchOffTimedOut() = 0;
  // An event of the owner's was dropped because another product's script kept the interpreter
  // that the products of a process share: the owner stays on (its own script did no wrong).
  virtual void EventDroppedForAnotherScript() {}
  // The console that the script's `$stdout` writes to.
  virtual wb::CRubyConsole* GetConsole() = 0;
  // The owner's own script time-out in milliseconds; negative: the setting "Ruby timeout".
  virtual int GetScriptTimeout() const = 0;
  // Called before every timed method call (the owner's output stamp).
  virtual void IncrementOutputStamp() = 0;

  // The work of the fixed thread events (Ruby thread).
  virtual RubyValue GetPendingOutput(int key) = 0;
  virtual void SetOutputValue(int outputIndex, RubyValue value) = 0;
  virtual void ClearPendingOutput(int key) = 0;
  virtual void Draw(int viewInput, const CString& label) = 0;
  virtual void RunScheduledMethod(const CString& name, RubyValue arguments) = 0;

  // What the script class RubyEdit asks of its component (Ruby thread). The defaults answer
  // "nothing", for owners that are no Ruby component.
  // The index of the input (output) a script argument names: a RubyEditConnector's index, an
  // Integer, else the first connector whose label equals the value's text; -1 for none.
  virtual int InputIndexOf(RubyValue) { return -1; }
  virtual int OutputIndexOf(RubyValue) { return -1; }
  // Whether the component is handling an input trigger now; `output` then remembers the output
  // and the key of its pending value, and the component sends them when the handling ends.
  virtual bool IsInTrigger() const { return false; }
  virtual void AddOutputToTrigger(int, int) {}
  // Keeps a value alive under a key until the timed event that carries it was delivered.
  virtual void SetPendingOutput(int, RubyValue) {}
  // Sets @ins, @outs, @this, @in and the named connector variables on the script object.
  virtual void SetupInputVariables() {}
  virtual void ClearErrors() {}
  virtual void SetScriptTimeout(int) {}
  // The script wrote to the console: the messages the component shows changed (any thread).
  virtual void MessagesChanged() {}
  // Shows a value's text in the watch table under the label (empty: the quick watch).
  virtual void SetWatch(const CString&, const CString&) {}
  // The view pass-through mask: bit i for View output i.
  virtual void SetViewPassthrough(int, bool) {}
  virtual bool GetViewPassthrough(int) const { return false; }
  // The script object was freed by the collector.
  virtual void ScriptObjectFreed() {}
};
