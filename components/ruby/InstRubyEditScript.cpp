// CInstRubyEdit: posting work to the Ruby thread, compiling and running the script, calling its
// methods, its errors, its saved state and the work that timed events bring back.
#include <algorithm>
#include <atomic>
#include <memory>
#include <cstdio>
#include <cstring>

#include "code/ConnectorTypeIds.h"
#include "components/ruby/InstRubyEdit.h"
#include "components/gui/PanelEdit.h"
#include "components/ruby/ScriptCalls.h"
#include "engine/EditorSessionFace.h"
#include "engine/RedrawQueue.h"
#include "engine/SchematicViewFace.h"
#include "engine/EnginePhases.h"
#include "engine/TimedEvents.h"
#include "look/StyleTable.h"
#include "model/CodeEditorsFace.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/SchematicControlArea.h"
#include "model/TimedEvent.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/RunMode.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyEditClass.h"
#include "ruby/RubyEventMethods.h"
#include "ruby/RubyErrors.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyServiceClasses.h"
#include "ruby/RubySettings.h"
#include "ruby/RubyThreadEvent.h"
#include "ruby/RubyApi.h"

namespace {

constexpr UINT kRubyEditScriptTimeoutMessage = 0x2be8;
// The caption of the code editor's sub-menu of event methods.
constexpr UINT kEventMethodsMenu = 0x2bfb;
// A compiled script's first line is line 3 of the evaluated text ("#encoding:utf-8",
// "Proc.new do ").
constexpr int kScriptLineOffset = 3;
// Kept far from ordinary arities because Ruby's own are negative too: a method with only optional
// arguments answers -1, which must still lead to a call. CallMethod and RunScheduledMethod return
// without calling when they meet this value.
constexpr int kNotDefined = -999;

// The event methods whose presence the component notes, in flag order.
const char* const kEventMethods[31] = {
    "init", "ready", "event", "draw", "viewSize", "isInMousePoint", "mouseCursor", "mouseTooltip",
    "mouseMove", "mouseMoveCaptured", "mouseLDown", "mouseLUp", "mouseLDouble", "mouseRDown", "mouseRUp",
    "mouseRDouble", "mouseLUpCaptured", "mouseWheel", "mouseWheelCaptured", "mouseEnter", "mouseLeave",
    "keyDown", "keyUp", "mouseDrop", "mouseDragLeave", "mouseDragOver", "editChanged", "editFinished",
    "messageBoxFinished", "dropListFinished", "dropListCanceled"};

// rb_protect passes its body a single VALUE, so a call travels as a pointer to this struct cast to
// VALUE. It lives on the stack of CallScriptMethod, which is enough because rb_protect returns
// before that frame ends.
struct TimedCall {
  CRubyInterpreter* host;
  RubyCallRecord record;
};

VALUE TimedCallBody(VALUE call) {
  auto* c = reinterpret_cast<TimedCall*>(call);
  return c->host->InvokeCallRecordTimed(&c->record);
}

VALUE PlainCallBody(VALUE call) { return CRubyInterpreter::InvokeCallRecord(&reinterpret_cast<TimedCall*>(call)->record); }

// The test is on the prefix and is case-sensitive, so it covers keyDown and keyUp together.
// CallMethod uses it to choose which end of the argument list to shorten.
bool StartsWithKey(const CString& name) { return name.Left(3) == "key"; }

// A loaded product has no message pane that the user sees at once: what happened to a Ruby
// component goes to standard error, which hosts keep in their logs.
void SayInHostLog(const CString& label, const CString& text) {
  std::fprintf(stderr, "Wirebench: Ruby component%s%s: %s\n", label.IsEmpty() ? "" : " in ", label.GetString(),
               text.GetString());
  std::fflush(stderr);
}

}  // namespace

// Runs one Ruby call under rb_protect, since a Ruby exception would otherwise jump across C++
// frames and skip their destructors. A raised call and one that answers nil both return Qnil, so
// callers must test `raised`. The error stays pending in the interpreter after a raise: the caller
// either formats it with ReportRubyError or drops it with ClearRubyError.
VALUE wb::CallScriptMethod(VALUE receiver, const char* method, const std::vector<VALUE>& args, bool timed,
                           bool& raised) {
  TimedCall call{GetRubyInterpreterPointer(),
                 {receiver, rb_intern(method), static_cast<UINT>(args.size()), args.empty() ? nullptr : args.data()}};
  int state = 0;
  VALUE result = rb_protect(timed ? TimedCallBody : PlainCallBody, reinterpret_cast<VALUE>(&call), &state);
  raised = state != 0;
  return raised ? Qnil : result;
}

using wb::CallScriptMethod;

// ---------------------------------------------------------------------------------------------
// Posting

