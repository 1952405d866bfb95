// The Ruby host's thread and posting: the event queue, the idle and wake signals, the time-out
// rules, the abandoned events and the hand-over of collected timed events. The interpreter's
// own part of the thread (start-up, classes, protected runs, collection, end) is in
// RubyInterpreterStart.cpp.
#include "ruby/RubyInterpreter.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/BitmapStore.h"
#include "engine/EnginePhases.h"
#include "model/TimedEvent.h"
#include "model/TimedEventQueue.h"
#include "platform/Debug.h"
#include "platform/MessageBox.h"
#include "platform/Mutex.h"
#include "platform/RunMode.h"
#include "platform/Time.h"
#include "ruby/RubyConsole.h"
#include "ruby/RubyScriptOwner.h"
#include "ruby/RubySettings.h"
#include "ruby/RubySharedInterpreter.h"
#include "ruby/RubyThreadEvent.h"
#include "util/Folders.h"

namespace {

// The Ruby thread's stack: fixed and large, since the interpreter recurses on it and finds its
// limit from it (sanitized builds need several times the room of plain ones).
constexpr size_t kRubyThreadStackSize = 64u << 20;
constexpr DWORD kStartWaitMs = 20000;
constexpr DWORD kStopWaitMs = 10000;
constexpr DWORD kIdleCheckMs = 10;
// How much longer than its script time-out a loaded product's post waits: the host's call comes
// back within the time-out and a second, also when stopping the script takes a while.
constexpr DWORD kProductPostGraceMs = 750;
constexpr DWORD kCollectionIntervalMs = 60000;
// While another product's script keeps the shared interpreter, the thread looks this often
// whether it is free again.
constexpr int kHeldElsewhereLookMs = 50;
// The thread's name as the system lists it (/proc/PID/task/TID/comm).
constexpr const char* kRubyThreadName = "wb-ruby";

// A manual-reset event: stays signalled until reset.
class ManualResetEvent {
 public:
  void Set() {
    std::lock_guard lock(m_mutex);
    m_set = true;
    m_changed.notify_all();
  }
  void Reset() {
    std::lock_guard lock(m_mutex);
    m_set = false;
  }
  // Waits up to `timeoutMs` (INFINITE: without limit); answers whether it is signalled.
  bool Wait(DWORD timeoutMs) {
    std::unique_lock lock(m_mutex);
    if (timeoutMs == INFINITE) {
      m_changed.wait(lock, [this] { return m_set; });
      return true;
    }
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_set; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_set = false;
};

// The process's working folder; empty when it cannot be read.
std::string CurrentWorkingFolder() {
  std::vector<char> buffer(4096);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

// The Ruby thread's wake signal, on two event counters (eventfd): `wake` says that there is
// work (posters and Stop set it), `interrupt` only ends a wait so that the interpreter can look
// at what it was sent (its unblocking call sets it, possibly from a signal handler, so setting
// is a plain write).
class WakeSignal {
 public:
  WakeSignal() : m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_interrupt(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~WakeSignal() {
    if (m_wake >= 0) close(m_wake);
    if (m_interrupt >= 0) close(m_interrupt);
  }
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  void Set() { Add(m_wake); }
  void Reset() { Drain(m_wake); }
  bool IsSet() const { return Readable(m_wake, 0); }
  void Interrupt() { Add(m_interrupt); }
  // Waits until the signal is set or interrupted, or a signal handler ran on this thread, or
  // (with a limit) the limit has passed.
  void Wait(int limitMs = -1) {
    if (m_wake < 0 || m_interrupt < 0) {
      usleep(kIdleCheckMs * 1000);  // no event counters: look again now and then
      return;
    }
    pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_interrupt, POLLIN, 0}};
    poll(fds, 2, limitMs);
    Drain(m_interrupt);
  }

 private:
  static void Add(int fd) {
    const uint64_t one = 1;
    if (fd >= 0) (void)!write(fd, &one, sizeof one);
  }
  static void Drain(int fd) {
    uint64_t count = 0;
    if (fd >= 0) (void)!read(fd, &count, sizeof count);
  }
  static bool Readable(int fd, int timeoutMs) {
    if (fd < 0) return true;
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) > 0;
  }

