// The interface of the process's shared interpreter: this copy's side (the requests for threads,
// the events' lock, the set of script classes in place) and the search for another copy's.
#include "ruby/RubySharedInterpreter.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ruby/RubySharedInterpreterHost.h"
#include "ruby/RubyApi.h"

namespace {

std::mutex g_sharedLock;                    // the requests and the wake of the hosting thread
std::function<void()> g_wakeHost;     // set while this copy hosts the interpreter
std::vector<wb::SharedThreadRequest> g_threadRequests;
void (*g_putClassSet)(uintptr_t previous, uintptr_t set) = nullptr;

// The events' lock: the copy that holds it (0: free), the thread that runs its script code, the
// set of script classes in place and each copy's set.
std::mutex g_eventMutex;
std::condition_variable g_eventFree;
uintptr_t g_holder = 0;
uintptr_t g_runner = 0;
std::chrono::steady_clock::time_point g_heldSince;  // when the holder took the lock
// A copy that waits with a limit is refused only once the holder has kept the lock this long at
// a stretch: events that merely take a while (a drawing, a collection, a loaded machine) are
// waited for; a script that keeps the interpreter is not.
constexpr auto kKeptTooLong = std::chrono::milliseconds(200);
uintptr_t g_classSetInPlace = 0;
std::map<uintptr_t, uintptr_t> g_classSets;

uintptr_t ThisThread() { return static_cast<uintptr_t>(pthread_self()); }

int SharedIsUp() {
  std::lock_guard lock(g_sharedLock);
  return g_wakeHost ? 1 : 0;
}

int SharedStartThread(void (*proc)(void*), void* argument) {
  std::lock_guard lock(g_sharedLock);
  if (!g_wakeHost || !proc) return 0;
  g_threadRequests.push_back({proc, argument});
  g_wakeHost();
  return 1;
}

struct LockWait {
  uintptr_t copy;
  uint32_t limitMs;
  bool taken;
};

void* WaitForEventLock(void* address) {
  auto* wait = static_cast<LockWait*>(address);
  std::unique_lock lock(g_eventMutex);
  const auto free = [wait] { return g_holder == 0 || g_holder == wait->copy; };
  if (wait->limitMs == UINT32_MAX) {
    g_eventFree.wait(lock, free);
  } else {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait->limitMs);
    // Until the limit, and on while the holder has not kept the lock too long (another holder
    // may take it meanwhile).
    while (!free()) {
      const auto until = std::max(limit, g_heldSince + kKeptTooLong);
      if (std::chrono::steady_clock::now() >= until) return nullptr;
      g_eventFree.wait_until(lock, until);
    }
  }
  g_holder = wait->copy;
  g_heldSince = std::chrono::steady_clock::now();
  wait->taken = true;
  return nullptr;
}

VALUE WaitForEventLockBody(VALUE address) {
  // The interpreter's lock is let go while this thread waits.
  rb_thread_call_without_gvl(WaitForEventLock, reinterpret_cast<void*>(address), nullptr, nullptr);
  return Qnil;
}

// Takes the events' lock for `copy` and puts its set in place, the calling thread its runner.
// Under the interpreter's lock; an interruption of the wait (the thread is killed) still leaves
// a lock that was taken with its set in place.
bool TakeEvents(uintptr_t copy, uint32_t limitMs) {
  bool taken = false;
  {
    std::lock_guard lock(g_eventMutex);
    if (g_holder == 0 || g_holder == copy) {
      if (g_holder == 0) g_heldSince = std::chrono::steady_clock::now();
      g_holder = copy;
      taken = true;
    }
  }
  int state = 0;
  if (!taken && limitMs > 0) {
    LockWait wait{copy, limitMs, false};
    rb_protect(WaitForEventLockBody, reinterpret_cast<VALUE>(&wait), &state);
    taken = wait.taken;
  }
  if (taken) {
    uintptr_t set = 0, previous = 0;
    {
      std::lock_guard lock(g_eventMutex);
      auto found = g_classSets.find(copy);
      set = found == g_classSets.end() ? 0 : found->second;
      previous = std::exchange(g_classSetInPlace, set);
      g_runner = ThisThread();
    }
    if (previous != set && g_putClassSet) g_putClassSet(previous, set);
  }
  if (state) rb_jump_tag(state);
  return taken;
}