bool CInstRubyEdit::PostEvent(CRubyThreadEvent* event) {
  // Takes ownership of the event: it is deleted on each early return and otherwise handed to the
  // interpreter. A component that is off still lets through events that say they run while off.
  CRubyInterpreter* host = GetRubyInterpreterPointer();
  if (!host || IsLocked(true) || (m_off && !event->RunsWhileOff())) {
    delete event;
    return false;
  }
  if (host->StartFailed()) {
    // Without an interpreter the component shows why its script does not run, as a script
    // that failed shows its error.
    delete event;
    // The comparison keeps repeated events from setting the same start failure again and marking
    // the messages as changed each time.
    if (GetErrorText() != host->StartFailedText()) SetErrorText(host->StartFailedText(), -1);
    if (m_synth && !IsSynthClosing() && m_parent && !m_parent->HasError()) m_parent->MarkError();
    return false;
  }
  // Read before the event is handed over, because the pointer is not touched after that.
  const CString name = event->GetName();
  const CString before = GetErrorText();
  bool clear = false;
  {
    std::lock_guard<std::mutex> lock(m_messageLock);
    // An error belongs to the event that caused it, and only the next event of that name clears
    // it. An error from "RunMethod-draw" thus stays visible while "RunMethod-event" runs, and goes
    // when draw is called again.
    clear = name == m_errorEventName && !m_errorText.IsEmpty();
  }
  // Done after the block above has released m_messageLock, since SetErrorText takes the same lock
  // and std::mutex cannot be locked twice by one thread.
  if (clear) SetErrorText(CString(), -1);
  const bool ran = host->PostEvent(event);
  const CString after = GetErrorText();
  // `before` was read ahead of the clearing, so an event that fails again with the same text
  // compares equal and its recorded name stands. A different text makes this event the owner of
  // the error.
  if (!after.IsEmpty() && after != before) {
    std::lock_guard<std::mutex> lock(m_messageLock);
    m_errorEventName = name;
  }
  // The parent's mark follows the error text, and its present state is tested first so that it is
  // changed only when the two disagree.
  if (m_synth && !IsSynthClosing() && m_parent) {
    if (!after.IsEmpty() && !m_parent->HasError())
      m_parent->MarkError();
    else if (after.IsEmpty() && m_parent->HasError())
      m_parent->UnmarkError(true);
  }
  return ran;
}

bool CInstRubyEdit::PostWork(const CString& name, std::function<void()> work, bool runsWhileOff) {
  // The snapshot is taken in the wrapper, not in the work itself, so it also follows work that
  // leaves early with a plain return. The event name matters beyond display: PostEvent uses it to
  // decide which error to clear.
  auto* event = new CRubyThreadEventCustom(
      this, name,
      [this, work = std::move(work)] {
        work();
        TakeSnapshot();
      },
      runsWhileOff);
  return PostEvent(event);
}

bool CInstRubyEdit::Recompile(bool init) {
  // Decided on the calling thread and carried into the event by value. A system script runs
  // without a time limit and keeps the methods already defined on its object, as Compile shows.
  const bool system = m_synth && m_parent && m_parent->GetLabel() == "___SYSTEM___";
  return PostWork("InitCode", [this, init, system] { Compile(init, system); });
}

void CInstRubyEdit::SetScript(const CString& text) {
  {
    // Text and version change under one lock, so Compile copies a matching pair. The new version
    // is what makes it evaluate the text again.
    std::lock_guard<std::mutex> lock(m_scriptLock);
    m_script = text;
    ++m_codeVersion;
  }
  {
    // Cleared before the recompile, so that watches set while the new script runs are kept and
    // only those of the old text go.
    std::lock_guard<std::mutex> lock(m_messageLock);
    m_watches.clear();
  }
  Recompile(true);
  // Must follow Recompile, which fills the flags that DefinesMethod reads. For a script other than
  // the system one, a text that fails leaves them cleared and `ready` is not called.
  if (DefinesMethod("ready")) CallEventMethod("ready", {});
  // What the script draws, colours and says may all have changed: the panels that show its View
  // inputs draw them again, the open editor colours its text with the script's `parse`, and the
  // message pane shows the new messages.
  RedrawViewInputs();
  if (ICodeEditors* editors = wb::CodeEditors()) editors->Recolour(*this);
  MessagesChanged();
}

// ---------------------------------------------------------------------------------------------
// Compiling (Ruby thread)