  int m_wake;
  int m_interrupt;
};

// The heap keeps the smallest sequence number on top.
bool RunsLater(const CRubyThreadEvent* a, const CRubyThreadEvent* b) { return a->m_sequence > b->m_sequence; }

CRubyInterpreter* g_host = nullptr;
// The host that DestroyInstance parked, until GetInstance hands it back.
CRubyInterpreter* g_parked = nullptr;

}  // namespace

CRubyInterpreter* GetRubyInterpreterPointer() { return g_host; }
void SetRubyInterpreterPointer(CRubyInterpreter* host) { g_host = host; }

struct CRubyInterpreter::Thread {
  CMutex mutex;                 // serialises posters; the Ruby thread never takes it
  ManualResetEvent idle;        // the Ruby thread has finished a batch and waits
  WakeSignal wake;              // look at the queue or the quit flag
  ManualResetEvent ended;       // the thread has ended the interpreter and returns
  std::mutex queueLock;         // the heap and the events' bookkeeping
  std::vector<CRubyThreadEvent*> queue;
  std::vector<CRubyThreadEvent*> cancelled;  // taken off the queue by Stop, freed by their posters
  pthread_t handle{};
  std::atomic<bool> running{false};   // a thread exists
  std::atomic<bool> finished{false};  // it has left its loop and ended the interpreter
  std::atomic<bool> hasId{false};
  pthread_t id{};
  std::atomic<bool> startFailed{false};
  // The failure was the wait for another copy's interpreter, whose thread a script keeps.
  std::atomic<bool> heldByScript{false};
  bool priorityFailed = false;
};

// ---------------------------------------------------------------------------------------------
// Life

CRubyInterpreter::CRubyInterpreter() : m_thread(std::make_unique<Thread>()) {
  std::fill(std::begin(m_classes), std::end(m_classes), wb::RubyNil());
}

CRubyInterpreter::~CRubyInterpreter() {
  DeletePending();
  for (CRubyThreadEvent* event : m_thread->queue) delete event;
}

CRubyInterpreter* CRubyInterpreter::GetInstance() {
  if (!g_host) {
    CRubyInterpreter* parked = std::exchange(g_parked, nullptr);
    SetRubyInterpreterPointer(parked ? parked : new CRubyInterpreter);
  }
  return g_host;
}

void CRubyInterpreter::DestroyInstance() {
  CRubyInterpreter* host = GetRubyInterpreterPointer();
  if (!host) return;
  SetRubyInterpreterPointer(nullptr);
  CTimedEventQueue::SetScriptThreadPoster(nullptr);
  if (host->Park()) {
    g_parked = host;
    return;
  }
  // Another copy's Ruby thread runs on this host's interpreter, which is not ended under it.
  if (HostsOtherCopies()) return;
  host->Stop(false);
  // A thread that did not end keeps the host: it is leaked rather than freed under the thread.
  if (host->m_thread->hasId && !host->m_thread->finished) return;
  delete host;
}

void CRubyInterpreter::SetPreludeFolders(const CString& moduleFolder, const CString& installFolder) {
  m_moduleFolder = moduleFolder;
  m_installFolder = installFolder;
  m_preludeFoldersSet = true;
}

bool CRubyInterpreter::IsStarted() const { return m_started.load(); }
bool CRubyInterpreter::StartFailed() const { return m_thread->startFailed.load(); }

const char CRubyInterpreter::kStartFailedMessage[] = "The Ruby interpreter could not be started: Ruby scripts will not run.";
const char CRubyInterpreter::kHeldByScriptMessage[] =
    "The Ruby interpreter is held by another product's script that does not return: this product's Ruby scripts will not run.";

const char* CRubyInterpreter::StartFailedText() const {
  return m_thread->heldByScript ? kHeldByScriptMessage : kStartFailedMessage;
}

bool CRubyInterpreter::IsRubyThread() const {
  if (m_thread->hasId.load() && pthread_equal(pthread_self(), m_thread->id)) return true;
  return IsInterpreterThread();
}