int EnterEvents(uintptr_t copy, uintptr_t set, uint32_t limitMs) {
  if (!copy) return 0;
  {
    std::lock_guard lock(g_eventMutex);
    if (set) g_classSets[copy] = set;
  }
  return TakeEvents(copy, limitMs) ? 1 : 0;
}

void LeaveEvents(uintptr_t copy) {
  {
    std::lock_guard lock(g_eventMutex);
    if (g_holder != copy) return;
    g_holder = 0;
    g_runner = 0;
  }
  g_eventFree.notify_all();
}

void AdoptClassSet(uintptr_t copy, uintptr_t set) {
  std::lock_guard lock(g_eventMutex);
  g_classSets[copy] = set;
  if (g_holder == copy) g_classSetInPlace = set;
}

uintptr_t SetRunner(uintptr_t thread) {
  std::lock_guard lock(g_eventMutex);
  return std::exchange(g_runner, thread);
}

// A blocking call of the holder's script code gives the lock up: the copy that gave it, or 0
// when the calling thread does not run the holder's code (a script's own thread).
uintptr_t ReleaseForBlockingCall() {
  uintptr_t copy = 0;
  {
    std::lock_guard lock(g_eventMutex);
    if (!g_holder || g_runner != ThisThread()) return 0;
    g_runner = 0;
    copy = std::exchange(g_holder, 0);
  }
  g_eventFree.notify_all();
  return copy;
}

// The methods that wait, by the class they belong to: each class's own methods, called through
// a module put in front of it. The methods of several classes share names, so each class has a
// function of its own, which finds its original method by the name it was defined under (also
// when a script or the prelude calls it by an alias).
struct WaitingMethods {
  const char* owner;  // "Kernel", "IO", "IO.singleton", ...
  bool isPrivate;
  std::vector<const char*> names;
};
const WaitingMethods kWaitingMethods[] = {
    {"Kernel", true, {"sleep", "system", "`", "gets", "readline", "readlines", "select"}},
    {"IO.singleton", false, {"select"}},
    {"IO", false, {"read", "readpartial", "sysread", "gets", "readline", "readlines", "getc", "readchar", "readbyte", "wait",
                   "wait_readable", "wait_writable"}},
    {"Process.singleton", false, {"wait", "wait2", "waitpid", "waitpid2", "waitall"}},
    {"Thread", false, {"join", "value"}},
    {"Thread::Queue", false, {"pop", "shift", "deq"}},
    {"Thread::SizedQueue", false, {"pop", "shift", "deq", "push", "enq", "<<"}},
    {"Thread::ConditionVariable", false, {"wait"}},
    {"Thread::Mutex", false, {"lock"}},
};
constexpr int kWaitingClasses = static_cast<int>(sizeof kWaitingMethods / sizeof kWaitingMethods[0]);

// For each class: its original methods (name => UnboundMethod).
VALUE g_originals = Qnil;

struct OriginalCall {
  VALUE method;
  std::vector<VALUE> arguments;  // the receiver first
  VALUE block;
  int keywords;
};

VALUE CallOriginal(VALUE address) {
  auto* call = reinterpret_cast<OriginalCall*>(address);
  return rb_funcall_with_block_kw(call->method, rb_intern("bind_call"), static_cast<int>(call->arguments.size()),
                                  call->arguments.data(), call->block, call->keywords);
}

VALUE RetakeAfterBlockingCall(VALUE copy) {
  TakeEvents(static_cast<uintptr_t>(copy), UINT32_MAX);
  return Qnil;
}

// A waiting method that a script calls: its original, with the events' lock given up around it.
template <int Class>
VALUE BlockingCall(int argc, VALUE* argv, VALUE self) {
  OriginalCall call{rb_hash_aref(rb_ary_entry(g_originals, Class), ID2SYM(rb_frame_this_func())), {self},
                    rb_block_given_p() ? rb_block_proc() : Qnil, rb_keyword_given_p()};
  call.arguments.insert(call.arguments.end(), argv, argv + argc);
  const uintptr_t copy = ReleaseForBlockingCall();
  if (!copy) return CallOriginal(reinterpret_cast<VALUE>(&call));
  return rb_ensure(CallOriginal, reinterpret_cast<VALUE>(&call), RetakeAfterBlockingCall, static_cast<VALUE>(copy));
}

