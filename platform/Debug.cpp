/*
 * Sends debug text to standard error and to an installed hook, with a per-key filter for messages
 * that may repeat. The hook runs under the mutex that also guards its replacement, so it must not
 * itself write debug output or swap hooks.
 */
#include "platform/Debug.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace {

std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}

wb::DebugOutputHook& Hook() {
  static wb::DebugOutputHook hook;
  return hook;
}

bool ToStderr() {
  static const bool on = std::getenv("WIREBENCH_DEBUG") != nullptr;
  return on;
}

}  // namespace

void OutputDebugString(const char* text) {
  if (!text) return;
  // The empty text is tested first because length - 1 would wrap around; it prints a bare newline.
  if (ToStderr()) std::fprintf(stderr, "%s%s", text, *text && text[std::char_traits<char>::length(text) - 1] == '\n' ? "" : "\n");
  std::lock_guard lock(HookMutex());
  if (Hook()) Hook()(text);
}

namespace wb {

DebugOutputHook SetDebugOutputHook(DebugOutputHook hook) {
  std::lock_guard lock(HookMutex());
  std::swap(Hook(), hook);
  return hook;
}

void LogOnce(const char* key, const char* text) {
  static std::mutex mutex;
  static std::set<std::string> seen;
  {
    std::lock_guard lock(mutex);
    if (!seen.insert(key).second) return;
  }
  OutputDebugString(text);
}

}  // namespace wb