void CInstRubyEdit::Compile(bool init, bool system) {
  SetErrorText(CString(), -1);
  SetResultText(CString());
  RubyRoots* roots = m_ruby;
  // Tells Ruby's garbage collector that these C++ fields hold references; it does not look into
  // them by itself. Each address is registered once, however often the script is compiled.
  if (!roots->registered) {
    rb_gc_register_address(&roots->firstInput);
    rb_gc_register_address(&roots->inputs);
    rb_gc_register_address(&roots->outputs);
    rb_gc_register_address(&roots->scriptObject);
    rb_gc_register_address(&roots->pending);
    roots->registered = true;
  }
  // The object is made once and reused by later compiles, so instance variables set by an earlier
  // text survive an edit of the script.
  if (NIL_P(roots->scriptObject)) roots->scriptObject = wb::NewRubyEditObject(this);
  if (NIL_P(roots->scriptObject)) return;  // the script classes are missing
  InitRubyValues();
  SetupInputVariables();
  // Methods that the earlier text defined on the reused object would outlive it: a `draw` deleted
  // from the script would still be found by ScanEventMethods. The do-nothing saveState and
  // loadState are defined before the script runs, so a script's own versions replace them.
  if (!system) {
    std::fill(std::begin(m_eventMethods), std::end(m_eventMethods), false);
    CRubyInterpreter::RemoveSingletonMethods(roots->scriptObject, {CString("hlvcEvalProc")});
    int state = 0;
    CRubyInterpreter::EvalStringInObject(roots->scriptObject, "def saveState\nnil\nend\ndef loadState(v)\nnil\nend\n",
                                         &state);
    if (state) wb::ClearRubyError();
  }
  CString script;
  int version = 0;
  {
    // Copied out so that the lock is not held while Ruby evaluates the text, which would block
    // SetScript on another thread.
    std::lock_guard<std::mutex> lock(m_scriptLock);
    script = m_script;
    version = m_codeVersion;
  }
  // An empty script ends here with its error and result texts already cleared, and without any
  // call into the script.
  if (script.IsEmpty()) return;
  bool failed = false;
  // Evaluates only a text whose version is new; a later run with the same version goes straight to
  // the stored proc. The version is noted even when the text does not compile, so a broken text is
  // evaluated once and its error is kept in m_compileError for later runs.
  if (version != m_compiledVersion) {
    CancelPendingEvents(true);
    int state = 0;
    // Evaluating this only builds the proc, so syntax errors show up here while the script's
    // statements wait for hlvcEvalProc. The line break before `end` keeps a comment on the
    // script's last line from swallowing it.
    VALUE proc = CRubyInterpreter::EvalString("Proc.new do \n" + script + "\n end", &state);
    m_compiledVersion = version;
    if (state) {
      failed = true;
      int line = -1;
      m_compileError = wb::LimitMessageText(wb::FormatRubyError(kScriptLineOffset, CString(), &line));
      m_compileErrorLine = line;
      wb::ClearRubyError();
    } else {
      m_compileError.Empty();
      m_compileErrorLine = -1;
      // Storing the proc on the script object also keeps it reachable for the garbage collector
      // between runs.
      rb_ivar_set(roots->scriptObject, rb_intern("@intern_hlvcEvalProc"), proc);
    }
  }
  VALUE result = Qnil;
  bool raised = false;
  if (!failed) result = CallScriptMethod(roots->scriptObject, "hlvcEvalProc", {}, !system, raised);
  // Once true it stays true. With no saved state to restore, a run without an error is enough;
  // otherwise the flag waits for LoadState to set it.
  if (!failed && !raised) m_stateGiven = m_stateGiven || m_lastState.empty();
  // A call stopped by its time-out has switched the component off with a message of its own, which
  // the error and result texts below would replace.
  if (m_off) return;
  if (failed) {
    // The text does not compile: its error stays until a text that compiles replaces it.
    SetErrorText(m_compileError, m_compileErrorLine);
    return;
  }
  if (raised) {
    ReportRubyError(CString());
    // After a failed compile, a later run of the same version uses the proc of the last text that
    // compiled. The compile error then takes precedence over what that older proc raised.
    if (!m_compileError.IsEmpty()) SetErrorText(m_compileError, m_compileErrorLine);
    return;
  }
  // Possible only now, because the script's `def` lines take effect when the proc runs, and needed
  // before the test for `init` below.
  ScanEventMethods();
  if (init && DefinesMethod("init")) {
    // Called directly, not through CallEventMethod, since this already runs inside an event on the
    // Ruby thread.
    CallScriptMethod(roots->scriptObject, "init", {}, true, raised);
    if (m_off) return;
    if (raised && !HasError()) {
      ReportRubyError("init");
      return;
    }
  }
  // This is the value of the script's last expression, not the answer of `init`, whose result is
  // ignored.
  SetResultText(RubyValueToString(result));
  // Empties the error text when the current text compiled, and puts the compile error back when an
  // older proc was run in its place.
  SetErrorText(m_compileError, m_compileErrorLine);
}

void CInstRubyEdit::ScanEventMethods() {
  // The flags share their index with kEventMethods, so the table, this loop and the one in
  // DefinesMethod must keep the same length and order.
  std::fill(std::begin(m_eventMethods), std::end(m_eventMethods), false);
  std::vector<CString> names;
  CRubyInterpreter::GetSingletonMethodNames(m_ruby->scriptObject, names);
  for (const CString& name : names)
    for (int i = 0; i < 31; ++i)
      if (name == kEventMethods[i]) m_eventMethods[i] = true;
}