wb::CRubyConsole* CRubyInterpreter::GetCurrentConsole() const {
  if (m_currentConsole) return m_currentConsole;
  return m_currentOwner ? m_currentOwner->GetConsole() : nullptr;
}

CBitmapStore* CRubyInterpreter::GetCurrentBitmapStore() const {
  CSynth* engine = m_currentOwner ? m_currentOwner->GetScriptEngine() : nullptr;
  return engine ? &BitmapStoreOf(*engine) : &GetGlobalBitmapStore();
}

void CRubyInterpreter::Start() {
  Thread& t = *m_thread;
  if (!m_preludeFoldersSet && !m_started) {
    m_moduleFolder = GetModuleFolder();
    m_installFolder = GetInstallFolder();
  }
  if (m_parked) {
    // The thread waits with the interpreter: it takes posts again, and the prelude runs with
    // this start's folders before anything else.
    m_workingFolderBefore = CurrentWorkingFolder();
    m_parked = false;
    m_started = true;
    if (this == GetRubyInterpreterPointer()) CTimedEventQueue::SetScriptThreadPoster(&PostDeleteEvent);
    PostEvent(new CRubyThreadEventCustom(nullptr, "Restart", [this] { Restarted(); }, true));
    return;
  }
  if (m_started || t.startFailed || t.running) return;
  m_workingFolderBefore = CurrentWorkingFolder();
  m_started = true;
  t.idle.Reset();
  t.ended.Reset();
  t.finished = false;

  // Another copy of this code in the process (another product) runs the interpreter: this
  // host's thread runs on it.
  if (const WbRubySharedInterpreter* shared = wb::FindSharedInterpreter()) {
    if (!StartAttached(shared)) {
      m_started = false;
      ReportStartFailure(StartFailedText());
      return;
    }
    if (t.priorityFailed) AfxMessageBox("Failed to set thread priority for Ruby interpreter");
    if (this == GetRubyInterpreterPointer()) CTimedEventQueue::SetScriptThreadPoster(&PostDeleteEvent);
    return;
  }

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kRubyThreadStackSize);
  const int created = pthread_create(&t.handle, &attributes, &CRubyInterpreter::ThreadProc, this);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    AfxMessageBox("Failed to create Ruby interpreter thread");
    m_started = false;
    return;
  }
  t.running = true;
  t.idle.Wait(kStartWaitMs);
  if (t.priorityFailed) AfxMessageBox("Failed to set thread priority for Ruby interpreter");
  if (t.startFailed) {
    // The interpreter did not start: no process exit, the host stays unstarted and every post
    // answers false.
    pthread_join(t.handle, nullptr);
    t.running = false;
    m_started = false;
    ReportStartFailure(StartFailedText());
    return;
  }
  if (this == GetRubyInterpreterPointer()) CTimedEventQueue::SetScriptThreadPoster(&PostDeleteEvent);
}

bool CRubyInterpreter::StartAttached(const WbRubySharedInterpreter* shared) {
  Thread& t = *m_thread;
  m_shared = shared;
  m_attached = true;
  if (!shared->startThread(&CRubyInterpreter::AttachedThreadProc, this)) {
    t.startFailed = true;
    return false;
  }
  t.running = true;
  // The thread is the interpreter's: there is nothing to join. One that never came is as one
  // that could not start: the hosting copy's thread, which starts it between events, is held by
  // a script.
  if (!t.idle.Wait(kStartWaitMs) && !t.hasId) {
    t.startFailed = true;
    t.heldByScript = true;
  }
  if (!t.startFailed) return true;
  t.running = false;
  return false;
}

void CRubyInterpreter::ReportStartFailure(const char* message) {
  // Hosts keep a plug-in's standard error in their logs: the message goes there as well.
  std::fprintf(stderr, "Wirebench: %s\n", message);
  std::fflush(stderr);
  AfxMessageBox(message);
}

