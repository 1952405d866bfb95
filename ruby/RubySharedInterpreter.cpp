// The interface of the process's shared interpreter: this copy's side (the requests for threads,
// the events' lock, the set of script classes in place) and the search for another copy's.
#include "ruby/RubySharedInterpreter.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <functional>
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
pthread_mutex_t g_eventLock = PTHREAD_MUTEX_INITIALIZER;
uintptr_t g_classSetInPlace = 0;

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

void* LockEventsBlocking(void*) {
  pthread_mutex_lock(&g_eventLock);
  return nullptr;
}

void LockEvents() {
  if (pthread_mutex_trylock(&g_eventLock) == 0) return;
  // Another copy's events run: the interpreter's lock is let go while this thread waits.
  rb_thread_call_without_gvl(LockEventsBlocking, nullptr, nullptr, nullptr);
}

void UnlockEvents() { pthread_mutex_unlock(&g_eventLock); }

uintptr_t ExchangeClassSet(uintptr_t set) { return std::exchange(g_classSetInPlace, set); }

const WbRubySharedInterpreter kInterface{kWbRubySharedVersion, sizeof(WbRubySharedInterpreter), SharedIsUp, SharedStartThread,
                                         LockEvents, UnlockEvents, ExchangeClassSet};

int ListObject(dl_phdr_info* info, size_t, void* names) {
  if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(names)->emplace_back(info->dlpi_name);
  return 0;
}

}  // namespace

namespace wb {

const WbRubySharedInterpreter* OwnSharedInterpreter() { return &kInterface; }

void PublishSharedInterpreter(std::function<void()> wakeHost) {
  std::lock_guard lock(g_sharedLock);
  g_wakeHost = std::move(wakeHost);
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