// Knows just the names in kEventMethods, as they stood at the last scan. A name outside the table,
// such as "parse" or "saveState", gives false even when the script defines it.
bool CInstRubyEdit::DefinesMethod(const char* name) const {
  for (int i = 0; i < 31; ++i)
    if (std::strcmp(name, kEventMethods[i]) == 0) return m_eventMethods[i];
  return false;
}

// Runs on the Ruby thread and without a time limit. A failed or non-integer answer counts as 0, so
// the method is still called, with no arguments; only kNotDefined stops the call.
int CInstRubyEdit::MethodArgCount(const CString& name) {
  bool raised = false;
  VALUE count = CallScriptMethod(m_ruby->scriptObject, "methodArgCount", {CStringToRubyString(name)}, false, raised);
  if (raised) {
    wb::ClearRubyError();
    return 0;
  }
  return RB_INTEGER_TYPE_P(count) ? NUM2INT(count) : 0;
}

RubyValue CInstRubyEdit::CallMethod(const CString& name, const std::vector<RubyEventValue>& args) {
  SetupInputVariables();
  const int arity = MethodArgCount(name);
  if (arity == kNotDefined) return Qnil;
  const int n = static_cast<int>(args.size());
  int first = 0, count = n;
  // Fits the arguments to what the method declares. With three arguments a, b, c: arity 0 passes
  // none; arity 2 passes a, b to "event" and the key methods but b, c to others, which lose the
  // leading one. A negative arity, or one of at least three, passes all three and leaves any
  // mismatch for Ruby to raise.
  if (arity == 0) {
    count = 0;
  } else if (arity > 0 && arity < n) {
    if (name == "event" || StartsWithKey(name)) {
      count = arity;
    } else {
      first = 1;
      count = n - 1;
    }
  }
  std::vector<VALUE> values;
  for (int i = first; i < first + count; ++i) values.push_back(args[static_cast<size_t>(i)].ToRubyValue());
  bool raised = false;
  VALUE result = CallScriptMethod(m_ruby->scriptObject, name.GetString(), values, true, raised);
  // Keeps the answer visible to the garbage collector up to this point, even if the compiler holds
  // it nowhere else.
  RB_GC_GUARD(result);
  if (m_off) return Qnil;
  if (raised) {
    // The first error stays on display. A later one is still cleared from the interpreter, so that
    // it is not left pending for the next call.
    if (!HasError())
      ReportRubyError(name);
    else
      wb::ClearRubyError();
  }
  return result;
}

RubyEventValue CInstRubyEdit::CallEventMethod(const CString& name, std::vector<RubyEventValue> args) {
  // The Ruby answer is turned into plain C++ data inside the event, so no VALUE leaves the Ruby
  // thread. Values such as nil or an array leave the answer as constructed, and so does an event
  // that was refused.
  RubyEventValue answer;
  auto* event = new CRubyThreadEventCustom(
      this, "RunMethod-" + name,
      [this, &answer, name, args = std::move(args)] {
        VALUE result = CallMethod(name, args);
        // Compared with the two exact values, so nil is not taken for false.
        if (result == Qtrue || result == Qfalse) {
          answer.kind = ConnectorTypes::Boolean;
          answer.flag = result == Qtrue;
        } else if (RB_FLOAT_TYPE_P(result)) {
          answer.kind = ConnectorTypes::Float;
          answer.number = RubyValueToFloat(result);
        } else if (RB_TYPE_P(result, T_STRING)) {
          answer.kind = ConnectorTypes::String;
          answer.text = RubyValueToString(result);
        } else if (RB_INTEGER_TYPE_P(result)) {
          answer.kind = ConnectorTypes::Int;
          answer.integer = RubyValueToInt(result);
        }
        // This event is built without PostWork and so takes its own snapshot.
        TakeSnapshot();
      },
      false);
  PostEvent(event);
  return answer;
}

void CInstRubyEdit::RunScheduledMethod(const CString& name, RubyValue arguments) {
  SetupInputVariables();
  const int arity = MethodArgCount(name);
  if (arity == kNotDefined) return;
  // Passes leading elements up to the declared arity: three stored arguments and arity 2 give the
  // first two, while a negative arity gets all of them. Anything but an array counts as no
  // arguments.
  const long length = RB_TYPE_P(arguments, T_ARRAY) ? RARRAY_LEN(arguments) : 0;
  const long count = arity < 0 ? length : std::min<long>(arity, length);
  std::vector<VALUE> values;
  for (long i = 0; i < count; ++i) values.push_back(rb_ary_entry(arguments, i));
  bool raised = false;
  CallScriptMethod(m_ruby->scriptObject, name.GetString(), values, true, raised);
  if (!m_off && raised && !HasError())
    ReportRubyError(name);
  else if (raised)
    wb::ClearRubyError();
}

// ---------------------------------------------------------------------------------------------
// Errors and messages

