// Registry handles and the Win32 calls over CRegistryStore.
#include "platform/Registry.h"

#include <cstring>
#include <string>

#include "platform/RegistryStore.h"

// Carries out the registry calls as short steps over a per-hive store. Resolve turns a handle and
// an optional subkey into a hive name and a path, the value calls check the access bits kept in
// the handle, and a temporary CRegistryStore does the work and supplies the answer. Handles from
// open and create are heap objects that the caller owns until RegCloseKey; the predefined roots
// are plain numbers and are not dereferenced. A handle holds names only, so its key can be deleted
// while it stays open, and later value calls then answer ERROR_FILE_NOT_FOUND.
struct HKEY__ {
  std::string hive;
  std::string path;
  REGSAM access;
};

namespace {

struct Hive {
  std::uint32_t value;
  const char* name;
};
constexpr Hive kHives[] = {
    {0x80000000u, "HKEY_CLASSES_ROOT"}, {0x80000001u, "HKEY_CURRENT_USER"},
    {0x80000002u, "HKEY_LOCAL_MACHINE"}, {0x80000003u, "HKEY_USERS"},
    {0x80000005u, "HKEY_CURRENT_CONFIG"},
};

// Tests the number itself, since a root handle points to no object. The bounds are sign-extended
// as in PredefinedKey, so the range is -2147483648 to -2147483642, away from the positive
// addresses of 64-bit user space.
bool IsPredefined(HKEY key) {
  auto v = reinterpret_cast<std::intptr_t>(key);
  return v >= static_cast<std::int32_t>(0x80000000u) && v <= static_cast<std::int32_t>(0x80000006u);
}

// The hive and full path a handle plus a subkey path name; false for a bad handle.
bool Resolve(HKEY key, const char* subKey, std::string& hive, std::string& path, REGSAM& access) {
  if (!key) return false;
  if (IsPredefined(key)) {
    const char* name = wb::RegistryHiveName(key);
    // 0x80000004 and 0x80000006 are in the predefined range but have no entry in kHives, so they
    // end here as bad handles.
    if (!name) return false;
    hive = name;
    path.clear();
    access = KEY_ALL_ACCESS;
  } else {
    hive = key->hive;
    path = key->path;
    access = key->access;
  }
  // Normalizing drops the stray backslashes of the join: under a root the path is empty, so
  // "\Software" becomes "Software".
  if (subKey && *subKey) path = wb::CRegistryStore::NormalizePath(path + "\\" + subKey);
  return true;
}

HKEY NewHandle(std::string hive, std::string path, REGSAM access) {
  return new HKEY__{std::move(hive), std::move(path), access};
}

// Copies into a caller's buffer with the Win32 size protocol.
LSTATUS CopyOut(const void* src, DWORD length, void* dst, LPDWORD size) {
  // Without a size there is no telling how much fits, so a buffer alone is an error; with neither,
  // the caller only asked whether the value exists.
  if (!size) return dst ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  if (!dst) {
    *size = length;
    return ERROR_SUCCESS;
  }
  // Nothing is copied in part: 5 bytes into a buffer of 4 set *size to 5 and leave the buffer as
  // it was.
  if (*size < length) {
    *size = length;
    return ERROR_MORE_DATA;
  }
  if (length) std::memcpy(dst, src, length);
  *size = length;
  return ERROR_SUCCESS;
}

}  // namespace

namespace wb {
const char* RegistryHiveName(HKEY root) {
  for (const Hive& h : kHives)
    if (root == PredefinedKey(h.value)) return h.name;
  return nullptr;
}
}  // namespace wb

LSTATUS RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::string hive, path;
  REGSAM parentAccess;
  if (!Resolve(key, subKey, hive, path, parentAccess)) return ERROR_INVALID_HANDLE;
  // Opening never creates a key; on failure *result stays null from the line above.
  if (!wb::CRegistryStore(hive).KeyExists(path)) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(hive, path, access);
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExA(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM access, const void*,
                        PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::string hive, path;
  REGSAM parentAccess;
  if (!Resolve(key, subKey, hive, path, parentAccess)) return ERROR_INVALID_HANDLE;
  bool created = false;
  // Any nonzero code from the store leaves before a handle is allocated, so a failed create has
  // nothing to close.
  if (LSTATUS error = wb::CRegistryStore(hive).CreateKey(path, &created)) return error;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(hive, path, access);
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  if (!key) return ERROR_INVALID_HANDLE;
  // Only handles made by NewHandle are on the heap. The handle is dead after this and must not be
  // passed to another call.
  if (!IsPredefined(key)) delete key;
  return ERROR_SUCCESS;
}

