// The hive files: parsing, what a process keeps of them, and the locked read-modify-replace cycle.
#include "platform/RegistryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "platform/HexDigit.h"
#include "platform/ReplacingFile.h"
#include "platform/WinError.h"

namespace wb {

namespace {

// Keeps each hive as a text file and as a parsed map in memory, and moves between the two. Reads
// go through WithKeys to CurrentHive, which compares the file's stamp with the cached one and
// calls ReadHive only when they differ or the last reading was racy. Writes go through Modify,
// which takes the process mutex and then the lock file, changes a copy of the keys, replaces the
// file and only then updates the cache. The cache, the counters and the mutex are shared by all
// CRegistryStore objects, so these objects are cheap to make and hold only a hive name.
constexpr DWORD kRegSz = 1;
constexpr DWORD kRegBinary = 3;
constexpr DWORD kRegDword = 4;

const char kHex[] = "0123456789abcdef";

// Control bytes must be escaped because Parse splits the file at line ends before it looks at
// quotes: a newline in a text is written as \x0a and stays on its line. Bytes from 0x80 up pass
// through unchanged.
void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    // Where char is signed, a byte such as 0xE9 would be negative, count as a control byte and
    // index kHex out of range.
    auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

// Reads a quoted text at `pos` (which points at the opening quote); advances past the closing one.
bool ReadQuoted(std::string_view line, size_t& pos, std::string& out) {
  if (pos >= line.size() || line[pos] != '"') return false;
  out.clear();
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character has nothing to escape, so the text is rejected as
    // unterminated.
    if (++pos >= line.size()) return false;
    if (line[pos] == 'x') {
      // `pos` is on the x, and both digits after it must lie inside the line.
      if (pos + 2 >= line.size()) return false;
      int hi = HexDigitValue(line[pos + 1]), lo = HexDigitValue(line[pos + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi << 4 | lo);
      // Stops on the second digit; the loop's own step then moves past it.
      pos += 2;
    } else {
      // Any other escaped character stands for itself, which covers \" and \\.
      out += line[pos];
    }
  }
  return false;
}

// Separators are optional between bytes but not inside one, so "01,02" gives 2 bytes and
// "0000000a" gives 4. Empty text is valid and gives no bytes, which is how a value with empty data
// comes back.
bool ParseHexBytes(std::string_view text, std::vector<BYTE>& out) {
  out.clear();
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ',' || text[i] == ' ') {
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return false;
    int hi = HexDigitValue(text[i]), lo = HexDigitValue(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<BYTE>(hi << 4 | lo));
    i += 2;
  }
  return true;
}

// Value names and key paths match without regard to case (ASCII letters).
bool SameNameNoCase(std::string_view a, std::string_view b) {
  // Folding keeps the length, so names of different sizes cannot match. Bytes outside A-Z must be
  // equal, the same rule as in Lower.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string HiveFile(std::string_view hive) { return RegistryFolder() + "/" + std::string(hive) + ".reg"; }

bool MakeFolders(const std::string& path) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    // Starts at 1 to pass over the leading slash and runs to the full size to take in the last
    // folder: "/a/b" makes "/a" at 2 and "/a/b" at 4. Folders that are already there answer EEXIST
    // and are passed over.
    if (pos < path.size() && path[pos] != '/') continue;
    std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

std::string RegistryFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // A relative XDG_CONFIG_HOME is ignored, as it would make the folder depend on the current
  // directory.
  if (config && *config == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.config";
  }
  return base + "/wirebench";
}

CRegistryStore::CRegistryStore(std::string hiveName) : m_hive(std::move(hiveName)) {}

std::string CRegistryStore::FilePath() const { return HiveFile(m_hive); }

std::string CRegistryStore::Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Keeps the case and drops empty segments: "\A\\B\" becomes "A\B", and a path of backslashes alone
// becomes "". FindKey and the prefix search in SubKeys rely on this form.
std::string CRegistryStore::NormalizePath(std::string_view path) {
  std::string out;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('\\', pos);
    if (end == std::string_view::npos) end = path.size();
    if (end > pos) {
      if (!out.empty()) out += '\\';
      out.append(path.substr(pos, end - pos));
    }
    pos = end + 1;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Text form

std::string CRegistryStore::Serialize(const Keys& keys, std::string_view hiveName) {
  std::string out = "; Wirebench settings: " + std::string(hiveName) + "\n";
  // The map's order puts sections by lower-case path, with the root's "[]" first if it has one;
  // values keep their creation order.
  for (const auto& [lower, key] : keys) {
    out += "\n[" + key.path + "]\n";
    for (const auto& [name, value] : key.values) {
      if (name.empty())
        out += '@';
      else
        AppendQuoted(out, name);
      out += '=';
      const auto& d = value.data;
      // The quoted form implies one trailing zero, so only a REG_SZ with its single zero at the
      // end may use it. Bytes 61 00 62 00 are written as hex(1):61,00,62,00, or the inner zero and
      // the type would not come back alike.
      bool plainText = value.type == kRegSz && !d.empty() && d.back() == 0 &&
                       std::find(d.begin(), d.end() - 1, 0) == d.end() - 1;
      if (plainText) {
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(d.data()), d.size() - 1));
      } else if (value.type == kRegDword && d.size() == 4) {
        char text[16];
        // The data is little-endian: 0a 00 00 00 is written as 0000000a. The cast keeps a top byte
        // of 0x80 or more from being shifted into the sign of an int.
        std::snprintf(text, sizeof text, "dword:%08x", d[0] | d[1] << 8 | d[2] << 16 | static_cast<DWORD>(d[3]) << 24);
        out += text;
      } else {
        out += value.type == kRegBinary ? "hex:" : "hex(" + std::to_string(value.type) + "):";
        for (size_t i = 0; i < d.size(); ++i) {
          if (i) out += ',';
          out += kHex[d[i] >> 4];
          out += kHex[d[i] & 15];
        }
      }
      out += '\n';
    }
  }
  return out;
}

