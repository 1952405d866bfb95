/*
 * Locates the install, user data and template folders and does the path, file and process work
 * around them on POSIX calls. Folder lookups start from the running executable's own path or from
 * the XDG variables and HOME, and give an empty string when nothing is found, which callers have
 * to test. Path helpers work on the text alone and take both slashes as separators, while the
 * recursive walks list a folder first, in sorted order where files are copied or listed, and do
 * not descend through links. The module path, the cached user data folder and the template flag
 * are shared state, guarded by mutexes or an atomic.
 */
#include "util/Folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/File.h"
#include "platform/MessageLoop.h"
#include "platform/ReplacingFile.h"
#include "platform/RunMode.h"

extern char** environ;

namespace {

// Guards g_modulePath, which SetModulePath may replace while another thread reads it; the getter
// therefore hands out a value made under the lock, not a reference.
std::mutex g_modulePathMutex;
CString g_modulePath;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

int LastSeparator(const CString& path) {
  for (int i = path.GetLength() - 1; i >= 0; --i)
    if (IsSeparator(path[i])) return i;
  return -1;
}

// An empty folder adds no separator, so the result is then the bare name, relative to the current
// folder, and not a path below the root.
CString Join(const CString& folder, const char* name) { return AddTrailingSeparator(folder) + name; }

CString HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  return CString();
}

// An XDG base folder: the variable when it holds an absolute path, else the home folder plus
// the fallback.
CString XdgFolder(const char* variable, const char* fallback) {
  // A relative value is ignored, as the XDG base folder rules ask, since it would mean a different
  // place after each change of the current folder.
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  const CString home = HomeFolder();
  return home.IsEmpty() ? CString() : Join(home, fallback);
}

// Tests the folder again instead of using the result of CreateFolderPath, which is true only when
// the path was there before the call. Whatever comes back non-empty is a folder that exists.
CString ExistingOrCreated(const CString& folder) {
  if (folder.IsEmpty()) return folder;
  CreateFolderPath(folder);
  return FolderExists(folder) ? folder : CString();
}

CString TemplateFolder(bool x64) { return GetInstallFolder() + (x64 ? "/x64/" : "/x86/"); }

// The extension keeps its dot, so base + extension is the name again: "take.1.wav" gives "take.1"
// and ".wav". Without a dot the extension is empty.
void SplitExtension(const CString& name, CString& base, CString& extension) {
  const int dot = name.ReverseFind('.');
  if (dot < 0) {
    base = name;
    extension.Empty();
  } else {
    base = name.Left(dot);
    extension = name.Mid(dot);
  }
}

// Uses lstat, so a link whose target is gone still counts: its name is taken, and
// MakeUniqueFileName must pass over it.
bool PathExists(const CString& path) {
  struct stat st;
  return ::lstat(path, &st) == 0;
}

// readdir gives entries in no fixed order; sorting by byte value makes copies and listings come
// out the same on each run. A folder that cannot be opened gives an empty list, the same as one
// without entries.
std::vector<std::string> SortedEntries(const CString& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.IsEmpty() ? "." : folder.GetString())) {
    while (dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A link to a folder does not count. The recursive listings rely on this to stay inside their tree
// and not to run in circles through a link that points back up.
bool IsRealFolder(const CString& path) {
  struct stat st;
  return ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes everything below the open folder `dirFd` (which it closes), never following a link.
void DeleteContentsAt(int dirFd) {
  // From here the stream owns dirFd, so closedir closes it; only when fdopendir fails must the
  // descriptor be closed by hand.
  DIR* dir = ::fdopendir(dirFd);
  if (!dir) {
    ::close(dirFd);
    return;
  }
  // The names are collected before anything is removed, because POSIX leaves open what readdir
  // returns for entries that change during the walk.
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
  }
  for (const std::string& name : names) {
    struct stat st;
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // Opening relative to dirFd with O_NOFOLLOW keeps the descent in this tree even if the entry
      // is swapped for a link after the fstatat above. The recursive call takes over the child
      // descriptor.
      const int child = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) DeleteContentsAt(child);
      ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
    } else {
      ::unlinkat(dirFd, name.c_str(), 0);
    }
  }
  ::closedir(dir);  // closes dirFd
}

