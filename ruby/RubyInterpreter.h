// CRubyInterpreter: the process-wide host of the embedded Ruby interpreter and of the one
// thread, the Ruby thread, on which all Ruby code of the system runs.
//
// The Ruby thread starts the interpreter, defines the system's script classes, the global
// functions and the prelude, and then runs Ruby thread events that other threads post. Posting
// is synchronous: PostEvent hands one event over and waits for it, within a time-out that the
// run mode and the setting "Ruby timeout" decide; one poster at a time holds the host's mutex,
// so at most one event is in flight. While an event runs, script code collects timed events in
// two pending lists; the poster hands them to the owner's engine once the event has finished
// (engine list to the sample-accurate queue, then GUI list to the UI queue).
//
// After a time-out the event may still be queued or running. A queued event is taken back and
// freed by its poster; a running one is marked abandoned and freed by the Ruby thread when it
// ends, and what it collected is handed over by the next post, once the Ruby thread is idle.
//
// Start-up: the plug-in sets the host folder and calls Start from InitDll; ExitDll calls
// DestroyInstance. The interpreter and the thread stay inside ruby/: nothing here needs the
// interpreter's headers.
//
// The interpreter is set up once per process and cannot be set up again after it has ended, so
// DestroyInstance does not end it: the host is parked. Posts are refused, queued and collected
// events are freed, a last full collection runs, and the Ruby thread waits with the interpreter
// kept. The next GetInstance hands that host back and Start resumes it: the prelude runs again
// with the folders of this start (a plug-in's new temporary folder), and scripts run as before.
// The code of a parked thread must stay in the process: the plug-in library is linked so that
// it is never unloaded. The interpreter library is shared by every copy of this code in the
// process (two different products in one host): the first copy that starts it hosts it for the
// process, and a later copy runs its Ruby thread on a thread of that interpreter, with its own
// queue, time-outs, pending lists and script classes (RubySharedInterpreter.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "ruby/RubyValue.h"

struct WbRubySharedInterpreter;
class CBitmapStore;
class CRubyThreadEvent;
class CTimedEventBase;
class CTimedEventValue;
class IRubyScriptOwner;

namespace wb {
class CRubyConsole;
class ScopedRubyConsole;
}  // namespace wb

// A method call prepared by the Ruby component: receiver, method (interpreter symbol id) and
// arguments.
struct RubyCallRecord {
  RubyValue receiver;
  unsigned long method;
  UINT argumentCount;
  const RubyValue* arguments;
};

// The script classes whose class values the host keeps (in this order).
enum class RubyClassHandle {
  RubyEdit, View, Bitmap, LineFormat, Pen, Brush, HatchBrush, LinearGradientBrush,
  PathGradientBrush, TextureBrush, StringFormat, Font, Color, Midi, PlaybackInfo, Frame,
  RubyEditConnector, Transform, Count
};

class CRubyInterpreter {
 public:
  // The host, created on first call (the first call happens during start-up); a parked host
  // is handed back.
  static CRubyInterpreter* GetInstance();
  // Takes the host out of use: parks it when its interpreter runs (see above), else stops and
  // frees it. A thread that does not become idle in time is stopped instead (Stop).
  static void DestroyInstance();

  // Starts the Ruby thread and waits (up to 20 s) until it is idle; resumes a parked host.
  // Nothing when started. Without folders set for the prelude it takes the library's folder and
  // the install folder of the start-up code.
  void Start();
  // Ends the interpreter and the thread (waits up to 10 s unless `noWait`); queued events are
  // freed. Nothing without a thread.
  void Stop(bool noWait);

  // Runs the event on the Ruby thread and waits for it; ownership passes. True when it ran in
  // time. On the Ruby thread itself the event runs at once.
  bool PostEvent(CRubyThreadEvent* event);
  // Posts a CRubyThreadEventCreateGlobalValue without owner for the slot.
  bool PostCreateGlobalValue(RubyValue* slot, WORD kind);

  // Ruby thread, while an event runs: collects a timed event for the owner's engine (ownership
  // passes).
  void AddEngineEvent(CTimedEventBase* event);
  void AddGuiEvent(CTimedEventBase* event);

  // The engine's list of collected events and the GUI list (Ruby thread, while an event runs;
  // the Ruby component cancels its own).
  std::vector<CTimedEventBase*>& GetEngineEvents() { return m_engineEvents; }
  std::vector<CTimedEventBase*>& GetGuiEvents() { return m_guiEvents; }