CRegistryStore::Keys CRegistryStore::Parse(std::string_view text) {
  Keys keys;
  Key* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Accepts files saved with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[' && line.back() == ']' && line.size() >= 2) {
      std::string path = NormalizePath(line.substr(1, line.size() - 2));
      // A section that appears twice, even in another case, is merged into one key that keeps the
      // first spelling.
      Key& key = keys[Lower(path)];
      if (key.path.empty()) key.path = path;
      // The pointer stays good while further sections are added, because std::map does not move
      // its elements on insert.
      current = &key;
      continue;
    }
    // Values before the first section belong to no key and are dropped.
    if (!current) continue;
    std::string name;
    size_t at = 0;
    if (line[0] == '@') {
      at = 1;
    } else if (!ReadQuoted(line, at, name)) {
      continue;
    }
    if (at >= line.size() || line[at] != '=') continue;
    std::string_view data = line.substr(at + 1);
    RegistryValue value;
    if (!data.empty() && data[0] == '"') {
      std::string textValue;
      size_t q = 0;
      if (!ReadQuoted(data, q, textValue)) continue;
      value.type = kRegSz;
      value.data.assign(textValue.begin(), textValue.end());
      // Puts back the trailing zero that Serialize left out.
      value.data.push_back(0);
    } else if (data.starts_with("dword:")) {
      std::vector<BYTE> bytes;
      if (data.size() != 14 || !ParseHexBytes(data.substr(6), bytes)) continue;
      value.type = kRegDword;
      // The text has the highest byte first and the data the lowest first, so 0000000a becomes 0a
      // 00 00 00.
      value.data = {bytes[3], bytes[2], bytes[1], bytes[0]};
    } else if (data.starts_with("hex:")) {
      value.type = kRegBinary;
      if (!ParseHexBytes(data.substr(4), value.data)) continue;
    } else if (data.starts_with("hex(")) {
      size_t close = data.find("):");
      if (close == std::string_view::npos) continue;
      char* endNumber = nullptr;
      std::string number(data.substr(4, close - 4));
      unsigned long type = std::strtoul(number.c_str(), &endNumber, 10);
      // The whole text between the brackets must be a number that fits a DWORD; "7x" stops before
      // its end and the line is skipped.
      if (number.empty() || *endNumber || type > 0xFFFFFFFFul) continue;
      value.type = static_cast<DWORD>(type);
      if (!ParseHexBytes(data.substr(close + 2), value.data)) continue;
    } else {
      continue;
    }
    // A name repeated within a key keeps its first place and spelling but takes the last value.
    auto same = std::find_if(current->values.begin(), current->values.end(),
                             [&](const auto& v) { return SameNameNoCase(v.first, name); });
    if (same != current->values.end())
      same->second = std::move(value);
    else
      current->values.emplace_back(std::move(name), std::move(value));
  }
  return keys;
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// What tells one state of a hive file from another without reading it.
struct FileStamp {
  // With no file all fields stay zero, so two missing states compare equal and an absent file is
  // not taken for a change.
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};
  friend bool operator==(const FileStamp& a, const FileStamp& b) {
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
           a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
  }
};