// A copy written beside the target and renamed into place when whole (a failed copy leaves an
// earlier target as it was); without `overwrite` an existing target is left alone.
bool CopyFile(const CString& source, const CString& target, bool overwrite) {
  struct stat st;
  // lstat makes a dangling link count as an existing target, so it is not replaced either.
  if (!overwrite && ::lstat(target, &st) == 0) return false;
  return wb::ReplaceFileWithCopy(target.str(), source.str());
}

// "*.rb, *.TXT" becomes "@;.rb;.txt;"; a filter that begins with "@" is already in that form.
CString NormaliseFilter(CString filter) {
  if (filter.IsEmpty() || filter[0] == '@') return filter;
  filter.Trim();
  filter.Replace(',', ';');
  filter.Replace('|', ';');
  filter.Remove(' ');
  filter.Remove('.');
  filter.Remove('*');
  filter.Trim(';');
  // "*.*" and "*" are reduced to nothing here, and FindFilesRecursive takes an empty filter as no
  // restriction.
  if (filter.IsEmpty()) return filter;
  filter.MakeLower();
  filter = "@;" + filter;
  // By now the sample reads "@;rb;txt", with a semicolon before each entry, so one replacement
  // gives "@;.rb;.txt". The closing semicolon added below lets the last extension be found as a
  // whole entry too.
  filter.Replace(";", ";.");
  return filter + ";";
}

}  // namespace

// --- folders ---

CString GetInstallFolder() {
  // In any other run mode there is no install folder, and the fallbacks that end here give an
  // empty string as well.
  if (RunMode() != 0) return CString();
  char buffer[4096];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return CString();
  // readlink writes no terminator, so the length has to be passed along. Two steps up lead from
  // "/opt/app/bin/tool" to "/opt/app".
  const CString exe(buffer, static_cast<int>(length));
  return GetFolderOfPath(GetFolderOfPath(exe));
}

void SetModulePath(const CString& path) {
  std::lock_guard lock(g_modulePathMutex);
  g_modulePath = path;
}

CString GetModulePath() {
  std::lock_guard lock(g_modulePathMutex);
  return g_modulePath;
}

CString GetModuleFolder() { return GetFolderOfPath(GetModulePath()); }

CString GetUserDataFolder() {
  static std::mutex mutex;
  static CString cached;
  // The lock is held across the lookup and the making of the folder, so threads that call at the
  // same time do not both do the work. Once a folder is cached, a later change of XDG_DATA_HOME no
  // longer has an effect.
  std::lock_guard lock(mutex);
  if (!cached.IsEmpty()) return cached;
  const CString appData = GetShellFolderPath(CSIDL_APPDATA | CSIDL_FLAG_CREATE);
  CString folder;
  if (!appData.IsEmpty()) {
    folder = AddTrailingSeparator(appData) + "Wirebench";
    CreateFolderPath(folder);
  } else {
    folder = GetInstallFolder();
  }
  cached = folder;  // empty stays uncached: the next call asks again
  return folder;
}

CString GetDocumentsFolder() {
  const CString folder = GetShellFolderPath(CSIDL_PERSONAL | CSIDL_FLAG_CREATE);
  return folder.IsEmpty() ? GetInstallFolder() : folder;
}

CString GetAppDataFolder() {
  const CString folder = GetShellFolderPath(CSIDL_APPDATA | CSIDL_FLAG_CREATE);
  return folder.IsEmpty() ? GetInstallFolder() : folder;
}

CString GetShellFolderPath(int csidl) {
  // The create flag is masked off and changes nothing: the documents and data folders are made
  // when missing either way. An id without a case gives an empty string.
  switch (csidl & ~CSIDL_FLAG_CREATE) {
    case CSIDL_PERSONAL: return ExistingOrCreated(XdgFolder("XDG_DOCUMENTS_DIR", "Documents"));
    case CSIDL_APPDATA: return ExistingOrCreated(XdgFolder("XDG_DATA_HOME", ".local/share"));
    case CSIDL_LOCAL_APPDATA: return ExistingOrCreated(XdgFolder("XDG_STATE_HOME", ".local/state"));
    case CSIDL_PROGRAM_FILES:
    case CSIDL_PROGRAM_FILESX86: return HomeFolder();
    default: return CString();
  }
}