  // --- script evaluation and calls (Ruby thread) ---
  // Evaluates source text at top level under the interpreter's protection, with the line
  // "#encoding:utf-8" in front (so source line n is line n + 1 of the evaluated text, whose
  // file name is "eval"). `state` (may be null) is 0, or non-zero when the code raised.
  static RubyValue EvalString(const CString& source, int* state);
  // The same text given to `instance_eval` of the receiver.
  static RubyValue EvalStringInObject(RubyValue receiver, const CString& source, int* state);
  // Calls the method of the record; meant to run under protection (RubyProtect).
  static RubyValue InvokeCallRecord(const RubyCallRecord* record);
  // The same with the script time-out (the component's, else the setting "Ruby timeout", which a
  // loaded product takes from its header): a positive limit runs the call through the
  // receiver's `hlvcRunMethodTimeout`; when it strikes, the component is switched off and nil is
  // returned.
  RubyValue InvokeCallRecordTimed(const RubyCallRecord* record);
  // The script side of a timed call (RubyEdit#hlvcRunMethod): the call record that the token
  // names, while InvokeCallRecordTimed runs it; any other value calls nothing and gives nil.
  static RubyValue RunCallRecordToken(RubyValue token);
  // The component that a script object stands for: the data of a RubyEdit object, else the
  // owner of the running event (null outside events).
  IRubyScriptOwner* GetScriptComponent(RubyValue receiver) const;
  // The names of the object's singleton methods (nothing for false).
  static void GetSingletonMethodNames(RubyValue object, std::vector<CString>& names);
  // Undefines every singleton method whose name is not in `keep`.
  static void RemoveSingletonMethods(RubyValue object, const std::vector<CString>& keep);
  // The object's class name equals `className` exactly (subclasses do not match).
  static bool IsObjectOfClass(RubyValue value, const CString& className);

  // --- state ---
  // The host folder: working and extra library folder of scripts (an exported plug-in's private
  // temporary folder). Fixed for the prelude once the thread has started.
  void SetFolder(const CString& folder) { m_folder = folder; }
  const CString& GetFolder() const { return m_folder; }
  // The plug-in library's folder and the install folder (editor only) that the prelude puts on
  // the load path, in place of GetModuleFolder and GetInstallFolder (util/Folders.h).
  void SetPreludeFolders(const CString& moduleFolder, const CString& installFolder);
  bool IsStarted() const;
  // Parked by DestroyInstance: the thread keeps the interpreter and waits for the next Start.
  bool IsParked() const { return m_parked.load(); }
  // The interpreter could not start: the host stays unstarted and posts answer false.
  bool StartFailed() const;
  // What the user is told then (on standard error as well), and what the scripts' components
  // show as their error.
  static const char kStartFailedMessage[];
  // The interpreter runs, but a script of the product that hosts it keeps it from taking this one.
  static const char kHeldByScriptMessage[];
  // The one of the two that tells why this host did not start.
  const char* StartFailedText() const;
  // On the Ruby thread (or a thread of the interpreter that runs inside an event)?
  bool IsRubyThread() const;
  IRubyScriptOwner* GetCurrentOwner() const { return m_currentOwner; }
  // Where `$stdout` writes now: the console that the running work chose (ScopedRubyConsole),
  // else the current owner's; null when there is none.
  wb::CRubyConsole* GetCurrentConsole() const;
  // The bitmap table that scripts' bitmaps refer to (Ruby thread): the table of the current
  // owner's engine; the process-wide table when no event with an owner runs or the owner has no
  // engine.
  CBitmapStore* GetCurrentBitmapStore() const;
  RubyValue GetClass(RubyClassHandle which) const { return m_classes[static_cast<int>(which)]; }
  void SetClass(RubyClassHandle which, RubyValue value) { m_classes[static_cast<int>(which)] = value; }

  // The script classes that draw (Font, StringFormat, the pens and brushes, Bitmap, BitmapData,
  // View) live with the Ruby component, which the drawing layer serves; it hands their
  // definitions over before the Ruby thread starts, and the class definitions call them in
  // their place, after Color; `transform` defines Transform, the last class of all.
  static void SetDrawingClassDefiner(void (*definer)(CRubyInterpreter* host), void (*transform)(CRubyInterpreter* host));

  // Forgets an owner that goes away: events it collected and that were not handed over are
  // freed instead.
  void ForgetOwner(IRubyScriptOwner* owner);

 protected:
  CRubyInterpreter();
  virtual ~CRubyInterpreter();
  CRubyInterpreter(const CRubyInterpreter&) = delete;
  CRubyInterpreter& operator=(const CRubyInterpreter&) = delete;

