#include "editor/items/DirectoryWatcher.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace {

// Calls visit(path, isFolder) for each entry of the folder but "." and "..".
void ForEachEntry(const std::string& folder, const std::function<void(const std::string&, bool)>& visit) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    visit(folder + "/" + name, entry->d_type == DT_DIR);
  }
  closedir(dir);
}

}  // namespace

// One watched folder and its sub-folders on a thread of its own, stopped through an eventfd.
class CDirectoryWatcherThread {
 public:
  CDirectoryWatcherThread(CDirectoryWatcher& owner, const CString& folder) : m_owner(owner), m_folder(folder.str()) {
    m_stop = eventfd(0, EFD_CLOEXEC);
    // The watches are in place when the thread starts, so a change made after Restart returns
    // is reported.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0) Watch(m_fd, m_folder);
    m_thread = std::thread([this] { Run(); });
  }
  // Signals the stop and waits for the thread.
  ~CDirectoryWatcherThread() {
    if (m_stop >= 0) {
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = write(m_stop, &one, sizeof one);
    }
    if (m_thread.joinable()) m_thread.join();
    if (m_stop >= 0) close(m_stop);
    if (m_fd >= 0) close(m_fd);
  }
  CDirectoryWatcherThread(const CDirectoryWatcherThread&) = delete;
  CDirectoryWatcherThread& operator=(const CDirectoryWatcherThread&) = delete;

 private:
  static constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

  // Watches the folder and every folder below it.
  void Watch(int fd, const std::string& folder) {
    const int wd = inotify_add_watch(fd, folder.c_str(), kMask);
    if (wd < 0) return;
    m_folders[wd] = folder;
    ForEachEntry(folder, [&](const std::string& path, bool isFolder) {
      if (isFolder) Watch(fd, path);
    });
  }

  void Run() {
    const int fd = m_fd;
    if (fd < 0 || m_stop < 0) return;
    alignas(inotify_event) char buffer[65536];
    bool watching = !m_folders.empty();
    while (watching) {
      pollfd fds[2] = {{m_stop, POLLIN, 0}, {fd, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[0].revents) break;
      if (!(fds[1].revents & POLLIN)) break;
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        break;  // a read that fails is not retried forever
      }
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->mask & IN_Q_OVERFLOW) {
          m_owner.Report(CString(m_folder.c_str()));  // notices were lost: anything may have changed
          continue;
        }
        const auto where = m_folders.find(event->wd);
        if (where == m_folders.end()) continue;
        if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
          // A removed folder ends its watch; the watched folder itself ends the thread's.
          const bool top = where->second == m_folder;
          if (event->mask & IN_IGNORED) m_folders.erase(where);
          if (top) watching = false;
          continue;
        }
        if (!event->len) continue;
        const std::string path = where->second + "/" + event->name;
        m_owner.Report(CString(path.c_str()));
        if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
          // A new sub-folder is watched from now on; what it already holds is reported.
          Watch(fd, path);
          ReportContents(path);
        }
      }
    }
  }

  void ReportContents(const std::string& folder) {
    ForEachEntry(folder, [&](const std::string& path, bool isFolder) {
      m_owner.Report(CString(path.c_str()));
      if (isFolder) ReportContents(path);
    });
  }

  CDirectoryWatcher& m_owner;
  std::string m_folder;
  int m_stop = -1;
  int m_fd = -1;
  std::map<int, std::string> m_folders;  // watch descriptor to folder path
  std::thread m_thread;
};

CDirectoryWatcher::CDirectoryWatcher() = default;

CDirectoryWatcher::~CDirectoryWatcher() { StopAll(); }

void CDirectoryWatcher::Restart() {
  m_watching = false;
  m_threads.clear();
  m_watching = true;
  for (const CString& folder : m_folders) StartThread(folder);
}

void CDirectoryWatcher::StopAll() {
  m_watching = false;
  m_threads.clear();
}

void CDirectoryWatcher::StartThread(const CString& folder) {
  m_threads.push_back(std::make_unique<CDirectoryWatcherThread>(*this, folder));
}

void CDirectoryWatcher::Report(const CString& path) {
  std::lock_guard lock(m_lock);
  if (std::find(m_changed.begin(), m_changed.end(), path) == m_changed.end()) m_changed.push_back(path);
}

std::vector<CString> CDirectoryWatcher::TakeChanged() {
  std::lock_guard lock(m_lock);
  std::vector<CString> taken;
  taken.swap(m_changed);
  return taken;
}
