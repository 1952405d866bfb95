// The interpreter's part of the Ruby thread: start-up with the host's signal handlers kept,
// the class definitions, protected runs of events, collection and the end; and the operations
// that bring script code into the interpreter (evaluation, method calls, singleton methods,
// class-name tests).
//
// Start-up runs the interpreter's setup and then its option processing with an empty script,
// which loads the encodings (CP1252 among them) and the extension libraries and sets up the
// standard library's load path. Gems, the RUBYOPT variable and the interpreter's error
// decorations (did_you_mean, error_highlight) stay off: scripts see plain error messages.
// The interpreter installs handlers for SIGINT, SIGSEGV and others; they belong to the host
// process, so every handler and the thread's alternate signal stack are put back afterwards,
// except three that the interpreter needs and the host left at their defaults: SIGVTALRM (the
// interpreter interrupts its threads' blocking calls with it), SIGCHLD (it learns that a child
// process of `system` ended through it) and SIGPIPE (a script that writes to a closed pipe or
// socket gets an error instead of ending the host).
// A request to end the process (SIGTERM, SIGINT and the like) that comes while the interpreter
// starts would reach the interpreter's handler, which keeps it for scripts and so drops it. The
// interpreter leaves in place a handler that is not the default, so for the signals the host
// left at their defaults one that notes the signal stands there while it starts; once the
// host's handlers are back, a noted signal is raised again and ends the process as it would have.
// The copy of this code that starts the interpreter shares it with the other Wirebench libraries
// of the process (RubySharedInterpreter.h): it starts their Ruby threads as threads of its
// interpreter, and every copy takes the events' lock and puts its script classes in place
// around its class definitions and each batch of its events.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Debug.h"
#include "platform/RunMode.h"
#include "platform/Sanitizers.h"
#include "ruby/RubyColorClass.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyEditClass.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyMidiClass.h"
#include "ruby/RubyPlaybackClasses.h"
#include "ruby/RubyServiceClasses.h"
#include "ruby/RubyPrelude.h"
#include "ruby/RubyScriptOwner.h"
#include "ruby/RubySettings.h"
#include "ruby/RubySharedInterpreter.h"
#include "ruby/RubySharedInterpreterHost.h"
#include "ruby/RubyThreadEvent.h"
#include "util/StringUtils.h"
#include "ruby/RubyApi.h"

#if defined(WB_ADDRESS_SANITIZER)
// The interpreter keeps much of what it allocates until the process ends, and ruby_cleanup
// does not give it back: LeakSanitizer ignores the interpreter library's allocations, and
// fontconfig's caches, which GDI+ keeps for the life of the process (platform/gdiplus/).
extern "C" const char* __lsan_default_suppressions() { return "leak:libruby\nleak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace {
std::atomic<void (*)(CRubyInterpreter*)> g_drawingClassDefiner{nullptr};
std::atomic<void (*)(CRubyInterpreter*)> g_transformClassDefiner{nullptr};
}  // namespace

void CRubyInterpreter::SetDrawingClassDefiner(void (*definer)(CRubyInterpreter* host),
                                              void (*transform)(CRubyInterpreter* host)) {
  g_drawingClassDefiner = definer;
  g_transformClassDefiner = transform;
}

// The interpreter library's own record of its virtual machine: set while an interpreter is set
// up in the process, by this copy of our code or by another (a second product in the same host
// shares the one interpreter library), or by a program that embeds the interpreter itself.
extern "C" struct rb_vm_struct* ruby_current_vm_ptr;