void CInstRubyEdit::ReportRubyError(const CString& methodName) {
  // Formatting must come before clearing, because the text and line are read from Ruby's pending
  // error. An empty text leaves the error already shown in place.
  int line = -1;
  const CString text = wb::FormatRubyError(kScriptLineOffset, methodName, &line);
  wb::ClearRubyError();
  if (!text.IsEmpty()) SetErrorText(text, line);
}

void CInstRubyEdit::SwitchOffTimedOut() {
  // On the Ruby thread a timed call ran out: the line the script was on when it was stopped
  // leads the message.
  CString where;
  CRubyInterpreter* host = GetRubyInterpreterPointer();
  if (host && host->IsRubyThread() && !NIL_P(m_ruby->scriptObject)) {
    VALUE at = rb_ivar_get(m_ruby->scriptObject, rb_intern("@intern_hlvcTimeoutWhere"));
    if (RB_TYPE_P(at, T_STRING)) {
      const CString text = RubyValueToString(at);
      const int line = static_cast<int>(std::strtol(text.Mid(5).GetString(), nullptr, 10)) - kScriptLineOffset;
      if (line >= 0) where = FormatString("Line %d: ", line + 1);
    }
  }
  // Read before SetOff so that the host log gets a line only when the component goes from on to
  // off.
  const bool wasOff = m_off.load();
  SetOff(true, true);
  // Comes after SetOff so that the text with the line number is the one that stands. It writes the
  // field directly and leaves m_errorLine as it was.
  if (!where.IsEmpty()) {
    std::lock_guard<std::mutex> lock(m_messageLock);
    m_errorText = where + wb::LoadStringResource(kRubyEditScriptTimeoutMessage);
  }
  if (!wasOff && IsExportedProduct()) SayInHostLog(m_parent ? m_parent->GetLabel() : CString(), GetErrorText());
}

void CInstRubyEdit::EventDroppedForAnotherScript() {
  // Said once per component: the next event that finds the interpreter free runs as usual.
  if (!IsExportedProduct() || m_saidDropped.exchange(true)) return;
  SayInHostLog(m_parent ? m_parent->GetLabel() : CString(),
               "an event was dropped while another product's script kept the Ruby interpreter");
}

// A line of -1 means that no line is marked. The text is always stored, but the editor is asked to
// refresh only when the line differs from the last one, and that event is queued after the lock is
// released.
void CInstRubyEdit::SetErrorText(const CString& text, int line) {
  {
    std::lock_guard<std::mutex> lock(m_messageLock);
    m_errorText = wb::LimitMessageText(text);
    m_messagesChanged = true;
    if (line == m_errorLine) return;
    m_errorLine = line;
  }
  // The code editor marks the new line on the UI thread.
  if (m_synth) PhasesOf(*m_synth).QueueUiEvent(new CTimedEventRefreshRubyEditor(this));
}

void CInstRubyEdit::SetResultText(const CString& text) {
  std::lock_guard<std::mutex> lock(m_messageLock);
  m_resultText = wb::LimitMessageText(text);
  m_messagesChanged = true;
}

void CInstRubyEdit::ClearErrors() {
  // Called before the lock is taken here, since SetErrorText locks the same non-recursive mutex.
  SetErrorText(CString(), -1);
  std::lock_guard<std::mutex> lock(m_messageLock);
  m_resultText.Empty();
}

bool CInstRubyEdit::HasError() {
  std::lock_guard<std::mutex> lock(m_messageLock);
  return !m_errorText.IsEmpty();
}

CString CInstRubyEdit::GetErrorText() const {
  std::lock_guard<std::mutex> lock(m_messageLock);
  return m_errorText;
}

int CInstRubyEdit::GetErrorLine() const {
  std::lock_guard<std::mutex> lock(m_messageLock);
  return m_errorLine;
}

CString CInstRubyEdit::GetResultText() const {
  std::lock_guard<std::mutex> lock(m_messageLock);
  return m_resultText;
}

std::map<CString, CString> CInstRubyEdit::GetWatches() const {
  std::lock_guard<std::mutex> lock(m_messageLock);
  return m_watches;
}

void CInstRubyEdit::SetWatch(const CString& label, const CString& text) {
  {
    std::lock_guard<std::mutex> lock(m_messageLock);
    // Watches without a label share one entry, so each replaces the one before it.
    m_watches[label.IsEmpty() ? CString("Quick Watch") : label] = wb::LimitMessageText(text);
  }
  MessagesChanged();
}

void CInstRubyEdit::SetViewPassthrough(int output, bool on) {
  // The mask keeps the shift within the 64 bits, as a longer shift is undefined in C++; output 65
  // uses bit 1. The atomic or/and keeps two threads from losing each other's changes to different
  // bits.
  const std::uint64_t bit = std::uint64_t{1} << (output & 63);
  if (on)
    m_viewPassthrough.fetch_or(bit);
  else
    m_viewPassthrough.fetch_and(~bit);
}

