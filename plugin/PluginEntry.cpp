// The library's exported entry points. A Linux host calls ModuleEntry right after dlopen and
// ModuleExit right before dlclose; they run InitDll and ExitDll once, balanced by a counter.
// GetPluginFactory has no factory to give yet and answers null, which a host reads as "no
// classes here".
#include <mutex>

#include "platform/RunMode.h"

#define WB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::mutex g_entryMutex;
int g_entryCount = 0;
}  // namespace

WB_EXPORT bool InitDll() {
  SetRunMode(3);
  return true;
}

WB_EXPORT bool ExitDll() { return true; }

WB_EXPORT bool ModuleEntry(void* /*sharedLibraryHandle*/) {
  std::lock_guard lock(g_entryMutex);
  if (g_entryCount++ == 0 && !InitDll()) {
    g_entryCount = 0;
    return false;
  }
  return true;
}

WB_EXPORT bool ModuleExit() {
  std::lock_guard lock(g_entryMutex);
  if (g_entryCount == 0) return false;
  if (--g_entryCount == 0) return ExitDll();
  return true;
}

WB_EXPORT void* GetPluginFactory() { return nullptr; }