FileStamp StampOf(const struct stat& info) {
  return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

FileStamp StampOfPath(const std::string& path) {
  struct stat info{};
  // A failed stat counts as a missing file.
  return stat(path.c_str(), &info) == 0 ? StampOf(info) : FileStamp{};
}

// A file modified this close to the moment it was read may change again within the same tick of
// the file system's clock (which may be as coarse as 10 ms) and keep its times: such a reading
// is trusted only until the next call.
constexpr long long kRacyNanoseconds = 100'000'000;

bool IsRacy(const FileStamp& stamp, const timespec& readAt) {
  if (!stamp.exists) return false;
  // A file modified at 10.95 s and read at 11.02 s has an age of 1000 ms - 930 ms = 70 ms, which
  // is racy. A modification time later than the reading gives a negative age and is racy too.
  const long long age = (static_cast<long long>(readAt.tv_sec) - stamp.modified.tv_sec) * 1'000'000'000LL +
                        (readAt.tv_nsec - stamp.modified.tv_nsec);
  return age < kRacyNanoseconds;
}

// What this process read of one hive file.
struct CachedHive {
  CRegistryStore::Keys keys;
  FileStamp stamp;
  bool racy = false;
  // 0 means never read; ReadHive takes real numbers from g_lastVersion, which start at 1.
  unsigned long version = 0;
};

// The hives read so far, by file path (the folder follows XDG_CONFIG_HOME, which may change).
// g_storeMutex guards them and orders this process's writers; the lock file orders the processes.
std::mutex g_storeMutex;
std::map<std::string, CachedHive> g_hives;
unsigned long g_fileReads = 0;
// One counter for all hives, not reset by Reload, so a hive read again after Reload cannot get
// back a number that a caller still remembers.
unsigned long g_lastVersion = 0;

// A key exists when it or any key below it has a section, as in the registry: the keys above
// each section are there without values.
void AddKeysAbove(CRegistryStore::Keys& keys) {
  // The paths are copied first so that the loop below can add keys to the map without walking over
  // its own additions.
  std::vector<std::string> paths;
  for (const auto& [lower, key] : keys) paths.push_back(key.path);
  for (const std::string& path : paths)
    for (size_t pos = path.find('\\'); pos != std::string::npos; pos = path.find('\\', pos + 1)) {
      // For "A\B\C" this adds "A" and then "A\B"; a key that has its own section keeps its path
      // and values.
      CRegistryStore::Key& above = keys[CRegistryStore::Lower(path.substr(0, pos))];
      if (above.path.empty()) above.path = path.substr(0, pos);
    }
}

// Reads the whole file and the stamp of what was read; a missing file is an empty hive. The
// version changes unless the file was read again only to be sure and holds what it held.
void ReadHive(const std::string& file, CachedHive& hive) {
  timespec readAt{};
  // Taken before the file is read, so a change made during the reading looks newer than it and
  // marks the hive racy.
  clock_gettime(CLOCK_REALTIME, &readAt);
  const FileStamp before = hive.stamp;
  // Kept aside to tell below whether a second reading brought anything new.
  CRegistryStore::Keys keysBefore = std::move(hive.keys);
  const bool known = hive.version != 0;
  hive.keys.clear();
  hive.stamp = FileStamp{};
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat info{};
    // Asks the open file, not the path, so the stamp belongs to the text being read even if
    // another process renames a new file into place meanwhile.
    if (fstat(fd, &info) == 0) hive.stamp = StampOf(info);
    std::string text;
    char chunk[65536];
    for (;;) {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    hive.keys = CRegistryStore::Parse(text);
    // Done before the comparison below, since the earlier keys were completed in the same way.
    AddKeysAbove(hive.keys);
    ++g_fileReads;
  }
  hive.racy = IsRacy(hive.stamp, readAt);
  // A racy hive is read again at the next call; with the same stamp and keys it keeps its version,
  // so callers do not drop what they hold for nothing.
  if (!known || !(before == hive.stamp) || !(keysBefore == hive.keys)) hive.version = ++g_lastVersion;
}

// The keys of the file as they stand: what was read before while the file's stamp is the same,
// else the file read again. Called with g_storeMutex held.
CachedHive& CurrentHive(const std::string& file) {
  auto [it, added] = g_hives.try_emplace(file);
  CachedHive& hive = it->second;
  // A new entry is read without a look at its stamp, because the empty stamp would match a missing
  // file and leave the version at 0.
  if (added || hive.racy || !(StampOfPath(file) == hive.stamp)) ReadHive(file, hive);
  return hive;
}

const CRegistryStore::Key* FindKey(const CRegistryStore::Keys& keys, const std::string& path) {
  // Expects a normalized path, since only the case is folded here.
  auto it = keys.find(CRegistryStore::Lower(path));
  return it == keys.end() ? nullptr : &it->second;
}

CRegistryStore::Key* FindKey(CRegistryStore::Keys& keys, const std::string& path) {
  auto it = keys.find(CRegistryStore::Lower(path));
  return it == keys.end() ? nullptr : &it->second;
}

}  // namespace