bool CInstRubyEdit::GetViewPassthrough(int output) const {
  return (m_viewPassthrough.load() >> (output & 63)) & 1;
}

void CInstRubyEdit::CancelPendingEvents(bool all) {
  if (m_synth) CancelTimedEventsOf(*m_synth, this, false, {TimedEventKinds::RefreshEditor});
  CRubyInterpreter* host = GetRubyInterpreterPointer();
  if (!host) return;
  // The lists hold bare pointers that are deleted here, so each list is emptied or swapped at once
  // to leave no dangling entry. With `all` false, GUI events other than triggers are kept in their
  // order.
  for (CTimedEventBase* event : host->GetEngineEvents()) delete event;
  host->GetEngineEvents().clear();
  std::vector<CTimedEventBase*> kept;
  for (CTimedEventBase* event : host->GetGuiEvents()) {
    if (all || event->GetType() == TimedEventKinds::Trigger)
      delete event;
    else
      kept.push_back(event);
  }
  host->GetGuiEvents().swap(kept);
}

// ---------------------------------------------------------------------------------------------
// The script's state

bool CInstRubyEdit::SaveState(std::vector<BYTE>& state) {
  bool saved = false;
  const bool whileOff = wb::AllowSaveIoWhenRubyOff();
  PostWork(
      "Save",
      [this, &state, &saved] {
        if (NIL_P(m_ruby->scriptObject)) return;
        SetupInputVariables();
        bool raised = false;
        VALUE bytes = CallScriptMethod(m_ruby->scriptObject, "doSave", {}, true, raised);
        if (raised) {
          // Reported as "saveState", the name the script's author writes, not the internal doSave
          // that was called.
          if (!HasError())
            ReportRubyError("saveState");
          else
            wb::ClearRubyError();
          return;
        }
        if (m_off && !RB_TYPE_P(bytes, T_STRING)) return;  // stopped by its time-out
        // The array comes back owned by this code, which copies and frees it. `saved` becomes true
        // only for a string answer, so callers should go by the return value and not by whether
        // `state` was filled.
        BYTE* data = nullptr;
        const int length = RubyStringToBytes(data, bytes);
        state.assign(data, data + length);
        delete[] data;
        saved = RB_TYPE_P(bytes, T_STRING);
      },
      whileOff);
  return saved;
}

void CInstRubyEdit::LoadState(const std::vector<BYTE>& state) {
  // The bytes are copied into the work, so the caller's vector need not outlive the call.
  PostWork(
      "Load",
      [this, state] {
        if (NIL_P(m_ruby->scriptObject)) return;
        SetupInputVariables();
        bool raised = false;
        CallScriptMethod(m_ruby->scriptObject, "doLoad",
                         {BytesToRubyString(state.data(), static_cast<int>(state.size()))}, true, raised);
        // Set whether or not doLoad raised: a state that the script could not read still counts as
        // given.
        m_stateGiven = true;
        if (raised && !HasError())
          ReportRubyError("loadState");
        else if (raised)
          wb::ClearRubyError();
      },
      wb::AllowSaveIoWhenRubyOff());
}

// ---------------------------------------------------------------------------------------------
// Work that timed events bring back (the thread that fires them)

void CInstRubyEdit::TakeOutputValue(int outIndex, ULONGLONG value, int key) {
  PostWork("SetOutValue", [this, outIndex, value, key] {
    // The value lives on under its key; the event's own copy of the reference may be stale.
    (void)value;
    // The output takes the value before the pending entry goes, so the object is referenced
    // throughout and cannot be collected in between.
    SetOutputValue(outIndex, GetPendingOutput(key));
    ClearPendingOutput(key);
  });
}

void CInstRubyEdit::ReleasePendingValue(int key) {
  PostWork("ClearPending", [this, key] { ClearPendingOutput(key); });
}

void CInstRubyEdit::ShowMessageBox(int requestId, const CString& text, const CString& caption, UINT style) {
  if (!m_synth) return;
  int answer = wb::ShowDialogBox(text, caption, style);
  // An answer of 0 means the first dialog gave no result, and the standard message box is shown
  // instead.
  if (!answer) answer = AfxMessageBox(text.GetString(), style);
  if (!DefinesMethod("messageBoxFinished")) return;
  // Indexed by the Windows button ids, which run from IDOK = 1 to IDNO = 7: an answer of 6 becomes
  // "yes". Anything outside that range reaches the script as an empty string.
  static const char* const kAnswers[] = {"", "ok", "cancel", "abort", "retry", "ignore", "yes", "no"};
  std::vector<RubyEventValue> args(2);
  args[0].kind = ConnectorTypes::Int;
  args[0].integer = requestId;
  args[1].kind = ConnectorTypes::String;
  args[1].text = answer >= 1 && answer <= 7 ? kAnswers[answer] : "";
  CallEventMethod("messageBoxFinished", std::move(args));
}

