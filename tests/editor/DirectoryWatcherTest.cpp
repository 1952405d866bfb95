// The modules-folder watcher in a temporary folder: one entry per changed path, sub-folders (also
// new ones), renames, nothing between StopAll and Restart, a removed folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "editor/items/DirectoryWatcher.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

void Write(const std::string& path, const char* text) { std::ofstream(path) << text; }

bool Listed(const std::vector<CString>& list, const std::string& path) {
  return std::find(list.begin(), list.end(), CString(path.c_str())) != list.end();
}

// Collects until the marker path is reported (a change made last, so every earlier change is in
// by then); gives up after ten seconds. With `repeated`: whether any one take listed a path twice.
std::vector<CString> CollectUntil(CDirectoryWatcher& watcher, const std::string& marker, bool* repeated = nullptr) {
  std::vector<CString> all;
  for (int k = 0; k < 1000; ++k) {
    const std::vector<CString> taken = watcher.TakeChanged();
    for (size_t i = 0; i < taken.size(); ++i)
      if (repeated && std::count(taken.begin(), taken.end(), taken[i]) > 1) *repeated = true;
    all.insert(all.end(), taken.begin(), taken.end());
    if (Listed(all, marker)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return all;
}

TEST(DirectoryWatcher, ReportsEachChangedPathOnce) {
  wb::test::TempFolder folder;
  const std::string root = folder.Path();
  fs::create_directory(root + "/sub");
  CDirectoryWatcher watcher;
  watcher.SetFolders({CString(root.c_str())});
  watcher.Restart();
  ASSERT_EQ(watcher.GetThreadCount(), 1u);
  Write(root + "/a.hom", "1");
  Write(root + "/a.hom", "22");
  Write(root + "/sub/b.hom", "3");
  Write(root + "/old.hom", "4");
  fs::rename(root + "/old.hom", root + "/new.hom");
  fs::create_directory(root + "/later");
  Write(root + "/later/c.hom", "5");
  Write(root + "/marker", "");
  // A path waits once however often it changes; a watcher that lags behind a busy machine may
  // report the second write of a.hom in a later take, so only each take is free of repeats.
  bool repeated = false;
  const std::vector<CString> changed = CollectUntil(watcher, root + "/marker", &repeated);
  EXPECT_FALSE(repeated);
  EXPECT_TRUE(Listed(changed, root + "/a.hom"));
  for (const char* path : {"/sub/b.hom", "/old.hom", "/new.hom", "/later", "/later/c.hom"})
    EXPECT_TRUE(Listed(changed, root + path)) << path;
  EXPECT_FALSE(Listed(changed, root + "/sub"));
}

TEST(DirectoryWatcher, NothingBetweenStopAllAndRestart) {
  wb::test::TempFolder folder;
  const std::string root = folder.Path();
  CDirectoryWatcher watcher;
  watcher.SetFolders({CString(root.c_str())});
  watcher.Restart();
  watcher.StopAll();
  EXPECT_FALSE(watcher.IsWatching());
  EXPECT_EQ(watcher.GetThreadCount(), 0u);
  Write(root + "/written-while-stopped.hom", "1");
  watcher.Restart();
  Write(root + "/marker", "");
  const std::vector<CString> changed = CollectUntil(watcher, root + "/marker");
  EXPECT_FALSE(Listed(changed, root + "/written-while-stopped.hom"));
  EXPECT_TRUE(Listed(changed, root + "/marker"));
}

TEST(DirectoryWatcher, EmptyListsMissingAndRemovedFolders) {
  CDirectoryWatcher watcher;
  watcher.Restart();
  EXPECT_TRUE(watcher.IsWatching());
  EXPECT_EQ(watcher.GetThreadCount(), 0u);
  // A folder that is not there reports nothing and stops cleanly.
  watcher.SetFolders({CString("/nonexistent/wirebench-folder")});
  watcher.Restart();
  EXPECT_TRUE(watcher.TakeChanged().empty());
  // A watched folder removed while watched ends its watch; the watcher still stops cleanly.
  auto folder = std::make_unique<wb::test::TempFolder>();
  const std::string root = folder->Path();
  CDirectoryWatcher other;
  other.SetFolders({CString(root.c_str()), CString("/nonexistent/wirebench-folder")});
  other.Restart();
  Write(root + "/marker", "");
  CollectUntil(other, root + "/marker");
  folder.reset();
  other.StopAll();
  EXPECT_EQ(other.GetThreadCount(), 0u);
}

}  // namespace
