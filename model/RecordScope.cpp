/*
 * Keeps a process-wide factory list behind a mutex, and for each thread a nesting depth and its
 * open scopes. The guard that finds the depth at 0 builds one scope per factory; guards nested
 * inside it only count the depth up and down.
 */
#include "model/RecordScope.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace wb {

namespace {
// Function-local, so that factories added by static initialisers of other files find them made.
std::mutex& Mutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<RecordScopeFactory>& Factories() {
  static std::vector<RecordScopeFactory> factories;
  return factories;
}
thread_local int t_depth = 0;
thread_local std::vector<std::unique_ptr<IRecordScope>>* t_open = nullptr;
}  // namespace

void AddRecordScopeFactory(RecordScopeFactory factory) {
  std::lock_guard lock(Mutex());
  std::vector<RecordScopeFactory>& factories = Factories();
  if (factory && std::find(factories.begin(), factories.end(), factory) == factories.end()) factories.push_back(factory);
}

COutermostRecordScope::COutermostRecordScope() : m_outermost(t_depth++ == 0) {
  if (!m_outermost) return;
  std::vector<RecordScopeFactory> factories;
  {
    // Copied so that the factories run without the lock: one that adds a further factory does not
    // lock the mutex twice, and the addition waits for the next outermost guard.
    std::lock_guard lock(Mutex());
    factories = Factories();
  }
  auto* open = new std::vector<std::unique_ptr<IRecordScope>>();
  for (RecordScopeFactory factory : factories) open->push_back(factory());
  t_open = open;
}

COutermostRecordScope::~COutermostRecordScope() {
  --t_depth;
  if (!m_outermost) return;
  auto* open = t_open;
  t_open = nullptr;
  // Closed in the reverse order of opening.
  while (open && !open->empty()) open->pop_back();
  delete open;
}

}  // namespace wb