  // The interpreter's part of the Ruby thread, replaced in tests of the thread and the posting:
  // start-up with the address of the thread's outermost frame (false: the interpreter could not
  // start), the class definitions with the prelude,
  // one event run under the interpreter's protection, a full collection, the end.
  virtual bool StartInterpreter(void* stackStart);
  virtual void DefineClasses();
  // A parked host started again: the prelude with this start's folders.
  virtual void Restarted();
  // The idle Ruby thread's wait, run outside the interpreter's lock when the calling thread is
  // the interpreter's: `wake` (safe in a signal handler) ends it when the interpreter has
  // something to handle.
  virtual void WaitForWork(const std::function<void()>& wait, const std::function<void()>& wake);
  virtual void ExecuteProtected(CRubyThreadEvent* event);
  virtual void CollectGarbage();
  virtual void EndInterpreter();
  // Whether the calling thread runs interpreter code (threads that a script started).
  virtual bool IsInterpreterThread() const;

 private:
  friend class wb::ScopedRubyConsole;
  struct Thread;

  static void* ThreadProc(void* host);
  // The Ruby thread of a copy that uses another copy's interpreter, on a thread of it.
  static void AttachedThreadProc(void* host);
  // Starts the Ruby thread on a thread of the shared interpreter; false when it did not start.
  bool StartAttached(const WbRubySharedInterpreter* shared);
  // Tells the user that the interpreter could not start.
  static void ReportStartFailure(const char* message);
  // The events of every copy in the process run one copy at a time, each with its own script
  // classes in place: taken around the class definitions and each batch of events (nothing
  // without a shared interpreter).
  // Waits at most `limitMs` for the lock; false when it was not taken (the events are refused).
  bool EnterEvents(DWORD limitMs);
  void LeaveEvents();
  // This copy's mark in the shared interpreter's lock.
  uintptr_t CopyId() const;
  // The hosting copy's thread starts the threads that other copies asked for.
  void ServeThreadRequests();
  // The hosting copy's interpreter is used by other copies: it is never ended.
  static bool HostsOtherCopies();
  // The class definitions themselves (DefineClasses takes them as this copy's set).
  void DefineClassesHere();
  // Wakes the thread to take requests.
  static void WakeThread(Thread* thread);
  // The timed-event queues' way of freeing script-owned events on the Ruby thread.
  static void PostDeleteEvent(std::function<void()> task);
  void RunThread(void* stackStart);
  // Parks a started host whose thread becomes idle in time; false otherwise.
  bool Park();
  CRubyThreadEvent* PopEvent();
  void PushEvent(CRubyThreadEvent* event);
  // Takes a queued event back (true), or marks a running one abandoned; frees it when done.
  bool ReleaseEvent(CRubyThreadEvent* event, bool& wasDone, bool& wasRefused);
  void HandOverPending(IRubyScriptOwner* owner);
  void DeletePending();

  std::atomic<bool> m_started{false};
  std::atomic<bool> m_quit{false};
  std::atomic<bool> m_parked{false};
  // The shared interpreter's interface this host uses (its own copy's when it hosts it), and
  // whether its thread runs on another copy's interpreter.
  const WbRubySharedInterpreter* m_shared = nullptr;
  bool m_attached = false;
  bool m_preludeFoldersSet = false;
  std::string m_workingFolderBefore;  // the process's working folder before the prelude
  IRubyScriptOwner* m_currentOwner = nullptr;
  wb::CRubyConsole* m_currentConsole = nullptr;
  CString m_folder;
  CString m_moduleFolder;
  CString m_installFolder;
  std::unique_ptr<Thread> m_thread;
  RubyValue m_classes[static_cast<int>(RubyClassHandle::Count)];
  std::vector<CTimedEventBase*> m_engineEvents;
  std::vector<CTimedEventBase*> m_guiEvents;
  // Events collected by an abandoned event, waiting for the next post.
  bool m_hasLatePending = false;
  IRubyScriptOwner* m_lateOwner = nullptr;
  // The last event found the shared interpreter kept by another product's script, and the Ruby
  // thread has not had it since.
  std::atomic<bool> m_heldElsewhere{false};
  DWORD m_lastCollection = 0;
};

// GetRubyInterpreterPointer / SetRubyInterpreterPointer: the single host (null before the
// first GetInstance and after DestroyInstance).
CRubyInterpreter* GetRubyInterpreterPointer();
void SetRubyInterpreterPointer(CRubyInterpreter* host);

namespace wb {

// While alive on the Ruby thread, `$stdout` of the running work writes to this console (work
// without an owner, such as the command line's evaluation).
class ScopedRubyConsole {
 public:
  explicit ScopedRubyConsole(CRubyConsole* console);
  ~ScopedRubyConsole();
  ScopedRubyConsole(const ScopedRubyConsole&) = delete;
  ScopedRubyConsole& operator=(const ScopedRubyConsole&) = delete;

 private:
  CRubyInterpreter* m_host;
  CRubyConsole* m_previous;
};

}  // namespace wb