LSTATUS RegFlushKey(HKEY key) { return key ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

LSTATUS RegQueryValueExA(HKEY key, const char* name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  std::string hive, path;
  REGSAM access;
  if (!Resolve(key, nullptr, hive, path, access)) return ERROR_INVALID_HANDLE;
  if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  // A null name means the unnamed value, which the store keeps under "".
  auto value = wb::CRegistryStore(hive).GetValue(path, name ? name : "");
  if (!value) return ERROR_FILE_NOT_FOUND;
  if (type) *type = value->type;
  // The type is already set here, so a size query or a too small buffer still learns it.
  return CopyOut(value->data.data(), static_cast<DWORD>(value->data.size()), data, size);
}

LSTATUS RegSetValueExA(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  std::string hive, path;
  REGSAM access;
  if (!Resolve(key, nullptr, hive, path, access)) return ERROR_INVALID_HANDLE;
  if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  // A null pointer is accepted with size 0, which stores a value with empty data.
  if (size && !data) return ERROR_INVALID_PARAMETER;
  wb::RegistryValue value{type, std::vector<BYTE>(data, data + size)};
  return wb::CRegistryStore(hive).SetValue(path, name ? name : "", value);
}

LSTATUS RegDeleteValueA(HKEY key, const char* name) {
  std::string hive, path;
  REGSAM access;
  if (!Resolve(key, nullptr, hive, path, access)) return ERROR_INVALID_HANDLE;
  if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  return wb::CRegistryStore(hive).DeleteValue(path, name ? name : "");
}

LSTATUS RegDeleteKeyA(HKEY key, const char* subKey) {
  std::string hive, path;
  REGSAM access;
  if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
  if (!Resolve(key, subKey, hive, path, access)) return ERROR_INVALID_HANDLE;
  return wb::CRegistryStore(hive).DeleteKey(path);
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, char* name, LPDWORD nameSize, LPDWORD, char*, LPDWORD classSize,
                      void*) {
  std::string hive, path;
  REGSAM access;
  if (!Resolve(key, nullptr, hive, path, access)) return ERROR_INVALID_HANDLE;
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  // The list is fetched afresh for each index, so adding or deleting keys between calls shifts
  // what an index means.
  auto keys = wb::CRegistryStore(hive).SubKeys(path);
  if (!keys) return ERROR_FILE_NOT_FOUND;
  if (index >= keys->size()) return ERROR_NO_MORE_ITEMS;
  const std::string& found = (*keys)[index];
  if (classSize) *classSize = 0;
  // The name size counts without the terminating zero on success, with it when too small.
  if (*nameSize < found.size() + 1) return ERROR_MORE_DATA;
  std::memcpy(name, found.c_str(), found.size() + 1);
  *nameSize = static_cast<DWORD>(found.size());
  return ERROR_SUCCESS;
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, char* name, LPDWORD nameSize, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize) {
  std::string hive, path;
  REGSAM access;
  if (!Resolve(key, nullptr, hive, path, access)) return ERROR_INVALID_HANDLE;
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  auto values = wb::CRegistryStore(hive).Values(path);
  if (!values) return ERROR_FILE_NOT_FOUND;
  if (index >= values->size()) return ERROR_NO_MORE_ITEMS;
  const auto& [found, value] = (*values)[index];
  if (*nameSize < found.size() + 1) return ERROR_MORE_DATA;
  std::memcpy(name, found.c_str(), found.size() + 1);
  *nameSize = static_cast<DWORD>(found.size());
  if (type) *type = value.type;
  // The name and type are already written when this answers ERROR_MORE_DATA for the data.
  return CopyOut(value.data.data(), static_cast<DWORD>(value.data.size()), data, dataSize);
}