bool CRubyInterpreter::Park() {
  Thread& t = *m_thread;
  if (!m_started || !t.running || t.finished) return false;
  // What the scripts of this start no longer reach is collected before the thread waits.
  PostEvent(new CRubyThreadEventCustom(nullptr, "Collect Garbage", [this] { CollectGarbage(); }, true));
  CSingleLock lock(&t.mutex, TRUE);
  if (!t.idle.Wait(kStopWaitMs)) return false;  // still running an event: it is stopped instead
  m_started = false;
  m_parked = true;
  {
    std::lock_guard queueLock(t.queueLock);
    t.cancelled.insert(t.cancelled.end(), t.queue.begin(), t.queue.end());
    t.queue.clear();
  }
  m_hasLatePending = false;
  m_lateOwner = nullptr;
  m_heldElsewhere = false;
  DeletePending();
  // The prelude made the host folder the process's working folder; a plug-in's host folder is
  // deleted at exit, and the host process is not left in it.
  if (!m_workingFolderBefore.empty() && chdir(m_workingFolderBefore.c_str()) != 0)
    OutputDebugString("Ruby host: the former working folder is gone\n");
  return true;
}

void CRubyInterpreter::PostDeleteEvent(std::function<void()> task) {
  // The task runs exactly once: on the Ruby thread, or here when the host cannot take it.
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto once = [done, task = std::move(task)] {
    if (!done->exchange(true)) task();
  };
  CRubyInterpreter* host = GetRubyInterpreterPointer();
  if (!host || !host->PostEvent(new CRubyThreadEventCustom(nullptr, "Delete Event", once, false))) once();
}

void CRubyInterpreter::Stop(bool noWait) {
  Thread& t = *m_thread;
  if (!t.running) return;
  m_quit = true;
  t.wake.Set();
  if (!noWait) t.ended.Wait(kStopWaitMs);
  const bool ended = t.finished;
  if (this == GetRubyInterpreterPointer()) CTimedEventQueue::SetScriptThreadPoster(nullptr);
  if (ended) {
    if (!m_attached) pthread_join(t.handle, nullptr);
    t.wake.Reset();
  } else if (!m_attached) {
    // There is no way to end a thread from outside: it is told to stop (its quit flag and wake
    // signal stay set) and left to itself, with what it holds.
    pthread_detach(t.handle);
    OutputDebugString("Ruby thread did not end in time\n");
  }
  t.running = false;
  m_started = false;
  m_parked = false;
  {
    // Queued events belong to posters that still wait for them: they are cancelled, and the
    // posters, woken below, free them.
    std::lock_guard lock(t.queueLock);
    t.cancelled.insert(t.cancelled.end(), t.queue.begin(), t.queue.end());
    t.queue.clear();
  }
  t.idle.Set();
  if (ended) m_quit = false;
}

void CRubyInterpreter::WakeThread(Thread* thread) { thread->wake.Set(); }

void* CRubyInterpreter::ThreadProc(void* host) {
  // The outermost frame of the thread: the interpreter scans the stack from here.
  volatile RubyValue stackStart = 0;
  static_cast<CRubyInterpreter*>(host)->RunThread(const_cast<RubyValue*>(&stackStart));
  return nullptr;
}

void CRubyInterpreter::AttachedThreadProc(void* host) {
  volatile RubyValue stackStart = 0;
  static_cast<CRubyInterpreter*>(host)->RunThread(const_cast<RubyValue*>(&stackStart));
}

