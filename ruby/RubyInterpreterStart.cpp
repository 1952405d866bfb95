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
// shares the one interpreter library).
extern "C" struct rb_vm_struct* ruby_current_vm_ptr;

namespace {

// The interpreter's state: it is set up once per process and cannot be set up again once ended.
std::atomic<bool> g_interpreterUp{false};
std::atomic<bool> g_interpreterEnded{false};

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
  if (ruby_current_vm_ptr) {
    OutputDebugString("The Ruby interpreter of this process is used by another library\n");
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
  return true;
}

void CRubyInterpreter::DefineClasses() {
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

void CRubyInterpreter::Restarted() { wb::RunPrelude(m_moduleFolder, m_installFolder, m_folder); }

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
};
std::vector<LiveCallRecord> g_liveCallRecords;
long g_nextCallToken = 1;

class ScopedLiveCallRecord {
 public:
  explicit ScopedLiveCallRecord(const RubyCallRecord* record) : m_token(g_nextCallToken++) {
    g_liveCallRecords.push_back({m_token, record});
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
    g_liveCallRecords.erase(g_liveCallRecords.begin() + static_cast<long>(i));
    return InvokeCallRecord(record);
  }
  return Qnil;
}

RubyValue CRubyInterpreter::InvokeCallRecordTimed(const RubyCallRecord* record) {
  // A data object (typed or not) as the receiver; anything else is the interpreter's TypeError.
  if (!RB_TYPE_P(record->receiver, T_DATA))
    rb_raise(rb_eTypeError, "wrong argument type %s (expected Data)", rb_obj_classname(record->receiver));
  IRubyScriptOwner* owner = GetScriptComponent(record->receiver);
  if (owner) owner->IncrementOutputStamp();
  if (IsExportedProduct()) return InvokeCallRecord(record);
  int timeout = owner ? owner->GetScriptTimeout() : -1;
  if (timeout < 0) timeout = wb::RubyTimeout();
  if (timeout <= 0) return InvokeCallRecord(record);
  ScopedLiveCallRecord live(record);
  VALUE args = rb_ary_new_from_args(3, record->receiver, LONG2FIX(live.Token()), rb_float_new(timeout * 0.001));
  int state = 0;
  VALUE result = rb_protect(CallTimedBody, args, &state);
  RB_GC_GUARD(args);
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