// The caller owns the new folder and has to delete it; an empty result means that it could not be
// made.
CString CreateTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp");
  if (pattern.back() != '/') pattern += '/';
  pattern += "Wirebench-XXXXXX";
  // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer with its
  // own terminator.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) return CString();  // mode 0700, made atomically
  return CString(buffer.data());
}

// --- templates and tools ---

namespace {

// A template below the install folder (`rest`, from its "/"): the install folder's own; for the
// other bitness than this program's, when the install folder lacks it, the one in the build tree
// of that bitness beside it (build32/ makes the 32-bit templates, build/ the 64-bit ones).
CString TemplatePath(bool x64, const char* rest) {
  const CString install = GetInstallFolder();
  const CString own = install + rest;
  // Suppose a 64-bit program in "/w/build" asks for the 32-bit "/x86/wbprogram" and the install
  // folder lacks it: "/w/build32/x86/wbprogram" is tried next. If that is missing too, the install
  // folder's path is returned, so a result does not prove that the file exists.
  if (install.IsEmpty() || x64 == (sizeof(void*) == 8) || FileExists(own)) return own;
  const CString beside = GetFolderOfPath(install) + (x64 ? "/build" : "/build32") + rest;
  return FileExists(beside) ? beside : own;
}

}  // namespace

CString GetExeTemplatePath(bool x64) { return TemplatePath(x64, x64 ? "/x64/wbprogram" : "/x86/wbprogram"); }

bool ExecutableTemplateExists() { return FileExists(GetExeTemplatePath(true)) || FileExists(GetExeTemplatePath(false)); }

namespace {
// The remembered answer to whether a program template exists. It is false until
// RecordExecutableTemplate looks at the disk or SetExecutableTemplatePresent sets it; asking for
// it costs no file access. Relaxed order is enough, as no other data is published through the
// flag.
std::atomic<bool> g_executableTemplate{false};
}

bool ExecutableTemplatePresent() { return g_executableTemplate.load(std::memory_order_relaxed); }
void RecordExecutableTemplate() { SetExecutableTemplatePresent(RunMode() == 0 && ExecutableTemplateExists()); }
void SetExecutableTemplatePresent(bool present) { g_executableTemplate.store(present, std::memory_order_relaxed); }
CString GetVst2TemplatePath(bool x64) { return TemplateFolder(x64) + "vst2.dll"; }
CString GetVst3TemplatePath(bool x64) { return TemplatePath(x64, x64 ? "/x64/wbplugin.so" : "/x86/wbplugin.so"); }
CString GetVstHostPath(bool x64) {
  // The same name in both build trees, so the other bitness's comes from the tree beside.
  const CString install = GetInstallFolder();
  // A file of this name in the install folder has this program's own bitness, so its presence
  // there says nothing about the other one. For that reason the tree beside is named without a
  // FileExists test.
  if (install.IsEmpty() || x64 == (sizeof(void*) == 8)) return install + "/bin/wbvst3host";
  return GetFolderOfPath(install) + (x64 ? "/build" : "/build32") + "/bin/wbvst3host";
}
CString GetUpxPath() { return GetInstallFolder() + "/upx.exe"; }
CString GetDefaultIconPath() { return GetInstallFolder() + "/icon.ico"; }

// --- paths and names ---

CString GetFolderOfPath(const CString& path) {
  // Only the text after the last separator goes: "/a/b/c.txt" and "/a/b/" both give "/a/b". A bare
  // file name has no folder and gives an empty string.
  const int at = LastSeparator(path);
  return at < 0 ? CString() : path.Left(at);
}

CString GetFileNameOfPath(const CString& path) {
  const int at = LastSeparator(path);
  return at < 0 ? path : path.Mid(at + 1);
}

// Shortens the caller's path and returns the part cut off, dot included: "/a/take.1.wav" becomes
// "/a/take.1" and ".wav" is returned.
CString SplitOffExtension(CString& path) {
  const int dot = path.ReverseFind('.');
  if (dot < 0) return CString();
  CString extension = path.Mid(dot);
  path.Truncate(dot);
  return extension;
}

