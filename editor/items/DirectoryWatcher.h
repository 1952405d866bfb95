// CDirectoryWatcher: notices what other programs add, change, move or remove in the module
// folders. One worker thread per watched folder waits for the kernel's change notices (inotify,
// a watch on the folder and on every sub-folder, new sub-folders watched as they appear) and adds
// the full path of each changed file or folder to one shared list, no path twice, for the owner to
// collect. The owner stops the watcher around its own writes (StopAll, then Restart), so they are
// not reported.
//
// A folder that cannot be watched reports nothing. When the kernel's queue overflows, the folder
// itself is reported (anything in it may have changed). A watched folder that is removed ends its
// thread's watch; a read that fails ends it too instead of being retried.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/CString.h"

class CDirectoryWatcherThread;

class CDirectoryWatcher {
 public:
  CDirectoryWatcher();
  // Stops every thread.
  ~CDirectoryWatcher();
  CDirectoryWatcher(const CDirectoryWatcher&) = delete;
  CDirectoryWatcher& operator=(const CDirectoryWatcher&) = delete;

  // The folders to watch (taking effect at the next Restart).
  void SetFolders(const std::vector<CString>& folders) { m_folders = folders; }
  const std::vector<CString>& GetFolders() const { return m_folders; }
  // Stops every thread and starts one per folder, in order; watching is set even with none.
  void Restart();
  // Stops every thread (each ends promptly and is waited for).
  void StopAll();
  bool IsWatching() const { return m_watching; }
  size_t GetThreadCount() const { return m_threads.size(); }
  // The paths reported since the last call, in the order they came; the list is emptied.
  std::vector<CString> TakeChanged();

 private:
  friend class CDirectoryWatcherThread;
  void StartThread(const CString& folder);
  // Appends the path unless it is listed already (under the lock).
  void Report(const CString& path);

  std::vector<CString> m_folders;
  std::vector<std::unique_ptr<CDirectoryWatcherThread>> m_threads;
  std::mutex m_lock;
  std::vector<CString> m_changed;
  bool m_watching = false;
};
