// The library's exported entry points. A Linux host calls ModuleEntry right after dlopen and
// ModuleExit right before dlclose; they run InitDll and ExitDll once, balanced by a counter.
// InitDll finds the library's own file with dladdr and reads the archive appended to it; a file
// without one (the plug-in template x64/wbplugin.so) fails to start, cleanly. Nothing is thrown
// into the host: every entry catches what the start-up may raise. GetPluginFactory gives the
// factory of the one plug-in class (plugin/Vst3Factory.h), or null when the library did not start.
#include <dlfcn.h>
#include <stdlib.h>

#include <climits>
#include <mutex>

#include "plugin/Vst3Factory.h"
#include "startup/Vst3App.h"

#define WB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::mutex g_entryMutex;
int g_entryCount = 0;

// The full path of this library's own file.
CString OwnLibraryPath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&OwnLibraryPath), &info) || !info.dli_fname) return CString();
  char resolved[PATH_MAX];
  return realpath(info.dli_fname, resolved) ? CString(resolved) : CString(info.dli_fname);
}
}  // namespace

WB_EXPORT bool InitDll() {
  try {
    return wb::StartUpPlugin(OwnLibraryPath());
  } catch (...) {
    return false;
  }
}

WB_EXPORT bool ExitDll() {
  try {
    return wb::ShutDownPlugin();
  } catch (...) {
    return false;
  }
}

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

// Another Wirebench library in the process finds this one's Ruby interpreter through it.
WB_EXPORT const void* WirebenchRubySharedInterpreter() { return wb::SharedRubyInterpreter(); }

WB_EXPORT void* GetPluginFactory() {
  try {
    return wb::GetPluginFactory();
  } catch (...) {
    return nullptr;
  }
}