namespace {

// The interpreter's state: it is set up once per process and cannot be set up again once ended.
// A copy whose Ruby thread runs on another copy's interpreter counts it as its own while it runs.
std::atomic<bool> g_interpreterUp{false};
std::atomic<bool> g_interpreterEnded{false};
// The threads this copy started for other copies.
std::atomic<int> g_threadsForOthers{0};

// This copy's script classes (RubySharedInterpreter.h), once defined: a hash of the top-level
// constants (name => class), the private instance methods and the singleton methods of Kernel that
// the global functions are (name => unbound method), the globals (name => value) and the load
// path. The code that takes and puts such sets is evaluated once.
VALUE g_classSet = Qnil;
VALUE g_classSetCode = Qnil;

// What a script defines at top level goes with its copy's set as well: the classes, modules and
// other constants that a script added (not those of the interpreter's own libraries, which the
// loaded features share), and every global variable that a script of any copy made. The names
// that all copies share (the constants of the interpreter and its libraries, the globals there
// were before any script ran) and the names of the scripts' globals are kept on Object, for all
// copies. When a set goes out of sight its script constants are taken away and its script
// globals set to nil; when it comes back, they are put back. New constants are looked for only
// when the interpreter's count of constant changes moved while the set was in place.
const char kClassSetCode[] =
    "require 'rbconfig'\n"
    "globals = [:$stdout, :$EXE_PATH, :$INSTALL_PATH]\n"
    "libraries = RbConfig::CONFIG.values_at('rubylibprefix', 'rubyarchprefix', 'rubylibdir', 'rubyarchdir',\n"
    "  'sitedir', 'vendordir').compact.reject(&:empty?)\n"
    "kernel = lambda do\n"
    "  Kernel.private_instance_methods(false).map { |n| [n, Kernel.instance_method(n)] }.to_h\n"
    "end\n"
    "single = lambda do\n"
    "  Kernel.singleton_methods(false).map { |n| [n, Kernel.singleton_class.instance_method(n)] }.to_h\n"
    "end\n"
    "changed = lambda { |now, before| now.reject { |n, m| before[n] == m } }\n"
    "shared = lambda do |name|\n"
    "  Object.instance_variable_get(name) || Object.instance_variable_set(name, [])\n"
    "end\n"
    "ownConstant = lambda do |n|\n"
    "  where = Object.const_source_location(n)\n"
    "  where.is_a?(Array) && !where.empty? && libraries.none? { |l| where[0].start_with?(l) }\n"
    "end\n"
    "constantState = lambda { RubyVM.stat(:global_constant_state) }\n"
    "markIn = lambda { |set| set[:inState] = constantState.call }\n"
    "takeOut = lambda do |set|\n"
    "  script = set[:script]\n"
    "  own = []\n"
    "  if constantState.call != set[:inState]\n"
    "    known = shared.call(:@__wbCommonConstants)\n"
    "    added = Object.constants - set[:constants].keys - script[:constants].keys - known\n"
    "    own = added.select(&ownConstant)\n"
    "    known.concat(added - own)\n"
    "  end\n"
    "  (script[:constants].keys | own).each do |n|\n"
    "    if Object.const_defined?(n, false)\n"
    "      script[:constants][n] = Object.const_get(n)\n"
    "      Object.send(:remove_const, n)\n"
    "    else\n"
    "      script[:constants].delete(n)\n"
    "    end\n"
    "  end\n"
    "  names = shared.call(:@__wbScriptGlobals)\n"
    "  names.concat(global_variables - shared.call(:@__wbCommonGlobals) - globals - names)\n"
    "  names.each { |g| script[:globals][g] = eval(g.to_s); eval(\"#{g} = nil\") }\n"
    "end\n"
    "bringIn = lambda do |set|\n"
    "  script = set[:script]\n"
    "  script[:constants].each do |n, v|\n"
    "    Object.send(:remove_const, n) if Object.const_defined?(n, false)\n"
    "    Object.const_set(n, v)\n"
    "  end\n"
    "  shared.call(:@__wbScriptGlobals).each { |g| value = script[:globals][g]; eval(\"#{g} = value\") }\n"
    "  markIn.call(set)\n"
    "end\n"
    "{\n"
    "  snapshot: lambda do\n"
    "    { constants: Object.constants, kernel: kernel.call, single: single.call }\n"
    "  end,\n"
    "  capture: lambda do |before|\n"
    "    constants = (Object.constants - before[:constants]).map { |n| [n, Object.const_get(n)] }\n"
    "    set = { constants: constants.select { |n, v| v.is_a?(Module) }.to_h,\n"
    "      kernel: changed.call(kernel.call, before[:kernel]),\n"
    "      single: changed.call(single.call, before[:single]),\n"
    "      globals: globals.map { |g| [g, eval(g.to_s)] }.to_h, loadPath: $LOAD_PATH.dup,\n"
    "      script: { constants: {}, globals: {} } }\n"
    "    shared.call(:@__wbCommonConstants).concat(Object.constants - set[:constants].keys)\n"
    "    shared.call(:@__wbCommonGlobals).concat(global_variables) if shared.call(:@__wbCommonGlobals).empty?\n"
    "    markIn.call(set)\n"
    "    set\n"
    "  end,\n"
    "  refresh: lambda do |set|\n"
    "    set[:globals].each_key { |g| set[:globals][g] = eval(g.to_s) }\n"
    "    set[:loadPath] = $LOAD_PATH.dup\n"
    "  end,\n"
    "  put: lambda do |previous, set|\n"
    "    drop = lambda { |n| Object.send(:remove_const, n) if Object.const_defined?(n, false) }\n"
    "    takeOut.call(previous) if previous\n"
    "    previous[:constants].each_key(&drop) if previous\n"
    "    next unless set\n"
    "    set[:constants].each { |n, v| drop.call(n); Object.const_set(n, v) }\n"
    "    set[:kernel].each { |n, m| Kernel.send(:define_method, n, m); Kernel.send(:private, n) }\n"
    "    set[:single].each { |n, m| Kernel.singleton_class.send(:define_method, n, m) }\n"
    "    set[:globals].each { |g, value| eval(\"#{g} = value\") }\n"
    "    $LOAD_PATH.replace(set[:loadPath])\n"
    "    bringIn.call(set)\n"
    "  end\n"
    "}\n";

VALUE CallClassSetCodeBody(VALUE args) {
  VALUE code = rb_hash_aref(g_classSetCode, rb_ary_entry(args, 0));
  return rb_funcallv(code, rb_intern("call"), static_cast<int>(RARRAY_LEN(args) - 1), RARRAY_CONST_PTR(args) + 1);
}

// Calls one part of that code under the interpreter's protection: nil when it raised.
VALUE CallClassSetCode(const char* part, std::initializer_list<VALUE> arguments) {
  if (NIL_P(g_classSetCode)) {
    int state = 0;
    VALUE code = CRubyInterpreter::EvalString(kClassSetCode, &state);
    if (state || !RB_TYPE_P(code, T_HASH)) {
      rb_set_errinfo(Qnil);
      return Qnil;
    }
    g_classSetCode = code;
    rb_gc_register_address(&g_classSetCode);
  }
  VALUE args = rb_ary_new_from_args(1, ID2SYM(rb_intern(part)));
  for (VALUE argument : arguments) rb_ary_push(args, argument);
  int state = 0;
  VALUE result = rb_protect(CallClassSetCodeBody, args, &state);
  RB_GC_GUARD(args);
  if (state) {
    OutputDebugString(FormatString("Ruby host: the script classes' %s failed\n", part));
    rb_set_errinfo(Qnil);
    return Qnil;
  }
  return result;
}

VALUE ClassSetOf(uintptr_t set) { return set ? static_cast<VALUE>(set) : Qnil; }

// The hosting copy's side of the set exchange, for every copy (RubySharedInterpreterHost.h).
void PutClassSet(uintptr_t previous, uintptr_t set) { CallClassSetCode("put", {ClassSetOf(previous), ClassSetOf(set)}); }

// The signal that asked to end the process while the interpreter started, or 0.
volatile sig_atomic_t g_signalWhileStarting = 0;

extern "C" void NoteSignalWhileStarting(int signal) { g_signalWhileStarting = signal; }

// The signals that end the process by default and that the interpreter takes for its scripts.
constexpr int kEndingSignals[] = {SIGINT, SIGHUP, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2};

// Signal handlers and the alternate signal stack of the calling thread, saved before the
// interpreter starts and put back after.
class SavedSignalState {
 public:
  SavedSignalState() {
    for (int signal = 1; signal < NSIG; ++signal)
      m_saved[signal].valid = sigaction(signal, nullptr, &m_saved[signal].action) == 0;
    m_stackValid = sigaltstack(nullptr, &m_stack) == 0;
    g_signalWhileStarting = 0;
    struct sigaction note {};
    note.sa_handler = NoteSignalWhileStarting;
    sigemptyset(&note.sa_mask);
    for (const int signal : kEndingSignals)
      if (m_saved[signal].valid && HandlerOf(m_saved[signal].action) == reinterpret_cast<void*>(SIG_DFL))
        sigaction(signal, &note, nullptr);
  }

