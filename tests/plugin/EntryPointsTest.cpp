// The bundle as a host sees it: the library loads with dlopen, exports the module entries, and
// balances ModuleEntry and ModuleExit.
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

const char* const kBundle = WB_BINARY_DIR "/Wirebench.vst3/Contents/x86_64-linux/Wirebench.so";

template <typename Fn>
Fn Symbol(void* library, const char* name) {
  return reinterpret_cast<Fn>(dlsym(library, name));
}

TEST(PluginEntryPoints, LoadAndBalanceModuleEntryAndExit) {
  void* library = dlopen(kBundle, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto moduleEntry = Symbol<bool (*)(void*)>(library, "ModuleEntry");
  auto moduleExit = Symbol<bool (*)()>(library, "ModuleExit");
  auto getFactory = Symbol<void* (*)()>(library, "GetPluginFactory");
  ASSERT_NE(moduleEntry, nullptr);
  ASSERT_NE(moduleExit, nullptr);
  ASSERT_NE(getFactory, nullptr);
  EXPECT_NE(dlsym(library, "InitDll"), nullptr);
  EXPECT_NE(dlsym(library, "ExitDll"), nullptr);
  // Nothing else of ours is visible to the host.
  EXPECT_EQ(dlsym(library, "_Z7RunModev"), nullptr);

  EXPECT_TRUE(moduleEntry(library));
  EXPECT_TRUE(moduleEntry(library));  // hosts may enter twice
  EXPECT_TRUE(moduleExit());
  EXPECT_TRUE(moduleExit());
  EXPECT_FALSE(moduleExit());  // one exit too many is refused
  dlclose(library);
}

}  // namespace