void CRubyInterpreter::RunThread(void* stackStart) {
  Thread& t = *m_thread;
  t.id = pthread_self();
  t.hasId = true;
  pthread_setname_np(t.id, kRubyThreadName);
  // Below normal priority: one step nicer than the process.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  if (errno != 0 || setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice + 1) != 0) t.priorityFailed = true;

  if (!StartInterpreter(stackStart)) {
    t.startFailed = true;
    t.finished = true;
    t.ended.Set();
    t.idle.Set();
    return;
  }
  EnterEvents(INFINITE);
  DefineClasses();
  LeaveEvents();
  m_lastCollection = timeGetTime();

  while (!m_quit) {
    ServeThreadRequests();
    if (CRubyThreadEvent* event = PopEvent()) {
      bool entered = false;
      do {
        // Another product's script that keeps the interpreter (200 ms at a stretch): this copy's
        // events are refused after the wait of the idle check, as posts to a busy Ruby thread
        // are; their posters drop them and leave their components on.
        if (!entered) entered = EnterEvents(kIdleCheckMs);
        if (entered) {
          m_currentOwner = event->m_owner;
          ExecuteProtected(event);
          m_currentOwner = nullptr;
        }
        // Posts are dropped at once (in PostEvent) until this thread gets the interpreter again.
        m_heldElsewhere = !entered;
        std::lock_guard lock(t.queueLock);
        event->m_refused = !entered;
        if (event->m_abandoned)
          delete event;  // its poster gave up waiting
        else
          event->m_done = true;
      } while ((event = PopEvent()));
      if (entered) LeaveEvents();
    }
    t.idle.Set();
    if (timeGetTime() - m_lastCollection > kCollectionIntervalMs) {
      CollectGarbage();
      m_lastCollection = timeGetTime();
    }
    // The wait runs outside the interpreter's lock, so that the interpreter can stop it to
    // handle what it was sent (a child's end, for instance) and go on waiting.
    while (!m_quit && !t.wake.IsSet()) {
      if (!m_heldElsewhere) {
        WaitForWork([&t] { t.wake.Wait(); }, [&t] { t.wake.Interrupt(); });
        continue;
      }
      WaitForWork([&t] { t.wake.Wait(kHeldElsewhereLookMs); }, [&t] { t.wake.Interrupt(); });
      // Taken without waiting and given back: the other product's script has let it go.
      if (!m_quit && EnterEvents(0)) {
        LeaveEvents();
        m_heldElsewhere = false;
      }
    }
    if (m_quit) break;
    t.wake.Reset();
  }
  EndInterpreter();
  t.hasId = false;  // the id may be given to another thread once this one has ended
  t.finished = true;
  t.ended.Set();
  t.idle.Set();
}

// ---------------------------------------------------------------------------------------------
// The queue

void CRubyInterpreter::PushEvent(CRubyThreadEvent* event) {
  std::lock_guard lock(m_thread->queueLock);
  m_thread->queue.push_back(event);
  std::push_heap(m_thread->queue.begin(), m_thread->queue.end(), RunsLater);
}

CRubyThreadEvent* CRubyInterpreter::PopEvent() {
  std::lock_guard lock(m_thread->queueLock);
  auto& queue = m_thread->queue;
  if (queue.empty()) return nullptr;
  std::pop_heap(queue.begin(), queue.end(), RunsLater);
  CRubyThreadEvent* event = queue.back();
  queue.pop_back();
  return event;
}

bool CRubyInterpreter::ReleaseEvent(CRubyThreadEvent* event, bool& wasDone, bool& wasRefused) {
  std::lock_guard lock(m_thread->queueLock);
  wasDone = event->m_done;
  wasRefused = event->m_refused;
  bool taken = false;
  auto& queue = m_thread->queue;
  if (auto queued = std::find(queue.begin(), queue.end(), event); queued != queue.end()) {
    queue.erase(queued);
    std::make_heap(queue.begin(), queue.end(), RunsLater);
    taken = true;
  }
  auto& cancelled = m_thread->cancelled;
  if (auto found = std::find(cancelled.begin(), cancelled.end(), event); found != cancelled.end()) {
    cancelled.erase(found);
    taken = true;
  }
  if (wasDone || taken) {
    delete event;
    return true;
  }
  event->m_abandoned = true;  // still running: the Ruby thread frees it
  return false;
}

// ---------------------------------------------------------------------------------------------
// Posting