// Puts the id of the latest popup request in front, so the script can tell which request is
// answered: editChanged, for one, gets the id and then the text.
void CInstRubyEdit::CallPopupMethod(const char* name, const std::vector<RubyEventValue>& more) {
  if (!DefinesMethod(name)) return;
  std::vector<RubyEventValue> args(1);
  args[0].kind = ConnectorTypes::Int;
  args[0].integer = m_popupId;
  args.insert(args.end(), more.begin(), more.end());
  CallEventMethod(name, std::move(args));
}

void CInstRubyEdit::ShowDropList(const CTimedEventCreateDropList& request) {
  // The window that shows the view decides: no window area, no menu.
  if (!m_synth || request.m_viewInput < 0 || request.m_viewInput >= GetInputCount()) return;
  m_popupId = request.m_requestId;
  Gdiplus::RectF at(request.m_x, request.m_y, 1, 1);
  const CSchematicControlArea* host = GetInput(request.m_viewInput)->R2L_GetWndArea(NewTriggerId(), &at, 1.0f);
  if (!host || !host->window) return;
  const CDropListItems items(request.m_items);
  // The result is an item's id, not its position, which is why the text is looked up with
  // FindById. A negative result means that nothing was chosen.
  const int index = wb::TrackDropList(*host, items, request.m_layout, request.m_markedId, request.m_disabledIds);
  if (index < 0) {
    CallPopupMethod("dropListCanceled", {});
  } else {
    const CDropListItems::Item* item = items.FindById(index, false);
    std::vector<RubyEventValue> more(2);
    more[0].kind = ConnectorTypes::Int;
    more[0].integer = index;
    more[1].kind = ConnectorTypes::String;
    more[1].text = item ? item->m_text : CString();
    CallPopupMethod("dropListFinished", more);
  }
  // Redrawing follows the script's method, so the view shows what that method changed.
  const int mode = RunMode();
  if (mode == 2 || mode == 3)
    RedrawsOf(*m_synth).RedrawImmediately(nullptr, nullptr);
  else if (ISchematicView* view = SessionOf(*m_synth).GetSchematicView())
    view->Repaint(true);
}

bool CInstRubyEdit::ShowEdit(const CTimedEventCreateEdit& request) {
  IPanelControls* controls = wb::PanelControls();
  if (!m_synth || !controls || request.m_viewInput < 0 || request.m_viewInput >= GetInputCount()) return false;
  m_popupId = request.m_requestId;
  Gdiplus::RectF area(request.m_x, request.m_y, request.m_width, request.m_height);
  const CSchematicControlArea* host = GetInput(request.m_viewInput)->R2L_GetWndArea(NewTriggerId(), &area, 1.0f);
  if (!host || !host->window || controls->IsEditOpen(*this)) return false;
  const Gdiplus::RectF& r = host->area;
  // Truncation after these offsets rounds each edge and moves it one unit inward: X = 10 with
  // Width = 100 gives 11 to 109.
  const RECT rect{static_cast<LONG>(r.X + 1.5f), static_cast<LONG>(r.Y + 1.5f), static_cast<LONG>(r.X + r.Width - 0.5f),
                  static_cast<LONG>(r.Y + r.Height - 0.5f)};
  PanelEditStyle style;
  style.password = request.m_password;
  // A password field is kept to a single line even when the request asks for both.
  style.multiLine = request.m_multiLine && !request.m_password;
  if (request.m_font) {
    ISchematicView* view = SessionOf(*m_synth).GetSchematicView();
    style.face = request.m_font->GetFamily();
    style.style = request.m_font->GetStyle();
    // Follows both zooms: size 10 with a host zoom of 2 and no schematic view gives 2 * 10.25 =
    // 20.5.
    style.height = host->zoom * (request.m_font->GetSize() + 0.25f) * (view ? view->GetViewZoom() : 1.0f);
  }
  style.fore = request.m_textColour;
  style.back = request.m_backColour;
  // While this is set, the changed and finished callbacks return at once, so filling in the
  // initial text is not reported to the script as an edit.
  m_creatingEdit = true;
  const bool opened = controls->OpenEdit(*this, host->window, rect, request.m_text, style);
  m_creatingEdit = false;
  return opened;
}

void CInstRubyEdit::OnPanelEditChanged(const CString& text) {
  if (m_creatingEdit) return;
  std::vector<RubyEventValue> more(1);
  more[0].kind = ConnectorTypes::String;
  more[0].text = text;
  CallPopupMethod("editChanged", more);
}

void CInstRubyEdit::OnPanelEditFinished(const CString&, const CString& finalText, bool) {
  if (m_creatingEdit) return;
  std::vector<RubyEventValue> more(1);
  more[0].kind = ConnectorTypes::String;
  more[0].text = finalText;
  CallPopupMethod("editFinished", more);
  if (m_synth) RedrawsOf(*m_synth).RedrawImmediately(nullptr, nullptr);
}