CString GetFullPath(const CString& path) {
  if (path.IsEmpty()) return path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path.str(), error);
  if (error) return path;
  // The dots are resolved by text alone, so the path need not exist and links stay unresolved.
  // With "/home/u" as the current folder, "a/../b" becomes "/home/u/b".
  return CString(absolute.lexically_normal().string());
}

CString MakeValidFileName(const CString& name) {
  CString base, extension;
  SplitExtension(name, base, extension);
  CString lower = base;
  lower.MakeLower();
  // Windows keeps these names for devices, in any letter case and also with an extension, so
  // "CON.txt" becomes "fn_CON.txt".
  static const char* const reserved[] = {"con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4",
                                         "com5", "com6", "com7", "com8", "com9", "lpt1", "lpt2", "lpt3",
                                         "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
  for (const char* word : reserved) {
    if (lower == word) {
      base = "fn_" + base;
      break;
    }
  }
  CString result = base + extension;
  for (int i = 0; i < result.GetLength(); ++i) {
    // strchr also finds the terminator of its set, so a zero character would match without the
    // second test. Characters are replaced one for one: "a:b?.txt" becomes "a_b_.txt".
    if (std::strchr("\\/:*?\"<>|\t\n\r", result[i]) && result[i] != '\0') result.SetAt(i, '_');
  }
  return result;
}

void MakeUniqueFileName(const CString& folder, CString& name) {
  CString base, extension;
  SplitExtension(name, base, extension);
  for (int counter = 1; PathExists(Join(folder, name)); ++counter) {
    // Each try starts from the original base, so the names run "take.wav", "take-1.wav",
    // "take-2.wav" and the numbers do not pile up. Nothing is created here; the name is only free
    // at the moment of the test.
    name.Format("%s-%d", base.GetString(), counter);
    name += extension;
  }
}

CString AddTrailingSeparator(const CString& path) {
  if (path.IsEmpty() || IsSeparator(path[path.GetLength() - 1])) return path;
  return path + "/";
}

// --- files and folders ---

bool FileExists(const CString& path) {
  struct stat st;
  // Follows links, and anything that is not a folder counts, devices and pipes included. A link
  // whose target is gone does not exist for this test.
  return !path.IsEmpty() && ::stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderExists(const CString& path) {
  struct stat st;
  return !path.IsEmpty() && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolderPath(const CString& path) {
  if (path.IsEmpty()) return false;
  struct stat st;
  if (::stat(path, &st) == 0) return true;
  // Without Keep, the destructor of this temporary would take the new folders away again at the
  // end of the statement.
  CMadeFolders(path).Keep();
  return false;
}

CMadeFolders::CMadeFolders(const CString& path) {
  struct stat st;
  // Tries each prefix that ends before a slash, then the whole path: "/a/b" gives "/a" at i = 2
  // and "/a/b" at i = 4. Starting at 1 skips the empty prefix before a leading slash.
  for (int i = 1; i <= path.GetLength(); ++i) {
    if (i < path.GetLength() && path[i] != '/') continue;
    const CString prefix = path.Left(i);
    if (::stat(prefix, &st) == 0) continue;
    if (::mkdir(prefix, 0755) != 0 && errno != EEXIST) {
      // The levels below cannot be made either; the first refusal is the reason.
      m_why = "cannot make " + prefix.str() + ": " + std::strerror(errno);
      break;
    }
    // New levels go to the front, so the deepest comes first and the destructor empties a parent
    // before it tries to remove it.
    m_made.insert(m_made.begin(), prefix);
  }
}

CMadeFolders::~CMadeFolders() {
  for (const CString& folder : m_made) ::rmdir(folder);  // only an empty one goes
}

void DeleteFolderRecursive(const CString& folder) {
  if (folder.IsEmpty()) return;
  // Trailing separators have to go before the lstat below, which would follow "link/" to its
  // target instead of seeing the link. A lone "/" is kept.
  CString path = folder;
  while (path.GetLength() > 1 && IsSeparator(path[path.GetLength() - 1])) path.Truncate(path.GetLength() - 1);
  struct stat st;
  if (::lstat(path, &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    if (S_ISLNK(st.st_mode)) ::unlink(path);  // a link in place of the folder goes, its target stays
    return;
  }
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) DeleteContentsAt(fd);
  ::rmdir(path);
}

// The target folder has to exist already, as only the levels below it are made here. Links, pipes
// and devices in the source are passed over.
void CopyFolderContents(const CString& source, const CString& target, bool overwrite) {
  for (const std::string& name : SortedEntries(source)) {
    const CString from = Join(source, name.c_str());
    const CString to = Join(target, name.c_str());
    struct stat st;
    if (::lstat(from, &st) != 0 || S_ISLNK(st.st_mode)) continue;
    if (S_ISDIR(st.st_mode)) {
      ::mkdir(to, 0755);
      CopyFolderContents(from, to, overwrite);
    } else if (S_ISREG(st.st_mode)) {
      CopyFile(from, to, overwrite);
    }
  }
}

// Lists a folder before its own subfolders. With a depth of 0 passed in, the direct subfolders get
// 1 and theirs get 2.
void ListSubfoldersRecursive(const CString& folder, std::vector<std::pair<CString, int>>& list, int depth) {
  for (const std::string& name : SortedEntries(folder)) {
    const CString path = Join(folder, name.c_str());
    if (!IsRealFolder(path)) continue;
    list.emplace_back(path, depth + 1);
    ListSubfoldersRecursive(path, list, depth + 1);
  }
}

void FindFilesRecursive(CString root, std::vector<CString>& list, CString filter, bool withRoot, CString subPath,
                        int depth) {
  // The depth counts folder levels including the starting one, so 1 searches that folder alone and
  // 0 finds nothing.
  if (depth <= 0) return;
  root = AddTrailingSeparator(root);
  if (!subPath.IsEmpty()) {
    subPath.Replace('\\', '/');
    subPath.TrimLeft('/');
    subPath = AddTrailingSeparator(subPath);
  }
  // The recursive calls pass the finished form on, and its leading "@" makes NormaliseFilter
  // return it unchanged.
  filter = NormaliseFilter(filter);
  for (const std::string& name : SortedEntries(root + subPath)) {
    const CString full = root + subPath + name.c_str();
    if (IsRealFolder(full)) {
      FindFilesRecursive(root, list, filter, withRoot, subPath + name.c_str(), depth - 1);
      continue;
    }
    // A link to a folder fails both tests and is skipped, while a link to a file is listed.
    if (!FileExists(full)) continue;
    if (!filter.IsEmpty()) {
      const size_t dot = name.rfind('.');
      CString extension = dot == std::string::npos ? CString() : CString(name.substr(dot));
      extension.MakeLower();
      // The semicolons on both sides force a match of the whole extension, so ".rb" does not match
      // an entry ".rbw". A name without a dot looks for ";;", which a filter normalised here does
      // not contain.
      if (filter.Find(";" + extension + ";") < 0) continue;
    }
    list.push_back((withRoot ? root : CString()) + subPath + name.c_str());
  }
}

bool ReadTextFile(const CString& path, CString& text) {
  // Only a file: a folder has no text, and a pipe would wait for a writer for ever.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  // The check is made on the open descriptor, so it holds for the very file that is read, even if
  // the path is replaced meanwhile.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  char chunk[100];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text += CString(chunk, static_cast<int>(strnlen(chunk, static_cast<size_t>(got))));
    // On a regular file a short read means the end has been reached, which saves one more call.
    if (got < static_cast<ssize_t>(sizeof chunk)) break;
  }
  ::close(fd);
  return true;
}

// The length goes in as the room in the buffer and comes out as the number of bytes read, which is
// smaller for a shorter file. 0xFFFFFFFF reports a missing buffer, zero room or a file that cannot
// be opened.
void ReadFileIntoBuffer(const CString& path, BYTE* buffer, DWORD& length) {
  if (!buffer || length == 0) {
    length = 0xFFFFFFFFu;
    return;
  }
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    length = 0xFFFFFFFFu;
    return;
  }
  DWORD total = 0;
  while (total < length) {
    const ssize_t got = ::read(fd, buffer + total, length - total);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    total += static_cast<DWORD>(got);
  }
  ::close(fd);
  length = total;
}

bool WriteTextFile(const CString& path, const CString& text, bool createFolder) {
  if (createFolder) {
    const CString folder = GetFolderOfPath(path);
    // The result is not used, as it is also false for a folder that has just been made; if the
    // folder is still missing, the write below fails and reports it.
    if (!folder.IsEmpty()) CreateFolderPath(folder);
  }
  return wb::ReplaceFileWith(path.str(), text.GetString(), static_cast<size_t>(text.GetLength()));
}

bool IsFileUnlocked(const CString& path) {
  struct stat st;
  // Throws a C string, not a std::exception, when the path is missing or is a folder, so callers
  // have to catch const char*.
  if (::stat(path, &st) != 0 || S_ISDIR(st.st_mode)) throw "Assumed existing file, actually doesn't exist";
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lock {};
  // A read lock is all that a descriptor opened for reading may ask for. It clashes with a write
  // lock held by someone else, but not with other read locks. The zeroed length covers the file to
  // its end, and the call reports a clash at once instead of waiting.
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  const bool unlocked = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
  ::close(fd);  // drops the probe's lock
  return unlocked;
}

bool IsZipFile(const CString& path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char magic[2] = {};
  const bool zip = ::read(fd, magic, 2) == 2 && magic[0] == 'P' && magic[1] == 'K';
  ::close(fd);
  return zip;
}

bool IsZipStream(CFile* file) {
  if (!file) return false;
  char magic[2] = {};
  // Reading starts at the beginning wherever the file stood, and the file is left there
  // afterwards; the caller's earlier position is lost.
  file->Seek(0, CFile::begin);
  const UINT got = file->Read(magic, 2);
  file->Seek(0, CFile::begin);
  return got == 2 && magic[0] == 'P' && magic[1] == 'K';
}

bool GetFreeDiskSpace(const CString& path, int& kb, int& mb, float& gb) {
  struct statvfs info;
  if (::statvfs(path, &info) != 0) return false;
  const unsigned long long freeBytes = static_cast<unsigned long long>(info.f_bfree) * info.f_frsize;
  // The cap keeps the count within an int, so volumes with more than about 2 TB free report that
  // limit. With 3 GB free, kb is 3145728, mb 3072 and gb 3.0.
  const unsigned long long freeKb = std::min<unsigned long long>(freeBytes / 1024, 2147483647ull);
  kb = static_cast<int>(freeKb);
  mb = kb / 1024;
  gb = static_cast<float>(kb) * (1.0f / 1048576.0f);
  return true;
}

// With collectOutput it waits for the program and returns its standard output and error mixed in
// one text; otherwise it returns an empty string at once. An empty result also stands for a failed
// start, and the exit status is not passed on.
CString RunProcess(const CString& program, const std::vector<CString>& arguments, const CString& workFolder,
                   bool collectOutput, bool pumpMessages) {
  // Output that nobody collects goes to /dev/null, so the program never writes into a closed pipe.
  int pipeFds[2] = {-1, -1};
  if (collectOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0) return CString();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (collectOutput) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  // The change of folder happens in the child before the program is started, so a relative program
  // path with a slash in it is looked up from workFolder.
  if (!workFolder.IsEmpty()) posix_spawn_file_actions_addchdir_np(&actions, workFolder);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.GetString()));
  for (const CString& argument : arguments) argv.push_back(const_cast<char*>(argument.GetString()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const bool searchPath = program.Find('/') < 0;
  const int started = searchPath ? ::posix_spawnp(&pid, program, &actions, nullptr, argv.data(), environ)
                                 : ::posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // This copy of the write end must be closed before reading: while it is open, the read loop
  // would never see the end of the output.
  if (collectOutput) ::close(pipeFds[1]);
  if (started != 0) {
    if (collectOutput) ::close(pipeFds[0]);
    return CString();
  }

  CString output;
  if (collectOutput) {
    char piece[100];
    for (;;) {
      const ssize_t got = ::read(pipeFds[0], piece, sizeof piece);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      output.Append(piece, static_cast<int>(got));
      if (pumpMessages) {
        if (wb::CMessageLoop* loop = wb::CMessageLoop::Current()) loop->PumpMessages();
      }
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  } else {
    // Waits for the child in the background so that it does not stay behind as a zombie. The
    // thread holds only a copy of the pid, so it may outlive this call.
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  return output;
}