bool CRubyInterpreter::PostEvent(CRubyThreadEvent* event) {
  if (!event) return false;
  if (IsRubyThread()) {
    // The Ruby thread never waits for itself.
    ExecuteProtected(event);
    delete event;
    return true;
  }
  if (!m_started || !wb::RubyInterpreterOn()) {
    delete event;
    return false;
  }

  Thread& t = *m_thread;
  IRubyScriptOwner* owner = event->m_owner;
  CSingleLock lock(&t.mutex, TRUE);
  if (!m_started) {
    delete event;
    return false;
  }
  if (!t.idle.Wait(kIdleCheckMs)) {
    // Still busy with an event whose poster gave up: refused. What that event collects stays
    // with it until a later post finds the thread idle.
    if (owner) owner->SwitchOffTimedOut();
    delete event;
    return false;
  }
  if (m_hasLatePending) {
    HandOverPending(m_lateOwner);
    m_hasLatePending = false;
    m_lateOwner = nullptr;
  }
  if (m_heldElsewhere && owner) {
    // Another product's script still keeps the interpreter that the products share: a
    // component's event is dropped without waiting again, and its owner stays on. The host's own
    // work (releasing values, deleting events) still queues and waits its turn.
    owner->EventDroppedForAnotherScript();
    delete event;
    return false;
  }

  PushEvent(event);
  t.idle.Reset();
  t.wake.Set();

  // In the editor a negative "Ruby timeout" limits this wait (0: no waiting at all); a positive
  // one is applied inside the interpreter to each script call instead. A loaded product applies
  // its header's positive time-out to each script call too, and waits a little longer at most
  // (work that is no script call, such as a script's top level, is stopped no other way); with
  // none it waits without limit.
  DWORD wait = INFINITE;
  const int timeout = wb::RubyTimeout();
  if (!IsExportedProduct() && timeout <= 0)
    wait = timeout == INT_MIN ? static_cast<DWORD>(INT_MAX) : static_cast<DWORD>(std::abs(timeout));
  else if (IsExportedProduct() && timeout > 0)
    wait = static_cast<DWORD>(timeout) + kProductPostGraceMs;
  const bool signalled = t.idle.Wait(wait);

  bool ran = false, refused = false;
  const bool released = ReleaseEvent(event, ran, refused);
  // Its own script ran out of time: switched off. Refused because another product's script kept
  // the shared interpreter: dropped, and the owner stays on.
  if (!signalled && owner)
    owner->SwitchOffTimedOut();
  else if (refused && owner)
    owner->EventDroppedForAnotherScript();
  if (!released) {
    // Abandoned while running: its collected events are handed over by the next post.
    m_hasLatePending = true;
    m_lateOwner = owner;
    return false;
  }
  HandOverPending(owner);
  return signalled && ran && !refused;
}

bool CRubyInterpreter::PostCreateGlobalValue(RubyValue* slot, WORD kind) {
  auto* event = new CRubyThreadEventCreateGlobalValue(nullptr);
  event->m_slot = slot;
  event->m_kind = kind;
  return PostEvent(event);
}

void CRubyInterpreter::AddEngineEvent(CTimedEventBase* event) {
  if (event) m_engineEvents.push_back(event);
}

void CRubyInterpreter::AddGuiEvent(CTimedEventBase* event) {
  if (event) m_guiEvents.push_back(event);
}

void CRubyInterpreter::HandOverPending(IRubyScriptOwner* owner) {
  if (m_engineEvents.empty() && m_guiEvents.empty()) return;
  CSynth* engine = owner ? owner->GetScriptEngine() : nullptr;
  for (CTimedEventBase* event : m_engineEvents) {
    if (engine)
      PhasesOf(*engine).QueueTimedEvent(event);
    else
      delete event;
  }
  for (CTimedEventBase* event : m_guiEvents) {
    if (engine)
      PhasesOf(*engine).QueueUiEvent(event);
    else
      delete event;
  }
  m_engineEvents.clear();
  m_guiEvents.clear();
}

void CRubyInterpreter::DeletePending() {
  for (CTimedEventBase* event : m_engineEvents) delete event;
  for (CTimedEventBase* event : m_guiEvents) delete event;
  m_engineEvents.clear();
  m_guiEvents.clear();
}

void CRubyInterpreter::ForgetOwner(IRubyScriptOwner* owner) {
  CSingleLock lock(&m_thread->mutex, TRUE);
  if (m_hasLatePending && m_lateOwner == owner) m_lateOwner = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Consoles

namespace wb {

ScopedRubyConsole::ScopedRubyConsole(CRubyConsole* console)
    : m_host(GetRubyInterpreterPointer()), m_previous(m_host ? m_host->m_currentConsole : nullptr) {
  if (m_host) m_host->m_currentConsole = console;
}

ScopedRubyConsole::~ScopedRubyConsole() {
  if (m_host) m_host->m_currentConsole = m_previous;
}

}  // namespace wb
