// The plug-in library as a host sees it: it loads with dlopen, exports the module entries, and
// balances ModuleEntry and ModuleExit.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <set>
#include <string>

#include "tests/support/TemplateFolder.h"

namespace {

const char* const kEntryPointsPluginTemplate = WB_BINARY_DIR "/" WB_OWN_TEMPLATE_FOLDER "/wbplugin.so";

template <typename Fn>
Fn EntryPointsSymbol(void* library, const char* name) {
  return reinterpret_cast<Fn>(dlsym(library, name));
}

// The plug-in template carries no schematic, so its start-up fails (cleanly) and ModuleEntry
// says so; products made from it balance ModuleEntry and ModuleExit (BundleTest.cpp).
TEST(PluginEntryPoints, LoadAndRefuseToStartWithoutASchematic) {
  void* library = dlopen(kEntryPointsPluginTemplate, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto moduleEntry = EntryPointsSymbol<bool (*)(void*)>(library, "ModuleEntry");
  auto moduleExit = EntryPointsSymbol<bool (*)()>(library, "ModuleExit");
  auto getFactory = EntryPointsSymbol<void* (*)()>(library, "GetPluginFactory");
  ASSERT_NE(moduleEntry, nullptr);
  ASSERT_NE(moduleExit, nullptr);
  ASSERT_NE(getFactory, nullptr);
  EXPECT_NE(dlsym(library, "InitDll"), nullptr);
  EXPECT_NE(dlsym(library, "ExitDll"), nullptr);

  EXPECT_FALSE(moduleEntry(library));  // "File corrupted!": no appended archive
  EXPECT_FALSE(moduleExit());          // nothing was entered
  dlclose(library);
}

// The library's dynamic symbol table, read by binutils' nm, defines exactly the five entry points
// and the function through which the Wirebench libraries of one process share the Ruby
// interpreter: nothing else of ours (nor of the static libraries it carries) is visible to the host.
TEST(PluginEntryPoints, ExportsExactlyTheEntryPointsAndTheSharedInterpreter) {
  const std::string command = std::string("nm -D --defined-only --format=just-symbols '") + kEntryPointsPluginTemplate + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string name(line);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    if (!name.empty()) exported.insert(name);
  }
  ASSERT_EQ(pclose(pipe), 0) << command;
  EXPECT_EQ(exported, (std::set<std::string>{"ExitDll", "GetPluginFactory", "InitDll", "ModuleEntry", "ModuleExit",
                                             "WirebenchRubySharedInterpreter"}));
}

}  // namespace