void CRegistryStore::Reload() {
  std::lock_guard lock(g_storeMutex);
  // Ends every reference from CurrentHive, which is why those are used only under the mutex.
  g_hives.clear();
}

unsigned long CRegistryStore::Version() const {
  std::lock_guard lock(g_storeMutex);
  // May itself read the file, so the number reflects the file at this call and not the last read.
  return CurrentHive(FilePath()).version;
}

unsigned long CRegistryStore::FileReads() {
  std::lock_guard lock(g_storeMutex);
  return g_fileReads;
}

template <typename Read>
auto CRegistryStore::WithKeys(Read read) const {
  std::lock_guard lock(g_storeMutex);
  // The mutex is not recursive, so `read` must not call a method that locks it. What it returns
  // must be a copy, as the keys may change once the lock is released.
  return read(static_cast<const Keys&>(CurrentHive(FilePath()).keys));
}

bool CRegistryStore::KeyExists(std::string_view path) const {
  std::string p = NormalizePath(path);
  // The root exists even without a file.
  if (p.empty()) return true;
  return WithKeys([&](const Keys& keys) { return FindKey(keys, p) != nullptr; });
}

std::optional<RegistryValue> CRegistryStore::GetValue(std::string_view path, std::string_view name) const {
  std::string p = NormalizePath(path);
  return WithKeys([&](const Keys& keys) -> std::optional<RegistryValue> {
    const Key* key = FindKey(keys, p);
    if (!key) return std::nullopt;
    for (const auto& [n, v] : key->values)
      if (SameNameNoCase(n, name)) return v;
    return std::nullopt;
  });
}

std::optional<std::vector<std::string>> CRegistryStore::SubKeys(std::string_view path) const {
  std::string p = NormalizePath(path);
  return WithKeys([&](const Keys& keys) -> std::optional<std::vector<std::string>> {
    if (!p.empty() && !FindKey(keys, p)) return std::nullopt;
    std::string prefix = p.empty() ? "" : Lower(p) + "\\";
    std::vector<std::string> names;
    // Keys with the same prefix lie side by side in the map, so the walk starts at the first and
    // stops at the first that differs. For "Software" the prefix is "software\", which leaves out
    // "software2".
    for (auto it = keys.lower_bound(prefix); it != keys.end() && it->first.starts_with(prefix); ++it) {
      const std::string& lower = it->first;
      // Skips the root's own entry when the prefix is empty, and deeper keys: "software\a" is
      // listed, "software\a\b" is not.
      if (lower.size() == prefix.size() || lower.find('\\', prefix.size()) != std::string::npos) continue;
      // Cuts the name from the path as created; lowering keeps the length, so the prefix size fits
      // both spellings.
      names.push_back(it->second.path.substr(prefix.size()));
    }
    return names;
  });
}

std::optional<std::vector<std::pair<std::string, RegistryValue>>> CRegistryStore::Values(
    std::string_view path) const {
  std::string p = NormalizePath(path);
  using Result = std::optional<std::vector<std::pair<std::string, RegistryValue>>>;
  return WithKeys([&](const Keys& keys) -> Result {
    const Key* key = FindKey(keys, p);
    if (!key) {
      // A root without a section is still a key, so it answers an empty list instead of nullopt.
      if (p.empty()) return std::vector<std::pair<std::string, RegistryValue>>{};
      return std::nullopt;
    }
    return key->values;
  });
}

// ---------------------------------------------------------------------------------------------
// Writing