  void Restore() {
    for (int signal = 1; signal < NSIG; ++signal) {
      const Entry& saved = m_saved[signal];
      if (!saved.valid || signal == SIGKILL || signal == SIGSTOP) continue;
      struct sigaction now {};
      if (sigaction(signal, nullptr, &now) != 0) continue;
      if (HandlerOf(now) == HandlerOf(saved.action)) continue;
      const bool hostDefault = HandlerOf(saved.action) == reinterpret_cast<void*>(SIG_DFL);
      if (hostDefault && (signal == SIGVTALRM || signal == SIGPIPE || signal == SIGCHLD)) continue;
      sigaction(signal, &saved.action, nullptr);
    }
    if (m_stackValid) sigaltstack(&m_stack, nullptr);
    if (const int signal = g_signalWhileStarting) raise(signal);
  }

 private:
  struct Entry {
    bool valid = false;
    struct sigaction action {};
  };
  static void* HandlerOf(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) ? reinterpret_cast<void*>(action.sa_sigaction)
                                          : reinterpret_cast<void*>(action.sa_handler);
  }

  Entry m_saved[NSIG];
  stack_t m_stack{};
  bool m_stackValid = false;
};

// The work of one event under the interpreter's protection; a C++ exception never crosses the
// interpreter's frames.
VALUE ExecuteBody(VALUE eventAddress) {
  auto* event = reinterpret_cast<CRubyThreadEvent*>(eventAddress);
  try {
    event->Execute();
  } catch (const std::exception& e) {
    OutputDebugString(FormatString("Ruby thread event %s failed: %s\n", event->GetName().GetString(), e.what()));
  } catch (...) {
    OutputDebugString(FormatString("Ruby thread event %s failed\n", event->GetName().GetString()));
  }
  return Qnil;
}