void CInstRubyEdit::ScheduledMethodDue(const CString& method, int key) {
  // The method is part of the event name, so an error from one scheduled method is cleared by its
  // own next run and not by another's. The arguments stay stored under their key until the call is
  // over.
  PostWork("RunScheduledMethod-" + method, [this, method, key] {
    RunScheduledMethod(method, GetPendingOutput(key));
    ClearPendingOutput(key);
  });
}

// ---------------------------------------------------------------------------------------------
// The script's code editor

void CInstRubyEdit::ParseText(const CString& text, std::vector<CTextColourRanges>& lines, int& errorLine) {
  lines.clear();
  if (!text.IsEmpty()) {
    // The UI thread waits for the Ruby thread; the call is timed as the script's own calls are,
    // so a `parse` that does not return stops at the time-out with no colours and its error
    // shown. The lines belong to the work, which may still run after the wait gave up.
    auto results = std::make_shared<std::vector<CTextColourRanges>>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    const bool ran = PostWork(
        "Parse",
        [this, results, finished, text] {
          if (!m_ruby || m_ruby->scriptObject == wb::kRubyNil) return;
          // The Ruby object holds a raw pointer to the result vector and may live until a later
          // collection, so it is detached after the call, before the error test, on failure as
          // well.
          VALUE format = wb::NewLineFormat(results.get());
          bool raised = false;
          CallScriptMethod(format, "clear", {}, false, raised);
          CallScriptMethod(m_ruby->scriptObject, "parse", {CStringToRubyString(text), format}, true, raised);
          wb::DetachLineFormat(format);
          RB_GC_GUARD(format);
          if (raised) {
            if (!HasError()) ReportRubyError("parse");
            return;
          }
          // Set last, so the caller moves the lines out only once the work has stopped writing to
          // them.
          finished->store(true);
        },
        true);
    if (ran && finished->load()) lines = std::move(*results);
  }
  // This is the component's current error line, whichever event caused it, and it is given for an
  // empty text too.
  errorLine = GetErrorLine();
}

void CInstRubyEdit::OnTextChanged(const CMultiLineStateData& state) {
  m_lineFlags = state.m_lineFlags;
  m_topLine = state.m_topLine;
  SetScript(state.m_text);
}

void CInstRubyEdit::OnEditorClosed(const CMultiLineStateData& before, const CMultiLineStateData& after) {
  // The change becomes one undoable edit from the script as editing began.
  m_topLine = after.m_topLine;
  if (after.m_text == before.m_text) return;
  m_lineFlags = before.m_lineFlags;
  // Typing has already applied the new text through OnTextChanged, so the old script is compiled
  // and run again first. The undo step is then recorded with the old text as the current one.
  SetScript(before.m_text);
  PushDataChangeUndo(after.Clone());
}

Gdiplus::ARGB CInstRubyEdit::GetEditorColour(int index, bool background) {
  if (index < 0 || index > 15) return 0xFFFF0000;
  // The 16 background colours directly follow the 16 foreground ones, so index 3 is at offset 3 or
  // 19 and the style ids must stay contiguous. An index out of range gives opaque red.
  return GetSchematicStyle(StyleIds::ColorRubyCodeForeground + 16 * (background ? 1 : 0) + index).GetColour();
}

void CInstRubyEdit::AddContextMenuItems(std::vector<CodeMenuItem>& menu) {
  CodeMenuItem methods{0, wb::LoadStringResource(kEventMethodsMenu), true, {}};
  const auto table = RubyEventMethodTable();
  for (size_t i = 0; i < table.size(); ++i)
    methods.items.push_back({static_cast<UINT>(wb::kRubyEventMethodCommand + static_cast<int>(i)), table[i].name, true, {}});
  // A default item, with no text and id 0, divides the sub-menu from the rest. It is added unless
  // the menu already begins with one.
  if (menu.empty() || !menu.front().text.IsEmpty() || menu.front().id != 0) menu.insert(menu.begin(), CodeMenuItem{});
  menu.insert(menu.begin(), std::move(methods));
}

bool CInstRubyEdit::OnContextCommand(UINT id, CString& replacement) {
  // Reverses the id given in AddContextMenuItems, base plus table position. The subtraction is
  // signed, so an id below the base turns negative and is refused.
  const int index = static_cast<int>(id) - wb::kRubyEventMethodCommand;
  if (index < 0 || index >= static_cast<int>(RubyEventMethodTable().size())) return false;
  replacement = wb::RubyEventMethodText(index);
  return true;
}

Gdiplus::ARGB CInstRubyEdit::GetTokenColour(int kind, bool background) {
  if (kind < 0 || kind > 19) return 0x00FFFFFF;
  // Foreground and background each have their own run of 20 style ids, in the order of the token
  // kinds. A kind out of range gives a fully transparent colour.
  return GetSchematicStyle((background ? StyleIds::ColorRubyFormatBackground : StyleIds::ColorRubyFormatForeground) + kind)
      .GetColour();
}