template <typename Change>
int CRegistryStore::Modify(Change change) {
  std::lock_guard processLock(g_storeMutex);
  const std::string file = FilePath();
  if (!MakeFolders(RegistryFolder())) return ERROR_ACCESS_DENIED;
  // The lock is on a file of its own because the hive file is replaced by each write: a lock on
  // the old file would not hold back a process that opens the new one.
  int lockFd = open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) return ERROR_ACCESS_DENIED;
  while (flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
  }
  // What another process saved before the lock was taken is in the file now.
  CachedHive& hive = CurrentHive(file);
  // Works on a copy, so a refused change or a failed write leaves the cached keys matching the
  // file.
  Keys keys = hive.keys;
  int result = change(keys);
  if (result == ERROR_SUCCESS) {
    const std::string text = Serialize(keys, m_hive);
    CReplacingFile out;
    if (out.Open(file) && out.Write(text.data(), text.size()) && out.Commit()) {
      // Must come before the stamp is taken: changing the mode moves the file's change time, and
      // the next read would take that for a new state.
      chmod(file.c_str(), 0600);  // the user's alone, as the folder is
      hive.keys = std::move(keys);
      // A file that this process renamed into place is told from the next one by its inode: a
      // writer's new file is made while this one still holds its own, and only an edit in place
      // keeps it.
      hive.stamp = StampOfPath(file);
      hive.racy = false;
      hive.version = ++g_lastVersion;
    } else {
      result = ERROR_WRITE_FAULT;
    }
  }
  // Released only after the new stamp is taken, so another process using this lock cannot replace
  // the file in between and have its stamp stored with these keys.
  flock(lockFd, LOCK_UN);
  close(lockFd);
  return result;
}

int CRegistryStore::CreateKey(std::string_view path, bool* created) {
  std::string p = NormalizePath(path);
  if (created) *created = false;
  // Section lines are written without escapes, so a newline in a path would break the file into
  // other lines.
  for (char c : p)
    if (static_cast<unsigned char>(c) < 0x20) return ERROR_INVALID_PARAMETER;
  if (p.empty()) return ERROR_SUCCESS;
  // Saves the lock and the rewrite when the key is there already. It must stay outside Modify,
  // which holds the mutex that KeyExists takes.
  if (KeyExists(p)) return ERROR_SUCCESS;
  return Modify([&](Keys& keys) {
    // The key and every missing key above it.
    for (size_t pos = 0; pos != std::string::npos;) {
      // For "A\B" the first round finds the backslash at 1 and makes "A"; the second finds none,
      // takes the whole path and ends the loop.
      pos = p.find('\\', pos + 1);
      std::string part = p.substr(0, pos);
      Key& key = keys[Lower(part)];
      if (key.path.empty()) {
        key.path = part;
        // Only the last key counts as created, not those above it. If another writer made it since
        // the check above, its path is set and this stays false.
        if (created && pos == std::string::npos) *created = true;
      }
    }
    return ERROR_SUCCESS;
  });
}

int CRegistryStore::SetValue(std::string_view path, std::string_view name, const RegistryValue& value) {
  std::string p = NormalizePath(path);
  return Modify([&](Keys& keys) {
    Key* key = FindKey(keys, p);
    if (!key) {
      if (!p.empty()) return ERROR_FILE_NOT_FOUND;  // deleted by another writer
      // The root has no section until a value is first stored in it.
      key = &keys[""];
    }
    for (auto& [n, v] : key->values)
      if (SameNameNoCase(n, name)) {
        // Replaces type and data but keeps the name's first spelling and its place in the order.
        v = value;
        return ERROR_SUCCESS;
      }
    key->values.emplace_back(std::string(name), value);
    return ERROR_SUCCESS;
  });
}

int CRegistryStore::DeleteValue(std::string_view path, std::string_view name) {
  std::string p = NormalizePath(path);
  return Modify([&](Keys& keys) {
    Key* key = FindKey(keys, p);
    if (!key) return ERROR_FILE_NOT_FOUND;
    auto removed = std::erase_if(key->values, [&](const auto& v) { return SameNameNoCase(v.first, name); });
    // When nothing matched, the error code also keeps Modify from rewriting the file.
    return removed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

int CRegistryStore::DeleteKey(std::string_view path) {
  std::string p = NormalizePath(path);
  if (p.empty()) return ERROR_ACCESS_DENIED;
  return Modify([&](Keys& keys) {
    std::string lower = Lower(p);
    if (!keys.count(lower)) return ERROR_FILE_NOT_FOUND;
    for (const auto& [k, key] : keys)
      if (k.starts_with(lower + "\\")) return ERROR_ACCESS_DENIED;
    // The keys above are in the map on their own, so they are written as sections and outlive
    // their last subkey.
    keys.erase(lower);
    return ERROR_SUCCESS;
  });
}

}  // namespace wb