void* CallFunction(void* function) {
  (*static_cast<std::function<void()>*>(function))();
  return nullptr;
}
void CallWake(void* function) { (*static_cast<std::function<void()>*>(function))(); }

// The source with the encoding line in front, as UTF-8.
CString PrepareSource(const CString& source) { return ToUtf8(CString("#encoding:utf-8\n" + source)); }

struct InstanceEvalArgs {
  VALUE receiver;
  VALUE source;
};

VALUE InstanceEvalBody(VALUE argsAddress) {
  auto* args = reinterpret_cast<InstanceEvalArgs*>(argsAddress);
  return rb_funcall(args->receiver, rb_intern("instance_eval"), 1, args->source);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The thread

bool CRubyInterpreter::StartInterpreter(void* stackStart) {
  if (g_interpreterUp || g_interpreterEnded) return false;  // never twice in one process
  if (m_attached) {
    // A thread of another copy's interpreter.
    g_interpreterUp = true;
    return true;
  }
  if (ruby_current_vm_ptr) {
    OutputDebugString("The Ruby interpreter of this process is held by a library that does not share it\n");
    return false;
  }
  SavedSignalState signals;
  // What the interpreter allocates as it starts it keeps until the process ends.
  CLibraryCacheScope vm;
  int argc = 0;
  char** argv = nullptr;
  ruby_sysinit(&argc, &argv);
  ruby_init_stack(static_cast<volatile VALUE*>(stackStart));
  if (ruby_setup() != 0) {
    signals.Restore();
    OutputDebugString("Ruby interpreter setup failed\n");
    return false;
  }
  static char name[] = "embedded";
  static char disable[] = "--disable=gems,did_you_mean,error_highlight,rubyopt";
  static char script[] = "-e";
  static char empty[] = "";
  char* options[] = {name, disable, script, empty, nullptr};
  void* node = ruby_options(4, options);
  int status = 0;
  if (!ruby_executable_node(node, &status)) OutputDebugString(FormatString("Ruby option processing failed (%d)\n", status));
  if (rb_enc_find_index("CP1252") < 0) rb_enc_alias("CP1252", "Windows-1252");
  VALUE utf8 = rb_enc_from_encoding(rb_enc_find("utf-8"));
  rb_enc_set_default_external(utf8);
  rb_enc_set_default_internal(utf8);
  ruby_script("embedded");
  signals.Restore();
  g_interpreterUp = true;
  // Other copies in the process find the interpreter from now on.
  m_shared = wb::OwnSharedInterpreter();
  wb::DefineBlockingCallWrappers();
  Thread* thread = m_thread.get();
  wb::PublishSharedInterpreter([thread] { WakeThread(thread); }, PutClassSet);
  return true;
}

uintptr_t CRubyInterpreter::CopyId() const { return reinterpret_cast<uintptr_t>(m_thread.get()); }

bool CRubyInterpreter::EnterEvents(DWORD limitMs) {
  if (!m_shared || !g_interpreterUp) return true;
  const uintptr_t own = NIL_P(g_classSet) ? 0 : static_cast<uintptr_t>(g_classSet);
  return m_shared->enterEvents(CopyId(), own, limitMs == INFINITE ? UINT32_MAX : static_cast<uint32_t>(limitMs)) != 0;
}

void CRubyInterpreter::LeaveEvents() {
  if (m_shared && g_interpreterUp) m_shared->leaveEvents(CopyId());
}

void CRubyInterpreter::ServeThreadRequests() {
  if (m_attached || !g_interpreterUp) return;
  std::vector<wb::SharedThreadRequest> requests = wb::TakeSharedThreadRequests();
  if (requests.empty()) return;
  // The thread's body is a block of Ruby code that calls the request: code evaluated on the
  // thread (the other copy's class definitions, its scripts) needs a Ruby frame beneath it.
  static VALUE starter = Qnil;
  if (NIL_P(starter)) {
    int state = 0;
    starter = CRubyInterpreter::EvalString("lambda { |body| Thread.new { body.call } }", &state);
    if (state) {
      rb_set_errinfo(Qnil);
      starter = Qnil;
      return;
    }
    rb_gc_register_address(&starter);
  }
  for (const wb::SharedThreadRequest& request : requests) {
    auto* copy = new wb::SharedThreadRequest(request);
    VALUE body = rb_proc_new(
        [](VALUE, VALUE address, int, const VALUE*, VALUE) -> VALUE {
          auto* taken = reinterpret_cast<wb::SharedThreadRequest*>(NUM2ULL(address));
          const wb::SharedThreadRequest run = *taken;
          delete taken;
          run.proc(run.argument);
          return Qnil;
        },
        ULL2NUM(reinterpret_cast<uintptr_t>(copy)));
    VALUE args = rb_ary_new_from_args(2, starter, body);
    int state = 0;
    rb_protect([](VALUE a) { return rb_funcall(rb_ary_entry(a, 0), rb_intern("call"), 1, rb_ary_entry(a, 1)); }, args,
               &state);
    RB_GC_GUARD(args);
    if (state) {
      // The request goes unanswered (its copy finds that its thread never came); what it holds
      // is left, since a thread that did start may still read it.
      rb_set_errinfo(Qnil);
      continue;
    }
    ++g_threadsForOthers;
  }
}

bool CRubyInterpreter::HostsOtherCopies() { return g_threadsForOthers > 0; }

void CRubyInterpreter::DefineClasses() {
  // Under a shared interpreter this copy's classes are taken as a set of their own. A copy on
  // another's interpreter that cannot take its set defines none: its classes would otherwise be
  // the other copy's, reopened with this copy's functions.
  const VALUE before = m_shared ? CallClassSetCode("snapshot", {}) : Qnil;
  if (m_attached && NIL_P(before)) return;
  DefineClassesHere();
  if (NIL_P(before)) return;
  VALUE set = CallClassSetCode("capture", {before});
  if (NIL_P(set)) return;
  g_classSet = set;
  rb_gc_register_address(&g_classSet);
  m_shared->adoptClassSet(CopyId(), static_cast<uintptr_t>(g_classSet));
}

void CRubyInterpreter::DefineClassesHere() {
  wb::DefineConsoleOut();
  wb::DefineGlobalFunctions();
  wb::RunPrelude(m_moduleFolder, m_installFolder, m_folder);
  wb::DefineRubyEditClasses();
  SetClass(RubyClassHandle::LineFormat, wb::DefineLineFormatClass());
  SetClass(RubyClassHandle::Color, wb::DefineColorClass());
  if (auto* defineDrawingClasses = g_drawingClassDefiner.load()) defineDrawingClasses(this);
  SetClass(RubyClassHandle::Midi, wb::DefineMidiClass());
  SetClass(RubyClassHandle::PlaybackInfo, wb::DefinePlaybackInfoClass());
  SetClass(RubyClassHandle::Frame, wb::DefineFrameClass());
  wb::DefineRegistryClass();
  wb::DefineDropListItemsClass();
  if (auto* defineTransform = g_transformClassDefiner.load()) defineTransform(this);
}

void CRubyInterpreter::WaitForWork(const std::function<void()>& wait, const std::function<void()>& wake) {
  if (!g_interpreterUp || !ruby_native_thread_p()) {
    wait();
    return;
  }
  // The interpreter asks the waiting thread to return when a signal it handles arrives (a child
  // process of a script or of the host ended): it then runs its handler at once, rather than
  // keeping its interval timer, whose signals reach the host's threads too, running until then.
  rb_nogvl(CallFunction, const_cast<std::function<void()>*>(&wait), CallWake,
           const_cast<std::function<void()>*>(&wake), RB_NOGVL_UBF_ASYNC_SAFE);
}

void CRubyInterpreter::Restarted() {
  wb::RunPrelude(m_moduleFolder, m_installFolder, m_folder);
  if (!NIL_P(g_classSet)) CallClassSetCode("refresh", {g_classSet});
}

void CRubyInterpreter::ExecuteProtected(CRubyThreadEvent* event) {
  int state = 0;
  rb_protect(ExecuteBody, reinterpret_cast<VALUE>(event), &state);
  if (state) {
    // An error that the event's own work did not catch goes no further.
    OutputDebugString(FormatString("Ruby thread event %s raised\n", event->GetName().GetString()));
    rb_set_errinfo(Qnil);
  }
}

void CRubyInterpreter::CollectGarbage() { rb_gc(); }

void CRubyInterpreter::EndInterpreter() {
  if (m_attached) {
    // The interpreter is another copy's: this thread only returns to it.
    g_interpreterUp = false;
    return;
  }
  wb::WithdrawSharedInterpreter();
  ruby_cleanup(0);
  g_interpreterUp = false;
  g_interpreterEnded = true;
}

bool CRubyInterpreter::IsInterpreterThread() const { return g_interpreterUp && ruby_native_thread_p(); }

// ---------------------------------------------------------------------------------------------
// Script evaluation and calls

RubyValue CRubyInterpreter::EvalString(const CString& source, int* state) {
  int ignored = 0;
  return rb_eval_string_protect(PrepareSource(source).GetString(), state ? state : &ignored);
}

RubyValue CRubyInterpreter::EvalStringInObject(RubyValue receiver, const CString& source, int* state) {
  const CString text = PrepareSource(source);
  InstanceEvalArgs args{receiver, rb_str_new(text.GetString(), text.GetLength())};
  int ignored = 0;
  return rb_protect(InstanceEvalBody, reinterpret_cast<VALUE>(&args), state ? state : &ignored);
}

RubyValue CRubyInterpreter::InvokeCallRecord(const RubyCallRecord* record) {
  if (record->argumentCount == 0) return rb_funcall(record->receiver, record->method, 0);
  return rb_funcallv(record->receiver, record->method, static_cast<int>(record->argumentCount), record->arguments);
}

namespace {

// The call records that timed calls run now, each under its token: the script side names a
// record by its token, never by its address. Only threads that hold the interpreter's lock
// touch them.
struct LiveCallRecord {
  long token;
  const RubyCallRecord* record;
  bool runsEvents;  // made by the thread that runs the events' script code, which its thread takes over
};
std::vector<LiveCallRecord> g_liveCallRecords;
long g_nextCallToken = 1;

class ScopedLiveCallRecord {
 public:
  ScopedLiveCallRecord(const RubyCallRecord* record, bool runsEvents) : m_token(g_nextCallToken++) {
    g_liveCallRecords.push_back({m_token, record, runsEvents});
  }
  ~ScopedLiveCallRecord() {
    for (size_t i = 0; i < g_liveCallRecords.size(); ++i)
      if (g_liveCallRecords[i].token == m_token) {
        g_liveCallRecords.erase(g_liveCallRecords.begin() + static_cast<long>(i));
        break;
      }
  }
  long Token() const { return m_token; }

 private:
  long m_token;
};

VALUE CallTimedBody(VALUE args) {
  VALUE receiver = rb_ary_entry(args, 0);
  return rb_funcall(receiver, rb_intern("hlvcRunMethodTimeout"), 2, rb_ary_entry(args, 1), rb_ary_entry(args, 2));
}

}  // namespace

// A token runs its call once: the timed call's own thread takes it before any script code of the
// call runs, so a script that names a token (its own call's or any other) calls nothing.
RubyValue CRubyInterpreter::RunCallRecordToken(RubyValue token) {
  if (!FIXNUM_P(token)) return Qnil;
  const long value = FIX2LONG(token);
  for (size_t i = 0; i < g_liveCallRecords.size(); ++i) {
    if (g_liveCallRecords[i].token != value) continue;
    const RubyCallRecord* record = g_liveCallRecords[i].record;
    const bool runsEvents = g_liveCallRecords[i].runsEvents;
    g_liveCallRecords.erase(g_liveCallRecords.begin() + static_cast<long>(i));
    // This thread runs the copy's script code now: its waits give the events' lock up.
    CRubyInterpreter* host = GetRubyInterpreterPointer();
    const WbRubySharedInterpreter* shared = host ? host->m_shared : nullptr;
    if (!shared || !runsEvents) return InvokeCallRecord(record);
    const uintptr_t before = shared->setRunner(static_cast<uintptr_t>(pthread_self()));
    struct Restore {
      const WbRubySharedInterpreter* shared;
      uintptr_t runner;
    } restore{shared, before};
    return rb_ensure(
        [](VALUE r) { return InvokeCallRecord(reinterpret_cast<const RubyCallRecord*>(r)); }, reinterpret_cast<VALUE>(record),
        [](VALUE r) {
          auto* back = reinterpret_cast<Restore*>(r);
          back->shared->setRunner(back->runner);
          return Qnil;
        },
        reinterpret_cast<VALUE>(&restore));
  }
  return Qnil;
}

RubyValue CRubyInterpreter::InvokeCallRecordTimed(const RubyCallRecord* record) {
  // A data object (typed or not) as the receiver; anything else is the interpreter's TypeError.
  if (!RB_TYPE_P(record->receiver, T_DATA))
    rb_raise(rb_eTypeError, "wrong argument type %s (expected Data)", rb_obj_classname(record->receiver));
  IRubyScriptOwner* owner = GetScriptComponent(record->receiver);
  if (owner) owner->IncrementOutputStamp();
  // A loaded product keeps to the script time-out of its header as the editor keeps to its
  // setting: a script that never returns would hold the host's threads for ever.
  int timeout = owner ? owner->GetScriptTimeout() : -1;
  if (timeout < 0) timeout = wb::RubyTimeout();
  if (timeout <= 0) return InvokeCallRecord(record);
  // When this thread runs the events' script code, the timed call's own thread takes that over;
  // this thread, which waits for it, gives no lock up while it waits.
  uintptr_t runner = 0;
  bool runsEvents = false;
  if (m_shared) {
    runner = m_shared->setRunner(0);
    runsEvents = runner == static_cast<uintptr_t>(pthread_self());
    if (!runsEvents) m_shared->setRunner(runner);
  }
  ScopedLiveCallRecord live(record, runsEvents);
  VALUE args = rb_ary_new_from_args(3, record->receiver, LONG2FIX(live.Token()), rb_float_new(timeout * 0.001));
  int state = 0;
  VALUE result = rb_protect(CallTimedBody, args, &state);
  RB_GC_GUARD(args);
  if (runsEvents) {
    // The call's thread gave the events' lock up in a wait and was stopped before it took it back.
    EnterEvents(INFINITE);
    m_shared->setRunner(runner);
  }
  if (state) rb_jump_tag(state);  // the record is no longer live; the caller's protection reports it
  if (RB_TYPE_P(result, T_ARRAY)) return rb_ary_entry(result, 0);
  if (owner) owner->SwitchOffTimedOut();
  return result;
}

IRubyScriptOwner* CRubyInterpreter::GetScriptComponent(RubyValue receiver) const {
  const VALUE rubyEdit = GetClass(RubyClassHandle::RubyEdit);
  if (!NIL_P(rubyEdit) && RB_TYPE_P(receiver, T_DATA) && RTEST(rb_obj_is_kind_of(receiver, rubyEdit)))
    return static_cast<IRubyScriptOwner*>(DATA_PTR(receiver));
  return m_currentOwner;
}

void CRubyInterpreter::GetSingletonMethodNames(RubyValue object, std::vector<CString>& names) {
  if (object == Qfalse) return;
  VALUE methods = rb_obj_singleton_methods(0, nullptr, object);
  const long count = RARRAY_LEN(methods);
  for (long i = 0; i < count; ++i) names.emplace_back(rb_id2name(SYM2ID(rb_ary_entry(methods, i))));
}

void CRubyInterpreter::RemoveSingletonMethods(RubyValue object, const std::vector<CString>& keep) {
  if (object == Qfalse) return;
  VALUE methods = rb_obj_singleton_methods(0, nullptr, object);
  const long count = RARRAY_LEN(methods);
  if (count == 0) return;
  VALUE singleton = rb_singleton_class(object);
  for (long i = 0; i < count; ++i) {
    const ID method = SYM2ID(rb_ary_entry(methods, i));
    bool kept = false;
    for (const CString& name : keep) kept = kept || rb_intern(name.GetString()) == method;
    if (!kept) rb_undef_method(singleton, rb_id2name(method));
  }
}

bool CRubyInterpreter::IsObjectOfClass(RubyValue value, const CString& className) {
  return className == rb_obj_classname(value);
}