template <int... Classes>
constexpr std::array<VALUE (*)(int, VALUE*, VALUE), sizeof...(Classes)> BlockingCalls(std::integer_sequence<int, Classes...>) {
  return {BlockingCall<Classes>...};
}

VALUE WaitingClass(const std::string& owner) {
  const bool singleton = owner.size() > 10 && owner.compare(owner.size() - 10, 10, ".singleton") == 0;
  const VALUE target = rb_path2class(singleton ? owner.substr(0, owner.size() - 10).c_str() : owner.c_str());
  return singleton ? rb_singleton_class(target) : target;
}

const WbRubySharedInterpreter kInterface{kWbRubySharedVersion, sizeof(WbRubySharedInterpreter), SharedIsUp, SharedStartThread,
                                         EnterEvents, LeaveEvents, AdoptClassSet, SetRunner};

int ListObject(dl_phdr_info* info, size_t, void* names) {
  if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(names)->emplace_back(info->dlpi_name);
  return 0;
}

}  // namespace

namespace wb {

const WbRubySharedInterpreter* OwnSharedInterpreter() { return &kInterface; }

void PublishSharedInterpreter(std::function<void()> wakeHost, void (*putClassSet)(uintptr_t previous, uintptr_t set)) {
  std::lock_guard lock(g_sharedLock);
  g_wakeHost = std::move(wakeHost);
  g_putClassSet = putClassSet;
}

void DefineBlockingCallWrappers() {
  static constexpr auto kCalls = BlockingCalls(std::make_integer_sequence<int, kWaitingClasses>());
  g_originals = rb_ary_new();
  rb_gc_register_address(&g_originals);
  for (int k = 0; k < kWaitingClasses; ++k) {
    const WaitingMethods& waiting = kWaitingMethods[k];
    const VALUE target = WaitingClass(waiting.owner);
    const VALUE originals = rb_hash_new();
    rb_ary_push(g_originals, originals);
    const VALUE module = rb_module_new();
    for (const char* name : waiting.names) {
      // Some come with a library that is not loaded (IO#wait is io/wait's): those are left.
      if (!rb_method_boundp(target, rb_intern(name), 0)) continue;
      rb_hash_aset(originals, ID2SYM(rb_intern(name)), rb_funcall(target, rb_intern("instance_method"), 1, ID2SYM(rb_intern(name))));
      if (waiting.isPrivate)
        rb_define_private_method(module, name, kCalls[static_cast<size_t>(k)], -1);
      else
        rb_define_method(module, name, kCalls[static_cast<size_t>(k)], -1);
    }
    rb_prepend_module(target, module);
  }
}

void WithdrawSharedInterpreter() {
  std::lock_guard lock(g_sharedLock);
  g_wakeHost = nullptr;
  g_threadRequests.clear();
}

std::vector<SharedThreadRequest> TakeSharedThreadRequests() {
  std::lock_guard lock(g_sharedLock);
  return std::exchange(g_threadRequests, {});
}

const WbRubySharedInterpreter* FindSharedInterpreter() {
  // The loaded objects are listed first: the loader is not asked for one while it lists them.
  std::vector<std::string> names;
  dl_iterate_phdr(ListObject, &names);
  for (const std::string& name : names) {
    void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) continue;
    // The library exports it as answering `const void*`.
    using Getter = const void* (*)();
    auto get = reinterpret_cast<Getter>(dlsym(handle, kWbRubySharedSymbol));
    const auto* shared = static_cast<const WbRubySharedInterpreter*>(get ? get() : nullptr);
    dlclose(handle);
    if (shared && shared != &kInterface && shared->version == kWbRubySharedVersion && shared->size >= sizeof(WbRubySharedInterpreter) &&
        shared->isUp())
      return shared;
  }
  return nullptr;
}

}  // namespace wb
