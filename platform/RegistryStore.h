// The settings store behind the registry functions: one text file per root key ("hive") in
// the user's configuration folder, $XDG_CONFIG_HOME/wirebench (default ~/.config/wirebench),
// named after the root key ("HKEY_CURRENT_USER.reg"). Every root key, the machine-wide ones
// included, lives in the per-user folder.
//
// The file reads like a regedit export: "[key\path]" lines, then one line per value:
//   "name"="text"            REG_SZ (bytes below 0x20, 0x7F, '"' and '\' escaped as \xHH, \", \\)
//   "name"=dword:0000000a    REG_DWORD
//   "name"=hex:01,02         REG_BINARY
//   "name"=hex(N):..         any other type N (and texts without exactly one trailing zero)
// with @ for the unnamed value. Key paths and value names match without regard to case. A key
// exists when it or any key below it has a section (the keys above a section need none of their
// own); a write puts the sections of the keys above in the file.
//
// A process reads each file once and keeps what it read: every read is served from memory after
// a look at the file's identity (device, inode, size, modification and change times), and the
// file is read again only when that changed (another process saved it; a file edited in place)
// or after Reload. A file modified within the last moments before it was read is read again at
// the next call, since a change in the same tick of the file system's clock could keep those
// times. Writers in several processes do not lose each other's values: every change takes an
// exclusive lock on "<file>.lock", takes in what another process saved meanwhile, applies itself
// and writes the whole file beside the old one (CReplacingFile), renamed over it when complete;
// readers never see half a file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace wb {

struct RegistryValue {
  DWORD type = 0;
  std::vector<BYTE> data;
  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// The folder of the hive files (created on the first write).
std::string RegistryFolder();

class CRegistryStore {
 public:
  struct Key {
    std::string path;  // as first created
    std::vector<std::pair<std::string, RegistryValue>> values;  // in creation order
    friend bool operator==(const Key&, const Key&) = default;
  };
  using Keys = std::map<std::string, Key>;  // by lower-case path

  // The store of one hive, e.g. "HKEY_CURRENT_USER".
  explicit CRegistryStore(std::string hiveName);

  // A key path made canonical: empty segments dropped; "" is the hive's root.
  static std::string NormalizePath(std::string_view path);
  static std::string Lower(std::string_view text);

  // Reads (the file as it stands at the moment of the call).
  bool KeyExists(std::string_view path) const;
  std::optional<RegistryValue> GetValue(std::string_view path, std::string_view name) const;
  // Direct subkey names and value entries, in stored order; nullopt when the key is missing.
  std::optional<std::vector<std::string>> SubKeys(std::string_view path) const;
  std::optional<std::vector<std::pair<std::string, RegistryValue>>> Values(std::string_view path) const;

  // Writes. Each answers a Win32 error code (0 on success).
  int CreateKey(std::string_view path, bool* created = nullptr);
  int SetValue(std::string_view path, std::string_view name, const RegistryValue& value);
  int DeleteValue(std::string_view path, std::string_view name);
  // Refuses a key with subkeys (ERROR_ACCESS_DENIED), as Windows does.
  int DeleteKey(std::string_view path);

  std::string FilePath() const;

  // A number that changes whenever what this process sees of the hive's file changes (another
  // process saved it, or this one wrote to it): who keeps values read from the store can tell
  // whether they may have gone stale.
  unsigned long Version() const;

  // Forgets what this process read of every hive: the next read reads the files again.
  static void Reload();
  // How many times this process has read a hive file (parsed it): for the checks that a file is
  // not read again while it has not changed.
  static unsigned long FileReads();

  // The text form of the keys, and back (lines that do not parse are skipped).
  static std::string Serialize(const Keys& keys, std::string_view hiveName);
  static Keys Parse(std::string_view text);

 private:
  // Runs `read` on the keys of the file as it stands (read again only when it changed), under
  // the store's lock.
  template <typename Read>
  auto WithKeys(Read read) const;
  // Runs `change` on a copy of the file's keys as they stand under the lock file and writes the
  // whole result when the change answers 0.
  template <typename Change>
  int Modify(Change change);

  std::string m_hive;
};

}  // namespace wb
